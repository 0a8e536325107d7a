// The residual listing and the accuracy analysis, line by line against
// hand-computed texts, and the figures against their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/accuracy_analysis.h"
#include "fit/residual_figures.h"
#include "points/point_tables.h"
#include "stage_channels.h"

namespace tp {
namespace {

using stagetest::StageChannels;
using stagetest::expectLines;

struct Residual {
  const char* name;
  long double vx, vy;
};

void fill(PointTables& t, const std::vector<Residual>& rows) {
  t.controlCount = static_cast<std::int32_t>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto r = static_cast<std::int32_t>(i + 1);
    t.secondary.name[r] = PointName::fromToken(rows[i].name);
    t.transform.name[r] = PointName::fromToken(rows[i].name);
    t.vx[r] = rows[i].vx;
    t.vy[r] = rows[i].vy;
  }
  // A stale row behind the control points, never read.
  t.secondary.name[rows.size() + 1] = PointName::fromToken("STALE");
  t.vx[rows.size() + 1] = 99.0L;
  t.vy[rows.size() + 1] = 99.0L;
}

const std::string kRule(89, '-');

TEST(AccuracyAnalysis, WorkedExample) {
  // Sum vx^2 = 0.0018, sum vy^2 = 0.0026, n = 3, u = 4, r = 2:
  // Sx = sqrt(0.0006) = 0.024495, Sy = sqrt(0.0026/3) = 0.029439,
  // S = sqrt(0.0044/3) = 0.038297, Smax = 0.05 at P1,
  // m0 = sqrt(0.0044/2) = 0.046904.
  PointTables t(10);
  fill(t, {{"P1", 0.03L, -0.04L}, {"P2", 0.0L, 0.01L}, {"P3", -0.03L, 0.03L}});
  SettledSettings s;
  s.decimals = 4;
  StageChannels c;
  AnalyseResiduals(t, s, Unknowns{4, 2}, c.channels());
  expectLines(c.protocolLines(), {kRule,
                                  " ODCHYŁKI NA PUNKTACH DOSTOSOWANIA",
                                  "           Nr            dx         dy ",
                                  "              P1     0.0300    -0.0400",
                                  "              P2     0.0000     0.0100",
                                  "              P3    -0.0300     0.0300",
                                  kRule,
                                  " ANALIZA",
                                  "  Odchyłki średniokwadratowe (sX,sY, wypadkowa s):",
                                  "  sX =     0.0245  sY =     0.0294  s =     0.0383",
                                  "  Ilość równań          = 6",
                                  "  Ilość niewiadomych    = 4",
                                  "  Nadwymiarowość układu = 2",
                                  "  Błąd średni jednostkowy m0 =     0.0469",
                                  "  Odchyłka wypadkowa maksymalna:     0.0500 dla punktu: P1",
                                  kRule});
  const auto& m = c.frontend.monitor;
  EXPECT_EQ(m[8], " Odchyłki: ");
  EXPECT_EQ(m[9], "   średniokwadratowe  Sx = 0.0245 Sy = 0.0294");
  EXPECT_EQ(m[10], "   wypadkowa             S  = 0.0383");
  EXPECT_EQ(m[11], "   wypadkowa max. Smax = 0.0500 punkt P1");
  EXPECT_EQ(m[12], " Błąd śr. jednostkowy m0 = 0.0469");
  EXPECT_EQ(m[13], " Koniec");
  EXPECT_EQ(m[7], " ");  // not this stage's line
}

TEST(ResidualFigures, DenominatorsNAndR) {
  const long double vx[] = {0, 0.03L, 0.0L, -0.03L};
  const long double vy[] = {0, -0.04L, 0.01L, 0.03L};
  const ResidualFigures f = ComputeResidualFigures(vx, vy, 3, 4);
  EXPECT_NEAR(static_cast<double>(f.sumVx2), 0.0018, 1e-17);
  EXPECT_NEAR(static_cast<double>(f.sumVy2), 0.0026, 1e-17);
  EXPECT_NEAR(static_cast<double>(f.sx), std::sqrt(0.0018 / 3), 1e-16);
  EXPECT_NEAR(static_cast<double>(f.sy), std::sqrt(0.0026 / 3), 1e-16);
  EXPECT_NEAR(static_cast<double>(f.s), std::sqrt(0.0044 / 3), 1e-16);
  EXPECT_NEAR(static_cast<double>(f.m0), std::sqrt(0.0044 / 2), 1e-16);
  EXPECT_NEAR(static_cast<double>(f.smax), 0.05, 1e-16);
  EXPECT_EQ(f.smaxRow, 1);
  EXPECT_EQ(f.equations, 6);
  EXPECT_EQ(f.redundancy, 2);
}

TEST(ResidualFigures, LargestResultantRow) {
  struct Case {
    std::vector<long double> vx, vy;
    int row;
  };
  const Case cases[] = {
      {{0.03L, 0.04L, 0.01L}, {0.04L, -0.03L, 0.0L}, 1},  // equal largest: the first
      {{0.01L, 0.0L, 0.04L}, {0.0L, -0.02L, 0.03L}, 3},   // the last is largest
      {{0.0L, 0.0L, 0.0L}, {0.0L, 0.0L, 0.0L}, 1},         // nothing above zero: row 1
      {{0.0L, -0.0L}, {0.0L, 1e-300L}, 2},                 // a tiny residual is above zero
  };
  for (const Case& c : cases) {
    std::vector<long double> vx{0}, vy{0};
    vx.insert(vx.end(), c.vx.begin(), c.vx.end());
    vy.insert(vy.end(), c.vy.begin(), c.vy.end());
    const auto n = static_cast<std::int32_t>(c.vx.size());
    EXPECT_EQ(ComputeResidualFigures(vx.data(), vy.data(), n, 3).smaxRow, c.row);
  }
}

TEST(AccuracyAnalysis, RedundancyZeroAndAllResidualsZero) {
  // Conformal degree 2 on three points: u = 6, r = 0, every residual zero.
  PointTables t(10);
  fill(t, {{"A", 0.0L, 0.0L}, {"B", 0.0L, -0.0L}, {"C", 0.0L, 0.0L}});
  SettledSettings s;
  s.decimals = 3;
  StageChannels c;
  AnalyseResiduals(t, s, Unknowns{6, 0}, c.channels());
  const std::vector<std::string> lines = c.protocolLines();
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[4], "               B      0.000      0.000");
  expectLines(std::vector<std::string>(lines.begin() + 9, lines.end()),
              {"  sX =      0.000  sY =      0.000  s =      0.000", "  Ilość równań          = 6",
               "  Ilość niewiadomych    = 6", "  Nadwymiarowość układu = 0",
               "  Błąd średni jednostkowy m0 =      0.000",
               "  Odchyłka wypadkowa maksymalna:      0.000 dla punktu: A", kRule});
  EXPECT_EQ(c.frontend.monitor[11], "   wypadkowa max. Smax = 0.000 punkt A");
  EXPECT_EQ(c.frontend.monitor[12], " Błąd śr. jednostkowy m0 = 0.000");
}

TEST(AccuracyAnalysis, NamesWidthsAndLargeFigures) {
  // A 16-character name fills its field; a Windows-1250 name is written as
  // its bytes to the protocol and as UTF-8 to the monitor; figures of 1000
  // and more stay ungrouped in the protocol; d = 2.
  PointTables t(10);
  fill(t, {{"ABCDEFGHIJKLMNOP", -0.0123L, 1234.5L}, {"\xb3\xb9k\x9c", 2000.0L, -0.004L}});
  SettledSettings s;
  s.decimals = 2;
  StageChannels c;
  AnalyseResiduals(t, s, Unknowns{4, 0}, c.channels());
  const std::string bytes = c.protocolBytes();
  const std::vector<std::string> raw = stagetest::splitCrlf(bytes);
  ASSERT_EQ(raw.size(), 15u);
  EXPECT_EQ(raw[3], "ABCDEFGHIJKLMNOP      -0.01    1234.50");
  EXPECT_EQ(raw[4], "            \xb3\xb9k\x9c    2000.00      -0.00");
  // Sx = sqrt((0.0123^2 + 2000^2) / 2) = 1414.2136, Sy = 872.9233,
  // S = sqrt(Sx^2 + Sy^2) = 1661.9251, Smax = 2000.000000004 at the second.
  EXPECT_EQ(raw[8], "  sX =    1414.21  sY =     872.92  s =    1661.93");
  EXPECT_EQ(raw[13], "  Odchy\xb3ka wypadkowa maksymalna:    2000.00 dla punktu: \xb3\xb9k\x9c");
  const std::string& m11 = c.frontend.monitor[11];
  const std::string tail = " punkt łąkś";
  ASSERT_GE(m11.size(), tail.size());
  EXPECT_EQ(m11.substr(m11.size() - tail.size()), tail);
}

}  // namespace
}  // namespace tp
