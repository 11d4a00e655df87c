# The library and its headers, with descriptions for find_package(nimbar) and for pkg-config. All paths in those are
# relative, so the installed tree may be moved.
include(CMakePackageConfigHelpers)

set(header_folder ${CMAKE_INSTALL_INCLUDEDIR}/nimbar)
install(TARGETS nimbarsvm EXPORT nimbar
  LIBRARY
  FILE_SET HEADERS DESTINATION ${header_folder}
  FILE_SET returned_types DESTINATION ${header_folder}
  INCLUDES DESTINATION ${header_folder}
)
install(DIRECTORY docs/ TYPE DOC)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/nimbar)
write_basic_package_version_file(nimbar-config-version.cmake COMPATIBILITY SameMajorVersion)
install(EXPORT nimbar NAMESPACE nimbar:: FILE nimbar-config.cmake DESTINATION ${package_folder})
install(FILES ${PROJECT_BINARY_DIR}/nimbar-config-version.cmake DESTINATION ${package_folder})

file(RELATIVE_PATH headers_from_library ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR}/nimbar)
configure_file(cmake/nimbar.pc.in nimbar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nimbar.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
