# Installing (cmake --install) and the Debian package (scripts/package, CPack).
#
#   bin/                        qdsql, qdvbs
#   libexec/qdserver/           setup, regsvr32 (names the system's own programs
#                               may carry: Debian's wine ships a regsvr32)
#   lib/                        libqdsql10.so (component), libqddbtools404.so
#   include/qdsql10/qdsql10.h   the component entry points of libqdsql10
#   lib/pkgconfig/qdsql10.pc
#   share/doc/qdserver/         README, the design notes and the helpdesk example
include(GNUInstallDirs)

# Installing installs what is built: scripts/package builds the programs and
# libraries it packs, not the tests (cmake --install never builds).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Installed programs find the installed libraries beside them.
set(qd_install_rpath "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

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

install(TARGETS qdsql10 qddbtools404 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/qdsql10/com/server/qdsql10.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qdsql10)
configure_file(${CMAKE_SOURCE_DIR}/cmake/qdsql10.pc.in ${CMAKE_BINARY_DIR}/qdsql10.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qdsql10.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/platform/ado/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME data-access.md)
install(FILES ${CMAKE_SOURCE_DIR}/host/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME project-file.md)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
