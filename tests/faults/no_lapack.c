/* A liblapack.so.3 without LAPACK's routines, found first through
 * LD_LIBRARY_PATH: the library's dense corrections cannot load their
 * provider. */
int tp_no_lapack_here(void) { return 0; }
