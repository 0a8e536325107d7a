// The C interface of the corrections (vexfit_correction.h) through the
// shared library: Hausbrandt and no correction against vexfit_transform
// bit for bit, a correction restored from its constants against the fitted
// one bit for bit, the double twins against the long double entries,
// strided records, the cross-validation's figure against its errors, and
// the statuses of wrong calls and undetermined corrections.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "simulated_points.h"
#include "vexfit2.h"
#include "vexfit_correction.h"

namespace {

constexpr std::ptrdiff_t L = sizeof(long double);

struct Fit {
  vexfit_fit* fit = nullptr;
  ~Fit() { vexfit_fit_destroy(fit); }
};

struct Correction {
  vexfit_correction* c = nullptr;
  ~Correction() { vexfit_correction_destroy(c); }
};

// A fitted conformal transformation of 50 distorted control points.
vexfit_fit* distorted_fit(int n = 50, unsigned seed = 8) {
  vexfit_test::Points p = vexfit_test::simulate(n, seed, 0.02, true);
  for (int i = 0; i < n; ++i) {
    p.x2[i] += 0.1L * std::sin((p.x1[i] - vexfit_test::kX0) / 2000);
    p.y2[i] += 0.08L * std::cos((p.y1[i] - vexfit_test::kY0) / 1700);
  }
  vexfit_fit* f = nullptr;
  EXPECT_EQ(vexfit_fit_create(VEXFIT_CONFORMAL, 2, n, p.x1.data(), L, p.y1.data(), L, p.x2.data(), L, p.y2.data(), L,
                              0, &f, nullptr, nullptr),
            VEXFIT_OK);
  return f;
}

std::vector<long double> grid(bool y) {
  std::vector<long double> v;
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 13; ++j) v.push_back(y ? vexfit_test::kY0 - 500 + 550.0L * j : vexfit_test::kX0 - 500 + 600.0L * i);
  return v;
}

TEST(CorrectionApi, HausbrandtAndNoneAreTheTransformationEntry) {
  Fit f{distorted_fit()};
  const std::vector<long double> x = grid(false), y = grid(true);
  const std::size_t m = x.size();
  for (const unsigned flags : {0u, unsigned{VEXFIT_FAST_CORRECTION}}) {
    std::vector<long double> X(m), Y(m), dx(m), dy(m), cX(m), cY(m), cdx(m), cdy(m);
    ASSERT_EQ(vexfit_transform(f.fit, m, x.data(), L, y.data(), L, X.data(), L, Y.data(), L, dx.data(), L, dy.data(), L,
                               flags, nullptr),
              VEXFIT_OK);
    Correction h;
    ASSERT_EQ(vexfit_correction_create(f.fit, VEXFIT_CORRECTION_HAUSBRANDT, &h.c, nullptr), VEXFIT_OK);
    ASSERT_EQ(vexfit_correction_transform(h.c, m, x.data(), L, y.data(), L, cX.data(), L, cY.data(), L, cdx.data(), L,
                                          cdy.data(), L, nullptr, 0, flags, nullptr),
              VEXFIT_OK);
    EXPECT_EQ(cX, X);
    EXPECT_EQ(cY, Y);
    EXPECT_EQ(cdx, dx);
    EXPECT_EQ(cdy, dy);
    Correction none;
    ASSERT_EQ(vexfit_correction_create(f.fit, VEXFIT_CORRECTION_NONE, &none.c, nullptr), VEXFIT_OK);
    ASSERT_EQ(vexfit_correction_transform(none.c, m, x.data(), L, y.data(), L, cX.data(), L, cY.data(), L, cdx.data(), L,
                                          cdy.data(), L, nullptr, 0, VEXFIT_ADD_CORRECTION, nullptr),
              VEXFIT_OK);
    EXPECT_EQ(cX, X);
    for (long double v : cdx) EXPECT_EQ(v, 0);
  }
}

TEST(CorrectionApi, RestoredFromItsConstantsCorrectsAsTheFittedOne) {
  Fit f{distorted_fit()};
  const std::vector<long double> x = grid(false), y = grid(true);
  const std::size_t m = x.size();
  for (const int32_t kind : {VEXFIT_CORRECTION_COLLOCATION, VEXFIT_CORRECTION_TPS}) {
    SCOPED_TRACE(kind);
    Correction c, r;
    ASSERT_EQ(vexfit_correction_create(f.fit, kind, &c.c, nullptr), VEXFIT_OK);
    vexfit_correction_params p{};
    p.size = sizeof p;
    ASSERT_EQ(vexfit_correction_params_of(c.c, &p), VEXFIT_OK);
    EXPECT_EQ(p.kind, kind);
    if (kind == VEXFIT_CORRECTION_COLLOCATION) {
      EXPECT_TRUE(p.covariance == VEXFIT_COVARIANCE_GAUSSIAN || p.covariance == VEXFIT_COVARIANCE_EXPONENTIAL);
      EXPECT_GT(p.c0, 0);
      EXPECT_GE(p.noise, 1e-6L * p.c0);
    } else {
      EXPECT_GT(p.smoothing, 0);
      EXPECT_GT(p.degrees_of_freedom, 3);
      EXPECT_LT(p.degrees_of_freedom, 50);
    }
    ASSERT_EQ(vexfit_correction_restore(f.fit, &p, &r.c, nullptr), VEXFIT_OK);
    std::vector<long double> a(m), b(m), am(m), bm(m), ax(m), bx(m);
    long double* me = kind == VEXFIT_CORRECTION_COLLOCATION ? am.data() : nullptr;
    long double* mr = kind == VEXFIT_CORRECTION_COLLOCATION ? bm.data() : nullptr;
    ASSERT_EQ(vexfit_correction_transform(c.c, m, x.data(), L, y.data(), L, ax.data(), L, nullptr, 0, a.data(), L,
                                          nullptr, 0, me, L, VEXFIT_ADD_CORRECTION, nullptr),
              VEXFIT_OK);
    ASSERT_EQ(vexfit_correction_transform(r.c, m, x.data(), L, y.data(), L, bx.data(), L, nullptr, 0, b.data(), L,
                                          nullptr, 0, mr, L, VEXFIT_ADD_CORRECTION, nullptr),
              VEXFIT_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(am, bm);
    // A distorted network: the corrections are of the size of the distortion.
    long double largest = 0;
    for (long double v : a) largest = std::max(largest, std::fabs(v));
    EXPECT_GT(largest, 0.03L);
    EXPECT_LT(largest, 0.5L);
  }
}

TEST(CorrectionApi, DoubleTwinsAndStridedRecords) {
  Fit f{distorted_fit()};
  Correction c;
  ASSERT_EQ(vexfit_correction_create(f.fit, VEXFIT_CORRECTION_COLLOCATION, &c.c, nullptr), VEXFIT_OK);
  struct Record {
    double x, y, X, dx, m;
    int tag;
  };
  const std::vector<long double> x = grid(false), y = grid(true);
  const std::size_t m = x.size();
  std::vector<Record> rec(m);
  for (std::size_t i = 0; i < m; ++i) rec[i] = {static_cast<double>(x[i]), static_cast<double>(y[i]), 0, 0, 0, 7};
  const std::ptrdiff_t s = sizeof(Record);
  ASSERT_EQ(vexfit_correction_transform_d(c.c, m, &rec[0].x, s, &rec[0].y, s, &rec[0].X, s, nullptr, 0, &rec[0].dx, s,
                                          nullptr, 0, &rec[0].m, s, 0, nullptr),
            VEXFIT_OK);
  std::vector<long double> lx(m), X(m), dx(m), me(m);
  for (std::size_t i = 0; i < m; ++i) lx[i] = rec[i].x;
  std::vector<long double> ly(m);
  for (std::size_t i = 0; i < m; ++i) ly[i] = rec[i].y;
  ASSERT_EQ(vexfit_correction_transform(c.c, m, lx.data(), L, ly.data(), L, X.data(), L, nullptr, 0, dx.data(), L,
                                        nullptr, 0, me.data(), L, 0, nullptr),
            VEXFIT_OK);
  for (std::size_t i = 0; i < m; ++i) {
    EXPECT_EQ(rec[i].X, static_cast<double>(X[i]));
    EXPECT_EQ(rec[i].dx, static_cast<double>(dx[i]));
    EXPECT_EQ(rec[i].m, static_cast<double>(me[i]));
    EXPECT_EQ(rec[i].tag, 7);
  }
  vexfit_correction_params_d pd{};
  pd.size = sizeof pd;
  vexfit_correction_params p{};
  p.size = sizeof p;
  ASSERT_EQ(vexfit_correction_params_of_d(c.c, &pd), VEXFIT_OK);
  ASSERT_EQ(vexfit_correction_params_of(c.c, &p), VEXFIT_OK);
  EXPECT_EQ(pd.c0, static_cast<double>(p.c0));
  EXPECT_EQ(pd.length, static_cast<double>(p.length));
}

TEST(CorrectionApi, CrossValidationFigureIsTheRmsOfItsErrors) {
  Fit f{distorted_fit()};
  long double none_rms = 0;
  for (const int32_t kind : {VEXFIT_CORRECTION_NONE, VEXFIT_CORRECTION_HAUSBRANDT, VEXFIT_CORRECTION_COLLOCATION,
                             VEXFIT_CORRECTION_TPS}) {
    SCOPED_TRACE(kind);
    Correction c;
    ASSERT_EQ(vexfit_correction_create(f.fit, kind, &c.c, nullptr), VEXFIT_OK);
    long double rms = 0;
    int32_t points = 0;
    std::vector<long double> ex(50), ey(50);
    std::vector<int32_t> checked(50);
    ASSERT_EQ(vexfit_correction_cross_validate(c.c, &rms, &points, ex.data(), L, ey.data(), L, checked.data(),
                                               sizeof(int32_t)),
              VEXFIT_OK);
    EXPECT_EQ(points, 50);
    long double sum = 0;
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(checked[i], 1);
      sum += ex[i] * ex[i] + ey[i] * ey[i];
    }
    EXPECT_NEAR(static_cast<double>(rms), static_cast<double>(std::sqrt(sum / 50)), 1e-15);
    double rms_d = 0;
    ASSERT_EQ(vexfit_correction_cross_validate_d(c.c, &rms_d, nullptr, nullptr, 0, nullptr, 0, nullptr, 0), VEXFIT_OK);
    EXPECT_EQ(rms_d, static_cast<double>(rms));
    if (kind == VEXFIT_CORRECTION_NONE)
      none_rms = rms;
    else
      EXPECT_LT(rms, none_rms);  // every correction helps on a distorted network
  }
}

TEST(CorrectionApi, StatusesOfWrongCallsAndUndeterminedCorrections) {
  Fit f{distorted_fit()};
  Correction c;
  EXPECT_EQ(vexfit_correction_create(nullptr, VEXFIT_CORRECTION_NONE, &c.c, nullptr), VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_correction_create(f.fit, 4, &c.c, nullptr), VEXFIT_E_ARGUMENT);
  EXPECT_EQ(c.c, nullptr);
  EXPECT_EQ(vexfit_correction_create(f.fit, VEXFIT_CORRECTION_NONE, nullptr, nullptr), VEXFIT_E_ARGUMENT);
  ASSERT_EQ(vexfit_correction_create(f.fit, VEXFIT_CORRECTION_TPS, &c.c, nullptr), VEXFIT_OK);
  // No mean error for the spline; an unknown flag.
  long double x = vexfit_test::kX0, y = vexfit_test::kY0, d = 0, me = 0;
  EXPECT_EQ(vexfit_correction_transform(c.c, 1, &x, 0, &y, 0, nullptr, 0, nullptr, 0, &d, 0, nullptr, 0, &me, 0, 0, nullptr),
            VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_correction_transform(c.c, 1, &x, 0, &y, 0, nullptr, 0, nullptr, 0, &d, 0, nullptr, 0, nullptr, 0,
                                        VEXFIT_NO_CORRECTION, nullptr),
            VEXFIT_E_ARGUMENT);
  // A coordinate that is not finite: its point is NaN, the others are corrected.
  long double xs[2] = {NAN, vexfit_test::kX0}, ys[2] = {vexfit_test::kY0, vexfit_test::kY0}, ds[2];
  EXPECT_EQ(vexfit_correction_transform(c.c, 2, xs, L, ys, L, nullptr, 0, nullptr, 0, ds, L, nullptr, 0, nullptr, 0, 0, nullptr),
            VEXFIT_E_NOT_FINITE);
  EXPECT_TRUE(std::isnan(ds[0]));
  EXPECT_TRUE(std::isfinite(ds[1]));
  vexfit_correction_params p{};
  p.size = 4;  // below the first version's size
  EXPECT_EQ(vexfit_correction_params_of(c.c, &p), VEXFIT_E_ARGUMENT);
  p.size = sizeof p;
  p.kind = VEXFIT_CORRECTION_COLLOCATION;
  p.covariance = VEXFIT_COVARIANCE_GAUSSIAN;
  p.c0 = 0.01L;
  p.length = 800;
  p.noise = 0;  // the exact Gaussian predictor
  Correction r;
  EXPECT_EQ(vexfit_correction_restore(f.fit, &p, &r.c, nullptr), VEXFIT_E_ARGUMENT);
  EXPECT_EQ(r.c, nullptr);
  EXPECT_NE(std::string(vexfit_status_message(VEXFIT_E_CORRECTION_UNDETERMINED)), "unknown status");
  EXPECT_NE(std::string(vexfit_status_message(VEXFIT_E_TOO_MANY_POINTS)), "unknown status");

  // The spline on positions on one line; the cross-validation of a
  // restored fit, which holds no QR factor.
  std::vector<long double> x1, y1, x2, y2;
  for (int i = 0; i < 8; ++i) {
    x1.push_back(vexfit_test::kX0 + 100.0L * i);
    y1.push_back(vexfit_test::kY0 + 100.0L * i);
    x2.push_back(6500000 + 100.0L * i + (i % 3) * 0.01L);
    y2.push_back(5600000 + 100.0L * i - (i % 2) * 0.01L);
  }
  Fit line;
  ASSERT_EQ(vexfit_fit_create(VEXFIT_ISOMETRIC, 1, 8, x1.data(), L, y1.data(), L, x2.data(), L, y2.data(), L, 0,
                              &line.fit, nullptr, nullptr),
            VEXFIT_OK);
  Correction t;
  EXPECT_EQ(vexfit_correction_create(line.fit, VEXFIT_CORRECTION_TPS, &t.c, nullptr), VEXFIT_E_CORRECTION_UNDETERMINED);
  long double scale, xo, yo, Xo, Yo, coef[4], cof[4], ss;
  std::vector<long double> vx(8), vy(8);
  ASSERT_EQ(vexfit_fit_centring(line.fit, &scale, &xo, &yo, &Xo, &Yo), VEXFIT_OK);
  ASSERT_EQ(vexfit_fit_coefficients(line.fit, coef, 4), VEXFIT_OK);
  ASSERT_EQ(vexfit_fit_cofactors(line.fit, cof, 4), VEXFIT_OK);
  ASSERT_EQ(vexfit_fit_sum_of_squares(line.fit, &ss), VEXFIT_OK);
  ASSERT_EQ(vexfit_fit_residuals(line.fit, vx.data(), L, vy.data(), L), VEXFIT_OK);
  Fit restored;
  vexfit_restore_params rp{};
  rp.size = sizeof rp;
  rp.model = VEXFIT_ISOMETRIC;
  rp.degree = 1;
  rp.n = 8;
  rp.x1 = x1.data();
  rp.y1 = y1.data();
  rp.x2 = x2.data();
  rp.y2 = y2.data();
  rp.vx = vx.data();
  rp.vy = vy.data();
  rp.x1_stride = rp.y1_stride = rp.x2_stride = rp.y2_stride = rp.vx_stride = rp.vy_stride = L;
  rp.scale = scale;
  rp.xo = xo;
  rp.yo = yo;
  rp.Xo = Xo;
  rp.Yo = Yo;
  rp.coefficients = coef;
  rp.cofactors = cof;
  rp.count = 4;
  rp.sum_of_squares = ss;
  ASSERT_EQ(vexfit_fit_restore(&rp, &restored.fit), VEXFIT_OK);
  Correction h;
  ASSERT_EQ(vexfit_correction_create(restored.fit, VEXFIT_CORRECTION_HAUSBRANDT, &h.c, nullptr), VEXFIT_OK);
  long double rms;
  EXPECT_EQ(vexfit_correction_cross_validate(h.c, &rms, nullptr, nullptr, 0, nullptr, 0, nullptr, 0),
            VEXFIT_E_CORRECTION_UNDETERMINED);
}

}  // namespace
