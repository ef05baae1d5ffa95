# Installing (cmake --install) and the Debian package (scripts/package, CPack).
#
#   bin/                        qdsql, qdvbs
#   libexec/qdserver/           setup, regsvr32 (names the system's own programs
#                               may carry: Debian's wine ships a regsvr32)
#   lib/<multiarch>/            libqdsql10.so (component, soname libqdsql10.so.1, the
#                               .so.1 a link to it), libqddbtools404.so (likewise)
#   include/qdsql10/qdsql10.h   the component entry points of libqdsql10
#   lib/<multiarch>/pkgconfig/qdsql10.pc
#   share/man/man1, man8        qdsql.1, qdvbs.1; qdserver-setup.8, qdserver-regsvr32.8
#   share/doc/qdserver/         README, the design notes, the helpdesk example, copyright
#                               and changelog.Debian.gz
include(GNUInstallDirs)

# The libraries go into the multiarch folder (lib/x86_64-linux-gnu) as Debian
# lays them out, whatever the prefix given at install time.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(qd_install_libdir "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(qd_install_libdir "${CMAKE_INSTALL_LIBDIR}")
endif()

# Installing installs what is built: scripts/package builds the programs and
# libraries it packs, not the tests (cmake --install never builds).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Installed programs find the installed libraries beside them.
set(qd_install_rpath "$ORIGIN/../${qd_install_libdir}")

install(TARGETS qdsql qdvbs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program setup regsvr32)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qdserver)
  endif()
endforeach()
# Built with that path too: a build path that the install rewrites would be padded with
# empty entries, which the loader reads as the current folder (a library planted there
# would be loaded) and searches on every start.
set_target_properties(qdsql qdvbs PROPERTIES INSTALL_RPATH "${qd_install_rpath}" BUILD_WITH_INSTALL_RPATH ON)

# Each component library carries a soname (what a program linked with -lqdsql10
# records); the file keeps the name it is registered by, and the soname is a
# link to it. The build's own file stays a plain file: registrations and tests
# name it.
foreach(library qdsql10 qddbtools404)
  set_target_properties(${library} PROPERTIES NO_SONAME ON)
  target_link_options(${library} PRIVATE "LINKER:-soname,lib${library}.so.1")
  install(TARGETS ${library} LIBRARY DESTINATION ${qd_install_libdir})
  install(CODE "file(CREATE_LINK lib${library}.so
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${qd_install_libdir}/lib${library}.so.1\" SYMBOLIC)")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/qdsql10/com/server/qdsql10.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qdsql10)
set(qd_pc_libdir "${qd_install_libdir}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/qdsql10.pc.in ${CMAKE_BINARY_DIR}/qdsql10.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qdsql10.pc DESTINATION ${qd_install_libdir}/pkgconfig)

# Manual pages and the Debian changelog, compressed as Debian keeps them (gzip
# -9n: no name or time stamp, so the package is the same every build).
function(qd_install_gzipped source destination name)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    execute_process(COMMAND gzip -9n -c \"${source}\"
                    OUTPUT_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\"
                    RESULT_VARIABLE result)
    if(result)
      message(FATAL_ERROR \"gzip ${source}: \${result}\")
    endif()")
endfunction()
foreach(page qdsql.1 qdvbs.1)
  qd_install_gzipped(${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_INSTALL_MANDIR}/man1 ${page}.gz)
endforeach()
foreach(page qdserver-setup.8 qdserver-regsvr32.8)
  qd_install_gzipped(${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_INSTALL_MANDIR}/man8 ${page}.gz)
endforeach()
qd_install_gzipped(${CMAKE_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_INSTALL_DOCDIR} changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/platform/ado/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME data-access.md)
install(FILES ${CMAKE_SOURCE_DIR}/host/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME project-file.md)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} PATTERN man EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/helpdesk/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/helpdesk
        PATTERN CMakeLists.txt EXCLUDE)

# The Debian package: the dependencies are the run-time packages of the
# libraries scripts/install-deps installs for building.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qdserver)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qdserver maintainers <qdserver@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Query library, qdsql and the server tools on SQLite and ODBC")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsqlite3-0, libodbc2, libicu72, libpcre2-8-0, libpugixml1v5, libssl3, libstdc++6, libc6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sqlite3, libsqliteodbc, tdsodbc")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped and gzip-compressed: a package of a few megabytes, made in seconds.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
