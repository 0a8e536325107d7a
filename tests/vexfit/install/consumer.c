/* A C program using the installed library: fits a Helmert transformation
 * to four points with residuals of known size and checks the figures.
 * Exit status 0 when all agree. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vexfit.h>
#include <vexfit2.h>
#include <vexfit_correction.h>

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    printf("FAIL: %s\n", what);
    ++failures;
  }
}

int main(void) {
  /* Corners of a 200 m square, mapped by X = 1000 + 0.6 x' - 0.8 y',
   * Y = 2000 + 0.8 x' + 0.6 y' (x', y' about the centre), plus residuals
   * e (+1, -1, +1, -1) in X, orthogonal to the Helmert columns: the fit
   * returns them, sum of squares 4 e^2, r = 4, m0 = e. */
  const double e = 0.01;
  const double cx[4] = {-100, 100, 100, -100}, cy[4] = {-100, -100, 100, 100};
  const double sign[4] = {1, -1, 1, -1};
  double x1[4], y1[4], x2[4], y2[4];
  int i;
  for (i = 0; i < 4; ++i) {
    x1[i] = 5750000 + cx[i];
    y1[i] = 7450000 + cy[i];
    x2[i] = 1000 + 0.6 * cx[i] - 0.8 * cy[i] + e * sign[i];
    y2[i] = 2000 + 0.8 * cx[i] + 0.6 * cy[i];
  }
  vexfit_fit *fit = NULL;
  vexfit_defect_d defect;
  vexfit_status st = vexfit_fit_create_d(VEXFIT_CONFORMAL, 1, 4, x1, sizeof(double), y1, sizeof(double),
                                         x2, sizeof(double), y2, sizeof(double), 0.0, &fit, &defect, NULL);
  check(st == VEXFIT_OK, vexfit_status_message(st));
  if (st != VEXFIT_OK) return 1;

  int u = 0;
  int32_t r = 0;
  check(vexfit_fit_sizes(fit, NULL, NULL, NULL, &u, &r, NULL) == VEXFIT_OK && u == 4 && r == 4,
        "u = 4, r = 4");
  check(vexfit_unknowns(VEXFIT_POLYNOMIAL, 2) == 12, "unknowns of the quadratic polynomial");
  long double m0 = 0, vx[4], vy[4], coef[4];
  check(vexfit_fit_m0(fit, &m0) == VEXFIT_OK && fabsl(m0 - e) < 1e-12L, "m0 = e");
  check(vexfit_fit_residuals(fit, vx, sizeof(long double), vy, sizeof(long double)) == VEXFIT_OK, "residuals");
  for (i = 0; i < 4; ++i) {
    check(fabsl(vx[i] - e * sign[i]) < 1e-12L, "vx");
    check(fabsl(vy[i]) < 1e-12L, "vy");
  }
  /* a[1] = 0.6 / scale with scale = 1 / 100. */
  check(vexfit_fit_coefficients(fit, coef, 4) == VEXFIT_OK && fabsl(coef[2] - 60) < 1e-10L &&
            fabsl(coef[3] - 80) < 1e-10L && fabsl(coef[0]) < 1e-10L,
        "coefficients");

  /* The centre maps to (1000, 2000); the correction there is the mean of
   * the four symmetric residuals, 0.  The first corner ends at its
   * secondary coordinates. */
  double px[2] = {5750000, x1[0]}, py[2] = {7450000, y1[0]}, X[2], Y[2], dx[2], dy[2];
  st = vexfit_transform_d(fit, 2, px, sizeof(double), py, sizeof(double), X, sizeof(double), Y,
                          sizeof(double), dx, sizeof(double), dy, sizeof(double), VEXFIT_ADD_CORRECTION, NULL);
  check(st == VEXFIT_OK, "transform");
  check(fabs(X[0] - 1000) < 1e-9 && fabs(Y[0] - 2000) < 1e-9, "centre");
  check(fabs(X[1] - x2[0]) < 1e-9 && fabs(Y[1] - y2[0]) < 1e-9, "control point ends at x2, y2");
  check(fabs(dx[1] - e) < 1e-12, "correction at the control point is its residual");

  /* The Hausbrandt correction through the corrections' interface: the
   * same figures; no correction cross-validated on the four corners. */
  vexfit_correction *hausbrandt = NULL, *none = NULL;
  double cX[2], cdx[2], rms = 0;
  check(vexfit_correction_create(fit, VEXFIT_CORRECTION_HAUSBRANDT, &hausbrandt, NULL) == VEXFIT_OK,
        "Hausbrandt correction");
  check(vexfit_correction_transform_d(hausbrandt, 2, px, sizeof(double), py, sizeof(double), cX, sizeof(double),
                                      NULL, 0, cdx, sizeof(double), NULL, 0, NULL, 0, VEXFIT_ADD_CORRECTION,
                                      NULL) == VEXFIT_OK &&
            cX[0] == X[0] && cX[1] == X[1] && cdx[1] == dx[1],
        "the correction's figures are vexfit_transform's");
  check(vexfit_correction_create(fit, VEXFIT_CORRECTION_NONE, &none, NULL) == VEXFIT_OK &&
            vexfit_correction_cross_validate_d(none, &rms, NULL, NULL, 0, NULL, 0, NULL, 0) == VEXFIT_OK && rms > 0,
        "cross-validation");
  vexfit_correction_destroy(hausbrandt);
  vexfit_correction_destroy(none);
  vexfit_fit_destroy(fit);

  /* Collinear points: a rank defect of the affine model, at a[1,0]. */
  for (i = 0; i < 4; ++i) y1[i] = 7450000 + 2 * cx[i];
  st = vexfit_fit_create_d(VEXFIT_POLYNOMIAL, 1, 4, x1, sizeof(double), y1, sizeof(double), x2,
                           sizeof(double), y2, sizeof(double), 0.0, &fit, &defect, NULL);
  check(st == VEXFIT_E_RANK_DEFECT && fit == NULL && defect.column == 3, "collinear: rank defect at column 3");
  check(strcmp(vexfit_version(), VEXFIT_VERSION_STRING) == 0, "version");
  check(vexfit_version_number() == VEXFIT_VERSION_NUMBER, "numeric version");
  printf("vexfit %s: %d failures\n", vexfit_version(), failures);
  return failures == 0 ? 0 : 1;
}
