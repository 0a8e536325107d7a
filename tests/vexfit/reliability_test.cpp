// The reliability figures, the tests with an a-priori sigma, the global
// test, the condition and the robust fit of vexfit2.h against independent
// computations, each with its tolerance:
//   - leverage blocks from the normal matrix of design rows built here and
//     inverted by Gauss-Jordan (not the library's QR): redundancy numbers
//     to 1e-12, MDBs to 1e-9 relative;
//   - the non-centrality of the MDB from closed-form power functions
//     (Poisson mixtures of chi^2 and beta tails with integer parameters,
//     not Boost's non-central distributions) to 1e-9 relative, and the
//     power of an MDB-sized blunder by simulation within binomial bounds;
//   - the statistic with sigma from refits without each point;
//   - the chi^2 tail of the global test in closed form for even r;
//   - the condition of a triangle with known singular values;
//   - the robust fit's residuals from a weighted least-squares solution of
//     its own weights.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "condition.h"
#include "simulated_points.h"
#include "streaming_qr.h"
#include "vexfit2.h"

namespace {

using vexfit_test::Points;
using vexfit_test::simulate;

struct Handle {
  vexfit_fit* f = nullptr;
  ~Handle() { vexfit_fit_destroy(f); }
};

bool create(int model, int degree, const Points& p, Handle& h) {
  vexfit_defect defect;
  return vexfit_fit_create(model, degree, p.n(), p.x1.data(), sizeof(long double), p.y1.data(), sizeof(long double),
                           p.x2.data(), sizeof(long double), p.y2.data(), sizeof(long double), 0, &h.f, &defect,
                           nullptr) == VEXFIT_OK;
}

// The design rows of point (x, y) in the fit's normalised unknowns, built
// from its centring and coefficients (the isometric model linearised at
// its rotation): count rows of `columns` values.
int rowsOf(const vexfit_fit* f, long double x, long double y, std::vector<long double>& rows, int& columns) {
  int model = 0, degree = 0, u = 0, k = 0;
  int32_t n = 0, r = 0;
  EXPECT_EQ(vexfit_fit_sizes(f, &model, &degree, &n, &u, &r, &k), VEXFIT_OK);
  long double scale, xo, yo, Xo, Yo;
  EXPECT_EQ(vexfit_fit_centring(f, &scale, &xo, &yo, &Xo, &Yo), VEXFIT_OK);
  const long double xi = (x - xo) * scale, eta = (y - yo) * scale;
  if (model == VEXFIT_POLYNOMIAL) {
    columns = (degree + 1) * (degree + 2) / 2;
    rows.assign(columns, 0);
    int col = 0;
    for (int i = 0; i <= degree; ++i)
      for (int j = 0; j <= degree - i; ++j) rows[col++] = std::pow(xi, i) * std::pow(eta, j);
    return 1;
  }
  if (model == VEXFIT_ISOMETRIC) {
    std::vector<long double> c(4);
    EXPECT_EQ(vexfit_fit_coefficients(f, c.data(), 4), VEXFIT_OK);
    const long double ca = c[2] * scale, sa = c[3] * scale;
    columns = 3;
    rows = {1, 0, -(sa * xi + ca * eta), 0, 1, ca * xi - sa * eta};
    return 2;
  }
  columns = 2 * degree + 2;
  rows.assign(2 * columns, 0);
  long double pr = 1, pi = 0;
  for (int m = 0; m <= degree; ++m) {
    rows[2 * m] = pr, rows[2 * m + 1] = -pi, rows[columns + 2 * m] = pi, rows[columns + 2 * m + 1] = pr;
    const long double t = pr * xi - pi * eta;
    pi = pr * eta + pi * xi, pr = t;
  }
  return 2;
}

// The leverage blocks H_ii = A_i N^-1 A_i^T with N = A^T A inverted by
// Gauss-Jordan.
struct Block {
  long double h11, h12, h22;
};
std::vector<Block> hatBlocks(const vexfit_fit* f, const Points& p) {
  std::vector<long double> rows;
  int c = 0;
  rowsOf(f, p.x1[0], p.y1[0], rows, c);
  std::vector<long double> nm(static_cast<std::size_t>(c) * c, 0), inv(nm.size(), 0);
  for (int i = 0; i < p.n(); ++i) {
    const int count = rowsOf(f, p.x1[i], p.y1[i], rows, c);
    for (int k = 0; k < count; ++k)
      for (int a = 0; a < c; ++a)
        for (int b = 0; b < c; ++b) nm[a * c + b] += rows[k * c + a] * rows[k * c + b];
  }
  for (int a = 0; a < c; ++a) inv[a * c + a] = 1;
  for (int col = 0; col < c; ++col) {
    int piv = col;
    for (int r = col + 1; r < c; ++r)
      if (std::fabs(nm[r * c + col]) > std::fabs(nm[piv * c + col])) piv = r;
    for (int k = 0; k < c; ++k) std::swap(nm[col * c + k], nm[piv * c + k]), std::swap(inv[col * c + k], inv[piv * c + k]);
    const long double d = nm[col * c + col];
    for (int k = 0; k < c; ++k) nm[col * c + k] /= d, inv[col * c + k] /= d;
    for (int r = 0; r < c; ++r) {
      if (r == col) continue;
      const long double m = nm[r * c + col];
      for (int k = 0; k < c; ++k) nm[r * c + k] -= m * nm[col * c + k], inv[r * c + k] -= m * inv[col * c + k];
    }
  }
  std::vector<Block> out;
  for (int i = 0; i < p.n(); ++i) {
    const int count = rowsOf(f, p.x1[i], p.y1[i], rows, c);
    const auto quad = [&](const long double* u, const long double* v) {
      long double s = 0;
      for (int a = 0; a < c; ++a)
        for (int b = 0; b < c; ++b) s += u[a] * inv[a * c + b] * v[b];
      return s;
    };
    const long double* x = rows.data();
    const long double* y = count == 2 ? rows.data() + c : rows.data();
    out.push_back({quad(x, x), count == 2 ? quad(x, y) : 0, quad(y, y)});
  }
  return out;
}

// Closed forms of the power of the tests (the probability of rejecting at
// non-centrality lambda): Poisson(lambda / 2) mixtures of
//   chi^2(2 + 2k) > c:  exp(-c/2) sum_{j <= k} (c/2)^j / j!
//   F(2 + 2k, df) against the central critical f:  with x = 2f / (df + 2f),
//                       P(B(1 + k, df/2) > x) = (1 - x)^(df/2) sum_{j <= k} (df/2)_j / j! x^j.
long double powerChi2(long double lambda, long double alpha) {
  const long double c = -2 * std::log(alpha);
  long double total = 0, poisson = std::exp(-lambda / 2), term = std::exp(-c / 2), tail = 0;
  for (int k = 0; k < 2000; ++k) {
    tail += term;  // sum_{j <= k}
    total += poisson * tail;
    term *= (c / 2) / (k + 1);
    poisson *= (lambda / 2) / (k + 1);
    if (poisson < 1e-30L && k > lambda) break;
  }
  return total;
}

long double powerF(long double lambda, long double alpha, int df) {
  const long double half = df / 2.0L;
  const long double f = half * (std::pow(alpha, -1 / half) - 1);  // F_{1-alpha}(2, df) in closed form
  const long double x = 2 * f / (df + 2 * f);
  long double total = 0, poisson = std::exp(-lambda / 2), term = std::pow(1 - x, half), tail = 0;
  for (int k = 0; k < 4000; ++k) {
    tail += term;
    total += poisson * tail;
    term *= (half + k) / (k + 1) * x;
    poisson *= (lambda / 2) / (k + 1);
    if (poisson < 1e-30L && k > lambda) break;
  }
  return total;
}

long double solve(const std::function<long double(long double)>& power, long double wanted) {
  long double lo = 0, hi = 1;
  while (power(hi) < wanted) hi *= 2;
  for (int i = 0; i < 200; ++i) {
    const long double mid = (lo + hi) / 2;
    (power(mid) < wanted ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

TEST(Reliability, NoncentralityAgainstClosedFormPower) {
  for (long double alpha : {0.001L, 0.01L, 0.05L})
    for (long double power : {0.5L, 0.8L, 0.95L})
      for (int df : {0, 1, 3, 10, 50}) {
        SCOPED_TRACE(testing::Message() << "alpha " << static_cast<double>(alpha) << " power "
                                        << static_cast<double>(power) << " df " << df);
        // Through the library: 12 points of the conformal model of degree
        // 1 (r = 20) with sigma given reads lambda0 of chi^2(2); for F the
        // summary is read from fits of the redundancy needed.
        const long double want = df == 0 ? solve([&](long double l) { return powerChi2(l, alpha); }, power)
                                         : solve([&](long double l) { return powerF(l, alpha, df); }, power);
        const int n = df == 0 ? 12 : (df + 2 + 4) / 2;  // conformal 1: r = 2n - 4
        const int model = df == 0 || df % 2 == 0 ? VEXFIT_CONFORMAL : VEXFIT_ISOMETRIC;  // isometric: r = 2n - 3
        const int points = model == VEXFIT_ISOMETRIC ? (df + 2 + 3) / 2 : n;
        Handle h;
        ASSERT_TRUE(create(model, 1, simulate(points, 5, 0.01), h));
        int32_t r = 0;
        ASSERT_EQ(vexfit_fit_sizes(h.f, nullptr, nullptr, nullptr, nullptr, &r, nullptr), VEXFIT_OK);
        if (df > 0) {
          ASSERT_EQ(r - 2, df);
        }
        vexfit_reliability s;
        ASSERT_EQ(vexfit_point_reliability(h.f, alpha, power, df == 0 ? 0.01L : 0, &s, nullptr, 0, nullptr, 0,
                                           nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
                  VEXFIT_OK);
        EXPECT_NEAR(s.noncentrality, want, 1e-9L * want);
      }
}

TEST(Reliability, RedundancyAndMdbAgainstTheExplicitHatMatrix) {
  const struct {
    const char* name;
    int model, degree, n;
    long double sigma;
  } cases[] = {{"conformal 1", VEXFIT_CONFORMAL, 1, 9, 0},         {"conformal 2, sigma", VEXFIT_CONFORMAL, 2, 14, 0.01L},
               {"affine", VEXFIT_POLYNOMIAL, 1, 10, 0},              {"polynomial 2, sigma", VEXFIT_POLYNOMIAL, 2, 15, 0.02L},
               {"isometric", VEXFIT_ISOMETRIC, 1, 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Points p = simulate(c.n, 40 + c.n, 0.01, c.model == VEXFIT_POLYNOMIAL);
    Handle h;
    ASSERT_TRUE(create(c.model, c.degree, p, h));
    std::vector<long double> red(c.n), redMin(c.n), mdb(c.n), mdbX(c.n), mdbY(c.n);
    vexfit_reliability s;
    const ptrdiff_t st = sizeof(long double);
    ASSERT_EQ(vexfit_point_reliability(h.f, 0.001L, 0.8L, c.sigma, &s, red.data(), st, redMin.data(), st, mdb.data(), st,
                                       mdbX.data(), st, mdbY.data(), st, nullptr),
              VEXFIT_OK);
    long double m0 = 0;
    ASSERT_EQ(vexfit_fit_m0(h.f, &m0), VEXFIT_OK);
    EXPECT_EQ(s.sigma, c.sigma > 0 ? c.sigma : m0);
    const std::vector<Block> hb = hatBlocks(h.f, p);
    long double sumRedundancy = 0;
    for (int i = 0; i < c.n; ++i) {
      const Block& b = hb[static_cast<std::size_t>(i)];
      const long double mean = (b.h11 + b.h22) / 2, gap = (b.h11 - b.h22) / 2;
      const long double largest = mean + std::sqrt(gap * gap + b.h12 * b.h12);
      EXPECT_NEAR(red[i], 1 - mean, 1e-12L) << i;
      EXPECT_NEAR(redMin[i], 1 - largest, 1e-12L) << i;
      const long double unit = s.sigma * std::sqrt(s.noncentrality);
      EXPECT_NEAR(mdb[i], unit / std::sqrt(1 - largest), 1e-9L * mdb[i]) << i;
      EXPECT_NEAR(mdbX[i], unit / std::sqrt(1 - b.h11), 1e-9L * mdbX[i]) << i;
      EXPECT_NEAR(mdbY[i], unit / std::sqrt(1 - b.h22), 1e-9L * mdbY[i]) << i;
      sumRedundancy += 2 * red[i];
    }
    // The redundancy numbers add up to r.
    int32_t r = 0;
    ASSERT_EQ(vexfit_fit_sizes(h.f, nullptr, nullptr, nullptr, nullptr, &r, nullptr), VEXFIT_OK);
    EXPECT_NEAR(sumRedundancy, r, 1e-10L);
  }
}

// A blunder of the MDB's length in the worst direction of a point is found
// by the test with sigma known in 80 % of noise draws (3000 draws: within
// the 99.9 % binomial interval).
TEST(Reliability, BlunderOfTheMdbIsFoundWithItsPower) {
  const Points clean = simulate(10, 77, 0);
  Handle base;
  ASSERT_TRUE(create(VEXFIT_POLYNOMIAL, 1, clean, base));
  const int k = 3;
  std::vector<long double> mdbX(clean.n());
  vexfit_reliability s;
  ASSERT_EQ(vexfit_point_reliability(base.f, 0.001L, 0.8L, 0.01L, &s, nullptr, 0, nullptr, 0, nullptr, 0, mdbX.data(),
                                     sizeof(long double), nullptr, 0, nullptr),
            VEXFIT_OK);
  std::mt19937_64 rng(12);
  std::normal_distribution<double> noise(0, 0.01);
  const int draws = 3000;
  int found = 0;
  for (int d = 0; d < draws; ++d) {
    Points p = clean;
    for (int i = 0; i < p.n(); ++i) p.x2[i] += noise(rng), p.y2[i] += noise(rng);
    p.x2[k] += mdbX[k];  // a blunder in X alone: the MDB in X
    Handle h;
    ASSERT_TRUE(create(VEXFIT_POLYNOMIAL, 1, p, h));
    std::vector<int> verdict(p.n());
    vexfit_diagnosis sum;
    ASSERT_EQ(vexfit_diagnose_sigma(h.f, 0.001L, 0.01L, &sum, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                    verdict.data(), sizeof(int), nullptr),
              VEXFIT_OK);
    found += verdict[k] == VEXFIT_SUSPECT;
  }
  const boost::math::binomial_distribution<double> b(draws, 0.8);
  EXPECT_GE(found, boost::math::quantile(b, 0.0005));
  EXPECT_LE(found, boost::math::quantile(boost::math::complement(b, 0.0005)));
}

// With sigma known T_i = (SS - SS without i) / (2 sigma^2), and the
// critical value is -ln(alpha).
TEST(KnownSigma, StatisticFromRefitsWithoutEachPoint) {
  Points p = simulate(12, 9, 0.01);
  p.x2[4] += 0.08L;
  Handle h;
  ASSERT_TRUE(create(VEXFIT_CONFORMAL, 1, p, h));
  long double ss = 0;
  ASSERT_EQ(vexfit_fit_sum_of_squares(h.f, &ss), VEXFIT_OK);
  std::vector<long double> t(p.n());
  std::vector<int> verdict(p.n());
  vexfit_diagnosis sum;
  ASSERT_EQ(vexfit_diagnose_sigma(h.f, 0.01L, 0.01L, &sum, nullptr, 0, nullptr, 0, nullptr, 0, t.data(),
                                  sizeof(long double), verdict.data(), sizeof(int), nullptr),
            VEXFIT_OK);
  EXPECT_NEAR(sum.critical, -std::log(0.01L), 1e-15L);
  EXPECT_TRUE(sum.testable);
  for (int i = 0; i < p.n(); ++i) {
    Points without;
    for (int j = 0; j < p.n(); ++j)
      if (j != i) without.x1.push_back(p.x1[j]), without.y1.push_back(p.y1[j]), without.x2.push_back(p.x2[j]),
            without.y2.push_back(p.y2[j]);
    Handle w;
    ASSERT_TRUE(create(VEXFIT_CONFORMAL, 1, without, w));
    long double ssWithout = 0;
    ASSERT_EQ(vexfit_fit_sum_of_squares(w.f, &ssWithout), VEXFIT_OK);
    const long double want = (ss - ssWithout) / (2 * 0.01L * 0.01L);
    EXPECT_NEAR(t[i], want, 1e-8L * want + 1e-9L) << i;
    EXPECT_EQ(verdict[i] == VEXFIT_SUSPECT, want > sum.critical) << i;
  }
  EXPECT_EQ(verdict[4], VEXFIT_SUSPECT);
  // sigma 0 is the test with the variance estimated.
  vexfit_diagnosis estimated, plain;
  ASSERT_EQ(vexfit_diagnose_sigma(h.f, 0.01L, 0, &estimated, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                  0, nullptr),
            VEXFIT_OK);
  ASSERT_EQ(vexfit_diagnose(h.f, 0.01L, &plain, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
            VEXFIT_OK);
  EXPECT_EQ(estimated.critical, plain.critical);
  EXPECT_EQ(vexfit_diagnose_sigma(h.f, 0.01L, -1, &sum, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                  nullptr),
            VEXFIT_E_ARGUMENT);
}

// chi^2 = SS / sigma^2 against chi^2(r): for even r the tail is
// exp(-x/2) sum_{j < r/2} (x/2)^j / j!.
TEST(VarianceTest, AgainstTheClosedFormTail) {
  const Points p = simulate(12, 31, 0.01);  // conformal 1: r = 20
  Handle h;
  ASSERT_TRUE(create(VEXFIT_CONFORMAL, 1, p, h));
  long double ss = 0;
  ASSERT_EQ(vexfit_fit_sum_of_squares(h.f, &ss), VEXFIT_OK);
  for (long double sigma : {0.005L, 0.01L, 0.02L}) {
    vexfit_variance_test t;
    ASSERT_EQ(vexfit_test_variance(h.f, sigma, 0.05L, &t), VEXFIT_OK);
    ASSERT_TRUE(t.testable);
    const long double x = ss / (sigma * sigma);
    EXPECT_NEAR(t.statistic, x, 1e-12L * x);
    long double tail = 0, term = std::exp(-x / 2);
    for (int j = 0; j < 10; ++j) tail += term, term *= (x / 2) / (j + 1);
    EXPECT_NEAR(t.p_value, std::fmin(1.0L, 2 * std::fmin(tail, 1 - tail)), 1e-12L);
    EXPECT_EQ(t.accepted != 0, t.p_value > 0.05L);
  }
  vexfit_variance_test t;
  EXPECT_EQ(vexfit_test_variance(h.f, 0, 0.05L, &t), VEXFIT_E_ARGUMENT);
}

// A triangle R of A = U diag(s) V^T with U, V products of rotations: the
// condition is s_max / s_min.
TEST(Condition, TriangleWithKnownSingularValues) {
  const int c = 6;
  const long double s[c] = {1e3L, 7, 1, 0.3L, 2e-3L, 1e-4L};
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> angle(0, 6.283);
  const auto rotations = [&] {
    std::vector<long double> q(c * c, 0);
    for (int i = 0; i < c; ++i) q[i * c + i] = 1;
    for (int t = 0; t < 40; ++t) {
      const int a = static_cast<int>(rng() % c), b = (a + 1 + static_cast<int>(rng() % (c - 1))) % c;
      const long double th = angle(rng), cs = std::cos(th), sn = std::sin(th);
      for (int k = 0; k < c; ++k) {
        const long double u = q[a * c + k], v = q[b * c + k];
        q[a * c + k] = cs * u - sn * v, q[b * c + k] = sn * u + cs * v;
      }
    }
    return q;
  };
  const std::vector<long double> u = rotations(), v = rotations();
  vexfit::StreamingQR qr(c, 0);
  for (int i = 0; i < c; ++i) {
    std::vector<long double> row(c, 0);
    for (int j = 0; j < c; ++j)
      for (int k = 0; k < c; ++k) row[j] += u[i * c + k] * s[k] * v[j * c + k];
    qr.add_row(row.data());
  }
  qr.finish();
  EXPECT_NEAR(vexfit::triangle_condition(qr.r_factor(), c), 1e7L, 1e7L * 1e-12L);
}

struct Robust {
  std::vector<long double> w, vx, vy, t;
  std::vector<int> out;
  vexfit_robust_summary s{};
};

Robust robust(const vexfit_fit* f, int n, int method, long double sigma = 0) {
  Robust r;
  r.w.resize(n), r.vx.resize(n), r.vy.resize(n), r.t.resize(n), r.out.resize(n);
  const ptrdiff_t st = sizeof(long double);
  EXPECT_EQ(vexfit_robust(f, method, sigma, 0.001L, &r.s, r.w.data(), st, r.vx.data(), st, r.vy.data(), st, r.t.data(),
                          st, r.out.data(), sizeof(int), nullptr),
            VEXFIT_OK);
  return r;
}

// Residuals of the weighted least-squares fit of the affine model with
// the given weights, by its own normal equations (metres about the first
// point, Cramer's rule).
void weightedAffine(const Points& p, const std::vector<long double>& w, std::vector<long double>& ex,
                    std::vector<long double>& ey) {
  long double nm[3][3] = {}, bx[3] = {}, by[3] = {};
  const int n = p.n();
  for (int i = 0; i < n; ++i) {
    const long double a[3] = {1, p.x1[i] - p.x1[0], p.y1[i] - p.y1[0]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) nm[r][c] += w[i] * a[r] * a[c];
      bx[r] += w[i] * a[r] * (p.x2[i] - p.x2[0]);
      by[r] += w[i] * a[r] * (p.y2[i] - p.y2[0]);
    }
  }
  const auto det = [](const long double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const auto solve3 = [&](const long double rhs[3], long double out3[3]) {
    for (int c = 0; c < 3; ++c) {
      long double m[3][3];
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = k == c ? rhs[r] : nm[r][k];
      out3[c] = det(m) / det(nm);
    }
  };
  long double cx[3], cy[3];
  solve3(bx, cx);
  solve3(by, cy);
  ex.assign(n, 0), ey.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    const long double a1 = p.x1[i] - p.x1[0], a2 = p.y1[i] - p.y1[0];
    ex[i] = (p.x2[i] - p.x2[0]) - (cx[0] + cx[1] * a1 + cx[2] * a2);
    ey[i] = (p.y2[i] - p.y2[0]) - (cy[0] + cy[1] * a1 + cy[2] * a2);
  }
}

// Four of twelve points 1 to 2 m off with 1 cm noise (the affine model),
// 100 sets: the Danish method finds all four in every set; a fifth point
// flagged beside them is a false alarm of the final test at 0.001 (at most
// 5 sets of 100: the probability of one among 8 good points is about
// 0.008 a set); its residuals are those of a weighted least-squares fit
// with its own final weights (which change by at most 1e-9 in the last
// iteration: 1e-6 m).  Least-squares snooping finds all four in far fewer
// sets.
TEST(Robust, DanishMethodFindsFourBlundersAmongTwelve) {
  int exact = 0, snoopingExact = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    Points p = simulate(12, 300 + seed, 0.01);
    const int bad[] = {1, 4, 7, 10};
    for (int k = 0; k < 4; ++k) p.x2[bad[k]] += (k % 2 ? -1 : 1) * (1 + 0.3L * k), p.y2[bad[k]] += 0.5L * k;
    Handle h;
    ASSERT_TRUE(create(VEXFIT_POLYNOMIAL, 1, p, h));
    const Robust r = robust(h.f, p.n(), VEXFIT_ROBUST_DANISH);
    EXPECT_TRUE(r.s.converged);
    EXPECT_TRUE(r.s.testable);
    int flagged = 0;
    for (int i = 0; i < p.n(); ++i) {
      const bool blunder = i == 1 || i == 4 || i == 7 || i == 10;
      if (blunder) {
        EXPECT_NE(r.out[i], 0) << i;
      }
      flagged += r.out[i] != 0;
    }
    exact += flagged == 4;
    std::vector<long double> ex, ey;
    weightedAffine(p, r.w, ex, ey);
    for (int i = 0; i < p.n(); ++i) {
      EXPECT_NEAR(r.vx[i], ex[i], 1e-6L) << i;
      EXPECT_NEAR(r.vy[i], ey[i], 1e-6L) << i;
    }
    std::vector<int32_t> removed(12);
    int32_t steps = 0;
    int stop = 0;
    ASSERT_EQ(vexfit_snoop(h.f, 0.001L, 0, 12, removed.data(), nullptr, nullptr, &steps, &stop, nullptr), VEXFIT_OK);
    std::vector<int32_t> got(removed.begin(), removed.begin() + steps);
    std::sort(got.begin(), got.end());
    snoopingExact += got == std::vector<int32_t>{1, 4, 7, 10};
  }
  EXPECT_GE(exact, 95);
  EXPECT_LT(snoopingExact, exact);
}

// One blunder of 0.5 m: Huber's weights find it too, and give a weighted
// fit of their own weights; with the a-priori sigma the scale is sigma.
TEST(Robust, HuberWeightsFindOneBlunder) {
  Points p = simulate(12, 41, 0.01);
  p.x2[6] += 0.5L;
  Handle h;
  ASSERT_TRUE(create(VEXFIT_POLYNOMIAL, 1, p, h));
  for (long double sigma : {0.0L, 0.01L}) {
    const Robust r = robust(h.f, p.n(), VEXFIT_ROBUST_HUBER, sigma);
    EXPECT_TRUE(r.s.converged);
    for (int i = 0; i < p.n(); ++i) EXPECT_EQ(r.out[i] != 0, i == 6) << i;
    if (sigma > 0) {
      EXPECT_EQ(r.s.scale, sigma);
    }
    EXPECT_LT(r.w[6], 0.1L);
    std::vector<long double> ex, ey;
    weightedAffine(p, r.w, ex, ey);
    for (int i = 0; i < p.n(); ++i) EXPECT_NEAR(r.vx[i], ex[i], 1e-6L) << i;
  }
  vexfit_robust_summary s;
  EXPECT_EQ(vexfit_robust(h.f, 3, 0, 0.001L, &s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
            VEXFIT_E_ARGUMENT);
}

}  // namespace
