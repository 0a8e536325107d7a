/*
 * vexfit corrections: post-transformation corrections of a fit, chosen
 * and judged by leave-one-out cross-validation, in an opaque handle.  A C99
 * interface beside vexfit2.h, in its conventions (statuses, byte strides,
 * NULL for an output not wanted, _d twins in double, no exception escapes).
 *
 * A correction is a vector field s(P) = (dx, dy) on the plane of the
 * secondary system, fitted to the residuals v_i (observed minus computed)
 * of the fit's n control points at their model positions
 * P_i = (x2_i - vx_i, y2_i - vy_i), and added to the model value (X, Y) of
 * a point: Xk = X + dx, Yk = Y + dy.  Lengths in the unit of the
 * coordinates (metres).  Kinds:
 *   VEXFIT_CORRECTION_NONE         s = 0
 *   VEXFIT_CORRECTION_HAUSBRANDT   s(P) = sum w_i v_i / sum w_i,
 *                                  w_i = 1 / |P - P_i|^2 (exactly v_i at P_i):
 *                                  the figures of vexfit_transform, bit for bit
 *                                  (with VEXFIT_FAST_CORRECTION those of its
 *                                  batch)
 *   VEXFIT_CORRECTION_COLLOCATION  least-squares collocation: per coordinate
 *                                  s(P) = c^T (C + sigma^2 I)^-1 v with the
 *                                  covariance C(d) = C0 exp(-(d/L)^2)
 *                                  (Gaussian) or C0 exp(-d/L) (exponential)
 *                                  fitted by least squares to the empirical
 *                                  covariance of the residuals in distance
 *                                  bins, sigma^2 = C(0) - C0 (at least
 *                                  1e-6 C0); the mean error of the
 *                                  correction in each coordinate
 *                                  m^2 = C0 - c^T (C + sigma^2 I)^-1 c
 *   VEXFIT_CORRECTION_TPS          smoothing thin-plate spline,
 *                                  f = sum a_j r_j^2 log r_j + affine, in
 *                                  coordinates normalised by the largest
 *                                  distance h of a control position from
 *                                  their mean; the smoothing rho by
 *                                  generalised cross-validation
 * The models, their sources and their accuracy are stated in the library's
 * sources (collocation.h, covariance_model.h, thin_plate_spline.h,
 * hausbrandt_correction.h).
 *
 * Cross-validation: for each control point, the transformation and the
 * correction both fitted again without it (in closed form: exact for the
 * conformal and the general polynomial model, first order for the
 * isometric one; the correction's constants and the weights' positions
 * those of all points), and the point's secondary coordinates compared
 * with what they predict there; the figure is the RMS of the position
 * errors, sqrt(sum |e_i|^2 / n'), over the n' points that the
 * transformation can do without.
 *
 * Cost and limits: NONE and HAUSBRANDT cost O(n) to create, O(n^2 u) to
 * cross-validate.  COLLOCATION and TPS solve dense n x n systems through
 * LAPACK, liblapack.so.3 (whichever provider the system selects: the
 * reference LAPACK, OpenBLAS, ...), which the library loads when such a
 * correction is first created or restored, not with the library (an entry
 * that needs it and cannot load it returns VEXFIT_E_UNSUPPORTED): O(n^3)
 * time, on up to options->threads threads (0: the hardware's, up to 8; a
 * provider with threads of its own, as OpenBLAS, keeps the factorisations
 * to them), and about 24 n^2 bytes while being created (1 000 control
 * points: 24 MB; up to 32 n^2 with threads), 16 n^2 bytes kept; more than 5 000 (collocation)
 * or 3 000 (spline) control points are VEXFIT_E_TOO_MANY_POINTS.  Each
 * corrected point costs O(n) (vectorised kernel sums in double); a mean
 * error O(n^2).
 *
 * Thread safety: a vexfit_correction is immutable once created and keeps
 * the fit it was created from alive; every entry that takes a const
 * vexfit_correction * may run on any number of threads at once.
 * vexfit_correction_destroy must not race with another use of the handle.
 * Creating a collocation uses a second thread of its own (the two
 * covariance families at once) when it can have one.
 */
#ifndef VEXFIT_CORRECTION_H
#define VEXFIT_CORRECTION_H

#include <stddef.h>
#include <stdint.h>

#include "vexfit2.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses of these entries beside those of vexfit2.h. */
#define VEXFIT_E_CORRECTION_UNDETERMINED 20 /* the correction cannot be fitted to these control points
                                               (too few, on one line) or cross-validated on them (a
                                               restored fit, a point the others do not predict) */
#define VEXFIT_E_TOO_MANY_POINTS 21         /* more control points than the correction's dense solve takes */

/* Kinds of correction (stable numbers, saved with a transformation). */
#define VEXFIT_CORRECTION_NONE 0
#define VEXFIT_CORRECTION_HAUSBRANDT 1
#define VEXFIT_CORRECTION_COLLOCATION 2
#define VEXFIT_CORRECTION_TPS 3

/* Covariance families of collocation. */
#define VEXFIT_COVARIANCE_GAUSSIAN 1
#define VEXFIT_COVARIANCE_EXPONENTIAL 2

typedef struct vexfit_correction vexfit_correction;

/*
 * The constants of a correction.  size: sizeof the struct, as for the
 * growable structs of vexfit2.h (a larger size with every byte beyond this
 * struct 0 is accepted; a nonzero byte there is VEXFIT_E_UNSUPPORTED).  Collocation: covariance (family), c0
 * (C0, m^2; 0 for a field without correlated signal, whose correction is
 * 0 everywhere), length (L, m) and noise (sigma^2, m^2); the spline:
 * smoothing (rho, dimensionless) and, reported only, h (m) and degrees of
 * freedom (tr of the influence matrix, 3..n).  Members that do not belong
 * to the kind are 0.
 */
typedef struct vexfit_correction_params {
  size_t size;
  int32_t kind;
  int32_t covariance;
  long double c0, length, noise;
  long double smoothing;
  long double normalising_distance;
  long double degrees_of_freedom;
} vexfit_correction_params;

typedef struct vexfit_correction_params_d {
  size_t size;
  int32_t kind;
  int32_t covariance;
  double c0, length, noise;
  double smoothing;
  double normalising_distance;
  double degrees_of_freedom;
} vexfit_correction_params_d;

/*
 * Fits a correction of `kind` to the residuals of `fit`.  On success
 * *correction receives a new handle (free it with vexfit_correction_destroy);
 * on failure it is NULL: VEXFIT_E_ARGUMENT for a kind not listed,
 * VEXFIT_E_CORRECTION_UNDETERMINED for the spline on fewer than 4 control
 * points or on positions on one line, VEXFIT_E_TOO_MANY_POINTS,
 * VEXFIT_E_NOT_FINITE for residuals that are not finite.  options: threads
 * 1 fits collocation's two covariance families one after the other, any
 * other count at once (NULL: the defaults).
 */
VEXFIT_NODISCARD vexfit_status vexfit_correction_create(const vexfit_fit *fit, int32_t kind,
                                                        vexfit_correction **correction,
                                                        const vexfit_options *options);

/*
 * A correction of `fit` with the constants of params (those that an earlier
 * correction of the same fit reported, saved and read back), without
 * fitting them again: it corrects as that correction did.  kind, and for
 * collocation covariance, c0, length and noise (noise at least 1e-6 c0),
 * for the spline smoothing (> 0) are read; out of range is
 * VEXFIT_E_ARGUMENT.
 */
VEXFIT_NODISCARD vexfit_status vexfit_correction_restore(const vexfit_fit *fit,
                                                         const vexfit_correction_params *params,
                                                         vexfit_correction **correction,
                                                         const vexfit_options *options);
VEXFIT_NODISCARD vexfit_status vexfit_correction_restore_d(const vexfit_fit *fit,
                                                           const vexfit_correction_params_d *params,
                                                           vexfit_correction **correction,
                                                           const vexfit_options *options);

/* Frees a handle; NULL is accepted. */
void vexfit_correction_destroy(vexfit_correction *correction);

/* The kind and constants; params->size must be set by the caller (the
 * members within it are written). */
VEXFIT_NODISCARD vexfit_status vexfit_correction_params_of(const vexfit_correction *correction,
                                                           vexfit_correction_params *params);
VEXFIT_NODISCARD vexfit_status vexfit_correction_params_of_d(const vexfit_correction *correction,
                                                             vexfit_correction_params_d *params);

/*
 * Transforms `count` points (x[i], y[i]) of the primary system through the
 * fit and the correction: X, Y by the model (with VEXFIT_ADD_CORRECTION
 * the corrected X + dx, Y + dy), dx, dy the correction, m the mean error
 * of the correction in each coordinate (collocation only: m must be NULL
 * for another kind, else VEXFIT_E_ARGUMENT).  Flags: VEXFIT_ADD_CORRECTION,
 * and VEXFIT_FAST_CORRECTION (Hausbrandt only: the sums of vexfit_transform's
 * batch, options->kernel choosing their variant as there; collocation and
 * the spline always use the widest variant of their kernel sums).
 * VEXFIT_E_NOT_FINITE when an input was not finite (those points get
 * NaN).  On the calling thread.
 */
VEXFIT_NODISCARD vexfit_status vexfit_correction_transform(
    const vexfit_correction *correction, size_t count, const long double *x, ptrdiff_t x_stride,
    const long double *y, ptrdiff_t y_stride, long double *X, ptrdiff_t X_stride, long double *Y,
    ptrdiff_t Y_stride, long double *dx, ptrdiff_t dx_stride, long double *dy, ptrdiff_t dy_stride,
    long double *m, ptrdiff_t m_stride, unsigned flags, const vexfit_options *options);
VEXFIT_NODISCARD vexfit_status vexfit_correction_transform_d(
    const vexfit_correction *correction, size_t count, const double *x, ptrdiff_t x_stride,
    const double *y, ptrdiff_t y_stride, double *X, ptrdiff_t X_stride, double *Y,
    ptrdiff_t Y_stride, double *dx, ptrdiff_t dx_stride, double *dy, ptrdiff_t dy_stride,
    double *m, ptrdiff_t m_stride, unsigned flags, const vexfit_options *options);

/*
 * The leave-one-out cross-validation on the control points: *rms (metres),
 * *points (n'), and per control point (in the order given to the fit)
 * the errors ex, ey and whether it is in the figure (checked, 1 or 0; 0
 * with ex = ey = 0 for a point the transformation cannot do without); any
 * output may be NULL.  VEXFIT_E_CORRECTION_UNDETERMINED for a restored fit
 * (it holds no QR factor) or when some control point is not predicted by
 * the others.
 */
VEXFIT_NODISCARD vexfit_status vexfit_correction_cross_validate(
    const vexfit_correction *correction, long double *rms, int32_t *points, long double *ex,
    ptrdiff_t ex_stride, long double *ey, ptrdiff_t ey_stride, int32_t *checked,
    ptrdiff_t checked_stride);
VEXFIT_NODISCARD vexfit_status vexfit_correction_cross_validate_d(
    const vexfit_correction *correction, double *rms, int32_t *points, double *ex,
    ptrdiff_t ex_stride, double *ey, ptrdiff_t ey_stride, int32_t *checked,
    ptrdiff_t checked_stride);

#ifdef __cplusplus
}
#endif

#endif /* VEXFIT_CORRECTION_H */
