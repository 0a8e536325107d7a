/* The C interface as a caller's compiler sees it, fixed: every entry's
 * type and every struct's size and member offsets for x86-64.  Built as C11
 * with incompatible pointer types as errors, so a changed prototype, a
 * reordered or retyped member or a changed constant stops the build; such
 * a change is a change of the ABI and moves the SOVERSION
 * (vexfit/version.cmake), vexfit/abi/libvexfit.map and this file with it. */
#include <stddef.h>
#include <stdint.h>

#include "vexfit.h"
#include "vexfit2.h"
#include "vexfit_correction.h"

#define LAYOUT(type, size) _Static_assert(sizeof(type) == (size), "size of " #type)
#define AT(type, member, offset) _Static_assert(offsetof(type, member) == (offset), #type "." #member)

LAYOUT(vexfit_status, 4);
LAYOUT(vexfit_options, 16);
AT(vexfit_options, threads, 8);
AT(vexfit_options, kernel, 12);
LAYOUT(vexfit_defect, 48);
AT(vexfit_defect, pivot, 16);
AT(vexfit_defect, bound, 32);
LAYOUT(vexfit_defect_d, 24);
AT(vexfit_defect_d, pivot, 8);
AT(vexfit_defect_d, bound, 16);
LAYOUT(vexfit_diagnosis, 48);
AT(vexfit_diagnosis, critical, 16);
AT(vexfit_diagnosis, df, 32);
AT(vexfit_diagnosis, most_significant, 44);
LAYOUT(vexfit_diagnosis_d, 32);
AT(vexfit_diagnosis_d, df, 16);
AT(vexfit_diagnosis_d, most_significant, 28);
LAYOUT(vexfit_restore_params, 256);
AT(vexfit_restore_params, n, 16);
AT(vexfit_restore_params, x1, 24);
AT(vexfit_restore_params, x1_stride, 72);
AT(vexfit_restore_params, scale, 128);
AT(vexfit_restore_params, Yo, 192);
AT(vexfit_restore_params, coefficients, 208);
AT(vexfit_restore_params, count, 224);
AT(vexfit_restore_params, sum_of_squares, 240);
LAYOUT(vexfit_restore_params_d, 192);
AT(vexfit_restore_params_d, scale, 120);
AT(vexfit_restore_params_d, coefficients, 160);
AT(vexfit_restore_params_d, count, 176);
AT(vexfit_restore_params_d, sum_of_squares, 184);

LAYOUT(vexfit_correction_params, 112);
AT(vexfit_correction_params, kind, 8);
AT(vexfit_correction_params, covariance, 12);
AT(vexfit_correction_params, c0, 16);
AT(vexfit_correction_params, smoothing, 64);
AT(vexfit_correction_params, degrees_of_freedom, 96);
LAYOUT(vexfit_correction_params_d, 64);
AT(vexfit_correction_params_d, c0, 16);
AT(vexfit_correction_params_d, smoothing, 40);
AT(vexfit_correction_params_d, degrees_of_freedom, 56);

_Static_assert(VEXFIT_E_CORRECTION_UNDETERMINED == 20 && VEXFIT_E_TOO_MANY_POINTS == 21, "correction statuses");
_Static_assert(VEXFIT_CORRECTION_NONE == 0 && VEXFIT_CORRECTION_HAUSBRANDT == 1 && VEXFIT_CORRECTION_COLLOCATION == 2 &&
                   VEXFIT_CORRECTION_TPS == 3 && VEXFIT_COVARIANCE_GAUSSIAN == 1 && VEXFIT_COVARIANCE_EXPONENTIAL == 2,
               "corrections");
_Static_assert(VEXFIT_OK == 0 && VEXFIT_E_ARGUMENT == 1 && VEXFIT_E_TOO_FEW_POINTS == 2 &&
                   VEXFIT_E_RANK_DEFECT == 3 && VEXFIT_E_NOT_FINITE == 4 && VEXFIT_E_NO_MEMORY == 5 &&
                   VEXFIT_E_INTERNAL == 6 && VEXFIT_E_UNSUPPORTED == 7,
               "status codes");
_Static_assert(VEXFIT_CONFORMAL == 1 && VEXFIT_POLYNOMIAL == 2 && VEXFIT_ISOMETRIC == 3, "models");
_Static_assert(VEXFIT_NO_CORRECTION == 1u && VEXFIT_ADD_CORRECTION == 2u && VEXFIT_FAST_CORRECTION == 4u,
               "flags");
_Static_assert(VEXFIT_KERNEL_AUTO == 0 && VEXFIT_KERNEL_PORTABLE == 1 && VEXFIT_KERNEL_AVX2 == 2 &&
                   VEXFIT_KERNEL_AVX512 == 3,
               "kernels");
_Static_assert(VEXFIT_ACCEPTED == 0 && VEXFIT_SUSPECT == 1 && VEXFIT_NO_TEST == 2 && VEXFIT_UNCHECKABLE == 3,
               "verdicts");
_Static_assert(VEXFIT_SNOOP_CLEAN == 0 && VEXFIT_SNOOP_UNDETERMINED == 1 && VEXFIT_SNOOP_LIMIT == 2, "stops");

typedef long double LD;
typedef const LD *CL;
typedef const double *CD;
typedef const int32_t *CI;
typedef ptrdiff_t S;

/* vexfit.h, the four table entries: unchanged since the first version. */
void (*const table_fit[])(CI, CI, CL, CI, CL, CI, CL, CI, CL, CI, LD *, CI, LD *, CI, LD *, CI, LD *, LD *, LD *,
                          LD *, LD *, int32_t *) = {vexconf, vexpoly};
void (*const table_point[])(CL, CL, LD *, LD *, LD *, LD *, CI, CI, CL, CL, CL, CL, CL, CL, CI, CL, CI, CL, CI, CL,
                            CI, CL, CI, LD *, LD *) = {vexconfpt, vexpolypt};
int32_t (*const position)(int32_t, int32_t, int32_t) = vexfit_position;

const char *(*const version)(void) = vexfit_version;
int32_t (*const version_number)(void) = vexfit_version_number;
const char *(*const status_message)(vexfit_status) = vexfit_status_message;
int (*const counts[])(int, int) = {vexfit_unknowns, vexfit_coefficient_count};
int (*const kernel_supported)(int32_t) = vexfit_kernel_supported;
vexfit_status (*const create)(int, int, int32_t, CL, S, CL, S, CL, S, CL, S, LD, vexfit_fit **, vexfit_defect *,
                              const vexfit_options *) = vexfit_fit_create;
vexfit_status (*const create_d)(int, int, int32_t, CD, S, CD, S, CD, S, CD, S, double, vexfit_fit **,
                                vexfit_defect_d *, const vexfit_options *) = vexfit_fit_create_d;
vexfit_status (*const restore)(const vexfit_restore_params *, vexfit_fit **) = vexfit_fit_restore;
vexfit_status (*const restore_d)(const vexfit_restore_params_d *, vexfit_fit **) = vexfit_fit_restore_d;
void (*const destroy)(vexfit_fit *) = vexfit_fit_destroy;
vexfit_status (*const sizes)(const vexfit_fit *, int *, int *, int32_t *, int *, int32_t *, int *) =
    vexfit_fit_sizes;
vexfit_status (*const vectors[])(const vexfit_fit *, LD *, int) = {vexfit_fit_coefficients, vexfit_fit_cofactors};
vexfit_status (*const vectors_d[])(const vexfit_fit *, double *, int) = {vexfit_fit_coefficients_d,
                                                                         vexfit_fit_cofactors_d};
vexfit_status (*const scalars[])(const vexfit_fit *, LD *) = {vexfit_fit_sum_of_squares, vexfit_fit_m0};
vexfit_status (*const scalars_d[])(const vexfit_fit *, double *) = {vexfit_fit_sum_of_squares_d, vexfit_fit_m0_d};
vexfit_status (*const residuals)(const vexfit_fit *, LD *, S, LD *, S) = vexfit_fit_residuals;
vexfit_status (*const residuals_d)(const vexfit_fit *, double *, S, double *, S) = vexfit_fit_residuals_d;
vexfit_status (*const centring)(const vexfit_fit *, LD *, LD *, LD *, LD *, LD *) = vexfit_fit_centring;
vexfit_status (*const centring_d)(const vexfit_fit *, double *, double *, double *, double *, double *) =
    vexfit_fit_centring_d;
vexfit_status (*const transform)(const vexfit_fit *, size_t, CL, S, CL, S, LD *, S, LD *, S, LD *, S, LD *, S,
                                 unsigned, const vexfit_options *) = vexfit_transform;
vexfit_status (*const transform_d)(const vexfit_fit *, size_t, CD, S, CD, S, double *, S, double *, S, double *,
                                   S, double *, S, unsigned, const vexfit_options *) = vexfit_transform_d;
vexfit_status (*const diagnose)(const vexfit_fit *, LD, vexfit_diagnosis *, LD *, S, LD *, S, LD *, S, LD *, S,
                                int *, S, const vexfit_options *) = vexfit_diagnose;
vexfit_status (*const diagnose_d)(const vexfit_fit *, double, vexfit_diagnosis_d *, double *, S, double *, S,
                                  double *, S, double *, S, int *, S, const vexfit_options *) = vexfit_diagnose_d;
vexfit_status (*const snoop)(const vexfit_fit *, LD, LD, int32_t, int32_t *, LD *, LD *, int32_t *, int *,
                             const vexfit_options *) = vexfit_snoop;
vexfit_status (*const snoop_d)(const vexfit_fit *, double, double, int32_t, int32_t *, double *, double *,
                               int32_t *, int *, const vexfit_options *) = vexfit_snoop_d;
vexfit_status (*const of_tables)(CL, CL, CL, CL, CL, int32_t, vexfit_fit **) = vexfit_fit_of_tables;

/* vexfit_correction.h. */
typedef const vexfit_correction *CC;
vexfit_status (*const correction_create)(const vexfit_fit *, int32_t, vexfit_correction **,
                                         const vexfit_options *) = vexfit_correction_create;
vexfit_status (*const correction_restore)(const vexfit_fit *, const vexfit_correction_params *, vexfit_correction **,
                                          const vexfit_options *) = vexfit_correction_restore;
vexfit_status (*const correction_restore_d)(const vexfit_fit *, const vexfit_correction_params_d *,
                                            vexfit_correction **, const vexfit_options *) = vexfit_correction_restore_d;
void (*const correction_destroy)(vexfit_correction *) = vexfit_correction_destroy;
vexfit_status (*const correction_params)(CC, vexfit_correction_params *) = vexfit_correction_params_of;
vexfit_status (*const correction_params_d)(CC, vexfit_correction_params_d *) = vexfit_correction_params_of_d;
vexfit_status (*const correction_transform)(CC, size_t, CL, S, CL, S, LD *, S, LD *, S, LD *, S, LD *, S, LD *, S,
                                            unsigned, const vexfit_options *) = vexfit_correction_transform;
vexfit_status (*const correction_transform_d)(CC, size_t, CD, S, CD, S, double *, S, double *, S, double *, S,
                                              double *, S, double *, S, unsigned,
                                              const vexfit_options *) = vexfit_correction_transform_d;
vexfit_status (*const correction_cross_validate)(CC, LD *, int32_t *, LD *, S, LD *, S, int32_t *, S) =
    vexfit_correction_cross_validate;
vexfit_status (*const correction_cross_validate_d)(CC, double *, int32_t *, double *, S, double *, S, int32_t *, S) =
    vexfit_correction_cross_validate_d;
