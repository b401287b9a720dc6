# One of the software centre's pictures, drawn by the game headless:
#   cmake -DPERCH=BINARY -DOUT=FILE.png "-DARGS=LAUNCH OPTIONS" -DWORK=DIR -P screenshot.cmake
# WORK is a scratch progress folder, removed afterwards; the game's own
# output (a replay's outcome line) is not shown.
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
separate_arguments(args UNIX_COMMAND "${ARGS}")
file(REMOVE_RECURSE "${WORK}")
file(REMOVE "${OUT}")
execute_process(COMMAND "${PERCH}" --headless ${args} --data-dir "${WORK}" --screenshot "${OUT}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${WORK}")
if(NOT status EQUAL 0 OR NOT EXISTS "${OUT}")
  message(FATAL_ERROR "screenshot ${OUT}: perch ${ARGS} gave status ${status}: ${errors}")
endif()
