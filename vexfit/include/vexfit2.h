/*
 * vexfit 2: least-squares fit of a planar transformation between two grid
 * systems from control points, held in an opaque handle, and the batch
 * transformation of points with the Hausbrandt correction.  A C99 interface
 * beside the four table entries of vexfit.h, which are a thin layer over it.
 * (The "2" names this interface, not the library's version: that is in
 * vexfit_version.h and vexfit_version_number().)
 *
 * Models (coordinates in metres or any one length unit, normalised
 * arguments dimensionless):
 *   xi  = (x - xo) * scale,  eta = (y - yo) * scale
 *   VEXFIT_CONFORMAL, degree d (1..9):
 *       Z - Zo = sum_{m=0..d} c[m] z^m,  z = xi + i eta,  c[m] = a[m] + i b[m]
 *       coefficients in report order: a[0], b[0], a[1], b[1], ..., a[d], b[d]
 *   VEXFIT_ISOMETRIC (degree ignored, reported as 1): conformal of degree 1
 *       with |c[1]| * scale = 1 (rotation and shift); coefficients
 *       a[0], b[0], a[1], b[1] (a[0] = b[0] = 0), 3 unknowns
 *   VEXFIT_POLYNOMIAL, degree d (1..9):
 *       X - Xo = sum a[i,j] xi^i eta^j,  Y - Yo = sum b[i,j] xi^i eta^j,
 *       i + j <= d; coefficients a[i,j] in the order i = 0..d and within i
 *       j = 0..d - i, then b[i,j] in the same order
 * xo, yo, Xo, Yo are the means of the control points' coordinates and
 * scale = 1 / max |centred primary coordinate|.  Residuals are observed
 * minus computed.  Cofactors are the diagonal of (A^T A)^-1 of the design
 * matrix in these coefficients (for the isometric model that of the
 * linearised model in shift and rotation).  The fit is Householder QR in
 * long double; see vexfit_fit_create for when a system counts as rank
 * deficient.
 *
 * Precision: the library computes in long double (x87 80-bit on x86-64).
 * Every entry that takes or gives reals has a twin ending in _d that takes
 * and gives double (and structs ending in _d with double members), for
 * callers whose compiler or language has no 80-bit long double: inputs
 * are converted exactly, the arithmetic is the same, and each output is
 * the long double figure rounded to double once.
 *
 * Errors: every entry that can fail returns a vexfit_status (int32_t).
 * The codes lie in documented ranges, so that a caller can tell a fault
 * of its call from one of the machine without knowing every code:
 *      0           VEXFIT_OK
 *      1 ..  99    the call or its data: an argument out of range, control
 *                  points that do not determine the model, a value that is
 *                  not finite, an option this library does not have
 *                  (all but 5 and 6, which keep their values of version 2)
 *      5, 6,
 *    100 .. 199    the machine or the library itself: memory, an internal
 *                  fault
 * A code never changes its value or meaning; new codes take free values
 * of their range.  VEXFIT_STATUS_IS_SYSTEM tells the range, and
 * vexfit_status_message gives an English text for every code.  No entry
 * lets a C++ exception escape.  The entries carry the compiler's
 * unused-result warning (VEXFIT_NODISCARD): a status must be looked at.
 *
 * Strides are in bytes (as numpy's), so that x and y may be columns of an
 * array of records; a stride of 0 reuses one value.  An output pointer may
 * be NULL when that output is not wanted.  Values are read and written
 * with memcpy, so no alignment beyond the byte is required.
 *
 * Structs that may grow (vexfit_options, vexfit_restore_params and their
 * _d twins) begin with `size`, which the caller sets to sizeof the struct
 * as its header defines it.  The library reads the members that lie
 * within `size`; members beyond it take their defaults (0).  A size below
 * that of the struct's first version is VEXFIT_E_ARGUMENT; bytes beyond
 * the struct this library knows must be 0 (VEXFIT_E_UNSUPPORTED
 * otherwise), so a caller built against a newer header that leaves the
 * newer members at 0 works with an older library.
 *
 * Thread safety: a vexfit_fit is immutable after vexfit_fit_create
 * returns.  Every entry that takes a const vexfit_fit * may be called from
 * any number of threads at once on the same handle (the control index that
 * the transformation uses is built once, on the first call that needs it,
 * under a once-flag).  vexfit_fit_destroy must not race with any other use
 * of the same handle.  The entries that take no handle are thread-safe.
 * The library reads no environment variable: what it may vary is passed
 * in vexfit_options.
 */
#ifndef VEXFIT2_H
#define VEXFIT2_H

#include <stddef.h>
#include <stdint.h>

#include "vexfit_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The unused-result warning of the compiler on an entry's status. */
#ifndef VEXFIT_NODISCARD
#if defined(__cplusplus) && __cplusplus >= 201703L
#define VEXFIT_NODISCARD [[nodiscard]]
#elif defined(__GNUC__) || defined(__clang__)
#define VEXFIT_NODISCARD __attribute__((warn_unused_result))
#else
#define VEXFIT_NODISCARD
#endif
#endif

typedef int32_t vexfit_status;

#define VEXFIT_OK 0
#define VEXFIT_E_ARGUMENT 1        /* a NULL handle or array, a model or degree out of range, a negative precision */
#define VEXFIT_E_TOO_FEW_POINTS 2  /* fewer equations (2n) than unknowns */
#define VEXFIT_E_RANK_DEFECT 3     /* the control points do not determine the model (see vexfit_defect) */
#define VEXFIT_E_NOT_FINITE 4      /* an input, or a value computed from the inputs, is not finite */
#define VEXFIT_E_NO_MEMORY 5       /* memory could not be allocated */
#define VEXFIT_E_INTERNAL 6        /* an unexpected failure inside the library */
#define VEXFIT_E_UNSUPPORTED 7     /* an option or struct member this library or processor does not have */

/* Nonzero for a code of the machine or the library (5, 6, 100..199). */
#define VEXFIT_STATUS_IS_SYSTEM(s) \
  ((s) == VEXFIT_E_NO_MEMORY || (s) == VEXFIT_E_INTERNAL || ((s) >= 100 && (s) <= 199))

typedef enum vexfit_model {
  VEXFIT_CONFORMAL = 1,
  VEXFIT_POLYNOMIAL = 2,
  VEXFIT_ISOMETRIC = 3
} vexfit_model;

/* Flags of vexfit_transform. */
#define VEXFIT_NO_CORRECTION 1u   /* skip the Hausbrandt correction: dx = dy = 0 */
#define VEXFIT_ADD_CORRECTION 2u  /* X, Y receive the corrected X + dx, Y + dy */
#define VEXFIT_FAST_CORRECTION 4u /* the correction's sums in double, vectorised (see vexfit_transform) */

/* The variants of the correction's sums under VEXFIT_FAST_CORRECTION. */
#define VEXFIT_KERNEL_AUTO 0      /* the widest the processor runs */
#define VEXFIT_KERNEL_PORTABLE 1  /* plain double arithmetic */
#define VEXFIT_KERNEL_AVX2 2      /* AVX2 with fused multiply-add */
#define VEXFIT_KERNEL_AVX512 3    /* AVX-512F */

/*
 * What the caller may vary in a computation; NULL for all defaults.
 *   threads  the most threads an entry uses: 0 the library's choice (the
 *            hardware's threads, at most 8), 1 the calling thread alone;
 *            negative is VEXFIT_E_ARGUMENT.  No result depends on it.
 *   kernel   the variant of the sums under VEXFIT_FAST_CORRECTION
 *            (VEXFIT_KERNEL_*); one this processor does not run is
 *            VEXFIT_E_UNSUPPORTED (see vexfit_kernel_supported).
 * Initialise with VEXFIT_OPTIONS_INIT (or set size and zero the rest).
 */
typedef struct vexfit_options {
  size_t size;
  int32_t threads;
  int32_t kernel;
} vexfit_options;
#define VEXFIT_OPTIONS_INIT {sizeof(vexfit_options), 0, VEXFIT_KERNEL_AUTO}

typedef struct vexfit_fit vexfit_fit;

/* Where a fit failed with VEXFIT_E_RANK_DEFECT: column is the number k
 * (from 1, report order) of the first unknown whose design column lies
 * within the tolerance of the span of the columns before it, or 0 when
 * all control points lie at one place in the primary system.  pivot is
 * |R_kk| of the QR factor in the normalised unknowns and bound the
 * tolerance it did not exceed (both 0 for column 0).  For other failures
 * column is -1 and pivot, bound are 0. */
typedef struct vexfit_defect {
  int column;
  long double pivot;
  long double bound;
} vexfit_defect;

typedef struct vexfit_defect_d {
  int column;
  double pivot;
  double bound;
} vexfit_defect_d;

/* "3.1.0": the library's version (not the program's), and the same as
 * VEXFIT_MAKE_VERSION(major, minor, patch) of vexfit_version.h, so that a
 * caller can compare the library it runs with against the header it was
 * built with (VEXFIT_VERSION_NUMBER). */
const char *vexfit_version(void);
int32_t vexfit_version_number(void);

/* English text for a status; "unknown status" for a code not listed. */
const char *vexfit_status_message(vexfit_status status);

/* Unknowns u of a model: conformal 2d + 2, general polynomial
 * (d + 1)(d + 2), isometric 3 (degree ignored); 0 for a model or degree
 * out of range.  The redundancy of a fit of n points is 2n - u. */
int vexfit_unknowns(int model, int degree);

/* Coefficients reported: u, and 4 for the isometric model; 0 out of range. */
int vexfit_coefficient_count(int model, int degree);

/* 1 when this processor runs the kernel (VEXFIT_KERNEL_*; AUTO always),
 * else 0. */
int vexfit_kernel_supported(int32_t kernel);

/*
 * Fits `model` of `degree` to the n control points
 * (x1[i], y1[i]) -> (x2[i], y2[i]), i = 0..n-1, each array with its byte
 * stride.  On success *fit receives a new handle (free it with
 * vexfit_fit_destroy); on failure *fit is NULL and, when `defect` is not
 * NULL, it says where a rank defect lies.
 *
 * precision: the uncertainty delta of the primary coordinates x1, y1 in
 * their unit, e.g. half a unit of the last decimal given (0.0005 for
 * coordinates written with three decimals); 0 to let the library find it:
 * half a unit of the last decimal place that all x1, y1 share (values
 * read from text with k decimals are integer multiples of 10^-k up to
 * rounding), or 1e-15 of the largest |x1|, |y1| for computed values.  It
 * must not be negative.  A column j of the normalised design matrix A
 * counts as dependent on the columns before it (VEXFIT_E_RANK_DEFECT) when
 * its pivot in the QR of A does not clearly exceed what rounding, or a
 * change of the coordinates by delta, could produce:
 *   |R_jj| <= max(1e-13 ||a_j||, 4 sqrt(2) delta scale G_j),
 * G_j^2 the sum over the rows of |gradient of a_j in (xi, eta)|^2 (the
 * derivation is in rank_test.h in the sources).  So control points on a
 * circle written to the millimetre do not determine the quadratic
 * polynomial, nor do points collinear to the last decimal the affine
 * model.
 *
 * Fits of more than 25 000 control points are factorised in chunks on up
 * to options->threads threads; the result does not depend on the number
 * of threads.
 */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_create(int model, int degree, int32_t n,
                                const long double *x1, ptrdiff_t x1_stride,
                                const long double *y1, ptrdiff_t y1_stride,
                                const long double *x2, ptrdiff_t x2_stride,
                                const long double *y2, ptrdiff_t y2_stride,
                                long double precision, vexfit_fit **fit,
                                vexfit_defect *defect,
                                const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_fit_create_d(int model, int degree, int32_t n,
                                  const double *x1, ptrdiff_t x1_stride,
                                  const double *y1, ptrdiff_t y1_stride,
                                  const double *x2, ptrdiff_t x2_stride,
                                  const double *y2, ptrdiff_t y2_stride,
                                  double precision, vexfit_fit **fit,
                                  vexfit_defect_d *defect,
                                  const vexfit_options *options);

/*
 * The parameters of an earlier fit, for vexfit_fit_restore: what a fit's
 * accessors reported, saved and read back.  model and degree as for
 * vexfit_fit_create (degree ignored for the isometric model); the n
 * control points with their primary (x1, y1) and secondary (x2, y2)
 * coordinates and residuals (vx, vy), each array with its byte stride;
 * the numeric scale and centroids; `count` coefficients and their
 * cofactors in report order (count = vexfit_coefficient_count); the sum
 * of squares.  size = sizeof(vexfit_restore_params) (see the rule on
 * structs that may grow above).
 */
typedef struct vexfit_restore_params {
  size_t size;
  int model, degree;
  int32_t n;
  const long double *x1, *y1, *x2, *y2, *vx, *vy;
  ptrdiff_t x1_stride, y1_stride, x2_stride, y2_stride, vx_stride, vy_stride;
  long double scale, xo, yo, Xo, Yo;
  const long double *coefficients, *cofactors;
  int count;
  long double sum_of_squares;
} vexfit_restore_params;

typedef struct vexfit_restore_params_d {
  size_t size;
  int model, degree;
  int32_t n;
  const double *x1, *y1, *x2, *y2, *vx, *vy;
  ptrdiff_t x1_stride, y1_stride, x2_stride, y2_stride, vx_stride, vy_stride;
  double scale, xo, yo, Xo, Yo;
  const double *coefficients, *cofactors;
  int count;
  double sum_of_squares;
} vexfit_restore_params_d;

/*
 * A handle from the parameters of an earlier fit, without fitting again.
 * The handle transforms, reports and answers every accessor as the fitted
 * handle did, bit for bit, when it is given that handle's values exactly.
 * It holds no QR factor: the R factor is not restored, so vexfit_diagnose
 * and vexfit_snoop refuse it (VEXFIT_E_ARGUMENT).
 * VEXFIT_E_ARGUMENT for a NULL or too small params, a model, degree, n or
 * count out of range, a NULL array, a scale that is not positive or a
 * negative cofactor or sum of squares; VEXFIT_E_TOO_FEW_POINTS when 2n is
 * below the unknowns; VEXFIT_E_NOT_FINITE for a value that is not finite.
 * On failure *fit is NULL.
 */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_restore(const vexfit_restore_params *params, vexfit_fit **fit);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_restore_d(const vexfit_restore_params_d *params, vexfit_fit **fit);

/* Frees a handle; NULL is accepted. */
void vexfit_fit_destroy(vexfit_fit *fit);

/* Model, degree (1 for the isometric model), n, unknowns u, redundancy
 * r = 2n - u and number of coefficients; any pointer may be NULL. */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_sizes(const vexfit_fit *fit, int *model, int *degree,
                               int32_t *n, int *unknowns, int32_t *redundancy,
                               int *coefficients);

/* The coefficients in report order, and their cofactors: `count` must be
 * at least vexfit_coefficient_count (VEXFIT_E_ARGUMENT otherwise). */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_coefficients(const vexfit_fit *fit, long double *out,
                                      int count);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_coefficients_d(const vexfit_fit *fit, double *out, int count);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_cofactors(const vexfit_fit *fit, long double *out,
                                   int count);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_cofactors_d(const vexfit_fit *fit, double *out, int count);

/* Sum of the squared residuals of both coordinates. */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_sum_of_squares(const vexfit_fit *fit,
                                        long double *sum);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_sum_of_squares_d(const vexfit_fit *fit, double *sum);

/* Unit mean error m0 = sqrt(sum of squares / r); 0 when r = 0 (an exactly
 * determined fit carries no estimate of it). */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_m0(const vexfit_fit *fit, long double *m0);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_m0_d(const vexfit_fit *fit, double *m0);

/* Residuals of the n control points, in the order given to the creator. */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_residuals(const vexfit_fit *fit, long double *vx,
                                   ptrdiff_t vx_stride, long double *vy,
                                   ptrdiff_t vy_stride);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_residuals_d(const vexfit_fit *fit, double *vx, ptrdiff_t vx_stride,
                                     double *vy, ptrdiff_t vy_stride);

/* Numeric scale and centroids. */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_centring(const vexfit_fit *fit, long double *scale,
                                  long double *xo, long double *yo,
                                  long double *Xo, long double *Yo);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_centring_d(const vexfit_fit *fit, double *scale, double *xo,
                                    double *yo, double *Xo, double *Yo);

/*
 * Transforms `count` points (x[i], y[i]): X, Y the model values (or the
 * corrected ones with VEXFIT_ADD_CORRECTION), dx, dy the Hausbrandt
 * correction:
 *   dx = sum w_i vx_i / sum w_i (dy likewise), w_i = 1 / d_i^2,
 * d_i the distance from the model value to the model position of control
 * point i.  Within 8 long double epsilons (relative to the largest
 * coordinate) of control positions the correction is the mean of their
 * residuals, exactly (vx_i, vy_i) for one, so a control point ends at its
 * secondary coordinates; that case costs O(1) through an index built on
 * the first call.  Every point is transformed; the status is
 * VEXFIT_E_NOT_FINITE when an input coordinate was not finite (those
 * points get NaN, the others their figures), VEXFIT_OK otherwise; after
 * any other status the outputs are unspecified.  The per-point entries of
 * vexfit.h give the same figures bit for bit.
 *
 * In place: an output may be the very array of an input (the same pointer
 * and the same stride: X over x, Y over y, or crossed), so a batch can be
 * transformed in its own arrays; outputs must not otherwise overlap
 * inputs or each other.
 *
 * VEXFIT_FAST_CORRECTION: the sums of the correction in double, many
 * points at once (options->kernel: AVX-512 or AVX2 where the processor
 * has them, chosen at run time, or the portable variant), in coordinates
 * relative to the middle of the control points.  X, Y by the model are
 * unchanged (long double); each dx, dy differs from the figure without
 * the flag by at most 1e-9 m: the library bounds the rounding error of
 * every point and computes the point in long double where the bound does
 * not guarantee that (points within a few millimetres of a control
 * position, or astronomically far away), and the coincident case above
 * stays exact.  The figures do not depend on the number of points per
 * call, nor on the threads, but their last bits do depend on the
 * instruction set: AVX2 and AVX-512 give the same bits (fused
 * multiply-add), the portable variant rounds each product and may differ
 * from them in the last bits (within the bound above).  200 000 points
 * with 1 000 control points on one core: 0.87 s without the flag, 0.05 s
 * with AVX-512, 0.09 s with AVX2, 0.29 s with the portable variant.
 */
VEXFIT_NODISCARD
vexfit_status vexfit_transform(const vexfit_fit *fit, size_t count,
                               const long double *x, ptrdiff_t x_stride,
                               const long double *y, ptrdiff_t y_stride,
                               long double *X, ptrdiff_t X_stride,
                               long double *Y, ptrdiff_t Y_stride,
                               long double *dx, ptrdiff_t dx_stride,
                               long double *dy, ptrdiff_t dy_stride,
                               unsigned flags, const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_transform_d(const vexfit_fit *fit, size_t count,
                                 const double *x, ptrdiff_t x_stride,
                                 const double *y, ptrdiff_t y_stride,
                                 double *X, ptrdiff_t X_stride,
                                 double *Y, ptrdiff_t Y_stride,
                                 double *dx, ptrdiff_t dx_stride,
                                 double *dy, ptrdiff_t dy_stride,
                                 unsigned flags, const vexfit_options *options);

/*
 * Tests of the single control points of a fit.  For point i (0-based, the
 * order given to the creator) with its two equations A_i (the rows of the
 * design matrix in the normalised unknowns; for the isometric model its
 * linearisation at the solution), residuals e_i = (vx_i, vy_i), sum of
 * squares SS and redundancy r = 2n - u:
 *   leverage   h_i = tr(H_ii) / 2, H_ii = A_i (A^T A)^-1 A_i^T (by R of
 *              the QR, never the hat matrix);
 *   loo_x, loo_y  (I - H_ii)^-1 e_i: the residual of the point against the
 *              fit of all the other points (exact for the linear models, to
 *              first order for the isometric one);
 *   statistic  T_i = e_i^T (I - H_ii)^-1 e_i / (2 s_i^2),
 *              s_i^2 = (SS - e_i^T (I - H_ii)^-1 e_i) / (r - 2), which
 *              follows F(2, r - 2) for independent normal coordinate errors
 *              of one variance; the point is VEXFIT_SUSPECT when T_i
 *              exceeds the critical value F_{1-alpha}(2, r - 2).
 * VEXFIT_NO_TEST when r - 2 < 1 (leverage and loo_* are still given);
 * VEXFIT_UNCHECKABLE when H_ii has an eigenvalue within 1e-8 of 1: the
 * point alone fixes part of the model, and loo_* and statistic are 0.
 * Sources: Cook & Weisberg, Residuals and Influence in Regression (1982);
 * Baarda (1968) data snooping; Pope (1976) tau test.
 */
typedef enum vexfit_verdict {
  VEXFIT_ACCEPTED = 0,
  VEXFIT_SUSPECT = 1,
  VEXFIT_NO_TEST = 2,
  VEXFIT_UNCHECKABLE = 3
} vexfit_verdict;

typedef struct vexfit_diagnosis {
  long double alpha;         /* the level used */
  long double critical;      /* F_{1-alpha}(2, r - 2); 0 when no test */
  int32_t df;                /* r - 2 */
  int testable;              /* 1 when r - 2 >= 1 */
  int32_t suspects;
  int32_t most_significant;  /* the suspect with the largest T, or -1 */
} vexfit_diagnosis;

typedef struct vexfit_diagnosis_d {
  double alpha;
  double critical;
  int32_t df;
  int testable;
  int32_t suspects;
  int32_t most_significant;
} vexfit_diagnosis_d;

/* The usual level of data snooping. */
#define VEXFIT_DEFAULT_ALPHA 0.001L

/* alpha in (0, 1), else VEXFIT_E_ARGUMENT; a handle without an R factor
 * (vexfit_fit_restore) is VEXFIT_E_ARGUMENT too.  Every output array (n
 * values with its byte stride) and summary may be NULL.  The first call on
 * a handle computes the leverage blocks and leave-one-out residuals, which
 * do not depend on alpha, on up to options->threads threads (more than
 * 40 000 points) and keeps them in the handle (about 130 bytes a control
 * point, under a once-flag as the control index): later calls at any level
 * and vexfit_snoop take them from there.  200 000 control points of the
 * conformal model of degree 1: about 0.05 s for the first call on one
 * core, 0.004 s for a later one. */
VEXFIT_NODISCARD
vexfit_status vexfit_diagnose(const vexfit_fit *fit, long double alpha,
                              vexfit_diagnosis *summary,
                              long double *leverage, ptrdiff_t leverage_stride,
                              long double *loo_x, ptrdiff_t loo_x_stride,
                              long double *loo_y, ptrdiff_t loo_y_stride,
                              long double *statistic, ptrdiff_t statistic_stride,
                              int *verdict, ptrdiff_t verdict_stride,
                              const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_diagnose_d(const vexfit_fit *fit, double alpha,
                                vexfit_diagnosis_d *summary,
                                double *leverage, ptrdiff_t leverage_stride,
                                double *loo_x, ptrdiff_t loo_x_stride,
                                double *loo_y, ptrdiff_t loo_y_stride,
                                double *statistic, ptrdiff_t statistic_stride,
                                int *verdict, ptrdiff_t verdict_stride,
                                const vexfit_options *options);

/* Why vexfit_snoop stopped. */
typedef enum vexfit_snoop_stop {
  VEXFIT_SNOOP_CLEAN = 0,          /* no suspect remains (or no test is possible) */
  VEXFIT_SNOOP_UNDETERMINED = 1,   /* the fit without the next suspect failed */
  VEXFIT_SNOOP_LIMIT = 2           /* a suspect remains after max_steps removals */
} vexfit_snoop_stop;

/*
 * Data snooping on the control points of `fit`: while a point is suspect
 * at level alpha, remove the one with the largest T and test the others
 * in the fit without it, at most max_steps times (no limit when negative).
 * The conformal and general polynomial models are linear: the point is
 * deleted from the fit by the deletion formulas (its R factor and the
 * leverage blocks updated, Cook & Weisberg 1982), exact up to rounding,
 * without fitting again; only the points whose statistic could still be
 * the largest are brought from fit to fit.  T and m0 then agree with
 * those of a fit of the remaining points to about 1e-10 relative (the
 * rounding of residuals at grid coordinates).  The isometric model is not
 * linear and is fitted again to the remaining points at each step.
 * Whether the model is determined without the point is decided as
 * vexfit_fit_create decides it (with `precision` as it takes it), by the
 * rank test on the updated factor or, near its bounds, by a fit of the
 * remaining points.  200 000 control points of the conformal model of
 * degree 1 with 1 cm noise, 50 removals: about 0.01 s after
 * vexfit_diagnose on the handle (3 s by refitting at every step).  removed[k] (the index
 * of the point, 0-based), statistic[k] (its T in the fit it was removed
 * from) and m0_after[k] (m0 of the fit without it and the points removed
 * before it) for k = 0 .. *steps - 1; each array must hold
 * max(max_steps, 0) values, or n when max_steps is negative; any may be
 * NULL.  *stop says why it ended.  A handle without an R factor
 * (vexfit_fit_restore) is VEXFIT_E_ARGUMENT.
 */
VEXFIT_NODISCARD
vexfit_status vexfit_snoop(const vexfit_fit *fit, long double alpha, long double precision,
                           int32_t max_steps, int32_t *removed, long double *statistic,
                           long double *m0_after, int32_t *steps, int *stop,
                           const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_snoop_d(const vexfit_fit *fit, double alpha, double precision,
                             int32_t max_steps, int32_t *removed, double *statistic,
                             double *m0_after, int32_t *steps, int *stop,
                             const vexfit_options *options);

/*
 * The tests of the points and data snooping with an a-priori standard
 * deviation sigma of a coordinate (metres, > 0; 0 makes them
 * vexfit_diagnose and vexfit_snoop): the statistic of point i is
 *   T_i = e_i^T (I - H_ii)^-1 e_i / (2 sigma^2) ~ chi^2(2) / 2,
 * suspect when T_i > -ln(alpha) (summary->critical; summary->df stays
 * r - 2), testable for r >= 1.  No estimate of the variance enters a test,
 * so blunders elsewhere cannot hide a point by inflating it.  Arguments
 * and outputs otherwise as vexfit_diagnose and vexfit_snoop; a negative
 * or non-finite sigma is VEXFIT_E_ARGUMENT.
 */
VEXFIT_NODISCARD
vexfit_status vexfit_diagnose_sigma(const vexfit_fit *fit, long double alpha, long double sigma,
                                    vexfit_diagnosis *summary,
                                    long double *leverage, ptrdiff_t leverage_stride,
                                    long double *loo_x, ptrdiff_t loo_x_stride,
                                    long double *loo_y, ptrdiff_t loo_y_stride,
                                    long double *statistic, ptrdiff_t statistic_stride,
                                    int *verdict, ptrdiff_t verdict_stride,
                                    const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_diagnose_sigma_d(const vexfit_fit *fit, double alpha, double sigma,
                                      vexfit_diagnosis_d *summary,
                                      double *leverage, ptrdiff_t leverage_stride,
                                      double *loo_x, ptrdiff_t loo_x_stride,
                                      double *loo_y, ptrdiff_t loo_y_stride,
                                      double *statistic, ptrdiff_t statistic_stride,
                                      int *verdict, ptrdiff_t verdict_stride,
                                      const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_snoop_sigma(const vexfit_fit *fit, long double alpha, long double sigma,
                                 long double precision, int32_t max_steps, int32_t *removed,
                                 long double *statistic, long double *m0_after, int32_t *steps,
                                 int *stop, const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_snoop_sigma_d(const vexfit_fit *fit, double alpha, double sigma, double precision,
                                   int32_t max_steps, int32_t *removed, double *statistic,
                                   double *m0_after, int32_t *steps, int *stop,
                                   const vexfit_options *options);

/*
 * Reliability of the control points (Baarda 1968; Teunissen 2000): for
 * point i with leverage block H_ii,
 *   redundancy      1 - h_i, h_i = tr(H_ii) / 2: the part of an error of
 *                   the point that its residual shows;
 *   redundancy_min  1 - l_i, l_i the largest eigenvalue of H_ii (the worst
 *                   direction);
 *   mdb             the minimal detectable blunder: the length of the
 *                   smallest blunder in the worst direction that the test
 *                   of the point at level alpha finds with probability
 *                   `power`, sigma0 sqrt(lambda0 / (1 - l_i)); mdb_x,
 *                   mdb_y for a blunder in X or in Y alone,
 *                   sigma0 sqrt(lambda0 / (1 - (H_ii)_XX)) and likewise;
 * lambda0 the non-centrality of chi^2(2) (sigma > 0: sigma0 = sigma) or of
 * F(2, r - 2) (sigma 0: sigma0 = m0) at which the power is reached.  An
 * uncheckable point has infinite MDBs; without a test (sigma 0 and
 * r - 2 < 1) every MDB is 0.  alpha and power in (0, 1), sigma >= 0, else
 * VEXFIT_E_ARGUMENT; a handle without an R factor likewise.  Any output
 * may be NULL.
 */
typedef struct vexfit_reliability {
  long double alpha, power;
  long double sigma;          /* sigma0: the a-priori sigma, or m0 */
  int sigma_known;            /* 1 when sigma was given */
  long double noncentrality;  /* lambda0; 0 when no test */
} vexfit_reliability;

typedef struct vexfit_reliability_d {
  double alpha, power;
  double sigma;
  int sigma_known;
  double noncentrality;
} vexfit_reliability_d;

VEXFIT_NODISCARD
vexfit_status vexfit_point_reliability(const vexfit_fit *fit, long double alpha, long double power,
                                       long double sigma, vexfit_reliability *summary,
                                       long double *redundancy, ptrdiff_t redundancy_stride,
                                       long double *redundancy_min, ptrdiff_t redundancy_min_stride,
                                       long double *mdb, ptrdiff_t mdb_stride,
                                       long double *mdb_x, ptrdiff_t mdb_x_stride,
                                       long double *mdb_y, ptrdiff_t mdb_y_stride,
                                       const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_point_reliability_d(const vexfit_fit *fit, double alpha, double power, double sigma,
                                         vexfit_reliability_d *summary,
                                         double *redundancy, ptrdiff_t redundancy_stride,
                                         double *redundancy_min, ptrdiff_t redundancy_min_stride,
                                         double *mdb, ptrdiff_t mdb_stride,
                                         double *mdb_x, ptrdiff_t mdb_x_stride,
                                         double *mdb_y, ptrdiff_t mdb_y_stride,
                                         const vexfit_options *options);

/*
 * The global test of the fit against the a-priori standard deviation
 * sigma (> 0) of a coordinate: chi2 = SS / sigma^2 = r m0^2 / sigma^2
 * against chi^2(r), accepted when it lies between the alpha/2 and the
 * 1 - alpha/2 points (lower, upper); p_value two-sided.  r = 0 gives
 * *testable 0.  alpha in (0, 1) and sigma > 0, else VEXFIT_E_ARGUMENT.
 */
typedef struct vexfit_variance_test {
  int testable;
  long double statistic, lower, upper, p_value;
  int accepted;
} vexfit_variance_test;

typedef struct vexfit_variance_test_d {
  int testable;
  double statistic, lower, upper, p_value;
  int accepted;
} vexfit_variance_test_d;

VEXFIT_NODISCARD
vexfit_status vexfit_test_variance(const vexfit_fit *fit, long double sigma, long double alpha,
                                   vexfit_variance_test *test);
VEXFIT_NODISCARD
vexfit_status vexfit_test_variance_d(const vexfit_fit *fit, double sigma, double alpha,
                                     vexfit_variance_test_d *test);

/*
 * The 2-norm condition number of the fit's design matrix in its
 * normalised unknowns (sigma_max / sigma_min of its R factor, by Jacobi
 * rotations in long double), and the control point (0-based) whose
 * leverage block has the largest eigenvalue, with that eigenvalue: near 1
 * the point alone fixes a direction of the model.  Any output may be
 * NULL; a handle without an R factor is VEXFIT_E_ARGUMENT.
 */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_condition(const vexfit_fit *fit, long double *condition, int32_t *weakest,
                                   long double *leverage, const vexfit_options *options);
VEXFIT_NODISCARD
vexfit_status vexfit_fit_condition_d(const vexfit_fit *fit, double *condition, int32_t *weakest,
                                     double *leverage, const vexfit_options *options);

/*
 * A robust fit of the control points beside the least-squares one:
 * iteratively reweighted least squares with a weight w_i on both equations
 * of point i, from the point's residual standardised by its redundancy in
 * the current weighted fit (H_ii(w) = w_i A_i (A^T W A)^-1 A_i^T),
 *   s_i = sqrt(e_i^T (I - H_ii(w))^-1 e_i / 2) / sigma0,
 * sigma0 the a-priori sigma (> 0) or, for 0, the robust scale
 * median_i(s_i sigma0) / sqrt(ln 2), by the method:
 *   VEXFIT_ROBUST_HUBER   w_i = min(1, 2 / s_i) (Huber's weights);
 *   VEXFIT_ROBUST_DANISH  w_i = w_i exp(-s_i / 2) while s_i > 2, else 1
 *                         (the Danish method: a blunder's weight falls
 *                         towards 0 from iteration to iteration);
 * until no weight changes by more than 1e-9, at most 100 iterations.  A
 * point uncheckable in the least-squares fit keeps weight 1.  The weights
 * find the blunders; whether a point is one is decided by the test of
 * vexfit_diagnose (or vexfit_diagnose_sigma with sigma > 0) against the
 * least-squares fit of the inliers (weight at least 1/2, redundancy r_I):
 * an inlier by T_i = q_i / (2 s_(i)^2) against F(2, r_I - 2), any other
 * point by its discrepancy from the inliers' fit,
 * q_i = e_i^T (I + A_i N_I^-1 A_i^T)^-1 e_i, T_i = q_i / (2 SS_I / r_I),
 * against F(2, r_I); with sigma both against -ln(alpha).  Per point: the
 * final weight, the residuals of the weighted fit (observed minus
 * computed), T_i and whether it is an outlier; without a test
 * (summary->testable 0) no point is one.  The model is that of the fit
 * (the isometric one by its weighted closed form).  Huber, Ann. Math.
 * Stat. 35 (1964); Koch, Parameter estimation and hypothesis testing in
 * linear models (1999), 3.8; Leick, GPS satellite surveying, 4.11.3.  A
 * method out of range, alpha outside (0, 1) or a negative sigma is
 * VEXFIT_E_ARGUMENT; a handle without an R factor likewise.
 */
typedef enum vexfit_robust_method {
  VEXFIT_ROBUST_HUBER = 1,
  VEXFIT_ROBUST_DANISH = 2
} vexfit_robust_method;

typedef struct vexfit_robust_summary {
  long double scale;        /* sigma0 of the last iteration */
  int32_t iterations;
  int converged;
  int32_t inliers;          /* points of weight at least 1/2 */
  int32_t redundancy;       /* r_I of their least-squares fit */
  int testable;
  long double critical_in;  /* F_{1-alpha}(2, r_I - 2), with sigma -ln(alpha) */
  long double critical_out; /* F_{1-alpha}(2, r_I), with sigma -ln(alpha) */
  int32_t outliers;
} vexfit_robust_summary;

typedef struct vexfit_robust_summary_d {
  double scale;
  int32_t iterations;
  int converged;
  int32_t inliers;
  int32_t redundancy;
  int testable;
  double critical_in;
  double critical_out;
  int32_t outliers;
} vexfit_robust_summary_d;

VEXFIT_NODISCARD
vexfit_status vexfit_robust(const vexfit_fit *fit, int method, long double sigma, long double alpha,
                            vexfit_robust_summary *summary,
                            long double *weight, ptrdiff_t weight_stride,
                            long double *vx, ptrdiff_t vx_stride,
                            long double *vy, ptrdiff_t vy_stride,
                            long double *statistic, ptrdiff_t statistic_stride,
                            int *outlier, ptrdiff_t outlier_stride,
                            const vexfit_options *options);

VEXFIT_NODISCARD
vexfit_status vexfit_robust_d(const vexfit_fit *fit, int method, double sigma, double alpha,
                              vexfit_robust_summary_d *summary,
                              double *weight, ptrdiff_t weight_stride,
                              double *vx, ptrdiff_t vx_stride,
                              double *vy, ptrdiff_t vy_stride,
                              double *statistic, ptrdiff_t statistic_stride,
                              int *outlier, ptrdiff_t outlier_stride,
                              const vexfit_options *options);

/*
 * A handle on the fit that vexconf or vexpoly of vexfit.h wrote into these
 * tables in this process (fit_vector, x2, y2, vx, vy as passed to them,
 * rows 1..n), sharing its state: the batch entries above then serve the
 * points that the per-point table entries would, with the same figures.
 * The tables must stay as the fit left them while the handle is used.
 * VEXFIT_E_ARGUMENT (and *fit NULL) when no remembered fit wrote them.
 * (The tables of vexfit.h are long double by definition: no _d twin.)
 */
VEXFIT_NODISCARD
vexfit_status vexfit_fit_of_tables(const long double *fit_vector, const long double *x2,
                                   const long double *y2, const long double *vx,
                                   const long double *vy, int32_t n, vexfit_fit **fit);

#ifdef __cplusplus
}
#endif

#endif /* VEXFIT2_H */
