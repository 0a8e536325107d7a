// The reliability of the control points in Analiza.tra of whole headless
// runs: redundancy numbers against the hat matrix computed here directly
// from the coordinates of the lists, the weakly controlled point, the
// condition line that names it.
#include <gtest/gtest.h>

#include <array>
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

}  // namespace
}  // namespace tp
