# The third-party libraries as the modules link them: qd_icu, qd_pcre2, qd_pugixml and
# qd_odbc. Each is the shared library, except in an executable whose property
# QD_STATIC_THIRD_PARTY is on: that one gets the static archive, where the system has
# it. A program started once per script (qdvbs) saves the loading and relocating of
# these libraries at every start, about 2 ms of its CPU time.
#
# SQLite stays shared everywhere: a component loaded into the program brings the shared
# library, and two copies of SQLite in one process break each other's file locks.

set(QD_STATIC_THIRD_PARTY_ON "$<BOOL:$<TARGET_PROPERTY:QD_STATIC_THIRD_PARTY>>")

#   qd_third_party(<name> SHARED <targets...> ARCHIVES <names...> [EXTRA <libraries...>])
# ARCHIVES are searched as lib<name>.a, in link order; EXTRA follows them (what the
# archives need that the shared libraries brought along). Without every archive, the
# shared libraries serve both cases.
function(qd_third_party name)
  cmake_parse_arguments(ARG "" "" "SHARED;ARCHIVES;EXTRA" ${ARGN})
  set(static_items)
  foreach(archive ${ARG_ARCHIVES})
    find_library(QD_ARCHIVE_${archive} NAMES lib${archive}.a)
    if(NOT QD_ARCHIVE_${archive})
      message(STATUS "${name}: no lib${archive}.a, programs link the shared library")
      set(static_items)
      break()
    endif()
    list(APPEND static_items ${QD_ARCHIVE_${archive}})
  endforeach()
  add_library(${name} INTERFACE)
  if(NOT static_items)
    target_link_libraries(${name} INTERFACE ${ARG_SHARED})
    return()
  endif()
  list(APPEND static_items ${ARG_EXTRA})
  # One generator expression per item: a list inside one would be split at its ';'.
  foreach(item ${ARG_SHARED})
    target_link_libraries(${name} INTERFACE "$<$<NOT:${QD_STATIC_THIRD_PARTY_ON}>:${item}>")
  endforeach()
  foreach(item ${static_items})
    target_link_libraries(${name} INTERFACE "$<${QD_STATIC_THIRD_PARTY_ON}:${item}>")
  endforeach()
endfunction()

find_library(QD_LTDL NAMES ltdl libltdl.so.7)

qd_third_party(qd_icu SHARED ICU::i18n ICU::uc ARCHIVES icui18n icuuc icudata
               EXTRA ${CMAKE_DL_LIBS} Threads::Threads m)
qd_third_party(qd_pcre2 SHARED PkgConfig::PCRE2 ARCHIVES pcre2-8)
qd_third_party(qd_pugixml SHARED pugixml::pugixml ARCHIVES pugixml)
if(QD_LTDL)
  qd_third_party(qd_odbc SHARED PkgConfig::ODBC ARCHIVES odbc EXTRA ${QD_LTDL} Threads::Threads)
else()
  qd_third_party(qd_odbc SHARED PkgConfig::ODBC)
endif()
