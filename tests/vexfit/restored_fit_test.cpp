// vexfit_fit_restore: a handle rebuilt from what a fitted handle reports
// transforms every point bit for bit as the fitted one (control points,
// points near and far, with and without the correction) and answers the
// accessors alike; each kind of refused argument has its status; the
// parameter struct grows by its size; the double twin builds the state of
// the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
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

  vexfit_restore_params params() const {
    const ptrdiff_t s = sizeof(long double);
    vexfit_restore_params p{};
    p.size = sizeof p;
    p.model = model;
    p.degree = degree;
    p.n = n;
    p.x1 = x1.data(), p.y1 = y1.data(), p.x2 = x2.data(), p.y2 = y2.data(), p.vx = vx.data(), p.vy = vy.data();
    p.x1_stride = p.y1_stride = p.x2_stride = p.y2_stride = p.vx_stride = p.vy_stride = s;
    p.scale = scale, p.xo = xo, p.yo = yo, p.Xo = Xo, p.Yo = Yo;
    p.coefficients = coef.data();
    p.cofactors = cof.data();
    p.count = static_cast<int>(coef.size());
    p.sum_of_squares = ss;
    return p;
  }

  vexfit_status restore(Handle& h) const {
    vexfit_fit* f = nullptr;
    const vexfit_restore_params p = params();
    const vexfit_status st = vexfit_fit_restore(&p, &f);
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
                                &raw, nullptr, nullptr),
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
                                 &a[3 * m], s, flags, nullptr),
                VEXFIT_OK);
      ASSERT_EQ(vexfit_transform(restored.get(), m, px.data(), s, py.data(), s, &b[0], s, &b[m], s, &b[2 * m], s,
                                 &b[3 * m], s, flags, nullptr),
                VEXFIT_OK);
      for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(same_bits(a[i], b[i])) << "flags " << flags << " value " << i << ": " << (double)a[i] << " vs "
                                           << (double)b[i];
    }
    long double m0a, m0b;
    ASSERT_EQ(vexfit_fit_m0(fitted.get(), &m0a), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_m0(restored.get(), &m0b), VEXFIT_OK);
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
  vexfit_restore_params p = good.params();
  p.x1 = nullptr;
  EXPECT_EQ(vexfit_fit_restore(&p, &f), VEXFIT_E_ARGUMENT);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(vexfit_fit_restore(nullptr, &f), VEXFIT_E_ARGUMENT);
}

// The rule of the structs that may grow: a size below the first version
// is refused, a larger struct of a newer header is accepted while its
// members unknown here are 0.
TEST(RestoredFit, ParametersGrowByTheirSize) {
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
  struct Newer {
    vexfit_restore_params p;
    unsigned char later[24];
  } newer{};
  newer.p = good.params();
  newer.p.size = sizeof newer;
  Handle h;
  vexfit_fit* f = nullptr;
  EXPECT_EQ(vexfit_fit_restore(&newer.p, &f), VEXFIT_OK);
  h.reset(f);
  newer.later[5] = 1;
  EXPECT_EQ(vexfit_fit_restore(&newer.p, &f), VEXFIT_E_UNSUPPORTED);
  EXPECT_EQ(f, nullptr);
  vexfit_restore_params old = good.params();
  old.size = offsetof(vexfit_restore_params, sum_of_squares);
  EXPECT_EQ(vexfit_fit_restore(&old, &f), VEXFIT_E_ARGUMENT);
  // A restored handle has no R factor: the statistics refuse it.
  EXPECT_EQ(vexfit_diagnose(h.get(), 0.01L, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                            nullptr),
            VEXFIT_E_ARGUMENT);
  int32_t steps = 0;
  EXPECT_EQ(vexfit_snoop(h.get(), 0.01L, 0, 5, nullptr, nullptr, nullptr, &steps, nullptr, nullptr),
            VEXFIT_E_ARGUMENT);
}

// vexfit_fit_restore_d converts its doubles exactly: the same handle as
// vexfit_fit_restore of the same values widened, every point bit for bit.
TEST(RestoredFit, DoubleTwinRestoresTheSameValues) {
  const std::vector<double> x1{0, 10, 0, 10.5}, y1{0, 0, 10, 10.25}, x2{100, 110.001, 99.998, 110.5},
      y2{200, 199.999, 210.002, 210.25}, vx{0.001, -0.002, 0.0015, -0.0005}, vy{-0.001, 0.0005, 0.002, -0.0015},
      coef{0.125, -0.5, 5.25, 0.001}, cof{0.25, 0.25, 0.5, 0.5};
  vexfit_restore_params_d d{};
  d.size = sizeof d;
  d.model = VEXFIT_CONFORMAL;
  d.degree = 1;
  d.n = 4;
  d.x1 = x1.data(), d.y1 = y1.data(), d.x2 = x2.data(), d.y2 = y2.data(), d.vx = vx.data(), d.vy = vy.data();
  d.x1_stride = d.y1_stride = d.x2_stride = d.y2_stride = d.vx_stride = d.vy_stride = sizeof(double);
  d.scale = 0.1, d.xo = 5.125, d.yo = 5.0625, d.Xo = 105, d.Yo = 205;
  d.coefficients = coef.data(), d.cofactors = cof.data(), d.count = 4, d.sum_of_squares = 1.5e-5;
  Saved w;
  w.model = d.model, w.degree = d.degree, w.n = d.n;
  const auto widen = [](const std::vector<double>& v) { return std::vector<long double>(v.begin(), v.end()); };
  w.x1 = widen(x1), w.y1 = widen(y1), w.x2 = widen(x2), w.y2 = widen(y2), w.vx = widen(vx), w.vy = widen(vy);
  w.coef = widen(coef), w.cof = widen(cof);
  w.scale = d.scale, w.xo = d.xo, w.yo = d.yo, w.Xo = d.Xo, w.Yo = d.Yo, w.ss = d.sum_of_squares;
  vexfit_fit* f = nullptr;
  ASSERT_EQ(vexfit_fit_restore_d(&d, &f), VEXFIT_OK);
  Handle from_double(f);
  Handle from_long;
  ASSERT_EQ(w.restore(from_long), VEXFIT_OK);
  const std::vector<long double> px{3.3L, 0, 10.5L, 50}, py{-2.2L, 0, 10.25L, 60};
  const ptrdiff_t s = sizeof(long double);
  std::vector<long double> a(16), b(16);
  ASSERT_EQ(vexfit_transform(from_double.get(), 4, px.data(), s, py.data(), s, &a[0], s, &a[4], s, &a[8], s, &a[12], s,
                             0, nullptr),
            VEXFIT_OK);
  ASSERT_EQ(vexfit_transform(from_long.get(), 4, px.data(), s, py.data(), s, &b[0], s, &b[4], s, &b[8], s, &b[12], s,
                             0, nullptr),
            VEXFIT_OK);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(same_bits(a[i], b[i])) << i;
}

}  // namespace
}  // namespace vexfit_test
