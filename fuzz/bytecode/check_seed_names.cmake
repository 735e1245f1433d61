# cmake -DWRITER=... -DOUT=... -DROOT=... -DFILES=a;b;... -P check_seed_names.cmake
# Writes the seeds into an empty folder and checks that each seed the writer
# reports is a file of its own there (none overwrote another).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${WRITER} ${OUT} ${ROOT} ${FILES}
  OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the seed writer failed (${status}): ${output}")
endif()
string(REGEX MATCH "wrote ([0-9]+) seeds" reported "${output}")
file(GLOB seeds ${OUT}/*)
list(LENGTH seeds count)
if(NOT reported OR NOT count EQUAL CMAKE_MATCH_1)
  message(FATAL_ERROR "the writer reported '${output}' but the folder holds ${count} files")
endif()
message(STATUS "${count} seeds, each in a file of its own")
