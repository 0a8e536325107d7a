// The control-point listing and the parameter report from synthetic fit
// results, line by line against hand-computed texts.  Coefficients and
// cofactors that a test does not set hold a poison value, so one read from
// the wrong place shows as 7.77E+0002 in the text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/control_point_listing.h"
#include "fit/parameter_figures.h"
#include "fit/parameter_report.h"
#include "points/point_tables.h"
#include "stage_channels.h"

namespace tp {
namespace {

using stagetest::StageChannels;
using stagetest::expectLines;

// A fit result with `count` coefficients (k = 1..count in report order).
struct SyntheticFit {
  explicit SyntheticFit(int count) {
    fit.coefficients.assign(static_cast<std::size_t>(count), 777.0L);
    fit.cofactors.assign(static_cast<std::size_t>(count), 777.0L);
    fit.sumOfSquares = 777.0L;
  }
  void set(int k, long double value, long double cofactor) {
    fit.coefficients.at(static_cast<std::size_t>(k - 1)) = value;
    fit.cofactors.at(static_cast<std::size_t>(k - 1)) = cofactor;
  }
  void sumOfSquares(long double v) { fit.sumOfSquares = v; }
  FitResult fit;
};

const std::vector<std::string> kComplexFormula = {
    " WZÓR TRANSFORMACJI (wielomian zespolony):",
    "  Z-Zo = c[0] + c[1]*z + c[2]*z*z + c[3]*z*z*z + ....",
    "  Z=(X,Y) - współrzędne wynikowe",
    "  Zo=(Xo,Yo) - środek ciężkości w układzie wtórnym",
    "  z=[(x-xo)*skala, (y-yo)*skala ] - argument zespolony",
    "  (x,y)- współrzędne pierwotne",
    "  (xo,yo)- środek ciężkości w układzie pierwotnym",
    "  c[0]=(a[0],b[0]), c1=(a[1],b[1]), ... ,c[n]=(a[n],b[n])",
    "  - współczynniki wielomianu",
};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ControlPointListing, NamesRightAlignedAndFieldsThatGrow) {
  PointTables t(10);
  t.controlCount = 2;
  t.transform.name[1] = PointName::fromToken("12");
  t.transform.x[1] = 987.654L;
  t.transform.y[1] = -0.004L;
  t.secondary.x[1] = 5750000.125L;
  t.secondary.y[1] = 7450000.0L;
  t.transform.name[2] = PointName::fromToken("ABCDEFGHIJKLMNOP");
  t.transform.x[2] = -1.0L;
  t.transform.y[2] = 123456789012.5L;
  t.secondary.x[2] = 0.0L;
  t.secondary.y[2] = 1.005L;
  // Stale rows beyond the count are never listed.
  t.transform.name[3] = PointName::fromToken("stale");
  SettledSettings s;
  s.decimals = 2;
  StageChannels c;
  WriteControlPointListing(t, s, c.channels());
  expectLines(c.protocolLines(),
              {std::string(84, '-'), " WYKAZ WSPÓŁRZĘDNYCH PUNKTÓW DOSTOSOWANIA",
               "                        Układ pierwotny              Układ wtórny",
               "          Nr            x1            y1            x2            y2",
               "              12        987.65         -0.00    5750000.12    7450000.00",
               "ABCDEFGHIJKLMNOP         -1.00 123456789012.50          0.00          1.00"});
}

TEST(ParameterReport, ConformalDegreeOneWithRotationAndFlags) {
  SyntheticFit f(4);
  f.sumOfSquares(8.0L);     // r = 2: m0 = 2
  f.set(1, 0.5L, 0.25L);    // mean error 1 > 0.5: flagged
  f.set(2, -1.0L, 0.25L);   // mean error 1 = |b[0]|: not flagged
  f.set(3, 0.75L, 0.0625L); // mean error 0.5
  f.set(4, -1.0L, 0.0L);    // mean error 2 * sqrt(1e-20)
  FitResult& fit = f.fit;
  fit.scale = 0.004L;  // image scale 0.004 * 1.25 = 0.005, cos 0.6, sin -0.8
  fit.xo = 5750000.123456L;
  fit.yo = -7450000.5L;
  fit.Xo = 100.0L;
  fit.Yo = 0.0L;
  SettledSettings s;
  s.model = kConformal;
  s.degree = 1;
  StageChannels c;
  EXPECT_TRUE(ReportFitOutcome(fit, s, Unknowns{4, 2}, c.channels()));
  expectLines(c.protocolLines(),
              concat({" PARAMETRY OGÓLNE:",
                      "  Srodki ciężkości zbiorów punktów dostosowania:",
                      "  Układ pierwotny (1):    5750000.1235   -7450000.5000 (xo, yo)",
                      "  Układ wtórny    (2):        100.0000          0.0000 (Xo, Yo)",
                      "  Skala numeryczna =  4.00000000000000E-0003",
                      " WSPÓŁCZYNNIKI WIELOMIANU ZESPOLONEGO I BŁEDY ŚREDNIE",
                      "  a[0]:=  5.00000000000000E-0001 ~0   blad śr.= 1.00000000000000E+0000",
                      "  b[0]:= -1.00000000000000E+0000      blad śr.= 1.00000000000000E+0000",
                      "  a[1]:=  7.50000000000000E-0001      blad śr.= 5.00000000000000E-0001",
                      "  b[1]:= -1.00000000000000E+0000      blad śr.= 2.00000000000000E-0010",
                      "  Składowe obrotu: ",
                      "  cos(alfa) =  6.00000000000000E-0001",
                      "  sin(alfa) = -8.00000000000000E-0001",
                      "  Skala obrazu =  5.00000000000000E-0003"},
                     kComplexFormula));
  EXPECT_EQ(c.frontend.monitor[7], "2 = Ilość elementów nadwymiarowych");
  EXPECT_FALSE(c.frontend.panelVisible);
  EXPECT_TRUE(c.errLogLines().empty());
}

TEST(ParameterReport, WrittenInWindows1250) {
  SyntheticFit f(4);
  f.sumOfSquares(0);
  SettledSettings s;
  StageChannels c;
  WriteParameterReport(f.fit, s, Unknowns{4, 0}, c.channels());
  const std::string bytes = c.protocolBytes();
  EXPECT_NE(bytes.find("\r\n  Srodki ci\xea\xbfko\x9c" "ci zbior\xf3w punkt\xf3w dostosowania:\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n WSP\xd3\xa3" "CZYNNIKI WIELOMIANU ZESPOLONEGO I B\xa3" "EDY \x8c" "REDNIE\r\n"),
            std::string::npos);
}

TEST(ParameterReport, IsometricAndImageScaleZero) {
  // Isometric: u = 3, four coefficients; a scale of 0 makes the image
  // scale 0 and the rotation components print as 0.
  SyntheticFit f(4);
  f.sumOfSquares(3.0L);  // r = 3: m0 = 1
  f.set(1, 0.0L, 0.25L);
  f.set(2, 0.0L, 0.25L);
  f.set(3, 250.0L, 4.0L);
  f.set(4, -125.0L, 1.0L);
  FitResult& fit = f.fit;
  SettledSettings s;
  s.model = kIsometric;
  s.degree = 1;
  StageChannels c;
  EXPECT_TRUE(ReportFitOutcome(fit, s, Unknowns{3, 3}, c.channels()));
  const std::vector<std::string> lines = c.protocolLines();
  ASSERT_EQ(lines.size(), 5u + 1u + 4u + 5u + 9u);
  expectLines(std::vector<std::string>(lines.begin() + 4, lines.begin() + 15),
              {"  Skala numeryczna =  0.00000000000000E+0000",
               " WSPÓŁCZYNNIKI WIELOMIANU ZESPOLONEGO I BŁEDY ŚREDNIE",
               "  a[0]:=  0.00000000000000E+0000 ~0   blad śr.= 5.00000000000000E-0001",
               "  b[0]:=  0.00000000000000E+0000 ~0   blad śr.= 5.00000000000000E-0001",
               "  a[1]:=  2.50000000000000E+0002      blad śr.= 2.00000000000000E+0000",
               "  b[1]:= -1.25000000000000E+0002      blad śr.= 1.00000000000000E+0000",
               "  Składowe obrotu: ",
               "  cos(alfa) =  0.00000000000000E+0000",
               "  sin(alfa) =  0.00000000000000E+0000",
               "  Skala obrazu =  0.00000000000000E+0000",
               "  [przekształcenie izometryczne]"});
  EXPECT_EQ(lines[15], kComplexFormula[0]);
  EXPECT_EQ(c.frontend.monitor[7], "3 = Ilość elementów nadwymiarowych");
}

TEST(ParameterReport, RedundancyZeroFlagsNothing) {
  // Conformal degree 2 with three points: u = 6, r = 0.  m0 = 0 whatever
  // the sum of squares says; every mean error 0, no flag even for zero
  // coefficients; no rotation components above degree 1.
  SyntheticFit f(6);
  f.sumOfSquares(5.0L);
  for (int k = 1; k <= 6; ++k) f.set(k, k == 6 ? 0.0L : -0.5L * k, 1.0L);
  SettledSettings s;
  s.model = kConformal;
  s.degree = 2;
  StageChannels c;
  FitResult& fit = f.fit;
  fit.scale = 2.5e-5L;
  WriteParameterReport(fit, s, Unknowns{6, 0}, c.channels());
  const std::vector<std::string> lines = c.protocolLines();
  ASSERT_EQ(lines.size(), 5u + 1u + 6u + 9u);
  EXPECT_EQ(lines[4], "  Skala numeryczna =  2.50000000000000E-0005");
  expectLines(std::vector<std::string>(lines.begin() + 6, lines.begin() + 12),
              {"  a[0]:= -5.00000000000000E-0001      blad śr.= 0.00000000000000E+0000",
               "  b[0]:= -1.00000000000000E+0000      blad śr.= 0.00000000000000E+0000",
               "  a[1]:= -1.50000000000000E+0000      blad śr.= 0.00000000000000E+0000",
               "  b[1]:= -2.00000000000000E+0000      blad śr.= 0.00000000000000E+0000",
               "  a[2]:= -2.50000000000000E+0000      blad śr.= 0.00000000000000E+0000",
               "  b[2]:=  0.00000000000000E+0000      blad śr.= 0.00000000000000E+0000"});
  EXPECT_EQ(c.frontend.monitor[7], "0 = Ilość elementów nadwymiarowych");
}

TEST(ParameterReport, GeneralPolynomialDegreeOne) {
  // u = 6: pairs (0,0), (0,1), (1,0) for X, then for Y; "bląd" on the a
  // lines and "błąd" on the b lines.
  SyntheticFit f(6);
  f.sumOfSquares(16.0L);  // r = 4: m0 = 2
  f.set(1, 1.0L, 1.0L);   // mean error 2 > 1: flagged
  f.set(2, 2.0L, 1.0L);   // 2 = 2: not flagged
  f.set(3, -3.0L, 0.25L);
  f.set(4, 4.0L, 0.0625L);
  f.set(5, -5.0L, 9.0L);  // 6 > 5: flagged
  f.set(6, 6.0L, 4.0L);   // 4 < 6
  SettledSettings s;
  s.model = kGeneralPolynomial;
  s.degree = 1;
  StageChannels c;
  FitResult& fit = f.fit;
  fit.scale = 1.0L;
  EXPECT_TRUE(ReportFitOutcome(fit, s, Unknowns{6, 4}, c.channels()));
  const std::vector<std::string> lines = c.protocolLines();
  expectLines(std::vector<std::string>(lines.begin() + 5, lines.end()),
              {" WSPÓŁCZYNNIKI WIELOMIANÓW I BŁEDY ŚREDNIE",
               "  a[0,0]:=  1.00000000000000E+0000 ~0   bląd śr. = 2.00000000000000E+0000",
               "  a[0,1]:=  2.00000000000000E+0000      bląd śr. = 2.00000000000000E+0000",
               "  a[1,0]:= -3.00000000000000E+0000      bląd śr. = 1.00000000000000E+0000",
               "  b[0,0]:=  4.00000000000000E+0000      błąd śr. = 5.00000000000000E-0001",
               "  b[0,1]:= -5.00000000000000E+0000 ~0   błąd śr. = 6.00000000000000E+0000",
               "  b[1,0]:=  6.00000000000000E+0000      błąd śr. = 4.00000000000000E+0000",
               "  WZORY TRANSFORMACJI (wielomiany stopnia n): ",
               "    X-Xo = Suma[ a[i,j]*(u^i)*(v^j) ] po i,j=0,1,2,..,n",
               "    Y-Yo = Suma[ b[i,j]*(u^i)*(v^j) ] po i,j=0,1,2,..,n",
               "    u=(x-xo)*skala,  v=(y-yo)*skala - unormowane argumenty",
               "    xo,yo - współrzędne środka ciężkości w układzie pierwotnym",
               "    Xo,Yo - współrzędne środka ciężkości w układzie wtórnym",
               "    x,y - dane współrzędne w układzie pierwotnym",
               "    X,Y - wynikowe współrzędne w układzie wtórnym"});
}

TEST(ParameterReport, GeneralPolynomialPairOrder) {
  // Degree 2: 12 coefficients, each half in the order (0,0) (0,1) (0,2)
  // (1,0) (1,1) (2,0); each line shows its own value.
  SyntheticFit f(12);
  f.sumOfSquares(0);
  for (int k = 1; k <= 12; ++k) f.set(k, k, 0.0L);
  SettledSettings s;
  s.model = kGeneralPolynomial;
  s.degree = 2;
  StageChannels c;
  WriteParameterReport(f.fit, s, Unknowns{12, 0}, c.channels());
  const std::vector<std::string> lines = c.protocolLines();
  ASSERT_EQ(lines.size(), 5u + 1u + 12u + 8u);
  const char* labels[] = {"a[0,0]", "a[0,1]", "a[0,2]", "a[1,0]", "a[1,1]", "a[2,0]",
                          "b[0,0]", "b[0,1]", "b[0,2]", "b[1,0]", "b[1,1]", "b[2,0]"};
  const char* values[] = {" 1.00000000000000E+0000", " 2.00000000000000E+0000", " 3.00000000000000E+0000",
                          " 4.00000000000000E+0000", " 5.00000000000000E+0000", " 6.00000000000000E+0000",
                          " 7.00000000000000E+0000", " 8.00000000000000E+0000", " 9.00000000000000E+0000",
                          " 1.00000000000000E+0001", " 1.10000000000000E+0001", " 1.20000000000000E+0001"};
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(lines[static_cast<std::size_t>(5 + k)], std::string("  ") + labels[k - 1] + ":= " + values[k - 1] +
                                                          (k <= 6 ? "      bląd śr. =" : "      błąd śr. =") +
                                                          " 0.00000000000000E+0000");
  }
}

TEST(ParameterReport, SecondDefect) {
  SyntheticFit f(4);
  FitResult& fit = f.fit;
  fit.status = VEXFIT_E_RANK_DEFECT;
  SettledSettings s;
  StageChannels c;
  EXPECT_FALSE(ReportFitOutcome(fit, s, Unknowns{4, 2}, c.channels()));
  expectLines(c.protocolLines(), {"*** Defekt układu dla okreslonego modelu i stopnia transformacji"});
  expectLines(c.errLogLines(), {" *** Defekt układu dla określonego modelu i stopnia transformacji"});
  EXPECT_TRUE(c.frontend.panelVisible);
  EXPECT_EQ(c.frontend.monitor[7], " ");
}

TEST(ParameterFigures, MeanErrorsAgainstDirectFormula) {
  // Non-round values: m0 = sqrt(|sum| / r), mean error
  // m0 * sqrt(|cofactor| + 1e-20), also with a negative cofactor.
  SyntheticFit f(4);
  f.sumOfSquares(0.0123L);
  f.set(1, 1e-6L, 3.3e-7L);
  f.set(2, -2e-3L, -4.4e-2L);
  f.set(3, 0.9L, 1.1e-9L);
  f.set(4, 0.1L, 0.0L);
  f.fit.scale = 2.0L;
  const ParameterFigures p = ComputeParameterFigures(f.fit, SettledSettings{}, 3);
  const long double m0 = std::sqrt(0.0123L / 3.0L);
  EXPECT_NEAR(static_cast<double>(p.m0), static_cast<double>(m0), 1e-17);
  const long double cof[] = {3.3e-7L, 4.4e-2L, 1.1e-9L, 0.0L};
  for (int k = 0; k < 4; ++k) {
    const long double want = m0 * std::sqrt(cof[k] + 1e-20L);
    EXPECT_NEAR(static_cast<double>(p.coefficients[static_cast<std::size_t>(k)].meanError), static_cast<double>(want),
                1e-18 + 1e-15 * static_cast<double>(want))
        << k;
  }
  EXPECT_TRUE(p.coefficients[0].flagged);
  EXPECT_TRUE(p.coefficients[1].flagged);
  EXPECT_FALSE(p.coefficients[2].flagged);
  EXPECT_FALSE(p.coefficients[3].flagged);
  // Rotation: s = 2 * sqrt(0.81 + 0.01), cos = 0.9 * 2 / s, sin = 0.1 * 2 / s.
  ASSERT_TRUE(p.hasRotation);
  const double s = 2.0 * std::sqrt(0.82);
  EXPECT_NEAR(static_cast<double>(p.rotation.imageScale), s, 1e-15);
  EXPECT_NEAR(static_cast<double>(p.rotation.cosAlpha), 1.8 / s, 1e-15);
  EXPECT_NEAR(static_cast<double>(p.rotation.sinAlpha), 0.2 / s, 1e-15);
}

}  // namespace
}  // namespace tp
