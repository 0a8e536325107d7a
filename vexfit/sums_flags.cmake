# The variants of the correction sums: each with its instruction set, all
# without contraction, so that every variant performs exactly the
# operations written (correction_sums.h).  Source properties belong to the
# directory that includes this file: the library's and the fuzz build's.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/correction_sums_portable.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/correction_sums_avx2.cpp
  PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;-ffp-contract=off")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/correction_sums_avx512.cpp
  PROPERTIES COMPILE_OPTIONS "-mavx512f;-ffp-contract=off")
