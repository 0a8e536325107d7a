# Installation and the Debian packages.
#   cmake --install build [--prefix DIR]   the program with its desktop
#                                         entry, icon, man page and
#                                         AppStream metainfo; libvexfit
#   scripts/check-package                 the three .deb files, checked
#
# Install components, one Debian package each (a CPack component group:
# the component and the files only a Debian package carries):
#   program      transformacja      the program, its desktop files and
#                                   documentation with the examples
#   runtime      libvexfit<SOVERSION>  the shared library alone
#   development  libvexfit-dev      headers, the .so link, pkg-config
#                                   and CMake package files
#   python       python3-vexfit     the Python package vexfit (python/),
#                                   its README and examples
# The packages need CMAKE_INSTALL_PREFIX=/usr at configure time, so that
# GNUInstallDirs puts the library in the multiarch folder
# (lib/<triplet>); the CPack configuration refuses any other prefix.
include(GNUInstallDirs)

set(TP_HOMEPAGE "https://example.org/transformacja" CACHE STRING
    "Address the AppStream metainfo gives as the home page; the screenshot is looked for beside it")
set(TP_MAINTAINER "Zespół Transformacji płaskiej <transformacja@example.org>")
set(TP_DEBIAN_REVISION 1)
set(TP_DEBIAN_VERSION ${PROJECT_VERSION}-${TP_DEBIAN_REVISION})

get_target_property(TP_VEXFIT_SOVERSION vexfit SOVERSION)
set(TP_LIB_PACKAGE libvexfit${TP_VEXFIT_SOVERSION})
set(TP_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The library installs itself, in the components runtime and development
# (vexfit/install.cmake).

# --- the program ----------------------------------------------------------
if(TARGET transformacja)
  # Outside the system prefix the program finds libvexfit beside its own
  # folder; under /usr the dynamic loader finds it and a search path
  # would only shadow the system's copy.
  if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
    set_target_properties(transformacja PROPERTIES
      INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  endif()
  install(TARGETS transformacja RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  # The GDAL module, private to the program: opened from
  # ../lib/<multiarch>/transformacja beside the program's folder.  It needs
  # libvexfit, which outside the system prefix lies two folders up.
  # The PROJ module beside it, the same way.
  if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
    set_target_properties(tp_ogr tp_proj PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  endif()
  install(TARGETS tp_ogr tp_proj LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/transformacja COMPONENT program)
endif()

# Man pages and Debian changelogs go compressed, gzip -9n: no name and no
# time stamp in the header, so the same text gives the same bytes.
function(tp_gzip source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${rc}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# The release the metainfo names is the changelog's newest entry: its
# version is checked below, its date read from the trailer line.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog _tp_trailers ENCODING UTF-8
     REGEX "^ -- ")
list(GET _tp_trailers 0 _tp_trailer)
if(NOT _tp_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/debian/changelog: no date in ${_tp_trailer}")
endif()
set(_tp_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _tp_months ${CMAKE_MATCH_2} _tp_month)
math(EXPR _tp_month "${_tp_month} + 1")
string(LENGTH ${_tp_month} _tp_length)
if(_tp_length EQUAL 1)
  set(_tp_month 0${_tp_month})
endif()
set(TP_RELEASE_DATE ${CMAKE_MATCH_3}-${_tp_month}-${CMAKE_MATCH_1})
configure_file(${CMAKE_SOURCE_DIR}/packaging/transformacja.metainfo.xml.in
  ${TP_PACKAGING_OUT}/transformacja.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/transformacja.1.in
  ${TP_PACKAGING_OUT}/transformacja.1 @ONLY)
tp_gzip(${TP_PACKAGING_OUT}/transformacja.1 ${TP_PACKAGING_OUT}/transformacja.1.gz)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/transformacja.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/transformacja.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
install(FILES ${TP_PACKAGING_OUT}/transformacja.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
install(FILES ${TP_PACKAGING_OUT}/transformacja.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/transformacja COMPONENT program)
# The examples as data to copy, without the results of runs made in the
# source tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/transformacja/examples COMPONENT program
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  PATTERN .gitignore EXCLUDE
  PATTERN *.tra EXCLUDE)

# --- the Python package -----------------------------------------------------
# Pure Python over libvexfit through ctypes: the Debian Python policy's
# folder of modules for every Python 3 version, the same on every
# architecture (the package is Architecture: all).
set(TP_PYTHON_DIR lib/python3/dist-packages)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/vexfit
  DESTINATION ${TP_PYTHON_DIR} COMPONENT python
  FILES_MATCHING PATTERN *.py PATTERN __pycache__ EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/python/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-vexfit COMPONENT python)
install(FILES ${CMAKE_SOURCE_DIR}/python/example.py ${CMAKE_SOURCE_DIR}/python/dask_apply.py
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-vexfit/examples COMPONENT python)

# --- what only a Debian package carries ---------------------------------
# The copyright file and the Debian changelog in every package's doc
# folder, the lintian overrides: components of their own (<component>_deb),
# so that an install of one component is that component's files alone,
# and EXCLUDE_FROM_ALL keeps them out of a plain "cmake --install".
# The changelog's newest entry must be the version being packed: a new
# version needs its entry first.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog _tp_changelog_top ENCODING UTF-8
     LIMIT_COUNT 1)
if(NOT _tp_changelog_top MATCHES "^transformacja \\(${TP_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not ${TP_DEBIAN_VERSION}: "
                      "${_tp_changelog_top}")
endif()
tp_gzip(${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${TP_PACKAGING_OUT}/changelog.Debian.gz)
foreach(component_package IN ITEMS "program;transformacja" "runtime;${TP_LIB_PACKAGE}"
                                   "development;libvexfit-dev" "python;python3-vexfit")
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
                ${TP_PACKAGING_OUT}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component}_deb EXCLUDE_FROM_ALL)
  set(overrides ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides.${component})
  if(EXISTS ${overrides})
    install(FILES ${overrides} RENAME ${package}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component}_deb EXCLUDE_FROM_ALL)
  endif()
endforeach()

# The library package registers with the dynamic loader by the ldconfig
# trigger (no maintainer scripts) and tells dpkg-shlibdeps of packages
# built against it which package holds the SONAME.
file(WRITE ${TP_PACKAGING_OUT}/runtime/triggers "activate-noawait ldconfig\n")
file(WRITE ${TP_PACKAGING_OUT}/runtime/shlibs
  "libvexfit ${TP_VEXFIT_SOVERSION} ${TP_LIB_PACKAGE} (>= ${TP_DEBIAN_VERSION})\n")
# The symbols file of the library package, from the ABI list the library
# is checked against (vexfit/abi/libvexfit.symbols): every exported symbol
# with the first version that has it.
file(STRINGS ${CMAKE_SOURCE_DIR}/vexfit/abi/libvexfit.symbols _tp_symbols REGEX "^[A-Z] ")
set(_tp_symbols_text "libvexfit.so.${TP_VEXFIT_SOVERSION} ${TP_LIB_PACKAGE} #MINVER#\n* Build-Depends-Package: libvexfit-dev\n")
foreach(line ${_tp_symbols})
  string(REGEX REPLACE "^[A-Z] ([^@]+)(@@?)?(.*)$" "\\1@\\3" symbol "${line}")
  if(NOT symbol MATCHES "@.")
    string(REGEX REPLACE "^[A-Z] (.*)$" "\\1@\\1" symbol "${line}")
  endif()
  string(APPEND _tp_symbols_text " ${symbol} ${PROJECT_VERSION}\n")
endforeach()
file(WRITE ${TP_PACKAGING_OUT}/runtime/symbols "${_tp_symbols_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vexfit/abi/libvexfit.symbols)

# The Python package byte-compiles its modules when installed and removes
# the compiled files before it is removed, as dh_python3 arranges it
# (py3compile and py3clean of python3-minimal).
file(WRITE ${TP_PACKAGING_OUT}/python/postinst [=[#!/bin/sh
set -e
if command -v py3compile >/dev/null 2>&1; then
	py3compile -p python3-vexfit
fi
]=])
file(WRITE ${TP_PACKAGING_OUT}/python/prerm [=[#!/bin/sh
set -e
if command -v py3clean >/dev/null 2>&1; then
	py3clean -p python3-vexfit
else
	dpkg -L python3-vexfit | sed -En -e '/^(.*)\/(.+)\.py$/s,,rm "\1/__pycache__/\2".*,e'
	find /usr/lib/python3/dist-packages/vexfit -type d -name __pycache__ -empty -print0 | xargs --null --no-run-if-empty rmdir
fi
]=])

# --- CPack ------------------------------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "transformacja")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zespół Transformacji płaskiej")
set(CPACK_PACKAGE_CONTACT "${TP_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program program_deb runtime runtime_deb development development_deb python python_deb)
# One package per group; the group's name names the CPACK_DEBIAN_<GROUP>_*
# settings below.
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
foreach(component_group IN ITEMS "program;transformacja" "runtime;libvexfit"
                                 "development;libvexfit_dev" "python;python3_vexfit")
  list(GET component_group 0 component)
  list(GET component_group 1 group)
  string(TOUPPER ${component} upper)
  set(CPACK_COMPONENT_${upper}_GROUP ${group})
  set(CPACK_COMPONENT_${upper}_DEB_GROUP ${group})
endforeach()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TP_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE "transformacja")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(CPACK_DEBIAN_TRANSFORMACJA_PACKAGE_NAME "transformacja")
set(CPACK_DEBIAN_TRANSFORMACJA_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_TRANSFORMACJA_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds libvexfit in the build tree (the CPack project
# file gives it the folder) but cannot know its package: name it.
set(CPACK_DEBIAN_TRANSFORMACJA_PACKAGE_DEPENDS "${TP_LIB_PACKAGE} (= ${TP_DEBIAN_VERSION})")
# Qt's own buttons and dialogs in Polish; without it they speak English.
set(CPACK_DEBIAN_TRANSFORMACJA_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_TRANSFORMACJA_DESCRIPTION [=[planar coordinate transformation from control points
Transformacja płaska is a program for land surveyors: it transforms
coordinates between two plane grid systems from control points (punkty
dostosowania) known in both.
.
It fits a conformal (complex polynomial, degree 1 is the Helmert
transformation), a general polynomial or an isometric model by least
squares, reports the parameters with their standard errors and a full
accuracy analysis, applies the Hausbrandt post-transformation correction
and writes a protocol, the result lists and an error file
(Windows-1250 texts).  It runs in its windows or headless with --run.
All texts of the program are Polish.]=])

set(CPACK_DEBIAN_LIBVEXFIT_PACKAGE_NAME "${TP_LIB_PACKAGE}")
set(CPACK_DEBIAN_LIBVEXFIT_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_LIBVEXFIT_PACKAGE_CONTROL_EXTRA
  "${TP_PACKAGING_OUT}/runtime/shlibs;${TP_PACKAGING_OUT}/runtime/symbols;${TP_PACKAGING_OUT}/runtime/triggers")
# The runtime package takes its dependencies from dpkg-shlibdeps too, but
# run by the CPack project file (packaging/cpack_project.cmake.in): CPack's
# own run of it would also add postinst and postrm scripts calling
# ldconfig, which the trigger replaces.
set(CPACK_DEBIAN_LIBVEXFIT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIBVEXFIT_DESCRIPTION [=[least-squares planar transformation from control points (library)
libvexfit fits a conformal, general polynomial or isometric planar
transformation to control points by least squares (Householder QR),
gives the coefficients with their cofactors, m0 and the residuals, and
transforms points with the Hausbrandt post-transformation correction.
It has a C interface.
.
This package contains the shared library.]=])

set(CPACK_DEBIAN_LIBVEXFIT_DEV_PACKAGE_NAME "libvexfit-dev")
set(CPACK_DEBIAN_LIBVEXFIT_DEV_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_LIBVEXFIT_DEV_PACKAGE_DEPENDS "${TP_LIB_PACKAGE} (= ${TP_DEBIAN_VERSION})")
set(CPACK_DEBIAN_LIBVEXFIT_DEV_DESCRIPTION [=[least-squares planar transformation from control points (development)
libvexfit fits a conformal, general polynomial or isometric planar
transformation to control points by least squares (Householder QR),
gives the coefficients with their cofactors, m0 and the residuals, and
transforms points with the Hausbrandt post-transformation correction.
It has a C interface.
.
This package contains the headers, the pkg-config file and the CMake
package (vexfit::vexfit) needed to build programs against libvexfit.]=])

set(CPACK_DEBIAN_PYTHON3_VEXFIT_PACKAGE_NAME "python3-vexfit")
set(CPACK_DEBIAN_PYTHON3_VEXFIT_PACKAGE_SECTION "python")
set(CPACK_DEBIAN_PYTHON3_VEXFIT_PACKAGE_ARCHITECTURE "all")
# The entries it binds are those of this version of the library; any later
# build of the same SONAME has them.
set(CPACK_DEBIAN_PYTHON3_VEXFIT_PACKAGE_DEPENDS
  "python3:any, python3-numpy, ${TP_LIB_PACKAGE} (>= ${TP_DEBIAN_VERSION})")
set(CPACK_DEBIAN_PYTHON3_VEXFIT_PACKAGE_SUGGESTS "python3-dask")
set(CPACK_DEBIAN_PYTHON3_VEXFIT_PACKAGE_CONTROL_EXTRA
  "${TP_PACKAGING_OUT}/python/postinst;${TP_PACKAGING_OUT}/python/prerm")
set(CPACK_DEBIAN_PYTHON3_VEXFIT_DESCRIPTION [=[least-squares planar transformation from control points (Python 3)
The Python package vexfit binds libvexfit through ctypes: it fits a
conformal, general polynomial or isometric planar transformation to
control points given as numpy arrays, transforms points with the
Hausbrandt post-transformation correction in 80-bit reals, and runs the
tests of the single control points and data snooping.
.
It reads the transformations that the program transformacja saves,
transforms coordinate lists line for line as the program does, prints
results digit for digit from the 80-bit values, and a fit pickles for
the worker processes of Dask; an example with python3-dask is included.]=])

# CPack writes the descriptions into its configuration inside double
# quotes: they must hold none.
foreach(group IN ITEMS TRANSFORMACJA LIBVEXFIT LIBVEXFIT_DEV PYTHON3_VEXFIT)
  if(CPACK_DEBIAN_${group}_DESCRIPTION MATCHES "\"")
    message(FATAL_ERROR "CPACK_DEBIAN_${group}_DESCRIPTION: no double quotes")
  endif()
endforeach()

# Read by cpack: the prefix check, where the built library lies and the
# runtime package's dependencies.
configure_file(${CMAKE_SOURCE_DIR}/packaging/cpack_project.cmake.in
  ${TP_PACKAGING_OUT}/cpack_project.cmake.in @ONLY)
file(GENERATE OUTPUT ${TP_PACKAGING_OUT}/cpack_project.cmake
  INPUT ${TP_PACKAGING_OUT}/cpack_project.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${TP_PACKAGING_OUT}/cpack_project.cmake)
include(CPack)
