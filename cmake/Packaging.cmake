# Installation and the Debian package.
#   cmake --install build [--prefix DIR]      the program, libvexfit with its
#                                            headers, desktop entry, icon
#   (cd build && cpack)                      transformacja_<version>_<arch>.deb
include(GNUInstallDirs)

# The program finds libvexfit next to its own folder once installed.
if(TARGET transformacja)
  set_target_properties(transformacja PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS transformacja RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# libvexfit installs itself (vexfit/install.cmake: components runtime and
# development).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/transformacja.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/transformacja.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "transformacja")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Planar coordinate transformation from control points")
set(CPACK_PACKAGE_CONTACT "transformacja <transformacja@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Transformacja plaska: planar coordinate transformation between two grid\nsystems from control points (conformal, general polynomial and isometric\nmodels, Hausbrandt correction), with its windows and a headless --run mode.")
set(CPACK_STRIP_FILES ON)
include(CPack)
