# The version of libvexfit, in one place: the library's own build and the
# fuzz build (which compiles the library's sources into its harnesses)
# both generate vexfit_version.h from it.
set(VEXFIT_VERSION_MAJOR 3)
set(VEXFIT_VERSION_MINOR 1)
set(VEXFIT_VERSION_PATCH 0)
set(VEXFIT_VERSION ${VEXFIT_VERSION_MAJOR}.${VEXFIT_VERSION_MINOR}.${VEXFIT_VERSION_PATCH})

# Writes DIR/vexfit_version.h.
function(vexfit_version_header dir)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vexfit_version.h.in ${dir}/vexfit_version.h @ONLY)
endfunction()
