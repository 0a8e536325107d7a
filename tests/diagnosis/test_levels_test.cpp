// The levels of the tests of the control points and what the analysis
// says with them: the whole set's Sidak level calibrated on clean sets
// beside the per-point level; the tests with an a-priori sigma against
// leave-one-out refits computed here and the global chi-square test
// against m0; the robust fit on several blunders; the verdict line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "diagnosis/control_tests.h"
#include "diagnosis_runs.h"
#include "fit/fit_report.h"
#include "text/cp1250.h"

namespace tp {
namespace {

using namespace diagtest;

TEST(TestLevels, SidakLevelAgainstItsDefinition) {
  for (long double a : {0.05L, 0.01L, 0.001L})
    for (std::int32_t m : {1, 2, 12, 200, 100000}) {
      // The direct form loses digits to cancellation: 1 - x for x near 1
      // carries an absolute error of a few units of 1e-19.
      const long double direct = 1 - std::pow(1 - a, 1.0L / m);
      EXPECT_NEAR(sidakLevel(a, m), direct, 1e-15L * direct + 1e-18L) << a << " " << m;
      // m tests at that level hold a false alarm with probability a.
      EXPECT_NEAR(1 - std::pow(1 - sidakLevel(a, m), static_cast<long double>(m)), a, 1e-14L) << m;
    }
}

// Clean Helmert sets of 60 points with 1 cm noise: the share of sets with
// a false suspect at the per-point level 0.01 is 1 - 0.99^60 = 45 %, at
// the whole set's level 0.05 it is 5 %.
TEST(TestLevels, WholeSetLevelHoldsOnCleanSetsWhereThePointLevelDoesNot) {
  constexpr int kSets = 300, kPoints = 60;
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> u(1000, 9000);
  std::normal_distribution<double> noise(0, 0.01);
  int pointAlarms = 0, setAlarms = 0;
  TestSettings levels;
  levels.alpha = 0.01L;
  levels.setAlpha = 0.05L;
  for (int k = 0; k < kSets; ++k) {
    std::vector<PointName> name(kPoints + 1);
    std::vector<long double> x1(kPoints + 1), y1(kPoints + 1), x2(kPoints + 1), y2(kPoints + 1), vx(kPoints + 1),
        vy(kPoints + 1);
    for (int i = 1; i <= kPoints; ++i) {
      x1[i] = u(rng), y1[i] = u(rng);
      x2[i] = 5747000 + 0.9998 * x1[i] - 0.0523 * y1[i] + noise(rng);
      y2[i] = 7446000 + 0.0523 * x1[i] + 0.9998 * y1[i] + noise(rng);
      name[i] = PointName::fromToken(std::to_string(i));
    }
    const ControlColumns c{name.data(), x1.data(), y1.data(), x2.data(), y2.data(), kPoints};
    FitResult fit;
    FitControlPoints(c, vx.data(), vy.data(), SettledSettings{}, fit);
    ASSERT_TRUE(fit.handle);
    const ControlTests t = testFit(fit, levels, 0);
    ASSERT_TRUE(t.computed);
    ASSERT_EQ(t.tested, kPoints);
    ASSERT_NEAR(t.pointAlpha, 1 - std::pow(0.95L, 1.0L / kPoints), 1e-15L);
    pointAlarms += t.suspects > 0;
    setAlarms += t.setSuspects > 0;
  }
  // Binomial(300, p): about four standard deviations either side.
  EXPECT_GT(pointAlarms, 0.45 * kSets - 35) << pointAlarms;
  EXPECT_LT(pointAlarms, 0.45 * kSets + 35) << pointAlarms;
  EXPECT_GE(setAlarms, 3) << setAlarms;
  EXPECT_LE(setAlarms, 30) << setAlarms;
}

// Affine least squares (X = a + b x + c y, the same for Y) of the points
// but `skip`, in coordinates centred on the first point, by Gauss-Jordan in
// long double; returns the prediction at point `at`.
std::array<long double, 2> affinePrediction(const std::vector<Point>& p, std::size_t skip, std::size_t at) {
  const long double cx = p[0].x1, cy = p[0].y1;
  long double n[3][5] = {};
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i == skip) continue;
    const long double row[3] = {1, p[i].x1 - cx, p[i].y1 - cy}, obs[2] = {p[i].x2, p[i].y2};
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) n[a][b] += row[a] * row[b];
      n[a][3] += row[a] * obs[0], n[a][4] += row[a] * obs[1];
    }
  }
  for (int k = 0; k < 3; ++k) {
    const long double piv = n[k][k];
    for (int j = 0; j < 5; ++j) n[k][j] /= piv;
    for (int i = 0; i < 3; ++i)
      if (i != k) {
        const long double f = n[i][k];
        for (int j = 0; j < 5; ++j) n[i][j] -= f * n[k][j];
      }
  }
  const long double dx = p[at].x1 - cx, dy = p[at].y1 - cy;
  return {n[0][3] + n[1][3] * dx + n[2][3] * dy, n[0][4] + n[1][4] * dx + n[2][4] * dy};
}

// The points as the lists hold them (3 decimals).
std::vector<Point> asListed(std::vector<Point> pts) {
  for (Point& p : pts)
    for (double* v : {&p.x1, &p.y1, &p.x2, &p.y2}) *v = std::round(*v * 1000) / 1000;
  return pts;
}

// Three of twelve affine points off by 1 to 2 m with 1 cm noise: m0 takes
// them in, snooping on m0 is masked; with the a-priori sigma the global
// test refuses m0 and each blunder is suspect by itself.
TEST(TestLevels, AprioriSigmaTestsAgainstRefitsAndTheGlobalTest) {
  const std::vector<Point> pts =
      asListed(helmertPoints(12, 8, {{2, {1.2, -0.8}}, {6, {-1.5, 0.4}}, {10, {0.9, 1.6}}}));
  DiagnosisOptions o;
  o.sigma = 0.01L;
  const RunSettings affine{kGeneralPolynomial, 1, 4};
  const RunResult r = runOn(listsOf(pts), o, affine);
  ASSERT_EQ(r.status, 0) << r.messages;
  const std::string a = analysisOf(r), text = r.files.at("Analiza.tra");
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // T = (1 - h) |d|^2 / (2 sigma^2) with d the discrepancy from the fit
    // without the point and h its leverage (a scalar block for the affine
    // model, each axis fitted alone).
    const std::array<long double, 2> pred = affinePrediction(pts, i, i);
    const long double dx = pts[i].x2 - pred[0], dy = pts[i].y2 - pred[1];
    const std::vector<double> row = numbersOf(text, pts[i].name);  // vx vy v h vx' vy' v' T
    ASSERT_GE(row.size(), 8u) << pts[i].name;
    EXPECT_NEAR(row[4], dx, 1e-4 / 2 + 1e-9) << pts[i].name;
    EXPECT_NEAR(row[5], dy, 1e-4 / 2 + 1e-9) << pts[i].name;
    const long double h = 1 - std::sqrt((row[0] * row[0] + row[1] * row[1]) / (dx * dx + dy * dy));
    const long double T = (1 - h) * (dx * dx + dy * dy) / (2 * 0.01L * 0.01L);
    EXPECT_NEAR(row[7], T, 0.005 + 2e-4 * T) << pts[i].name;
    const bool blunder = i == 1 || i == 5 || i == 9;
    const std::string line = a.substr(a.find("\n" + std::string(16 - pts[i].name.size(), ' ') + pts[i].name + " "));
    EXPECT_EQ(line.substr(0, line.find("\r\n")).find("PODEJRZANY") != std::string::npos, T > -std::log(0.001L))
        << pts[i].name;
    if (blunder) {
      EXPECT_GT(T, 1000) << pts[i].name;
    }
  }
  // chi^2 = r m0^2 / sigma^2 against chi^2(18).
  const double m0 = std::stod(after(a, "Błąd średni jednostkowy m0  = "));
  const std::string chi = after(a, "chi^2 = r * m0^2 / sigma^2 = ");
  EXPECT_NEAR(std::stod(chi), 18 * m0 * m0 / 1e-4, 18 * 2 * m0 * 0.5e-4 / 1e-4 + 1e-3) << chi;
  // The acceptance interval: the 0.0005 and 0.9995 points of chi^2(18),
  // by the closed form of its distribution for an even number of degrees
  // of freedom, P(chi^2(2k) <= x) = 1 - exp(-x/2) sum_{i<k} (x/2)^i / i!.
  const auto cdf18 = [](long double x) {
    long double term = 1, sum = 0;
    for (int i = 0; i < 9; ++i) sum += term, term *= x / 2 / (i + 1);
    return 1 - std::exp(-x / 2) * sum;
  };
  const std::string interval = after(a, "przedział przyjęcia chi^2(18) na poziomie alfa = 0.001: [");
  const long double lower = std::stold(interval), upper = std::stold(interval.substr(interval.find(", ") + 2));
  EXPECT_NEAR(cdf18(lower), 0.0005L, 1e-7L) << interval;   // the bounds printed to 4 decimals
  EXPECT_NEAR(cdf18(upper), 0.9995L, 1e-7L) << interval;
  EXPECT_NE(a.find("Wynik: m0 za duże"), std::string::npos);
  EXPECT_NE(a.find("Wartość krytyczna -ln(alfa) = 6.9078\r\n"), std::string::npos);
  EXPECT_NE(a.find("sigma        - dokładność a priori współrzędnej = 0.0100 m"), std::string::npos);
  // The verdict names one of the blunders first.
  const std::string verdict = after(a, " WNIOSEK: ");
  EXPECT_TRUE(verdict.rfind("sprawdź punkt K2:", 0) == 0 || verdict.rfind("sprawdź punkt K6:", 0) == 0 ||
              verdict.rfind("sprawdź punkt K10:", 0) == 0)
      << verdict;
  // Without --sigma nothing of this is written.
  const std::string plain = analysisOf(runOn(listsOf(pts), {}, affine));
  EXPECT_EQ(plain.find("TEST GLOBALNY"), std::string::npos);
  EXPECT_EQ(plain.find("sigma   ="), std::string::npos);
}

// Four blunders among twelve Helmert points (masking for snooping): the
// Danish method weighs them out and the robust section marks exactly them.
TEST(TestLevels, RobustFitMarksTheBlundersAndComparesWithSnooping) {
  const std::vector<Point> pts = helmertPoints(
      12, 31, {{2, {0.40, 0.10}}, {5, {-0.30, 0.35}}, {8, {0.25, -0.45}}, {11, {-0.50, -0.20}}});
  for (RobustMethod m : {RobustMethod::Danish, RobustMethod::Huber}) {
    DiagnosisOptions o;
    o.robust = m;
    const RunResult r = runOn(listsOf(pts), o);
    ASSERT_EQ(r.status, 0) << r.messages;
    const std::string a = analysisOf(r);
    const std::size_t at = a.find(" WYRÓWNANIE ODPORNE (");
    ASSERT_NE(at, std::string::npos) << a;
    const std::string section = a.substr(at, a.find("\r\n---", at) + 2 - at);
    int outliers = 0;
    for (const Point& p : pts) {
      const std::string key = "\n" + std::string(16 - p.name.size(), ' ') + p.name + " ";
      const std::size_t row = section.find(key);
      ASSERT_NE(row, std::string::npos) << p.name;
      const std::string line = section.substr(row + 1, section.find("\r\n", row + 1) - row - 1);
      const bool blunder = p.name == "K2" || p.name == "K5" || p.name == "K8" || p.name == "K11";
      const bool marked = line.find("ODSTAJĄCY") != std::string::npos;
      if (m == RobustMethod::Danish) {
        EXPECT_EQ(marked, blunder) << line;
      }
      outliers += marked;
    }
    if (m == RobustMethod::Danish) {
      EXPECT_EQ(after(section, "Liczba punktów odstających = "), "4");
    }
    EXPECT_EQ(after(section, "Liczba punktów odstających = "), std::to_string(outliers));
    // Agreement or the names of each side, never both.
    EXPECT_NE(section.find("Zgodność") != std::string::npos, section.find("NIEZGODNOŚĆ") != std::string::npos);
  }
}

TEST(TestLevels, VerdictNamesTheBlunderItsSizeAndTheM0WithoutIt) {
  const std::vector<Point> pts = helmertPoints(12, 47, {{7, {0.0, 0.30}}});
  const RunResult r = runOn(listsOf(pts));
  const std::string a = analysisOf(r);
  const std::string verdict = after(a, " WNIOSEK: ");
  ASSERT_EQ(verdict.rfind("sprawdź punkt K7: prawdopodobnie błąd 0.", 0), 0u) << verdict;
  EXPECT_NE(verdict.find(" m w Y (vy' = 0.3"), std::string::npos) << verdict;
  // The m0 after the removal is that of the snooping table's first step.
  // "  krok Nr T m0": the first step's row.
  const std::string first = "\n     1               K7 ";
  const std::size_t row = a.find(first, a.find(" WYKRYWANIE"));
  ASSERT_NE(row, std::string::npos) << a;
  const std::string step = a.substr(row + first.size(), a.find("\r\n", row + 1) - row - first.size());
  const std::string m0 = step.substr(step.find_last_of(' ') + 1);
  EXPECT_TRUE(verdict.ends_with("po wyłączeniu m0 " + m0)) << verdict << " " << m0;
  EXPECT_NE(a.find("niewinnych sąsiadów"), std::string::npos);
  const std::string clean = analysisOf(runOn(listsOf(helmertPoints(12, 5))));
  EXPECT_EQ(after(clean, " WNIOSEK: ").rfind("brak punktów podejrzanych (m0 = 0.0", 0), 0u) << clean;
  EXPECT_EQ(clean.find("niewinnych sąsiadów"), std::string::npos);
}

}  // namespace
}  // namespace tp
