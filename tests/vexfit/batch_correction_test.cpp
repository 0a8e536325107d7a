// The Hausbrandt correction of many points in double (correction_batch.h)
// against the 80-bit computation of hausbrandt.h, for every variant of the
// sums this processor runs: on fields of the size of the benchmark
// workloads and on points exactly on, very near and far from control
// positions, for the three models.  Also the public entry with
// VEXFIT_FAST_CORRECTION and the handle on a table fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "control_index.h"
#include "correction_batch.h"
#include "correction_sums.h"
#include "fit_tables.h"
#include "hausbrandt.h"
#include "vexfit2.h"

namespace vexfit_test {
namespace {

using vexfit::SumsIsa;

struct HandleDeleter {
  void operator()(vexfit_fit* f) const { vexfit_fit_destroy(f); }
};
using Handle = std::unique_ptr<vexfit_fit, HandleDeleter>;

bool same_bits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0 || (std::isnan(a) && std::isnan(b));
}

// A fit of n control points of a county-sized local system (coordinates
// about 1 000 to 21 000 m) into the national grid (5.75e6, 7.45e6 m):
// rotation, scale, a smooth distortion of a few centimetres and 1 cm noise;
// the points to correct are the model values of `extra` further points.
struct Field {
  int32_t n = 0;
  Handle fit;
  std::vector<long double> x2, y2, vx, vy;  // rows 1..n
  std::vector<long double> X, Y;            // model values to correct
  std::size_t near_first = 0, near_end = 0; // the points near control positions, 9 per position

  vexfit::ControlResiduals residuals() const { return {n, x2.data(), y2.data(), vx.data(), vy.data()}; }

  // Model values of primary points.
  void add_points(const std::vector<long double>& x, const std::vector<long double>& y) {
    std::vector<long double> mx(x.size()), my(x.size());
    ASSERT_EQ(vexfit_transform(fit.get(), x.size(), x.data(), 16, y.data(), 16, mx.data(), 16, my.data(), 16,
                               nullptr, 0, nullptr, 0, VEXFIT_NO_CORRECTION, nullptr),
              VEXFIT_OK);
    X.insert(X.end(), mx.begin(), mx.end());
    Y.insert(Y.end(), my.begin(), my.end());
  }
};

void grid(long double x, long double y, long double& X, long double& Y) {
  const long double a = -0.0433923L, m = 1.000287L;
  const long double dx = x - 11000, dy = y - 11000;
  X = 5751873.412L + m * (dx * std::cos(a) - dy * std::sin(a)) + 0.041L * std::sin(x / 1000) +
      0.017L * std::cos(y / 750);
  Y = 7452196.538L + m * (dx * std::sin(a) + dy * std::cos(a)) + 0.029L * std::cos(x / 1000) +
      0.024L * std::sin(y / 750);
}

void make_field(Field& f, int model, int degree, int32_t n, int32_t extra, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(1000, 21000);
  std::normal_distribution<double> noise(0, 0.01);
  std::vector<long double> x1(n), y1(n), x2(n), y2(n);
  for (int32_t i = 0; i < n; ++i) {
    x1[i] = u(rng);
    y1[i] = u(rng);
    grid(x1[i], y1[i], x2[i], y2[i]);
    x2[i] += noise(rng);
    y2[i] += noise(rng);
  }
  vexfit_fit* h = nullptr;
  ASSERT_EQ(vexfit_fit_create(model, degree, n, x1.data(), 16, y1.data(), 16, x2.data(), 16, y2.data(), 16, 0,
                              &h, nullptr, nullptr),
            VEXFIT_OK);
  f.fit.reset(h);
  f.n = n;
  f.x2.assign(n + 1, 0);
  f.y2.assign(n + 1, 0);
  f.vx.assign(n + 1, 0);
  f.vy.assign(n + 1, 0);
  for (int32_t i = 0; i < n; ++i) {
    f.x2[i + 1] = x2[i];
    f.y2[i + 1] = y2[i];
  }
  ASSERT_EQ(vexfit_fit_residuals(h, &f.vx[1], 16, &f.vy[1], 16), VEXFIT_OK);
  std::vector<long double> px(extra), py(extra);
  for (int32_t k = 0; k < extra; ++k) {
    px[k] = u(rng);
    py[k] = u(rng);
  }
  f.add_points(px, py);
  // The control points themselves (their model values), as the run has them.
  f.add_points(x1, y1);
}

// Model-space points at distances 1e-12 .. 1e-2 m from control positions,
// far outside the area and beyond the range of the double sums.
void add_special_points(Field& f, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> angle(0, 2 * M_PI);
  f.near_first = f.X.size();
  for (int32_t i = 1; i <= f.n; i += std::max(1, f.n / 40))
    for (long double d : {1e-12L, 1e-11L, 1e-10L, 1e-9L, 1e-7L, 1e-5L, 1e-4L, 1e-3L, 1e-2L}) {
      const double a = angle(rng);
      f.X.push_back(f.x2[i] - f.vx[i] + d * std::cos(a));
      f.Y.push_back(f.y2[i] - f.vy[i] + d * std::sin(a));
    }
  f.near_end = f.X.size();
  for (long double r : {1e4L, 1e6L, 1e9L, 1e15L, 1e59L, 1e61L, 1e300L, 1e4000L}) {
    f.X.push_back(5751873.0L + r);
    f.Y.push_back(7452196.0L - 0.5L * r);
  }
  f.X.push_back(std::numeric_limits<long double>::quiet_NaN());
  f.Y.push_back(7452196.0L);
}

struct Corrections {
  std::vector<long double> dx, dy;
  vexfit::BatchCounts counts;
};

Corrections batch(const Field& f, const vexfit::ControlIndex& index, vexfit::SumsKernel kernel) {
  Corrections c;
  c.dx.resize(f.X.size());
  c.dy.resize(f.X.size());
  c.counts = vexfit::correct_batch(f.residuals(), index, f.X.size(), f.X.data(), f.Y.data(), c.dx.data(),
                                   c.dy.data(), kernel);
  return c;
}

Corrections reference(const Field& f, const vexfit::ControlIndex& index) {
  Corrections c;
  c.dx.resize(f.X.size());
  c.dy.resize(f.X.size());
  for (std::size_t k = 0; k < f.X.size(); ++k)
    vexfit::hausbrandt(f.residuals(), &index, f.X[k], f.Y[k], c.dx[k], c.dy[k]);
  return c;
}

std::vector<SumsIsa> supported_variants() {
  std::vector<SumsIsa> v;
  for (SumsIsa isa : {SumsIsa::portable, SumsIsa::avx2, SumsIsa::avx512})
    if (vexfit::sums_isa_supported(isa)) v.push_back(isa);
  return v;
}

struct FieldCase {
  const char* name;
  int model, degree;
  int32_t n, extra;
};

class BatchCorrection : public testing::TestWithParam<FieldCase> {};

// Every point within 1e-9 m of the 80-bit figure; exact where it is exact
// or computed in 80-bit; the AVX variants alike to the bit.
TEST_P(BatchCorrection, WithinTheToleranceOfThe80BitComputation) {
  const FieldCase& fc = GetParam();
  Field f;
  make_field(f, fc.model, fc.degree, fc.n, fc.extra, 7);
  add_special_points(f, 8);
  const vexfit::ControlIndex index(f.residuals());
  const Corrections ref = reference(f, index);
  std::vector<Corrections> results;
  for (SumsIsa isa : supported_variants()) {
    SCOPED_TRACE(vexfit::sums_isa_name(isa));
    const Corrections c = batch(f, index, vexfit::sums_kernel(isa));
    long double worst = 0;
    for (std::size_t k = 0; k < f.X.size(); ++k) {
      if (std::isnan(ref.dx[k])) {
        ASSERT_TRUE(std::isnan(c.dx[k]) && std::isnan(c.dy[k])) << k;
        continue;
      }
      const long double e = std::fmax(std::fabs(c.dx[k] - ref.dx[k]), std::fabs(c.dy[k] - ref.dy[k]));
      worst = std::fmax(worst, e);
      ASSERT_LE(e, 1e-9L) << "point " << k << " at " << f.X[k] << ", " << f.Y[k];
    }
    // Control points (their model values): the residual itself.
    for (int32_t i = 1; i <= f.n; ++i) {
      const std::size_t k = static_cast<std::size_t>(fc.extra + i - 1);
      ASSERT_TRUE(same_bits(c.dx[k], f.vx[i]) && same_bits(c.dy[k], f.vy[i])) << i;
    }
    // Within 1e-7 m of a control position the bound cannot promise 1e-9 m:
    // those points come from the 80-bit computation.
    for (std::size_t k = f.near_first; k < f.near_end; k += 9)
      for (std::size_t j = k; j < k + 5; ++j)
        ASSERT_TRUE(same_bits(c.dx[j], ref.dx[j]) && same_bits(c.dy[j], ref.dy[j])) << j;
    EXPECT_GE(c.counts.exact, static_cast<std::size_t>(f.n));
    EXPECT_GT(c.counts.fast, static_cast<std::size_t>(fc.extra) * 99 / 100) << "the double sums serve almost all";
    std::cout << vexfit::sums_isa_name(isa) << ": " << c.counts.fast << " fast, " << c.counts.exact << " exact, "
              << c.counts.fallback << " in 80-bit; largest difference " << static_cast<double>(worst) << " m\n";
    results.push_back(c);
  }
  // The two AVX variants perform the same operations lane by lane.
  const std::vector<SumsIsa> v = supported_variants();
  for (std::size_t a = 1; a < v.size(); ++a) {
    if (v[a - 1] == SumsIsa::portable) continue;
    for (std::size_t k = 0; k < f.X.size(); ++k)
      ASSERT_TRUE(same_bits(results[a].dx[k], results[a - 1].dx[k]) &&
                  same_bits(results[a].dy[k], results[a - 1].dy[k]))
          << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BatchCorrection,
    testing::Values(FieldCase{"W1_conformal_1", VEXFIT_CONFORMAL, 1, 1000, 199000},
                    FieldCase{"W2_polynomial_9", VEXFIT_POLYNOMIAL, 9, 1000, 199000},
                    FieldCase{"W3_all_control_points", VEXFIT_CONFORMAL, 1, 200000, 0},
                    FieldCase{"conformal_5", VEXFIT_CONFORMAL, 5, 300, 20000},
                    FieldCase{"isometric", VEXFIT_ISOMETRIC, 1, 50, 20000},
                    FieldCase{"polynomial_2_few_points", VEXFIT_POLYNOMIAL, 2, 7, 5000}),
    [](const auto& i) { return std::string(i.param.name); });

// A point's figures do not depend on the batch it is in (so neither on
// the threads nor on the block sizes of a caller).
TEST(BatchCorrectionSums, IndependentOfTheBatch) {
  Field f;
  make_field(f, VEXFIT_CONFORMAL, 2, 200, 999, 11);
  const vexfit::ControlIndex index(f.residuals());
  for (SumsIsa isa : supported_variants()) {
    const Corrections all = batch(f, index, vexfit::sums_kernel(isa));
    for (std::size_t k = 0; k < f.X.size(); k += 37) {
      long double dx, dy;
      vexfit::correct_batch(f.residuals(), index, 1, &f.X[k], &f.Y[k], &dx, &dy, vexfit::sums_kernel(isa));
      ASSERT_TRUE(same_bits(dx, all.dx[k]) && same_bits(dy, all.dy[k])) << vexfit::sums_isa_name(isa) << " " << k;
    }
  }
}

// The bound is no wider than needed to be useful and never narrower than
// the error: it grows as a point nears a control position and rules out
// the double sums close to one.
TEST(BatchCorrectionSums, BoundGrowsTowardsAControlPosition) {
  Field f;
  make_field(f, VEXFIT_CONFORMAL, 1, 100, 0, 12);
  const vexfit::ControlIndex index(f.residuals());
  const vexfit::CorrectionBasis& b = index.basis();
  ASSERT_TRUE(b.usable);
  double last = 0;
  for (double d : {1e3, 1e1, 1e-1, 1e-3, 1e-5}) {
    const double bound = vexfit::correction_error_bound(b, 100, 200, d * d);
    EXPECT_GT(bound, last) << d;
    last = bound;
  }
  EXPECT_LT(vexfit::correction_error_bound(b, 100, 200, 1.0), 1e-11);
  EXPECT_GT(vexfit::correction_error_bound(b, 100, 200, 1e-8), 1e-9);
  EXPECT_EQ(vexfit::correction_error_bound(b, 100, 200, 0), INFINITY);
  EXPECT_EQ(vexfit::correction_error_bound(b, 100, 200, NAN), INFINITY);
}

// The public entry: X, Y bit for bit as without the flag, dx, dy within
// 1e-9 m, with every kernel the caller may choose; AVX2 and AVX-512 give
// the same bits; a kernel this processor lacks is refused.
TEST(BatchCorrectionEntry, FastFlagAgainstTheDefault) {
  Field f;
  make_field(f, VEXFIT_POLYNOMIAL, 3, 400, 0, 13);
  std::mt19937_64 rng(14);
  std::uniform_real_distribution<double> u(500, 21500);
  std::vector<long double> x(30000), y(30000);
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = u(rng);
    y[k] = u(rng);
  }
  const std::size_t m = x.size();
  std::vector<long double> o(4 * m);
  auto run = [&](std::vector<long double>& r, unsigned flags, int32_t kernel) {
    const vexfit_options options{sizeof(vexfit_options), 0, kernel};
    return vexfit_transform(f.fit.get(), m, x.data(), 16, y.data(), 16, &r[0], 64, &r[1], 64, &r[2], 64, &r[3], 64,
                            flags, &options);
  };
  ASSERT_EQ(run(o, 0, VEXFIT_KERNEL_AUTO), VEXFIT_OK);
  std::vector<std::vector<long double>> by_kernel(4);
  for (int32_t kernel : {VEXFIT_KERNEL_AUTO, VEXFIT_KERNEL_PORTABLE, VEXFIT_KERNEL_AVX2, VEXFIT_KERNEL_AVX512}) {
    SCOPED_TRACE(kernel);
    std::vector<long double>& p = by_kernel[kernel];
    p.resize(4 * m);
    if (!vexfit_kernel_supported(kernel)) {
      EXPECT_EQ(run(p, VEXFIT_FAST_CORRECTION, kernel), VEXFIT_E_UNSUPPORTED);
      p.clear();
      continue;
    }
    ASSERT_EQ(run(p, VEXFIT_FAST_CORRECTION, kernel), VEXFIT_OK);
    bool some_differ = false;
    for (std::size_t k = 0; k < m; ++k) {
      ASSERT_TRUE(same_bits(o[4 * k], p[4 * k]) && same_bits(o[4 * k + 1], p[4 * k + 1])) << k;
      ASSERT_LE(std::fabs(o[4 * k + 2] - p[4 * k + 2]), 1e-9L) << k;
      ASSERT_LE(std::fabs(o[4 * k + 3] - p[4 * k + 3]), 1e-9L) << k;
      some_differ = some_differ || !same_bits(o[4 * k + 2], p[4 * k + 2]);
    }
    EXPECT_TRUE(some_differ) << "the flag did not reach the double sums";
  }
  const std::vector<long double>&avx2 = by_kernel[VEXFIT_KERNEL_AVX2], &avx512 = by_kernel[VEXFIT_KERNEL_AVX512];
  if (!avx2.empty() && !avx512.empty()) {
    for (std::size_t k = 0; k < 4 * m; ++k) ASSERT_TRUE(same_bits(avx2[k], avx512[k])) << k;
  }
}

// Options out of range are refused before anything is computed; the
// results do not depend on the number of threads.
TEST(BatchCorrectionEntry, Options) {
  Field f;
  make_field(f, VEXFIT_CONFORMAL, 1, 50, 0, 3);
  long double x = 5000, y = 6000, X = 0, Y = 0;
  struct Case {
    const char* what;
    vexfit_options options;
    vexfit_status status;
  };
  const Case cases[] = {
      {"defaults", {sizeof(vexfit_options), 0, VEXFIT_KERNEL_AUTO}, VEXFIT_OK},
      {"one thread", {sizeof(vexfit_options), 1, VEXFIT_KERNEL_PORTABLE}, VEXFIT_OK},
      {"negative threads", {sizeof(vexfit_options), -1, VEXFIT_KERNEL_AUTO}, VEXFIT_E_ARGUMENT},
      {"unknown kernel", {sizeof(vexfit_options), 0, 4}, VEXFIT_E_ARGUMENT},
      {"size below the first version", {sizeof(size_t), 0, VEXFIT_KERNEL_AUTO}, VEXFIT_E_ARGUMENT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vexfit_transform(f.fit.get(), 1, &x, 0, &y, 0, &X, 0, &Y, 0, nullptr, 0, nullptr, 0,
                               VEXFIT_FAST_CORRECTION, &c.options),
              c.status)
        << c.what;
  struct Newer {
    vexfit_options o;
    int32_t later[2];
  } newer{{sizeof(Newer), 0, VEXFIT_KERNEL_AUTO}, {0, 0}};
  EXPECT_EQ(vexfit_transform(f.fit.get(), 1, &x, 0, &y, 0, &X, 0, &Y, 0, nullptr, 0, nullptr, 0, 0, &newer.o),
            VEXFIT_OK);
  newer.later[1] = 7;
  EXPECT_EQ(vexfit_transform(f.fit.get(), 1, &x, 0, &y, 0, &X, 0, &Y, 0, nullptr, 0, nullptr, 0, 0, &newer.o),
            VEXFIT_E_UNSUPPORTED);

  // A fit of more than one chunk (25 000 points) and its tests on one
  // thread and on the library's choice: the same bits.
  const int32_t n = 60000;
  std::vector<long double> x1(n), y1(n), x2(n), y2(n);
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(1000, 21000);
  std::normal_distribution<double> noise(0, 0.01);
  for (int32_t i = 0; i < n; ++i) {
    x1[i] = u(rng);
    y1[i] = u(rng);
    grid(x1[i], y1[i], x2[i], y2[i]);
    x2[i] += noise(rng);
    y2[i] += noise(rng);
  }
  std::vector<long double> coef[2], t[2];
  for (int32_t threads : {0, 1}) {
    const vexfit_options o{sizeof(vexfit_options), threads, VEXFIT_KERNEL_AUTO};
    vexfit_fit* h = nullptr;
    ASSERT_EQ(vexfit_fit_create(VEXFIT_CONFORMAL, 2, n, x1.data(), 16, y1.data(), 16, x2.data(), 16, y2.data(), 16,
                                0, &h, nullptr, &o),
              VEXFIT_OK);
    Handle handle(h);
    coef[threads].resize(6);
    t[threads].resize(n);
    ASSERT_EQ(vexfit_fit_coefficients(h, coef[threads].data(), 6), VEXFIT_OK);
    ASSERT_EQ(vexfit_diagnose(h, 0.001L, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, t[threads].data(), 16, nullptr,
                              0, &o),
              VEXFIT_OK);
  }
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(same_bits(coef[0][k], coef[1][k])) << k;
  for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(same_bits(t[0][i], t[1][i])) << i;
}

// In place: the outputs written over the very arrays of the inputs, with
// the inputs' stride, give what separate outputs get, for every kind of
// batch (chunks of 256 points and the double sums).
TEST(BatchCorrectionEntry, InPlace) {
  Field f;
  make_field(f, VEXFIT_CONFORMAL, 3, 300, 0, 9);
  std::mt19937_64 rng(10);
  std::uniform_real_distribution<double> u(500, 21500);
  const std::size_t m = 1000;
  struct Record {
    long double x, y, dx, dy;
  };
  std::vector<Record> in(m);
  for (Record& r : in) r = {u(rng), u(rng), 0, 0};
  for (unsigned flags : {0u, VEXFIT_ADD_CORRECTION, VEXFIT_ADD_CORRECTION | VEXFIT_FAST_CORRECTION}) {
    SCOPED_TRACE(flags);
    std::vector<long double> X(m), Y(m), dx(m), dy(m);
    const ptrdiff_t s = sizeof(Record);
    ASSERT_EQ(vexfit_transform(f.fit.get(), m, &in[0].x, s, &in[0].y, s, X.data(), 16, Y.data(), 16, dx.data(), 16,
                               dy.data(), 16, flags, nullptr),
              VEXFIT_OK);
    std::vector<Record> same = in, crossed = in;
    ASSERT_EQ(vexfit_transform(f.fit.get(), m, &same[0].x, s, &same[0].y, s, &same[0].x, s, &same[0].y, s,
                               &same[0].dx, s, &same[0].dy, s, flags, nullptr),
              VEXFIT_OK);
    ASSERT_EQ(vexfit_transform(f.fit.get(), m, &crossed[0].x, s, &crossed[0].y, s, &crossed[0].y, s, &crossed[0].x,
                               s, nullptr, 0, nullptr, 0, flags, nullptr),
              VEXFIT_OK);
    for (std::size_t k = 0; k < m; ++k) {
      ASSERT_TRUE(same_bits(same[k].x, X[k]) && same_bits(same[k].y, Y[k]) && same_bits(same[k].dx, dx[k]) &&
                  same_bits(same[k].dy, dy[k]))
          << k;
      ASSERT_TRUE(same_bits(crossed[k].y, X[k]) && same_bits(crossed[k].x, Y[k])) << k;
    }
  }
}

// A table fit seen through a handle: the batch gives the per-point entry's
// figures; tables that no fit wrote have no handle.
TEST(BatchCorrectionEntry, HandleOfATableFit) {
  Tables t;
  for (auto [x, y] : spread_points(60, 21)) t.add(x, y, 6500000 + 0.9999L * (x - kX0), 5600000 + (y - kY0) * 1.0001L);
  for (int i = 1; i <= t.n; i += 3) t.x2[i] += 0.01L * (i % 7);
  ASSERT_EQ(t.run(Model::conformal, 2), 0);
  vexfit_fit* h = nullptr;
  ASSERT_EQ(vexfit_fit_of_tables(t.fit.data(), t.x2.data(), t.y2.data(), t.vx.data(), t.vy.data(), t.n, &h),
            VEXFIT_OK);
  Handle handle(h);
  std::vector<long double> x, y;
  for (auto [a, b] : spread_points(500, 22)) {
    x.push_back(a);
    y.push_back(b);
  }
  for (int i = 1; i <= t.n; ++i) {
    x.push_back(t.x1[i]);
    y.push_back(t.y1[i]);
  }
  std::vector<long double> o(4 * x.size());
  ASSERT_EQ(vexfit_transform(h, x.size(), x.data(), 16, y.data(), 16, &o[0], 64, &o[1], 64, &o[2], 64, &o[3], 64, 0, nullptr),
            VEXFIT_OK);
  for (std::size_t k = 0; k < x.size(); ++k) {
    const PointResult p = t.point(x[k], y[k]);
    ASSERT_TRUE(same_bits(o[4 * k], p.X) && same_bits(o[4 * k + 1], p.Y) && same_bits(o[4 * k + 2], p.dx) &&
                same_bits(o[4 * k + 3], p.dy))
        << k;
  }
  const Tables copy = t;  // the same values at other addresses
  vexfit_fit* none = reinterpret_cast<vexfit_fit*>(1);
  EXPECT_EQ(vexfit_fit_of_tables(copy.fit.data(), copy.x2.data(), copy.y2.data(), copy.vx.data(), copy.vy.data(),
                                 copy.n, &none),
            VEXFIT_E_ARGUMENT);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(vexfit_fit_of_tables(t.fit.data(), t.x2.data(), t.y2.data(), t.vx.data(), t.vy.data(), t.n - 1, &none),
            VEXFIT_E_ARGUMENT);
  // A new fit in the same tables: the old handle keeps its own figures, a
  // new one is the new fit's.
  ASSERT_EQ(t.run(Model::conformal, 1), 0);
  EXPECT_EQ(vexfit_fit_of_tables(t.fit.data(), t.x2.data(), t.y2.data(), t.vx.data(), t.vy.data(), t.n, &h),
            VEXFIT_OK);
  Handle second(h);
  int degree = 0;
  ASSERT_EQ(vexfit_fit_sizes(h, nullptr, &degree, nullptr, nullptr, nullptr, nullptr), VEXFIT_OK);
  EXPECT_EQ(degree, 1);
  ASSERT_EQ(vexfit_fit_sizes(handle.get(), nullptr, &degree, nullptr, nullptr, nullptr, nullptr), VEXFIT_OK);
  EXPECT_EQ(degree, 2);
}

}  // namespace
}  // namespace vexfit_test
