// The fit report, the analysis and the results stage on the real
// transformation library: exact data of a known transformation, a fit
// that must fail, the mean error of the first coefficient from its own
// cofactor, and the parallel results against the serial ones.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/accuracy_analysis.h"
#include "fit/fit_report.h"
#include "results/point_transformation.h"
#include "points/point_tables.h"
#include "text/output_file.h"
#include "text/text_files.h"
#include "stage_channels.h"

namespace tp {
namespace {

using stagetest::StageChannels;
using stagetest::splitCrlf;

struct StageRun {
  StageRun() {
    xy.open(c.folder.file("xy.tra"));
    xySk.open(c.folder.file("xy_sk.tra"));
    xySk1.open(c.folder.file("xy_sk1.tra"));
  }
  void close() {
    c.close();
    for (OutputFile* f : {&xy, &xySk, &xySk1})
      if (f->isOpen()) f->close();
  }
  std::string bytes(const char* name) {
    close();
    return c.folder.read(name);
  }
  StageChannels c;
  OutputFile xy, xySk, xySk1;
};

// Fields of a line split at blanks.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The first line where two files differ, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
  const std::vector<std::string> la = splitCrlf(a), lb = splitCrlf(b);
  for (std::size_t i = 0; i < la.size() && i < lb.size(); ++i)
    if (la[i] != lb[i]) return "line " + std::to_string(i + 1) + ":\n" + la[i] + "\n" + lb[i];
  return "lengths " + std::to_string(la.size()) + " and " + std::to_string(lb.size());
}

long double number(const std::string& s) { return std::strtold(s.c_str(), nullptr); }

// n control points and extra points of a grid-sized local system, mapped by
// f into the secondary system, with optional noise on the control points.
template <class F>
void layout(PointTables& t, int n, int extra, F f, long double noise, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> ux(-2500, 2500), uy(-1800, 1800), un(-1, 1);
  for (int i = 1; i <= n + extra; ++i) {
    const long double x = 12000.0L + ux(rng), y = 35000.0L + uy(rng);
    const std::string name = (i <= n ? "K" : "P") + std::to_string(i);
    t.transform.name[i] = PointName::fromToken(name);
    t.transform.x[i] = x;
    t.transform.y[i] = y;
    if (i <= n) {
      long double X, Y;
      f(x, y, X, Y);
      t.secondary.name[i] = t.transform.name[i];
      t.secondary.x[i] = X + noise * un(rng);
      t.secondary.y[i] = Y + noise * un(rng);
    }
  }
  t.controlCount = n;
  t.transformCount = n + extra;
  t.secondaryCount = n;
}

void affine(long double x, long double y, long double& X, long double& Y) {
  X = 5750000.0L + 0.99981L * (x - 12000) - 0.0213L * (y - 35000);
  Y = 7450000.0L + 0.0201L * (x - 12000) + 1.00007L * (y - 35000);
}

TEST(TransformationChain, ExactAffineDataReproduced) {
  PointTables t(200);
  layout(t, 9, 40, affine, 0, 1);
  SettledSettings s;
  s.model = kGeneralPolynomial;
  s.degree = 1;
  s.decimals = 4;
  StageRun r;
  FitResult fit;
  ASSERT_TRUE(FitAndReport(t, s, Unknowns{6, 12}, r.c.channels(), fit));
  AnalyseResiduals(t, s, Unknowns{6, 12}, r.c.channels());
  TransformAndWrite(t, s, fit, r.c.channels(), ResultFiles{r.xy, r.xySk, r.xySk1}, 1);
  EXPECT_EQ(r.c.frontend.monitor[7], "12 = Ilość elementów nadwymiarowych");
  EXPECT_EQ(r.c.frontend.monitor[13], " Koniec");
  const std::vector<std::string> xy = splitCrlf(r.bytes("xy.tra"));
  ASSERT_EQ(xy.size(), 49u);
  for (int i = 1; i <= 49; ++i) {
    const std::vector<std::string> f = fields(xy[static_cast<std::size_t>(i - 1)]);
    ASSERT_EQ(f.size(), 5u);
    long double X, Y;
    affine(t.transform.x[i], t.transform.y[i], X, Y);
    EXPECT_EQ(f[0], std::string(t.transform.name[i].view()));
    EXPECT_LE(std::fabs(number(f[1]) - X), 0.00005L + 1e-8L) << xy[static_cast<std::size_t>(i - 1)];
    EXPECT_LE(std::fabs(number(f[2]) - Y), 0.00005L + 1e-8L);
    // Corrections of rounding size print as zero digits (with the sign
    // of the rounding error).
    EXPECT_TRUE(f[3] == "0.0000" || f[3] == "-0.0000") << f[3];
    EXPECT_TRUE(f[4] == "0.0000" || f[4] == "-0.0000") << f[4];
  }
  EXPECT_EQ(splitCrlf(r.bytes("xy_sk1.tra")).size(), 40u);
  const std::vector<std::string> protocol = splitCrlf(r.bytes("Protokol.tra"));
  EXPECT_EQ(protocol.back(), std::string(87, '_') + "kolven_2006___");
}

TEST(TransformationChain, CollinearPointsGiveTheSecondDefect) {
  PointTables t(50);
  layout(t, 6, 3, affine, 0, 2);
  for (int i = 1; i <= 6; ++i) t.transform.y[i] = 2 * t.transform.x[i] + 5;  // all on one line
  SettledSettings s;
  s.model = kGeneralPolynomial;
  s.degree = 1;
  StageRun r;
  FitResult fit;
  EXPECT_FALSE(FitAndReport(t, s, Unknowns{6, 6}, r.c.channels(), fit));
  EXPECT_EQ(fit.status, VEXFIT_E_RANK_DEFECT);
  EXPECT_FALSE(fit.handle);
  const std::vector<std::string> protocol = r.c.protocolLines();
  ASSERT_EQ(protocol.size(), 4u + 6u + 1u);
  EXPECT_EQ(protocol.back(), "*** Defekt układu dla okreslonego modelu i stopnia transformacji");
  const std::vector<std::string> err = r.c.errLogLines();
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0], " *** Defekt układu dla określonego modelu i stopnia transformacji");
  EXPECT_TRUE(r.c.frontend.panelVisible);
  EXPECT_EQ(r.c.frontend.monitor[7], " ");
}

void rotation(long double x, long double y, long double& X, long double& Y) {
  const long double a = 0.3717L;  // radians
  X = 5750000.0L + std::cos(a) * (x - 12000) - std::sin(a) * (y - 35000);
  Y = 7450000.0L + std::sin(a) * (x - 12000) + std::cos(a) * (y - 35000);
}

TEST(TransformationChain, IsometricRotationAndMeanErrorOfTheFirstCoefficient) {
  PointTables t(100);
  const int n = 12;
  layout(t, n, 5, rotation, 0.02L, 3);
  SettledSettings s;
  s.model = kIsometric;
  s.degree = 1;
  StageRun r;
  FitResult fit;
  ASSERT_TRUE(FitAndReport(t, s, Unknowns{3, 2 * n - 3}, r.c.channels(), fit));
  const std::vector<std::string> lines = r.c.protocolLines();
  // Listing (4 + n), general parameters (5), heading, 4 coefficients.
  const std::size_t c0 = 4 + n + 5 + 1;
  ASSERT_GT(lines.size(), c0 + 10);
  // m0 from the residuals the fit left, independently of the report.
  long double ss = 0;
  for (int i = 1; i <= n; ++i) ss += t.vx[i] * t.vx[i] + t.vy[i] * t.vy[i];
  const long double m0 = std::sqrt(ss / (2 * n - 3));
  ASSERT_GT(m0, 0.001L);
  // a[0] and b[0]: cofactor 1/n, so the mean error is m0 / sqrt(n).
  for (int k = 0; k < 2; ++k) {
    const std::string& l = lines[c0 + static_cast<std::size_t>(k)];
    ASSERT_EQ(l.substr(0, 4), k == 0 ? "  a[" : "  b[");
    const long double me = number(l.substr(l.size() - 23));
    EXPECT_NEAR(static_cast<double>(me), static_cast<double>(m0 / std::sqrt(static_cast<long double>(n))), 1e-12);
  }
  EXPECT_EQ(lines[c0 + 4], "  Składowe obrotu: ");
  EXPECT_NEAR(static_cast<double>(number(lines[c0 + 5].substr(14))), std::cos(0.3717), 1e-5);
  EXPECT_NEAR(static_cast<double>(number(lines[c0 + 6].substr(14))), std::sin(0.3717), 1e-5);
  EXPECT_EQ(lines[c0 + 7], "  Skala obrazu =  1.00000000000000E+0000");
  EXPECT_EQ(lines[c0 + 8], "  [przekształcenie izometryczne]");
}

TEST(TransformationChain, ParallelEqualsSerialOnTheLibrary) {
  for (int model : {kConformal, kGeneralPolynomial}) {
    PointTables t(30000);
    layout(t, 60, 29000, affine, 0.05L, 4);
    SettledSettings s;
    s.model = model;
    s.degree = 3;
    s.decimals = 3;
    const std::int32_t u = model == kConformal ? 8 : 20;
    std::vector<std::string> files[2];
    int slot = 0;
    for (int threads : {1, 5}) {
      StageRun r;
      FitResult fit;
      ASSERT_TRUE(FitAndReport(t, s, Unknowns{u, 120 - u}, r.c.channels(), fit));
      TransformAndWrite(t, s, fit, r.c.channels(), ResultFiles{r.xy, r.xySk, r.xySk1}, threads);
      for (const char* f : {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra"}) files[slot].push_back(r.bytes(f));
      ++slot;
    }
    for (std::size_t f = 0; f < 4; ++f)
      EXPECT_TRUE(files[0][f] == files[1][f])
          << "model " << model << " file " << f << ", " << firstDifference(files[0][f], files[1][f]);
    EXPECT_EQ(splitCrlf(files[0][3]).size(), 29000u);
  }
}

}  // namespace
}  // namespace tp
