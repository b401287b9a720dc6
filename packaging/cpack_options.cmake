# Read by cpack before it packs: without a SOURCE_DATE_EPOCH of the caller's,
# every file of the .deb carries the changelog's date, so that two runs of
# cpack on the same build make the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_PERCH_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PERCH_SOURCE_DATE_EPOCH}")
endif()
