// The handle API of vexfit2.h: the same figures as the table entries bit
// for bit (fit and transformation, strided and from many threads), the
// status of every kind of failure with the rank-defect detail, m0 and the
// unknowns formula.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <limits>
#include <memory>
#include <thread>

#include "fit_tables.h"
#include "vexfit2.h"

namespace vexfit_test {
namespace {

struct FitDeleter {
  void operator()(vexfit_fit* f) const { vexfit_fit_destroy(f); }
};
using Handle = std::unique_ptr<vexfit_fit, FitDeleter>;

int api_model(Model m) {
  return m == Model::conformal ? VEXFIT_CONFORMAL
         : m == Model::polynomial ? VEXFIT_POLYNOMIAL
                                  : VEXFIT_ISOMETRIC;
}

// Fit of rows 1..n of the tables (element stride 16 bytes).
vexfit_status create(const Tables& t, Model m, int d, Handle& h, vexfit_defect* defect = nullptr) {
  vexfit_fit* f = nullptr;
  const ptrdiff_t s = sizeof(long double);
  const vexfit_status st = vexfit_fit_create(api_model(m), d, t.n, &t.x1[1], s, &t.y1[1], s,
                                             &t.x2[1], s, &t.y2[1], s, 0, &f, defect, nullptr);
  h.reset(f);
  return st;
}

bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

void noisy(Tables& t, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0, 0.03);
  for (auto [x, y] : spread_points(n, seed)) {
    const long double a = x - kX0, b = y - kY0;
    t.add(x, y, 6500000 + 0.99991L * a - 0.0123L * b + 1e-10L * a * b + noise(rng),
          5600000 + 0.0123L * a + 0.99991L * b + noise(rng));
  }
}

struct ModelCase {
  Model model;
  int degree;
};

std::string case_name(const ModelCase& c) {
  const char* names[] = {"Conformal", "Isometric", "Polynomial"};
  return names[static_cast<int>(c.model)] + std::to_string(c.degree);
}

class SameAsTables : public testing::TestWithParam<ModelCase> {};

TEST_P(SameAsTables, FitAndTransformBitForBit) {
  const auto [m, d] = GetParam();
  Tables t;
  noisy(t, 120, 11 + d);
  ASSERT_EQ(t.run(m, d), 0);
  Handle h;
  ASSERT_EQ(create(t, m, d, h), VEXFIT_OK);

  int model = 0, degree = 0, u = 0, count = 0;
  int32_t n = 0, r = 0;
  ASSERT_EQ(vexfit_fit_sizes(h.get(), &model, &degree, &n, &u, &r, &count), VEXFIT_OK);
  EXPECT_EQ(model, api_model(m));
  EXPECT_EQ(degree, t.degree);
  EXPECT_EQ(n, t.n);
  EXPECT_EQ(u, unknowns(m, t.degree));
  EXPECT_EQ(r, 2 * t.n - u);
  ASSERT_EQ(count, coefficients(m, t.degree));

  std::vector<long double> coef(count), cof(count);
  ASSERT_EQ(vexfit_fit_coefficients(h.get(), coef.data(), count), VEXFIT_OK);
  ASSERT_EQ(vexfit_fit_cofactors(h.get(), cof.data(), count), VEXFIT_OK);
  for (int k = 1; k <= count; ++k) {
    EXPECT_TRUE(same_bits(coef[k - 1], t.coefficient(k))) << k;
    EXPECT_TRUE(same_bits(cof[k - 1], t.cofactor(k))) << k;
  }
  long double sum = 0, m0 = 0;
  ASSERT_EQ(vexfit_fit_sum_of_squares(h.get(), &sum), VEXFIT_OK);
  EXPECT_TRUE(same_bits(sum, t.sum_of_squares()));
  ASSERT_EQ(vexfit_fit_m0(h.get(), &m0), VEXFIT_OK);
  EXPECT_EQ(m0, std::sqrt(sum / r));
  long double c[5];
  ASSERT_EQ(vexfit_fit_centring(h.get(), &c[0], &c[1], &c[2], &c[3], &c[4]), VEXFIT_OK);
  const long double tc[5] = {t.scale, t.xo, t.yo, t.Xo, t.Yo};
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(same_bits(c[k], tc[k])) << k;
  // Residuals into the columns of an array of records (stride 3 reals).
  std::vector<long double> rec(3 * t.n);
  ASSERT_EQ(vexfit_fit_residuals(h.get(), &rec[0], 3 * sizeof(long double), &rec[2],
                                 3 * sizeof(long double)),
            VEXFIT_OK);
  for (int i = 1; i <= t.n; ++i) {
    ASSERT_TRUE(same_bits(rec[3 * (i - 1)], t.vx[i])) << i;
    ASSERT_TRUE(same_bits(rec[3 * (i - 1) + 2], t.vy[i])) << i;
  }

  // Control points, points between them and far outside, as records
  // {x, y, X, Y, dx, dy}.
  std::vector<std::pair<long double, long double>> pts;
  for (int i = 1; i <= t.n; ++i) pts.emplace_back(t.x1[i], t.y1[i]);
  for (auto p : spread_points(200, 99, 12000, 9000)) pts.emplace_back(p.first - 2000, p.second - 1500);
  pts.emplace_back(kX0 + 1e6L, kY0 - 3e6L);
  const size_t np = pts.size();
  std::vector<long double> io(6 * np);
  for (size_t i = 0; i < np; ++i) {
    io[6 * i] = pts[i].first;
    io[6 * i + 1] = pts[i].second;
  }
  const ptrdiff_t st = 6 * sizeof(long double);
  ASSERT_EQ(vexfit_transform(h.get(), np, &io[0], st, &io[1], st, &io[2], st, &io[3], st, &io[4],
                             st, &io[5], st, 0, nullptr),
            VEXFIT_OK);
  std::vector<long double> Xk(np), Yk(np), Xm(np), dxs(np);
  ASSERT_EQ(vexfit_transform(h.get(), np, &io[0], st, &io[1], st, Xk.data(), sizeof(long double),
                             Yk.data(), sizeof(long double), nullptr, 0, nullptr, 0,
                             VEXFIT_ADD_CORRECTION, nullptr),
            VEXFIT_OK);
  ASSERT_EQ(vexfit_transform(h.get(), np, &io[0], st, &io[1], st, Xm.data(), sizeof(long double),
                             nullptr, 0, dxs.data(), sizeof(long double), nullptr, 0,
                             VEXFIT_NO_CORRECTION, nullptr),
            VEXFIT_OK);
  for (size_t i = 0; i < np; ++i) {
    const PointResult p = t.point(pts[i].first, pts[i].second);
    ASSERT_TRUE(same_bits(io[6 * i + 2], p.X) && same_bits(io[6 * i + 3], p.Y)) << i;
    ASSERT_TRUE(same_bits(io[6 * i + 4], p.dx) && same_bits(io[6 * i + 5], p.dy)) << i;
    ASSERT_TRUE(same_bits(Xk[i], p.Xk) && same_bits(Yk[i], p.Yk)) << i;
    ASSERT_TRUE(same_bits(Xm[i], p.X) && dxs[i] == 0) << i;
  }
  // The double variant: the same arithmetic, rounded once at the end.
  std::vector<double> xd(np), yd(np), Xd(np), Yd(np);
  for (size_t i = 0; i < np; ++i) {
    xd[i] = static_cast<double>(pts[i].first);
    yd[i] = static_cast<double>(pts[i].second);
  }
  ASSERT_EQ(vexfit_transform_d(h.get(), np, xd.data(), 8, yd.data(), 8, Xd.data(), 8, Yd.data(), 8,
                               nullptr, 0, nullptr, 0, VEXFIT_ADD_CORRECTION, nullptr),
            VEXFIT_OK);
  for (size_t i = 0; i < np; ++i) {
    const PointResult p = t.point(xd[i], yd[i]);
    ASSERT_EQ(Xd[i], static_cast<double>(p.Xk)) << i;
    ASSERT_EQ(Yd[i], static_cast<double>(p.Yk)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SameAsTables,
                         testing::Values(ModelCase{Model::conformal, 1}, ModelCase{Model::conformal, 4},
                                         ModelCase{Model::conformal, 9}, ModelCase{Model::isometric, 1},
                                         ModelCase{Model::polynomial, 1}, ModelCase{Model::polynomial, 3},
                                         ModelCase{Model::polynomial, 9}),
                         [](const auto& i) { return case_name(i.param); });

// One handle, eight threads, each transforming the whole set: the figures
// of one thread alone.  The first calls race to build the control index.
TEST(Handle, ManyThreadsOnOneHandle) {
  Tables t;
  noisy(t, 3000, 5);
  Handle h;
  ASSERT_EQ(create(t, Model::conformal, 2, h), VEXFIT_OK);
  std::vector<long double> x(6000), y(6000);
  for (int i = 0; i < 6000; ++i) {
    x[i] = i % 2 ? t.x1[i / 2 + 1] : kX0 + i;
    y[i] = i % 2 ? t.y1[i / 2 + 1] : kY0 + 0.5L * i;
  }
  std::vector<std::vector<long double>> out(8, std::vector<long double>(4 * 6000));
  std::vector<vexfit_status> st(8);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      auto& o = out[k];
      st[k] = vexfit_transform(h.get(), 6000, x.data(), 16, y.data(), 16, &o[0], 64, &o[1], 64,
                               &o[2], 64, &o[3], 64, 0, nullptr);
    });
  for (auto& th : threads) th.join();
  Handle alone;
  ASSERT_EQ(create(t, Model::conformal, 2, alone), VEXFIT_OK);
  std::vector<long double> ref(4 * 6000);
  ASSERT_EQ(vexfit_transform(alone.get(), 6000, x.data(), 16, y.data(), 16, &ref[0], 64, &ref[1], 64,
                             &ref[2], 64, &ref[3], 64, 0, nullptr),
            VEXFIT_OK);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(st[k], VEXFIT_OK);
    for (size_t i = 0; i < ref.size(); ++i) ASSERT_TRUE(same_bits(out[k][i], ref[i])) << k << " " << i;
  }
  // Control points end at their secondary coordinates.
  EXPECT_EQ(ref[4 * 1] + ref[4 * 1 + 2], t.x2[1]);
}

struct StatusCase {
  const char* name;
  int model, degree;
  std::function<void(Tables&)> fill;
  vexfit_status status;
  int column;  // for a rank defect
};

void four(Tables& t) {
  t.add(kX0, kY0, 100, 200);
  t.add(kX0 + 500, kY0 + 20, 600, 230);
  t.add(kX0 + 30, kY0 + 700, 120, 890);
  t.add(kX0 + 480, kY0 + 650, 590, 850);
}

TEST(Handle, StatusOfEachFailure) {
  static const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const StatusCase cases[] = {
      {"good", VEXFIT_CONFORMAL, 1, four, VEXFIT_OK, -1},
      {"model 0", 0, 1, four, VEXFIT_E_ARGUMENT, -1},
      {"model 4", 4, 1, four, VEXFIT_E_ARGUMENT, -1},
      {"degree 0", VEXFIT_CONFORMAL, 0, four, VEXFIT_E_ARGUMENT, -1},
      {"degree 10", VEXFIT_POLYNOMIAL, 10, four, VEXFIT_E_ARGUMENT, -1},
      {"negative n", VEXFIT_CONFORMAL, 1, [](Tables& t) { four(t); t.n = -1; }, VEXFIT_E_ARGUMENT, -1},
      {"no points", VEXFIT_ISOMETRIC, 1, [](Tables&) {}, VEXFIT_E_TOO_FEW_POINTS, -1},
      {"one point isometric", VEXFIT_ISOMETRIC, 7, [](Tables& t) { t.add(kX0, kY0, 1, 2); },
       VEXFIT_E_TOO_FEW_POINTS, -1},
      {"3 points for quadratic", VEXFIT_POLYNOMIAL, 2, [](Tables& t) { four(t); t.n = 3; },
       VEXFIT_E_TOO_FEW_POINTS, -1},
      {"4 points for conformal 4", VEXFIT_CONFORMAL, 4, four, VEXFIT_E_TOO_FEW_POINTS, -1},
      {"NaN primary", VEXFIT_CONFORMAL, 1, [](Tables& t) { four(t); t.y1[3] = nan; }, VEXFIT_E_NOT_FINITE, -1},
      {"infinite secondary", VEXFIT_POLYNOMIAL, 1,
       [](Tables& t) { four(t); t.x2[4] = std::numeric_limits<long double>::infinity(); },
       VEXFIT_E_NOT_FINITE, -1},
      {"centroid overflows", VEXFIT_CONFORMAL, 1,
       [](Tables& t) {
         const long double big = std::numeric_limits<long double>::max() / 2;
         t.add(big, big, 1, 2);
         t.add(0.9L * big, big, 3, 4);
         t.add(big, 0.8L * big, 5, 7);
       },
       VEXFIT_E_NOT_FINITE, -1},
      {"all at one place", VEXFIT_POLYNOMIAL, 1,
       [](Tables& t) { for (int i = 0; i < 5; ++i) t.add(kX0, kY0, i, 2 * i); }, VEXFIT_E_RANK_DEFECT, 0},
      // y - y0 = 2 (x - x0): the xi column (a[1,0], third) is 2 eta.
      {"collinear affine", VEXFIT_POLYNOMIAL, 1,
       [](Tables& t) { for (int i = 0; i < 8; ++i) t.add(kX0 + 125 * i, kY0 + 250 * i, i, i * i); },
       VEXFIT_E_RANK_DEFECT, 3},
      // Three places, each twice: z^3 (a[3], seventh) is a combination of 1, z, z^2.
      {"three places for conformal 3", VEXFIT_CONFORMAL, 3,
       [](Tables& t) {
         for (int r = 0; r < 2; ++r) {
           t.add(kX0, kY0, 10 + r, 20);
           t.add(kX0 + 900, kY0 + 10, 910, 30 + r);
           t.add(kX0 + 400, kY0 + 800, 410 + r, 820);
         }
       },
       VEXFIT_E_RANK_DEFECT, 7},
  };
  for (const StatusCase& c : cases) {
    Tables t(64);
    c.fill(t);
    vexfit_fit* f = reinterpret_cast<vexfit_fit*>(&t);  // must be overwritten
    vexfit_defect defect{99, 1, 1};
    const ptrdiff_t s = sizeof(long double);
    const vexfit_status st = vexfit_fit_create(c.model, c.degree, t.n, &t.x1[1], s, &t.y1[1], s,
                                               &t.x2[1], s, &t.y2[1], s, 0, &f, &defect, nullptr);
    EXPECT_EQ(st, c.status) << c.name << ": " << vexfit_status_message(st);
    EXPECT_EQ(f == nullptr, st != VEXFIT_OK) << c.name;
    EXPECT_EQ(defect.column, c.column) << c.name;
    if (c.column > 0) {
      EXPECT_LE(defect.pivot, defect.bound) << c.name;
    }
    vexfit_fit_destroy(st == VEXFIT_OK ? f : nullptr);
  }
  Tables t;
  four(t);
  vexfit_fit* f = nullptr;
  EXPECT_EQ(vexfit_fit_create(VEXFIT_CONFORMAL, 1, 4, nullptr, 16, &t.y1[1], 16, &t.x2[1], 16, &t.y2[1],
                              16, 0, &f, nullptr, nullptr),
            VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_fit_create(VEXFIT_CONFORMAL, 1, 4, &t.x1[1], 16, &t.y1[1], 16, &t.x2[1], 16,
                              &t.y2[1], 16, -1e-3L, &f, nullptr, nullptr),
            VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_fit_create(VEXFIT_CONFORMAL, 1, 4, &t.x1[1], 16, &t.y1[1], 16, &t.x2[1], 16,
                              &t.y2[1], 16, 0, nullptr, nullptr, nullptr),
            VEXFIT_E_ARGUMENT);
  long double v;
  EXPECT_EQ(vexfit_fit_m0(nullptr, &v), VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_transform(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                             nullptr, 0, 0, nullptr),
            VEXFIT_E_ARGUMENT);
  for (int s = 0; s <= 7; ++s) EXPECT_GT(std::strlen(vexfit_status_message(s)), 5u) << s;
  EXPECT_STRNE(vexfit_status_message(VEXFIT_E_RANK_DEFECT), vexfit_status_message(VEXFIT_E_NOT_FINITE));
}

// Too small an output array, unknown flags and a NaN point are refused or
// reported; the NaN point gets NaN, the others their figures.
TEST(Handle, ArgumentsOfTheAccessorsAndTransform) {
  Tables t;
  four(t);
  Handle h;
  ASSERT_EQ(create(t, Model::polynomial, 1, h), VEXFIT_OK);
  long double coef[6];
  EXPECT_EQ(vexfit_fit_coefficients(h.get(), coef, 5), VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_fit_coefficients(h.get(), coef, 6), VEXFIT_OK);
  const long double x[2] = {std::numeric_limits<long double>::quiet_NaN(), kX0 + 1};
  const long double y[2] = {kY0, kY0 + 1};
  long double X[2], dx[2];
  EXPECT_EQ(vexfit_transform(h.get(), 2, x, 16, y, 16, X, 16, nullptr, 0, dx, 16, nullptr, 0, 8u, nullptr),
            VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_transform(h.get(), 2, x, 16, y, 16, X, 16, nullptr, 0, dx, 16, nullptr, 0, 0, nullptr),
            VEXFIT_E_NOT_FINITE);
  EXPECT_TRUE(std::isnan(X[0]) && std::isnan(dx[0]));
  EXPECT_TRUE(std::isfinite(X[1]) && std::isfinite(dx[1]));
}

// Exactly determined: m0 is 0 (no estimate), not NaN.
TEST(Handle, M0WithoutRedundancyIsZero) {
  Tables t;
  t.add(kX0, kY0, 100, 200);
  t.add(kX0 + 500, kY0 + 20, 600, 230);
  Handle h;
  ASSERT_EQ(create(t, Model::conformal, 1, h), VEXFIT_OK);
  long double m0 = -1;
  int32_t r = -1;
  ASSERT_EQ(vexfit_fit_m0(h.get(), &m0), VEXFIT_OK);
  ASSERT_EQ(vexfit_fit_sizes(h.get(), nullptr, nullptr, nullptr, nullptr, &r, nullptr), VEXFIT_OK);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(m0, 0);
}

// Three points with residuals (0.03, -0.04), (0, 0.01), (-0.03, 0.03)
// about a Helmert fit: sum 0.0044, r = 2, m0 = sqrt(0.0022).  The
// residuals are built to be orthogonal to the Helmert columns, so the
// fit reproduces them.
TEST(Handle, M0OfKnownResiduals) {
  // Residual vectors orthogonal to 1, x, y in each coordinate pair.
  Tables t;
  const long double px[3] = {0, 100, 50}, py[3] = {0, 0, 80};
  const long double vx[3] = {0.03L, 0, -0.03L}, vy[3] = {-0.04L, 0.01L, 0.03L};
  for (int i = 0; i < 3; ++i) t.add(kX0 + px[i], kY0 + py[i], 1000 + px[i] + vx[i], 2000 + py[i] + vy[i]);
  Handle h;
  ASSERT_EQ(create(t, Model::conformal, 1, h), VEXFIT_OK);
  long double m0 = 0, sum = 0;
  ASSERT_EQ(vexfit_fit_m0(h.get(), &m0), VEXFIT_OK);
  ASSERT_EQ(vexfit_fit_sum_of_squares(h.get(), &sum), VEXFIT_OK);
  EXPECT_EQ(m0, std::sqrt(sum / 2));
  EXPECT_GT(sum, 0);
}

TEST(Handle, UnknownsAndVersion) {
  for (int d = 1; d <= 9; ++d) {
    EXPECT_EQ(vexfit_unknowns(VEXFIT_CONFORMAL, d), 2 * d + 2);
    EXPECT_EQ(vexfit_unknowns(VEXFIT_POLYNOMIAL, d), (d + 1) * (d + 2));
    EXPECT_EQ(vexfit_unknowns(VEXFIT_ISOMETRIC, d), 3);
    EXPECT_EQ(vexfit_coefficient_count(VEXFIT_ISOMETRIC, d), 4);
  }
  EXPECT_EQ(vexfit_unknowns(VEXFIT_CONFORMAL, 0), 0);
  EXPECT_EQ(vexfit_unknowns(VEXFIT_POLYNOMIAL, 10), 0);
  EXPECT_EQ(vexfit_unknowns(0, 1), 0);
  const std::string v = std::to_string(VEXFIT_VERSION_MAJOR) + "." + std::to_string(VEXFIT_VERSION_MINOR) +
                        "." + std::to_string(VEXFIT_VERSION_PATCH);
  EXPECT_EQ(v, vexfit_version());
  EXPECT_EQ(vexfit_version_number(), VEXFIT_VERSION_NUMBER);
  EXPECT_EQ(vexfit_version_number(),
            VEXFIT_MAKE_VERSION(VEXFIT_VERSION_MAJOR, VEXFIT_VERSION_MINOR, VEXFIT_VERSION_PATCH));
}

// Every _d twin on a fit of double coordinates: the long double entry's
// figure rounded to double once (for the isometric model too), the
// statistics and the snooping included.
TEST(Handle, DoubleTwinsRoundTheLongDoubleFiguresOnce) {
  for (const ModelCase c : {ModelCase{Model::conformal, 2}, ModelCase{Model::polynomial, 1},
                            ModelCase{Model::isometric, 1}}) {
    SCOPED_TRACE(case_name(c));
    Tables t;
    noisy(t, 30, 91);
    t.x2[4] += 0.4L;  // a blunder for the snooping
    std::vector<double> x1, y1, x2, y2;
    for (int i = 1; i <= t.n; ++i) {
      x1.push_back(static_cast<double>(t.x1[i]));
      y1.push_back(static_cast<double>(t.y1[i]));
      x2.push_back(static_cast<double>(t.x2[i]));
      y2.push_back(static_cast<double>(t.y2[i]));
    }
    const std::vector<long double> lx1(x1.begin(), x1.end()), ly1(y1.begin(), y1.end()), lx2(x2.begin(), x2.end()),
        ly2(y2.begin(), y2.end());
    vexfit_fit *fd = nullptr, *fl = nullptr;
    vexfit_defect_d defect{};
    ASSERT_EQ(vexfit_fit_create_d(api_model(c.model), c.degree, t.n, x1.data(), 8, y1.data(), 8, x2.data(), 8,
                                  y2.data(), 8, 0, &fd, &defect, nullptr),
              VEXFIT_OK);
    EXPECT_EQ(defect.column, -1);
    Handle hd(fd);
    ASSERT_EQ(vexfit_fit_create(api_model(c.model), c.degree, t.n, lx1.data(), 16, ly1.data(), 16, lx2.data(), 16,
                                ly2.data(), 16, 0, &fl, nullptr, nullptr),
              VEXFIT_OK);
    Handle hl(fl);
    const int count = vexfit_coefficient_count(api_model(c.model), c.degree);
    std::vector<long double> cl(count), kl(count);
    std::vector<double> cd(count), kd(count);
    ASSERT_EQ(vexfit_fit_coefficients(fl, cl.data(), count), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_coefficients_d(fd, cd.data(), count), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_cofactors(fl, kl.data(), count), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_cofactors_d(fd, kd.data(), count), VEXFIT_OK);
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(cd[k], static_cast<double>(cl[k])) << k;
      EXPECT_EQ(kd[k], static_cast<double>(kl[k])) << k;
    }
    long double ssl, m0l, cen[5];
    double ssd, m0d, cend[5];
    ASSERT_EQ(vexfit_fit_sum_of_squares(fl, &ssl), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_sum_of_squares_d(fd, &ssd), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_m0(fl, &m0l), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_m0_d(fd, &m0d), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_centring(fl, &cen[0], &cen[1], &cen[2], &cen[3], &cen[4]), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_centring_d(fd, &cend[0], &cend[1], &cend[2], &cend[3], &cend[4]), VEXFIT_OK);
    EXPECT_EQ(ssd, static_cast<double>(ssl));
    EXPECT_EQ(m0d, static_cast<double>(m0l));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(cend[k], static_cast<double>(cen[k])) << k;
    const std::size_t n = static_cast<std::size_t>(t.n);
    std::vector<long double> vxl(n), vyl(n), h(n), lx(n), ly(n), st(n);
    std::vector<double> vxd(n), vyd(n), hd_(n), lxd(n), lyd(n), std_(n);
    std::vector<int> verdict(n), verdict_d(n);
    ASSERT_EQ(vexfit_fit_residuals(fl, vxl.data(), 16, vyl.data(), 16), VEXFIT_OK);
    ASSERT_EQ(vexfit_fit_residuals_d(fd, vxd.data(), 8, vyd.data(), 8), VEXFIT_OK);
    vexfit_diagnosis sum;
    vexfit_diagnosis_d sum_d;
    ASSERT_EQ(vexfit_diagnose(fl, 0.001L, &sum, h.data(), 16, lx.data(), 16, ly.data(), 16, st.data(), 16,
                              verdict.data(), sizeof(int), nullptr),
              VEXFIT_OK);
    ASSERT_EQ(vexfit_diagnose_d(fd, 0.001, &sum_d, hd_.data(), 8, lxd.data(), 8, lyd.data(), 8, std_.data(), 8,
                                verdict_d.data(), sizeof(int), nullptr),
              VEXFIT_OK);
    EXPECT_EQ(sum_d.critical, static_cast<double>(sum.critical));
    EXPECT_EQ(sum_d.most_significant, sum.most_significant);
    EXPECT_EQ(sum_d.suspects, sum.suspects);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(vxd[i], static_cast<double>(vxl[i])) << i;
      EXPECT_EQ(vyd[i], static_cast<double>(vyl[i])) << i;
      EXPECT_EQ(hd_[i], static_cast<double>(h[i])) << i;
      EXPECT_EQ(lxd[i], static_cast<double>(lx[i])) << i;
      EXPECT_EQ(lyd[i], static_cast<double>(ly[i])) << i;
      EXPECT_EQ(std_[i], static_cast<double>(st[i])) << i;
      EXPECT_EQ(verdict_d[i], verdict[i]) << i;
    }
    int32_t removed[8], removed_d[8], steps = -1, steps_d = -2;
    long double tl[8], ml[8];
    double td[8], md[8];
    int stop = -1, stop_d = -2;
    ASSERT_EQ(vexfit_snoop(fl, 0.001L, 0, 8, removed, tl, ml, &steps, &stop, nullptr), VEXFIT_OK);
    ASSERT_EQ(vexfit_snoop_d(fd, 0.001, 0, 8, removed_d, td, md, &steps_d, &stop_d, nullptr), VEXFIT_OK);
    ASSERT_GE(steps, 1);
    ASSERT_EQ(steps_d, steps);
    EXPECT_EQ(stop_d, stop);
    for (int k = 0; k < steps; ++k) {
      EXPECT_EQ(removed_d[k], removed[k]);
      EXPECT_EQ(td[k], static_cast<double>(tl[k]));
      EXPECT_EQ(md[k], static_cast<double>(ml[k]));
    }
  }
}

}  // namespace
}  // namespace vexfit_test
