# libFuzzer targets (clang only; see fuzz/README.md).
#
#   qd_fuzz_target(<target> SOURCES <files...> [DEPS <targets...>] [CORPUS <folder>])
#       A fuzz program with AddressSanitizer and UndefinedBehaviorSanitizer. CORPUS is its
#       seed folder in the tree. Every target is added to `qd_fuzz_all` and listed in
#       <build>/fuzz_targets/<target>, whose text is the seed folder, for scripts/fuzz.
include_guard(GLOBAL)

file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/fuzz_targets)
if(CMAKE_CXX_COMPILER_ID MATCHES Clang)
  add_custom_target(qd_fuzz_all)
endif()

function(qd_fuzz_target name)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(qd_fuzz_all ${name})
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets/${name} "${ARG_CORPUS}")
endfunction()
