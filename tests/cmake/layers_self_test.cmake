# Self-test of the library layer checks (cmake/QdLayers.cmake and
# cmake/CheckLibraryIncludes.cmake) on a project written here: qd_a uses qd_b,
# qd_b uses qd_c.
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder>
#         [-DGENERATOR=<generator> -DMAKE_PROGRAM=<its build program>] -P layers_self_test.cmake
# Without GENERATOR the fixture uses Ninja, which the project's dependencies
# include, never CMake's default (Unix Makefiles would need make).
cmake_minimum_required(VERSION 3.25)

if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
set(generator_args -G ${GENERATOR})
if(MAKE_PROGRAM)
  list(APPEND generator_args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()

set(tree ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${tree}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(layers_fixture NONE)
include(${SOURCE_DIR}/cmake/QdLayers.cmake)
foreach(dir a b c)
  add_subdirectory(\${dir})
endforeach()
if(CYCLE)
  target_link_libraries(qd_c INTERFACE qd_a)
endif()
qd_check_library_layers(ROOTS a b c OUTPUT \${CMAKE_BINARY_DIR}/library_layers.cmake)
")
file(WRITE ${tree}/a/CMakeLists.txt "add_library(qd_a INTERFACE)\ntarget_link_libraries(qd_a INTERFACE qd_b)\n")
file(WRITE ${tree}/b/CMakeLists.txt "add_library(qd_b INTERFACE)\ntarget_link_libraries(qd_b INTERFACE qd_c)\n")
file(WRITE ${tree}/c/CMakeLists.txt "add_library(qd_c INTERFACE)\n")
file(WRITE ${tree}/a/a.h "#pragma once\n#include \"b/b.h\"\n#include \"c/c.h\"  // through qd_b\n#include <vector>\n")
file(WRITE ${tree}/b/b.h "#pragma once\n#include \"c/c.h\"\n")
file(WRITE ${tree}/c/c.h "#pragma once\n")
file(WRITE ${tree}/c/c.cpp "#include \"c/c.h\"\n#include \"generated.h\"  // not a file of the tree\n")

function(run name expect_success)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(output "${out}${err}")
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")  # messages are wrapped
  if(expect_success AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: expected success, got ${rc}:\n${out}${err}")
  elseif(NOT expect_success AND rc EQUAL 0)
    message(FATAL_ERROR "${name}: expected a failure, it passed:\n${out}${err}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect_in name text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: \"${text}\" missing from:\n${output}")
  endif()
endfunction()

# A link cycle stops the configuration and is named.
run("cycle" FALSE ${CMAKE_COMMAND} ${generator_args} -S ${tree} -B ${WORK_DIR}/cycle -DCYCLE=ON)
expect_in("cycle" "link in a cycle: qd_a -> qd_b -> qd_c -> qd_a")

# Without it the project configures and its includes pass.
run("stack" TRUE ${CMAKE_COMMAND} ${generator_args} -S ${tree} -B ${WORK_DIR}/stack)
set(check ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYERS=${WORK_DIR}/stack/library_layers.cmake
          -P ${SOURCE_DIR}/cmake/CheckLibraryIncludes.cmake)
run("includes" TRUE ${check})
expect_in("includes" "4 files include only the libraries they link")

# A header of the bottom library that includes one of the top: the links have
# no cycle, the includes do.
file(WRITE ${tree}/c/c.h "#pragma once\n  #  include \"a/a.h\"\n")
run("include up" FALSE ${check})
expect_in("include up" "c/c.h (qd_c) includes a/a.h of a (qd_a), which it does not link")
expect_in("include up" "1 include(s)")

# A library including a file that belongs to no library.
file(WRITE ${tree}/c/c.h "#pragma once\n")
file(WRITE ${tree}/tests/helper.h "#pragma once\n")
file(WRITE ${tree}/b/b.cpp "#include \"tests/helper.h\"\n")
run("no library" FALSE ${check})
expect_in("no library" "b/b.cpp (qd_b) includes tests/helper.h, which belongs to no library")

message(STATUS "library layer checks: all cases behave")
