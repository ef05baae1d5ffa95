# Checks that every source of the project's libraries and programs includes
# only headers of its own library or of libraries it links (directly or through
# others). Static libraries link in any order, so an include that reaches up
# the stack builds and runs anyway; this check is what keeps the stack honest.
#
#   cmake -DSOURCE_DIR=<repository> -DLAYERS=<build>/library_layers.cmake -P CheckLibraryIncludes.cmake
#
# LAYERS is written at configure time by qd_check_library_layers (QdLayers.cmake).
# Only #include "..." lines naming a file of the repository count; tests, benchmarks
# and fuzz targets sit above everything and are not checked.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -DLAYERS=<library_layers.cmake> -P CheckLibraryIncludes.cmake")
endif()
if(NOT EXISTS ${LAYERS})
  message(FATAL_ERROR "${LAYERS} is missing: configure the build first")
endif()
include(${LAYERS})

# The library folder a repository path belongs to: the longest folder that holds it.
function(owner_of path out)
  set(best "")
  string(LENGTH "${best}" best_length)
  foreach(folder ${QD_LIBRARY_FOLDERS})
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0)
      string(LENGTH "${folder}" length)
      if(length GREATER best_length)
        set(best ${folder})
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(problems)
set(checked 0)
foreach(root ${QD_LAYER_ROOTS})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${root})
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.hpp ${SOURCE_DIR}/${root}/*.inc
       ${SOURCE_DIR}/${root}/*.c ${SOURCE_DIR}/${root}/*.cc ${SOURCE_DIR}/${root}/*.cpp)
  list(SORT files)
  foreach(file ${files})
    owner_of(${file} owner)
    if(owner STREQUAL "")
      continue()  # a folder without a target: nothing says what it may use
    endif()
    math(EXPR checked "${checked} + 1")
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" name "${line}")
      # Includes are written from the repository root; one beside the file also resolves.
      if(EXISTS ${SOURCE_DIR}/${name} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${name})
        set(header ${name})
      elseif(EXISTS ${SOURCE_DIR}/${dir}/${name} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${dir}/${name})
        file(REAL_PATH ${SOURCE_DIR}/${dir}/${name} full)
        file(REAL_PATH ${SOURCE_DIR} root_full)
        file(RELATIVE_PATH header ${root_full} ${full})
      else()
        continue()  # not a file of the repository (generated or from a package)
      endif()
      owner_of(${header} used)
      if(used STREQUAL owner)
        continue()
      endif()
      string(REPLACE ";" ", " owner_targets "${QD_LIBRARY_TARGETS_${owner}}")
      if(used STREQUAL "")
        list(APPEND problems "${file} (${owner_targets}) includes ${header}, which belongs to no library")
      elseif(NOT used IN_LIST QD_LIBRARY_USES_${owner})
        string(REPLACE ";" ", " used_targets "${QD_LIBRARY_TARGETS_${used}}")
        list(APPEND problems
             "${file} (${owner_targets}) includes ${header} of ${used} (${used_targets}), which it does not link")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${count} include(s) reach a library that is not linked:\n  ${text}\n"
                      "Link the library in the target's CMakeLists.txt when it lies below, "
                      "or move the code so that the stack stays without cycles (docs/architecture.md).")
endif()
message(STATUS "${checked} files include only the libraries they link")
