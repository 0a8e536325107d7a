// The threads of the BLAS under the library's dense solves (collocation's
// and the thin-plate spline's factorisations, loaded on first use from
// liblapack.so.3: whichever provider the system selects).  OpenBLAS, the
// provider the packages recommend, reads its thread count from the
// environment when it is loaded and otherwise takes a thread per core,
// which it keeps spinning for a while after each call: on a busy machine
// that takes the cores from the program's own threads (the corrections of
// the points, the files) and beyond a few threads slows the factorisations
// themselves; and where no thread can be started it stops the process.
// The program therefore sets OPENBLAS_NUM_THREADS at its start, before it
// has threads of its own, unless the user has set it.
#pragma once

namespace tp {

// The most BLAS threads the program uses (with 1 000 control points the
// fits gain little beyond one or two; with 3 000 the spline's fit takes
// half the time on four).
inline constexpr int kBlasThreads = 4;

// For a program that will run with `threads` threads (0: every core):
// OPENBLAS_NUM_THREADS = 1 when threads is 1 or no thread can be started,
// else the threads (every core's for 0) up to kBlasThreads.  Nothing when
// the variable is set.  Call before the program starts any thread (the
// environment is then read by no one else).  Returns the count set, 0 when
// none was.
int setBlasThreads(int threads);

}  // namespace tp
