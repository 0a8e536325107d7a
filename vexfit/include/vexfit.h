/*
 * vexfit: least-squares fit of a planar transformation between two grid
 * systems from control points, and the transformation of single points with
 * the Hausbrandt correction.
 *
 * Models (coordinates in metres, normalised arguments dimensionless):
 *   xi  = (x - xo) * scale,  eta = (y - yo) * scale
 *   conformal, degree d:   Z - Zo = sum_{m=0..d} c[m] * z^m,  z = xi + i*eta,
 *                          c[m] = a[m] + i*b[m], Z = X + i*Y, Zo = Xo + i*Yo
 *   isometric:             conformal degree 1 with |c[1]| * scale = 1
 *   general polynomial:    X - Xo = sum a[i,j] xi^i eta^j,
 *                          Y - Yo = sum b[i,j] xi^i eta^j,  i + j <= d
 *
 * Calling convention: every argument is passed by pointer.  Integers are
 * int32_t, reals long double (x87 80-bit, stored in 16-byte slots on
 * x86-64).  Each table is passed as a pointer to its first element
 * (index 0) followed by a pointer to its highest index; the rows used are
 * 1..n.  Inputs are never modified; output tables must not overlap inputs.
 * An n below 1 or above the highest index of any table passed (or a fit
 * vector too short for the model) is refused without reading past the
 * table: status 1 from a fit, all six outputs 0 from a per-point entry.
 *
 * Numerics: residuals are observed minus computed; xo, yo, Xo, Yo are the
 * means of the control points' coordinates and scale = 1 / max|centred
 * primary coordinate|, so the normalised arguments of the control points lie
 * in [-1, 1].  The conformal and general polynomial fits use Householder QR
 * in long double of the normalised design matrix (never normal equations);
 * status 1 when a column of it lies, relative to its norm, within 1e-13 of
 * the span of the preceding ones, or within what a change of the primary
 * coordinates by half a unit of their last shared decimal could produce
 * (numerical rank deficiency; vexfit_fit_create in vexfit2.h states the
 * criterion), or when any computed value is not finite.  Cofactors are the diagonal of (A^T A)^-1 of the real design
 * matrix A; for the isometric model those of the linearised model in
 * (tx, ty, alpha).
 *
 * Element 0 of the fit vector: a successful fit stores there an identifier
 * of the fit (1, 2, 3, ...), which the per-point entries use to recognise
 * the fit whose control index they may reuse; a fit that fails after its
 * argument checks leaves 0 there.
 * The per-point entries are safe to call from several threads at once with
 * the same tables, provided no fit writes into those tables meanwhile.
 */
#ifndef VEXFIT_H
#define VEXFIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Highest index of the tables the program passes (rows 1..200000). */
#define VEXFIT_TABLE_HIGH 200000

/*
 * Fit of the conformal model of degree *degree (1..9) or, with
 * *degree == -1, of the isometric model, to the n control points
 * (x1[i], y1[i]) -> (x2[i], y2[i]), i = 1..n.
 * Out: vx[i] = x2[i] - X(x1[i], y1[i]), vy[i] likewise (observed minus
 * computed); fit[] laid out as vexfit_position() says; scale, xo, yo,
 * Xo, Yo; *status = 1 for a defect of the equation system, else left as
 * the caller set it (0).  After a defect the outputs other than status are
 * unspecified (some may have been written).  More than 25 000 control
 * points are factorised in chunks on up to 8 threads; the result does not
 * depend on the number of threads.
 */
void vexconf(const int32_t *degree, const int32_t *n,
             const long double *x1, const int32_t *x1_high,
             const long double *y1, const int32_t *y1_high,
             const long double *x2, const int32_t *x2_high,
             const long double *y2, const int32_t *y2_high,
             long double *vx, const int32_t *vx_high,
             long double *vy, const int32_t *vy_high,
             long double *fit, const int32_t *fit_high,
             long double *scale, long double *xo, long double *yo,
             long double *Xo, long double *Yo, int32_t *status);

/* Fit of the general polynomial model of degree *degree (1..9); arguments
 * as for vexconf. */
void vexpoly(const int32_t *degree, const int32_t *n,
             const long double *x1, const int32_t *x1_high,
             const long double *y1, const int32_t *y1_high,
             const long double *x2, const int32_t *x2_high,
             const long double *y2, const int32_t *y2_high,
             long double *vx, const int32_t *vx_high,
             long double *vy, const int32_t *vy_high,
             long double *fit, const int32_t *fit_high,
             long double *scale, long double *xo, long double *yo,
             long double *Xo, long double *Yo, int32_t *status);

/*
 * One point (x, y) through the fitted conformal (or isometric, *degree 1)
 * model: (X, Y) by the model, (dx, dy) the Hausbrandt correction,
 * (Xk, Yk) = (X + dx, Y + dy).  n, degree, scale, centroids, x2, y2, vx,
 * vy and fit as the fit left them.  Safe to call from several threads at
 * once with the same tables.
 * Hausbrandt correction: dx = sum w_i vx_i / sum w_i (dy likewise),
 * w_i = 1 / d_i^2, d_i the distance from (X, Y) to the model position
 * (x2_i - vx_i, y2_i - vy_i) of control point i.  When (X, Y) lies within
 * 8 long double epsilons (relative to the largest coordinate) of control
 * positions, the correction is the mean of their residuals: exactly
 * (vx_i, vy_i) for one, so a control point ends at (x2_i, y2_i).  That case
 * costs O(1) through an index over the control positions that the first
 * call after a fit builds (once, under a lock) and later calls share; for
 * tables that no fit of this process wrote the entries scan all n control
 * points instead, with the same results.
 */
void vexconfpt(const long double *x, const long double *y,
               long double *X, long double *Y,
               long double *Xk, long double *Yk,
               const int32_t *n, const int32_t *degree,
               const long double *scale,
               const long double *xo, const long double *yo,
               const long double *Xo, const long double *Yo,
               const long double *x2, const int32_t *x2_high,
               const long double *y2, const int32_t *y2_high,
               const long double *vx, const int32_t *vx_high,
               const long double *vy, const int32_t *vy_high,
               const long double *fit, const int32_t *fit_high,
               long double *dx, long double *dy);

/* The same for the general polynomial model. */
void vexpolypt(const long double *x, const long double *y,
               long double *X, long double *Y,
               long double *Xk, long double *Yk,
               const int32_t *n, const int32_t *degree,
               const long double *scale,
               const long double *xo, const long double *yo,
               const long double *Xo, const long double *Yo,
               const long double *x2, const int32_t *x2_high,
               const long double *y2, const int32_t *y2_high,
               const long double *vx, const int32_t *vx_high,
               const long double *vy, const int32_t *vy_high,
               const long double *fit, const int32_t *fit_high,
               long double *dx, long double *dy);

/*
 * Layout of the fit vector.  u is the number of unknowns (conformal
 * 2d + 2, general polynomial (d + 1)(d + 2), isometric 3) and k numbers
 * the coefficients from 1 in report order.
 *   VEXFIT_SUM_OF_SQUARES: element 1, the sum of the squared residuals of
 *                          both coordinates (k ignored);
 *   VEXFIT_COEFFICIENT:    element k + 1, coefficient k;
 *   VEXFIT_COFACTOR:       the diagonal cofactor of coefficient k:
 *                          (k - 1)(u + 2) - (k - 1)(k - 2)/2 + 1 for
 *                          k >= 2, and element u + 4 for k = 1 (it lies
 *                          between the cofactors of coefficients 2 and 3
 *                          and is used by nothing else, for every model;
 *                          the isometric model has 4 coefficients with
 *                          u = 3, so u + 2 would be its last coefficient).
 * Returns 0 for an argument outside these ranges.
 */
enum {
  VEXFIT_SUM_OF_SQUARES = 0,
  VEXFIT_COEFFICIENT = 1,
  VEXFIT_COFACTOR = 2
};
int32_t vexfit_position(int32_t what, int32_t u, int32_t k);

#ifdef __cplusplus
}
#endif

#endif /* VEXFIT_H */
