# The variants of the kernel sums (kernel_sums.h), each with its
# instruction set; -O3 so that the lane loops are vectorised in every build
# type that optimises, and -fno-math-errno so that the square root of the
# exponential kernel is the instruction (the argument, a sum of squares,
# never sets errno; the root is correctly rounded either way) and not a
# branch to the library's sqrt, which keeps the loop from being vectorised.  Source properties belong to the directory that
# includes this file: the library's and the fuzz build's.
set(_kernel_o3 "-fno-math-errno")
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(_kernel_o3 "-O3;-fno-math-errno")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/kernel_sums_portable.cpp
  PROPERTIES COMPILE_OPTIONS "${_kernel_o3}")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/kernel_sums_avx2.cpp
  PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;${_kernel_o3}")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/kernel_sums_avx512.cpp
  PROPERTIES COMPILE_OPTIONS "-mavx512f;-mfma;${_kernel_o3}")
