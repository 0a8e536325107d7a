// The reliability of the control points in Analiza.tra of whole headless
// runs: redundancy numbers against the hat matrix computed here directly
// from the coordinates of the lists, the weakly controlled point, the
// condition line that names it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <cmath>
#include <string>
#include <vector>

#include "diagnosis_runs.h"
#include "text/cp1250.h"

namespace tp {
namespace {

using namespace diagtest;

const std::string kSection = " NIEZAWODNOŚĆ PUNKTÓW DOSTOSOWANIA";

// The 2x2 leverage blocks of the conformal transformation of degree 1
// (X = a + c x - s y, Y = b + s x + c y) by the normal equations in
// coordinates centred on the mean, solved by Gauss-Jordan elimination in
// double: H_ii = A_i (A^T A)^-1 A_i^T.
std::vector<std::array<double, 3>> helmertLeverage(const std::vector<Point>& pts) {
  double mx = 0, my = 0;
  for (const Point& p : pts) mx += p.x1, my += p.y1;
  mx /= pts.size(), my /= pts.size();
  auto rows = [&](const Point& p) {
    const double x = std::round(p.x1 * 1000) / 1000 - mx, y = std::round(p.y1 * 1000) / 1000 - my;
    return std::array<std::array<double, 4>, 2>{{{1, 0, x, -y}, {0, 1, y, x}}};
  };
  double n[4][8] = {};
  for (const Point& p : pts)
    for (const auto& a : rows(p))
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) n[i][j] += a[i] * a[j];
  for (int i = 0; i < 4; ++i) n[i][4 + i] = 1;
  for (int k = 0; k < 4; ++k) {
    const double pivot = n[k][k];
    for (int j = 0; j < 8; ++j) n[k][j] /= pivot;
    for (int i = 0; i < 4; ++i)
      if (i != k) {
        const double f = n[i][k];
        for (int j = 0; j < 8; ++j) n[i][j] -= f * n[k][j];
      }
  }
  std::vector<std::array<double, 3>> h;
  for (const Point& p : pts) {
    const auto a = rows(p);
    double b[2][2] = {};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) b[r][c] += a[r][i] * n[i][4 + j] * a[c][j];
    h.push_back({b[0][0], b[0][1], b[1][1]});
  }
  return h;
}

TEST(ControlReliability, RedundancyNumbersAgainstTheHatMatrixAndTheWeakPointNamed) {
  // Twelve points 1 to 9 km apart and one 150 km away with a blunder of
  // 1 m: its residual shows almost nothing of it.
  std::vector<Point> pts = helmertPoints(12, 11);
  {
    const std::vector<Point> far = helmertPoints(13, 11, {{13, {1.0, 0.0}}});
    Point p = far.back();
    const double c = 1.0003 * std::cos(0.0523599), s = 1.0003 * std::sin(0.0523599);
    p.x1 = 150000, p.y1 = 4000;
    p.x2 = 5747000 + c * p.x1 - s * p.y1 + 1.0, p.y2 = 7446000 + s * p.x1 + c * p.y1;
    pts.push_back(p);
  }
  const RunResult r = runOn(listsOf(pts));
  ASSERT_EQ(r.status, 0) << r.messages;
  const std::string a = analysisOf(r);
  ASSERT_NE(a.find(kSection), std::string::npos) << a;
  const std::string text = r.files.at("Analiza.tra");
  const std::string heading = utf8ToCp1250(kSection);
  const std::vector<std::array<double, 3>> h = helmertLeverage(pts);
  int weak = 0;
  double m0 = std::stod(after(a, "Błąd średni jednostkowy m0  = "));
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const std::vector<double> row = numbersOf(text, heading, pts[i].name);  // r rmin MDB MDBx MDBy
    ASSERT_EQ(row.size(), 5u) << pts[i].name;
    const auto [h11, h12, h22] = h[i];
    const double tr = (h11 + h22) / 2, det = h11 * h22 - h12 * h12;
    const double lmax = tr + std::sqrt(std::max(0.0, tr * tr - det));
    EXPECT_NEAR(row[0], 100 * (1 - tr), 0.05 + 1e-9) << pts[i].name;   // printed with 1 decimal
    EXPECT_NEAR(row[1], 100 * (1 - lmax), 0.05 + 1e-9) << pts[i].name;
    // MDB = m0 sqrt(lambda0 / (1 - l)): the ratios of the columns are
    // those of the redundancies whatever lambda0 (4 decimals of metres).
    const double tol = 2e-4;
    EXPECT_NEAR(row[3] * std::sqrt(1 - h11), row[2] * std::sqrt(1 - lmax), tol * 10) << pts[i].name;
    EXPECT_NEAR(row[4] * std::sqrt(1 - h22), row[2] * std::sqrt(1 - lmax), tol * 10) << pts[i].name;
    EXPECT_GE(row[2] + tol, std::max(row[3], row[4])) << pts[i].name;
    const std::string line = a.substr(a.find(pts[i].name + " ", a.find(kSection)));
    const bool printedWeak = line.substr(0, line.find("\r\n")).find("SŁABO KONTROLOWANY") != std::string::npos;
    EXPECT_EQ(printedWeak, 1 - lmax < 0.1) << pts[i].name;
    weak += printedWeak;
  }
  // The far point alone is weak; its blunder of 1 m lies below its MDB.
  EXPECT_EQ(weak, 1);
  EXPECT_GT(numbersOf(text, heading, "K13")[2], 1.0);
  EXPECT_LT(std::hypot(numbersOf(text, "K13")[0], numbersOf(text, "K13")[1]), 0.2);
  EXPECT_EQ(after(a, "Liczba punktów słabo kontrolowanych = "), "1");
  EXPECT_NE(after(a, "Wskaźnik uwarunkowania układu = ").find("najsilniej wyznacza model punkt K13"), std::string::npos)
      << a;
  EXPECT_GT(m0, 0);
}

// 16 points of a 3 km block in whole metres and one 44.6 km away, general
// polynomial of degree 4 (condition about 1e7): determined, not a defect,
// with its condition and the far point named; twelve points of a circle
// stay a defect for degree 2 (a conic through all of them).
TEST(ControlReliability, BadlyConditionedFitIsSolvedAndNamedARingStaysADefect) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0, 3000);
  std::normal_distribution<double> noise(0, 0.01);
  Lists far;
  const double c = std::cos(0.05), sn = std::sin(0.05);
  char buf[128];
  for (int i = 0; i <= 16; ++i) {
    double x = u(rng), y = u(rng);
    if (i == 16) x = 1500 + 44600 * 0.6, y = 1500 + 44600 * 0.8;
    const double X = 5747000 + 1.0002 * (c * x - sn * y) + noise(rng), Y = 7446000 + 1.0002 * (sn * x + c * y) + noise(rng);
    std::snprintf(buf, sizeof buf, "K%d %.0f %.0f\n", i + 1, std::nearbyint(5700000 + x), std::nearbyint(7400000 + y));
    far.xy1 += buf;
    far.xy2 += line("K" + std::to_string(i + 1), X, Y, 3);
  }
  const RunResult r = runOn(far, {}, RunSettings{kGeneralPolynomial, 4, 4});
  ASSERT_EQ(r.status, 0) << r.messages << r.monitor;
  const std::string a = analysisOf(r);
  EXPECT_EQ(a.find("Defekt"), std::string::npos);
  const std::string cond = after(a, "Wskaźnik uwarunkowania układu = ");
  EXPECT_NE(cond.find("najsilniej wyznacza model punkt K17"), std::string::npos) << cond;
  // Three significant digits and a power of ten of at least 5.
  ASSERT_NE(cond.find('e'), std::string::npos) << cond;
  EXPECT_GE(std::stoi(cond.substr(cond.find('e') + 1)), 5) << cond;
  // The far point fixes a direction of the model alone: uncheckable or
  // weakly controlled.
  const std::size_t row = a.find("\n             K17 ", a.find(kSection));
  ASSERT_NE(row, std::string::npos);
  const std::string k17 = a.substr(row, a.find("\r\n", row + 1) - row);
  EXPECT_TRUE(k17.find("NIESPRAWDZALNY") != std::string::npos || k17.find("SŁABO KONTROLOWANY") != std::string::npos)
      << k17;

  Lists ring;
  for (int k = 0; k < 12; ++k) {
    const double t = k * 3.14159265358979323846 / 6 + 0.1;
    ring.xy1 += line("R" + std::to_string(k + 1), 5750000 + 500 * std::cos(t), 7450000 + 500 * std::sin(t), 3);
    ring.xy2 += line("R" + std::to_string(k + 1), 6500000 + 500 * std::cos(t), 5600000 + 500 * std::sin(t), 3);
  }
  const RunResult d = runOn(ring, {}, RunSettings{kGeneralPolynomial, 2, 4});
  EXPECT_EQ(d.status, 1) << d.monitor;
  EXPECT_EQ(d.files.count("Analiza.tra"), 0u);
}

}  // namespace
}  // namespace tp
