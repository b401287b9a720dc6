# ctest runs a test binary once per group of cases (a GoogleTest suite), not
# once per case: a suite of fifty table rows then costs one process start, not
# fifty. `ctest -N` lists the groups; `ctest -R Suite` picks one; a failed
# group's output names the failed cases.
#
# The "Hostile" cases feed the game FIFOs and devices: a reader that blocked
# on one again would hang them, so they run as a group of their own with a
# short timeout.
set(PERCH_GTEST_GROUPS_WRITER ${CMAKE_CURRENT_LIST_DIR}/gtest_groups_write.cmake)

function(perch_gtest_groups target)
  # The cases are asked for when ctest runs, so a binary rebuilt with new
  # cases is listed afresh without configuring again.
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
  # (file(GENERATE) takes its content as one argument)
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  execute_process(COMMAND \"${CMAKE_COMMAND}\" -D \"TEST_EXECUTABLE=$<TARGET_FILE:${target}>\"\n"
    "                  -D \"CTEST_FILE=${list_file}\" -P \"${PERCH_GTEST_GROUPS_WRITER}\"\n"
    "                  RESULT_VARIABLE status)\n"
    "endif()\n"
    "if(EXISTS \"$<TARGET_FILE:${target}>\" AND status EQUAL 0)\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
