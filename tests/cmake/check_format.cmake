# Fails, naming the files, when a C++ source or header of the tree differs from
# what clang-format makes of it under the project's .clang-format.
#   cmake -DSOURCE_DIR=<tree> -DCLANG_FORMAT=<clang-format> -P check_format.cmake
set(files "")
foreach(top base common platform fs net host qdsql10 setup tools tests bench fuzz examples)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${top}/*.cpp ${SOURCE_DIR}/${top}/*.h)
  list(APPEND files ${found})
endforeach()
list(SORT files)
list(LENGTH files count)

# One run for all files; clang-format names each file that differs in its messages.
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE messages)
if(NOT rc EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error:" places "${messages}")
  set(unformatted "")
  foreach(place ${places})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" file "${place}")
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    list(APPEND unformatted ${rel})
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  list(JOIN unformatted "\n  " text)
  message(FATAL_ERROR "Not in the project's style (run clang-format -i on them):\n  ${text}")
endif()
message(STATUS "${count} files in the project's style")
