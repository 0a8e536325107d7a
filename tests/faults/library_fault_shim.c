/* A failing transformation library for the binary under test, loaded
 * with LD_PRELOAD: the entries named in TP_FAULT_VEXFIT (a comma list of
 * "transform", "snoop": vexfit_snoop and vexfit_snoop_sigma) return
 * VEXFIT_E_NO_MEMORY without writing any output, as the library does when an allocation inside it fails; the
 * others, and every entry when the variable is unset, go to the library.
 * Linked with the library's own version script, so that its definitions
 * carry the version the program's references ask for. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include "vexfit2.h"

static int failing(const char *entry) {
  const char *v = getenv("TP_FAULT_VEXFIT");
  if (v == NULL) return 0;
  const size_t n = strlen(entry);
  for (const char *p = v; (p = strstr(p, entry)) != NULL; p += n)
    if ((p == v || p[-1] == ',') && (p[n] == 0 || p[n] == ',')) return 1;
  return 0;
}

#define TEXT_OF(x) #x
#define TEXT(x) TEXT_OF(x)

/* The library's own entry, by the version node of its SOVERSION. */
static void *real(const char *name) { return dlvsym(RTLD_NEXT, name, "VEXFIT_" TEXT(VEXFIT_VERSION_MAJOR)); }

typedef vexfit_status (*transform_fn)(const vexfit_fit *, size_t, const long double *, ptrdiff_t,
                                      const long double *, ptrdiff_t, long double *, ptrdiff_t, long double *,
                                      ptrdiff_t, long double *, ptrdiff_t, long double *, ptrdiff_t, unsigned,
                                      const vexfit_options *);
typedef vexfit_status (*transform_d_fn)(const vexfit_fit *, size_t, const double *, ptrdiff_t, const double *,
                                        ptrdiff_t, double *, ptrdiff_t, double *, ptrdiff_t, double *, ptrdiff_t,
                                        double *, ptrdiff_t, unsigned, const vexfit_options *);
typedef vexfit_status (*snoop_fn)(const vexfit_fit *, long double, long double, int32_t, int32_t *, long double *,
                                  long double *, int32_t *, int *, const vexfit_options *);

vexfit_status vexfit_transform(const vexfit_fit *fit, size_t count, const long double *x, ptrdiff_t xs,
                               const long double *y, ptrdiff_t ys, long double *X, ptrdiff_t Xs, long double *Y,
                               ptrdiff_t Ys, long double *dx, ptrdiff_t dxs, long double *dy, ptrdiff_t dys,
                               unsigned flags, const vexfit_options *options) {
  if (failing("transform")) return VEXFIT_E_NO_MEMORY;
  return ((transform_fn)real("vexfit_transform"))(fit, count, x, xs, y, ys, X, Xs, Y, Ys, dx, dxs, dy, dys, flags,
                                                  options);
}

vexfit_status vexfit_transform_d(const vexfit_fit *fit, size_t count, const double *x, ptrdiff_t xs,
                                 const double *y, ptrdiff_t ys, double *X, ptrdiff_t Xs, double *Y, ptrdiff_t Ys,
                                 double *dx, ptrdiff_t dxs, double *dy, ptrdiff_t dys, unsigned flags,
                                 const vexfit_options *options) {
  if (failing("transform")) return VEXFIT_E_NO_MEMORY;
  return ((transform_d_fn)real("vexfit_transform_d"))(fit, count, x, xs, y, ys, X, Xs, Y, Ys, dx, dxs, dy, dys,
                                                      flags, options);
}

vexfit_status vexfit_snoop(const vexfit_fit *fit, long double alpha, long double precision, int32_t max_steps,
                           int32_t *removed, long double *statistic, long double *m0_after, int32_t *steps,
                           int *stop, const vexfit_options *options) {
  if (failing("snoop")) return VEXFIT_E_NO_MEMORY;
  return ((snoop_fn)real("vexfit_snoop"))(fit, alpha, precision, max_steps, removed, statistic, m0_after, steps, stop,
                                          options);
}

typedef vexfit_status (*snoop_sigma_fn)(const vexfit_fit *, long double, long double, long double, int32_t,
                                        int32_t *, long double *, long double *, int32_t *, int *,
                                        const vexfit_options *);

/* Snooping with an a-priori sigma (0: as vexfit_snoop), the entry the
 * run's tests call. */
vexfit_status vexfit_snoop_sigma(const vexfit_fit *fit, long double alpha, long double sigma, long double precision,
                                 int32_t max_steps, int32_t *removed, long double *statistic, long double *m0_after,
                                 int32_t *steps, int *stop, const vexfit_options *options) {
  if (failing("snoop")) return VEXFIT_E_NO_MEMORY;
  return ((snoop_sigma_fn)real("vexfit_snoop_sigma"))(fit, alpha, sigma, precision, max_steps, removed, statistic,
                                                      m0_after, steps, stop, options);
}
