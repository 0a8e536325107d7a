// vexfit_fit_restore: a handle rebuilt from what a fitted handle reports
// transforms every point bit for bit as the fitted one (control points,
// points near and far, with and without the correction) and answers the
// accessors alike; each kind of refused argument has its status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "fit_tables.h"
#include "vexfit2.h"

namespace vexfit_test {
namespace {

struct FitDeleter {
  void operator()(vexfit_fit* f) const { vexfit_fit_destroy(f); }
};
using Handle = std::unique_ptr<vexfit_fit, FitDeleter>;

bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// What a fitted handle reports, in the order vexfit_fit_restore takes it.
struct Saved {
  int model = 0, degree = 0;
  int32_t n = 0;
  std::vector<long double> x1, y1, x2, y2, vx, vy, coef, cof;
  long double scale = 0, xo = 0, yo = 0, Xo = 0, Yo = 0, ss = 0;

  vexfit_status restore(Handle& h) const {
    vexfit_fit* f = nullptr;
    const ptrdiff_t s = sizeof(long double);
    const vexfit_status st = vexfit_fit_restore(
        model, degree, n, x1.data(), s, y1.data(), s, x2.data(), s, y2.data(), s, vx.data(), s, vy.data(), s,
        scale, xo, yo, Xo, Yo, coef.data(), cof.data(), static_cast<int>(coef.size()), ss, &f);
    h.reset(f);
    return st;
  }
};

Saved report(const vexfit_fit* f, const std::vector<long double>& x1, const std::vector<long double>& y1,
             const std::vector<long double>& x2, const std::vector<long double>& y2) {
  Saved s;
  int coefficients = 0;
  EXPECT_EQ(vexfit_fit_sizes(f, &s.model, &s.degree, &s.n, nullptr, nullptr, &coefficients), VEXFIT_OK);
  s.x1 = x1;
  s.y1 = y1;
  s.x2 = x2;
  s.y2 = y2;
  s.vx.resize(s.n);
  s.vy.resize(s.n);
  EXPECT_EQ(vexfit_fit_residuals(f, s.vx.data(), sizeof(long double), s.vy.data(), sizeof(long double)), VEXFIT_OK);
  s.coef.resize(coefficients);
  s.cof.resize(coefficients);
  EXPECT_EQ(vexfit_fit_coefficients(f, s.coef.data(), coefficients), VEXFIT_OK);
  EXPECT_EQ(vexfit_fit_cofactors(f, s.cof.data(), coefficients), VEXFIT_OK);
  EXPECT_EQ(vexfit_fit_centring(f, &s.scale, &s.xo, &s.yo, &s.Xo, &s.Yo), VEXFIT_OK);
  EXPECT_EQ(vexfit_fit_sum_of_squares(f, &s.ss), VEXFIT_OK);
  return s;
}

struct Case {
  int model, degree;
};

TEST(RestoredFit, TransformsBitForBitAsTheFittedHandle) {
  const Case cases[] = {{VEXFIT_CONFORMAL, 1}, {VEXFIT_CONFORMAL, 3}, {VEXFIT_ISOMETRIC, 1},
                        {VEXFIT_POLYNOMIAL, 1}, {VEXFIT_POLYNOMIAL, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " degree " << c.degree);
    std::mt19937_64 rng(17 + c.model * 10 + c.degree);
    std::uniform_real_distribution<double> u(-2500, 2500);
    std::normal_distribution<double> noise(0, 0.05);
    const int n = 40;
    std::vector<long double> x1(n), y1(n), x2(n), y2(n);
    for (int i = 0; i < n; ++i) {
      x1[i] = 5000 + u(rng);
      y1[i] = 7000 + u(rng);
      x2[i] = 5750000 + 0.9998L * x1[i] - 0.021L * y1[i] + noise(rng);
      y2[i] = 7449000 + 0.021L * x1[i] + 0.9998L * y1[i] + noise(rng);
    }
    vexfit_fit* raw = nullptr;
    const ptrdiff_t s = sizeof(long double);
    ASSERT_EQ(vexfit_fit_create(c.model, c.degree, n, x1.data(), s, y1.data(), s, x2.data(), s, y2.data(), s, 0,
                                &raw, nullptr),
              VEXFIT_OK);
    Handle fitted(raw);
    const Saved saved = report(fitted.get(), x1, y1, x2, y2);
    Handle restored;
    ASSERT_EQ(saved.restore(restored), VEXFIT_OK);
    EXPECT_EQ(report(restored.get(), x1, y1, x2, y2).coef, saved.coef);

    // The control points themselves, points a millimetre from them, and
    // points spread over and beyond the area.
    std::vector<long double> px(x1), py(y1);
    for (int i = 0; i < n; ++i) {
      px.push_back(x1[i] + 0.001L);
      py.push_back(y1[i] - 0.001L);
    }
    for (int i = 0; i < 500; ++i) {
      px.push_back(5000 + 2 * u(rng));
      py.push_back(7000 + 2 * u(rng));
    }
    const std::size_t m = px.size();
    for (unsigned flags : {0u, unsigned(VEXFIT_ADD_CORRECTION), unsigned(VEXFIT_NO_CORRECTION)}) {
      std::vector<long double> a(4 * m), b(4 * m);
      ASSERT_EQ(vexfit_transform(fitted.get(), m, px.data(), s, py.data(), s, &a[0], s, &a[m], s, &a[2 * m], s,
                                 &a[3 * m], s, flags),
                VEXFIT_OK);
      ASSERT_EQ(vexfit_transform(restored.get(), m, px.data(), s, py.data(), s, &b[0], s, &b[m], s, &b[2 * m], s,
                                 &b[3 * m], s, flags),
                VEXFIT_OK);
      for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(same_bits(a[i], b[i])) << "flags " << flags << " value " << i << ": " << (double)a[i] << " vs "
                                           << (double)b[i];
    }
    long double m0a, m0b;
    vexfit_fit_m0(fitted.get(), &m0a);
    vexfit_fit_m0(restored.get(), &m0b);
    EXPECT_TRUE(same_bits(m0a, m0b));
  }
}

TEST(RestoredFit, RefusesWhatNoFitCouldHaveReported) {
  Saved good;
  good.model = VEXFIT_CONFORMAL;
  good.degree = 1;
  good.n = 2;
  good.x1 = {0, 10};
  good.y1 = {0, 0};
  good.x2 = {100, 110};
  good.y2 = {200, 200};
  good.vx = good.vy = {0, 0};
  good.coef = {0, 0, 10, 0};
  good.cof = {1, 1, 1, 1};
  good.scale = 0.2L;
  Handle h;
  ASSERT_EQ(good.restore(h), VEXFIT_OK);

  struct Bad {
    const char* what;
    void (*change)(Saved&);
    vexfit_status status;
  } bad[] = {
      {"model 4", [](Saved& s) { s.model = 4; }, VEXFIT_E_ARGUMENT},
      {"degree 10", [](Saved& s) { s.degree = 10; }, VEXFIT_E_ARGUMENT},
      {"no points", [](Saved& s) { s.n = 0; }, VEXFIT_E_ARGUMENT},
      {"one point, four unknowns", [](Saved& s) { s.n = 1; }, VEXFIT_E_TOO_FEW_POINTS},
      {"three coefficients", [](Saved& s) { s.coef.pop_back(); s.cof.pop_back(); }, VEXFIT_E_ARGUMENT},
      {"scale 0", [](Saved& s) { s.scale = 0; }, VEXFIT_E_ARGUMENT},
      {"negative cofactor", [](Saved& s) { s.cof[2] = -1; }, VEXFIT_E_ARGUMENT},
      {"residual NaN", [](Saved& s) { s.vx[1] = std::numeric_limits<long double>::quiet_NaN(); }, VEXFIT_E_NOT_FINITE},
      {"coefficient infinite", [](Saved& s) { s.coef[0] = std::numeric_limits<long double>::infinity(); },
       VEXFIT_E_NOT_FINITE},
  };
  for (const Bad& b : bad) {
    Saved s = good;
    b.change(s);
    Handle r;
    EXPECT_EQ(s.restore(r), b.status) << b.what;
    EXPECT_EQ(r.get(), nullptr) << b.what;
  }
  vexfit_fit* f = reinterpret_cast<vexfit_fit*>(1);
  const long double v = 0;
  EXPECT_EQ(vexfit_fit_restore(1, 1, 2, nullptr, 16, &v, 16, &v, 16, &v, 16, &v, 16, &v, 16, 1, 0, 0, 0, 0, &v, &v, 4,
                               0, &f),
            VEXFIT_E_ARGUMENT);
  EXPECT_EQ(f, nullptr);
}

}  // namespace
}  // namespace vexfit_test
