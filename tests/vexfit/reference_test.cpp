// The fit against independent computations: GDAL's GCP polynomial
// transformer for the general polynomial of degrees 1 to 3, and the normal
// equations of the real 2n x u system for the conformal model.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "fit_tables.h"

namespace vexfit_test {
namespace {

// Noisy control points: a local primary system (0..2000 m) mapped to grid
// coordinates around (5 750 000, 7 450 000) by a rotated affine map with a
// quadratic and a cubic bow, plus 2 cm of noise.
void noisy_local_to_grid(Tables& t, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 2000);
  std::normal_distribution<double> noise(0, 0.02);
  for (int i = 0; i < n; ++i) {
    const long double x = u(rng), y = u(rng);
    const long double s = x / 1000 - 1, r = y / 1000 - 1;
    const long double X = 5750000 + 0.9998L * x - 0.0201L * y + 0.4L * s * s - 0.2L * s * r * r + noise(rng);
    const long double Y = 7450000 + 0.0199L * x + 1.0002L * y - 0.3L * r * r + 0.25L * s * s * s + noise(rng);
    t.add(x, y, X, Y);
  }
}

// Shortest text that reads back as v (no locale involved).
std::string shortest(long double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

long double parse(const std::string& s) {
  long double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

class GdalPolynomial : public testing::TestWithParam<int> {};

TEST_P(GdalPolynomial, AgreesWithGcpTransformerTo1e6Metres) {
#ifndef GDALTRANSFORM_PROGRAM
  GTEST_SKIP() << "gdaltransform not found at configure time";
#else
  const int d = GetParam();
  Tables t;
  noisy_local_to_grid(t, 40, 5 + d);
  ASSERT_EQ(t.run(Model::polynomial, d), 0);
  std::string cmd = std::string(GDALTRANSFORM_PROGRAM) + " -output_xy -order " + std::to_string(d);
  for (int i = 1; i <= t.n; ++i)
    cmd += " -gcp " + shortest(t.x1[i]) + " " + shortest(t.y1[i]) + " " +
           shortest(t.x2[i]) + " " + shortest(t.y2[i]);
  // Query: every control point and a grid between them.
  std::vector<std::pair<long double, long double>> q;
  for (int i = 1; i <= t.n; ++i) q.emplace_back(t.x1[i], t.y1[i]);
  for (int a = 0; a <= 4; ++a)
    for (int b = 0; b <= 4; ++b) q.emplace_back(100 + 450 * a, 50 + 475 * b);
  char in_name[] = "/tmp/vexfit_gdal_in_XXXXXX";
  const int fd = mkstemp(in_name);
  ASSERT_GE(fd, 0);
  {
    std::ofstream in(in_name);
    for (auto [x, y] : q) in << shortest(x) << " " << shortest(y) << "\n";
  }
  close(fd);
  cmd += std::string(" < ") + in_name;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t k = fread(buf, 1, sizeof buf, p)) out.append(buf, k);
  ASSERT_EQ(pclose(p), 0) << cmd;
  unlink(in_name);
  std::istringstream lines(out);
  size_t rows = 0;
  for (auto [x, y] : q) {
    std::string xs, ys;
    ASSERT_TRUE(lines >> xs >> ys) << "short output: " << out;
    // Printed with 15 significant digits: 1e-8 m at these magnitudes.
    const long double gx = parse(xs);
    const long double gy = parse(ys);
    const PointResult r = t.point(x, y);
    EXPECT_NEAR(static_cast<double>(r.X - gx), 0.0, 1e-6) << x << " " << y;
    EXPECT_NEAR(static_cast<double>(r.Y - gy), 0.0, 1e-6) << x << " " << y;
    ++rows;
  }
  EXPECT_EQ(rows, q.size());
#endif
}

INSTANTIATE_TEST_SUITE_P(Degrees, GdalPolynomial, testing::Values(1, 2, 3));

// Normal equations N b = A^T l of the real system (X-row [Re z^m, -Im z^m],
// Y-row [Im z^m, Re z^m]), accumulated with std::pow of complex numbers and
// solved by Cholesky decomposition.  Uses the library's centroids and scale,
// which the model defines; their values are checked separately.
std::vector<long double> normal_equation_solution(const Tables& t, int d) {
  const int u = 2 * d + 2;
  std::vector<long double> N(u * u, 0), rhs(u, 0);
  for (int i = 1; i <= t.n; ++i) {
    const std::complex<long double> z((t.x1[i] - t.xo) * t.scale, (t.y1[i] - t.yo) * t.scale);
    std::vector<long double> ax(u), ay(u);
    for (int m = 0; m <= d; ++m) {
      const std::complex<long double> p = m == 0 ? 1.0L : std::pow(z, m);
      ax[2 * m] = p.real();
      ax[2 * m + 1] = -p.imag();
      ay[2 * m] = p.imag();
      ay[2 * m + 1] = p.real();
    }
    const long double lx = t.x2[i] - t.Xo, ly = t.y2[i] - t.Yo;
    for (int a = 0; a < u; ++a) {
      rhs[a] += ax[a] * lx + ay[a] * ly;
      for (int b = 0; b < u; ++b) N[a * u + b] += ax[a] * ax[b] + ay[a] * ay[b];
    }
  }
  // Cholesky N = L L^T.
  std::vector<long double> L(u * u, 0);
  for (int j = 0; j < u; ++j) {
    long double s = N[j * u + j];
    for (int k = 0; k < j; ++k) s -= L[j * u + k] * L[j * u + k];
    L[j * u + j] = std::sqrt(s);
    for (int i = j + 1; i < u; ++i) {
      long double r = N[i * u + j];
      for (int k = 0; k < j; ++k) r -= L[i * u + k] * L[j * u + k];
      L[i * u + j] = r / L[j * u + j];
    }
  }
  std::vector<long double> y(u), b(u);
  for (int i = 0; i < u; ++i) {
    long double s = rhs[i];
    for (int k = 0; k < i; ++k) s -= L[i * u + k] * y[k];
    y[i] = s / L[i * u + i];
  }
  for (int i = u - 1; i >= 0; --i) {
    long double s = y[i];
    for (int k = i + 1; k < u; ++k) s -= L[k * u + i] * b[k];
    b[i] = s / L[i * u + i];
  }
  return b;
}

class ConformalNormalEquations : public testing::TestWithParam<int> {};

TEST_P(ConformalNormalEquations, SameSolutionAndResiduals) {
  const int d = GetParam();
  Tables t;
  std::mt19937_64 rng(100 + d);
  std::normal_distribution<double> noise(0, 0.05);
  for (auto [x, y] : spread_points(60, 200 + d)) {
    const std::complex<long double> z((x - kX0) / 4000 - 1, (y - kY0) / 3000 - 1);
    std::complex<long double> w = std::polar(4000.6L, -0.7L) * z;
    for (int m = 2; m <= d; ++m) w += std::complex<long double>(0.3L, 0.1L * m) * std::pow(z, m);
    t.add(x, y, 6500000 + w.real() + noise(rng), 5600000 + w.imag() + noise(rng));
  }
  ASSERT_EQ(t.run(Model::conformal, d), 0);
  const std::vector<long double> b = normal_equation_solution(t, d);
  long double biggest = 0;
  for (long double v : b) biggest = std::fmax(biggest, std::fabs(v));
  for (int k = 1; k <= 2 * d + 2; ++k)
    EXPECT_NEAR(static_cast<double>(t.coefficient(k)), static_cast<double>(b[k - 1]),
                static_cast<double>(1e-9L * biggest))
        << "coefficient " << k;
  // Residuals and their sum of squares from the reference solution.
  long double ss = 0;
  for (int i = 1; i <= t.n; ++i) {
    const std::complex<long double> z((t.x1[i] - t.xo) * t.scale, (t.y1[i] - t.yo) * t.scale);
    std::complex<long double> w = 0;
    for (int m = 0; m <= d; ++m) w += std::complex<long double>(b[2 * m], b[2 * m + 1]) * (m == 0 ? 1.0L : std::pow(z, m));
    const long double vx = t.x2[i] - (t.Xo + w.real()), vy = t.y2[i] - (t.Yo + w.imag());
    EXPECT_NEAR(static_cast<double>(t.vx[i]), static_cast<double>(vx), 1e-7);
    EXPECT_NEAR(static_cast<double>(t.vy[i]), static_cast<double>(vy), 1e-7);
    ss += vx * vx + vy * vy;
  }
  EXPECT_NEAR(static_cast<double>(t.sum_of_squares()), static_cast<double>(ss), 1e-9 * static_cast<double>(ss));
}

INSTANTIATE_TEST_SUITE_P(Degrees, ConformalNormalEquations, testing::Range(1, 10));

// More control points than one chunk of the factorisation (25 000): the
// chunks' triangles are merged, and the result must still be the least-
// squares solution.
TEST(ConformalNormalEquationsMany, MergedChunksGiveSameSolution) {
  const int d = 3;
  Tables t;
  std::mt19937_64 rng(4242);
  std::normal_distribution<double> noise(0, 0.05);
  for (auto [x, y] : spread_points(70001, 4243)) {
    const std::complex<long double> z((x - kX0) / 4000 - 1, (y - kY0) / 3000 - 1);
    const std::complex<long double> w = std::polar(4000.6L, -0.7L) * z + std::complex<long double>(0.3L, 0.2L) * z * z * z;
    t.add(x, y, 6500000 + w.real() + noise(rng), 5600000 + w.imag() + noise(rng));
  }
  ASSERT_EQ(t.run(Model::conformal, d), 0);
  const std::vector<long double> b = normal_equation_solution(t, d);
  long double biggest = 0;
  for (long double v : b) biggest = std::fmax(biggest, std::fabs(v));
  for (int k = 1; k <= 2 * d + 2; ++k)
    EXPECT_NEAR(static_cast<double>(t.coefficient(k)), static_cast<double>(b[k - 1]),
                static_cast<double>(1e-11L * biggest))
        << "coefficient " << k;
}

}  // namespace
}  // namespace vexfit_test
