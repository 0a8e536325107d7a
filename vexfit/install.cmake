# Installation of libvexfit as a library of its own, in two components:
#   runtime      libvexfit.so.N (what a libvexfitN package holds)
#   development  the headers, the libvexfit.so link, vexfit.pc and the
#                CMake package vexfit::vexfit (a libvexfit-dev package)
#   cmake --install build --component runtime --prefix DIR
#   cmake --install build --component development --prefix DIR
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VEXFIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vexfit)

install(TARGETS vexfit EXPORT vexfitTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT vexfitTargets NAMESPACE vexfit:: DESTINATION ${VEXFIT_CMAKE_DIR}
  COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/vexfitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vexfitConfig.cmake INSTALL_DESTINATION ${VEXFIT_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vexfitConfigVersion.cmake
  VERSION ${VEXFIT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vexfitConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vexfitConfigVersion.cmake
  DESTINATION ${VEXFIT_CMAKE_DIR} COMPONENT development)

# The prefix relative to the .pc file, so that the installed tree can be
# moved (and --prefix at install time is honoured).
file(RELATIVE_PATH VEXFIT_PC_TO_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/vexfit.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vexfit.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vexfit.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
