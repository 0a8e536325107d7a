// The analysis of the control points in whole headless runs: the warnings
// on suspicious input, exclusion by file, option and data snooping against
// deleting the lines, the check points, the tests in Analiza.tra.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "diagnosis_runs.h"
#include "temp_folder.h"
#include "text/cp1250.h"

namespace tp {
namespace {

using namespace diagtest;

TEST(Warnings, EachOnItsFixtureAndNoneOnTheExample) {
  const std::vector<Point> pts = helmertPoints(12, 5);
  Lists comma = listsOf(pts), swapped = listsOf(pts), mirrored = listsOf(pts), longNames = listsOf(pts),
        invalid = listsOf(pts);
  comma.xy2.clear();
  swapped.xy2.clear();
  mirrored.xy2.clear();
  for (const Point& p : pts) {
    std::string l = line(p.name, p.x2, p.y2, 2);
    for (char& c : l) c = c == '.' ? ',' : c == ' ' ? ';' : c;
    comma.xy2 += l;
    swapped.xy2 += line(p.name, p.y2, p.x2, 3);
    // A mirror image turned by 30 degrees: no exchange of x and y explains it.
    const double c = std::cos(0.5236), s = std::sin(0.5236);
    mirrored.xy2 += line(p.name, 5747000 + c * p.x1 + s * p.y1, 7446000 + s * p.x1 - c * p.y1, 3);
  }
  for (int i = 1; i <= 3; ++i) longNames.xy1 += line(std::to_string(1000 + i) + "-nazwa-za-dluga", 500.0 * i, 700.0, 2);
  invalid.xy1 += "P99 12a.5 300.0\n";
  struct Case {
    const char* what;
    Lists lists;
    std::string expected;  // part of the one warning
  } cases[] = {
      {"decimal commas", comma, "Wykaz xy2: w 12 z 12 wierszy punktów współrzędne wyglądają na zapisane z przecinkiem"},
      {"x and y exchanged", swapped,
       "Współrzędne wykazu xy2 wyglądają na zapisane w odwrotnej kolejności (y, x): po zamianie x i y w xy2"},
      {"mirror image", mirrored, "Układy mają przeciwną orientację"},
      {"names cut", longNames, "Wykaz xy1: numery punktów dłuższe niż 16 znaków, obcięte do 16 (razem 3): "
                               "1001-nazwa-za-dluga, 1002-nazwa-za-dluga, 1003-nazwa-za-dluga."},
      {"invalid coordinate", invalid, "Wykaz xy1: punkty z błędnym tekstem współrzędnej, pominięte jako punkty dostosowania, ich wyniki to gwiazdki (razem 1): P99."},
  };
  // The other points of the lists lie partly outside the control points'
  // area: a margin of 1000 km leaves each fixture its one warning.
  DiagnosisOptions wide;
  wide.margin = 1e6L;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = runOn(c.lists, wide);
    EXPECT_EQ(countOf(r.messages, kWarning), 1) << r.messages;
    EXPECT_NE(r.messages.find(kWarning + c.expected.substr(0, 40)), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find(c.expected), std::string::npos) << r.messages;
    ASSERT_TRUE(r.files.count("Analiza.tra"));
    EXPECT_NE(cp1250ToUtf8(r.files.at("Analiza.tra")).find("  - " + c.expected.substr(0, 40)), std::string::npos);
  }

  Lists example;
  example.xy1 = testsupport::readFile(std::string(TP_SOURCE_DIR) + "/examples/powiat/xy1");
  example.xy2 = testsupport::readFile(std::string(TP_SOURCE_DIR) + "/examples/powiat/xy2");
  for (std::int32_t model : {1, 2, 3}) {
    RunSettings s;
    s.model = model;
    const RunResult r = runOn(example, wide, s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_NE(r.files.at("Analiza.tra").find(" OSTRZE\xAF" "ENIA: brak\r\n"), std::string::npos);
    // With the default margin the example's only warning is of its 106
    // points beyond the control points (tests/diagnosis/extrapolation_test).
    const RunResult d = runOn(example, {}, s);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(countOf(d.messages, kWarning), 1) << d.messages;
    EXPECT_EQ(d.messages.rfind(kWarning + "106 z 1975 punktów transformowanych leży poza obszarem", 0), 0u)
        << d.messages;
  }
}

// The protocol without the block of the excluded points.
std::string withoutExclusionBlock(const std::string& protocol) {
  const std::size_t at = protocol.find(" PUNKTY WYKLUCZONE Z DOSTOSOWANIA");
  if (at == std::string::npos) return protocol;
  const std::string rule = std::string(89, '-') + "\r\n";
  const std::size_t end = protocol.find(rule, at);
  return protocol.substr(0, at) + protocol.substr(end + rule.size());
}

// The text with the numbers of the xy2 count lines blanked.
std::string xy2CountsAside(std::string text, const std::string& end) {
  for (const char* label : {"Liczba danych punkt\xF3w zbioru wt\xF3rnego (xy2)    = ",
                            "Zweryfikowana liczba punkt\xF3w zbioru (xy2)      = "}) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) continue;
    const std::size_t from = at + std::string(label).size();
    text.erase(from, text.find(end, from) - from);
  }
  const std::size_t m = text.find(" = zweryfikowana liczba punktów zbioru xy2");
  if (m != std::string::npos) {
    const std::size_t start = text.rfind('\n', m) + 1;
    text.erase(start, m - start);
  }
  return text;
}

TEST(Exclusion, FileOptionAndSnoopingGiveTheRunWithTheLineDeleted) {
  const std::vector<Point> pts = helmertPoints(12, 21, {{5, {0.18, -0.24}}});
  const RunResult deleted = runOn(listsOf(pts, 20, "K5"));
  ASSERT_EQ(deleted.status, 0) << deleted.messages;
  EXPECT_EQ(deleted.files.at("Protokol.tra").find("PUNKTY WYKLUCZONE"), std::string::npos);

  DiagnosisOptions option, snoop;
  addExclusionArgument("K5", option.exclude);
  snoop.snoop = true;
  const struct {
    const char* what;
    RunResult run;
  } runs[] = {{"wykluczone", runOn(listsOf(pts), {}, {}, {{"wykluczone", "# po kontroli\r\nK5\r\n"}})},
              {"--exclude", runOn(listsOf(pts), option)},
              {"--snoop", runOn(listsOf(pts), snoop)}};
  for (const auto& [what, r] : runs) {
    SCOPED_TRACE(what);
    EXPECT_EQ(r.status, deleted.status);
    // xy2 as read still holds the excluded line: its two count lines and
    // monitor line 5 count it, nothing else differs.
    EXPECT_EQ(xy2CountsAside(r.monitor, "\n"), xy2CountsAside(deleted.monitor, "\n"));
    EXPECT_NE(r.monitor.find("\n12 = zweryfikowana liczba punktów zbioru xy2\n"), std::string::npos);
    EXPECT_EQ(r.messages, deleted.messages);
    for (const char* o : {"xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"}) EXPECT_EQ(r.files.at(o), deleted.files.at(o)) << o;
    const std::string& protocol = r.files.at("Protokol.tra");
    EXPECT_NE(protocol.find(" PUNKTY WYKLUCZONE Z DOSTOSOWANIA"), std::string::npos);
    EXPECT_EQ(xy2CountsAside(withoutExclusionBlock(protocol), "\r\n"),
              xy2CountsAside(deleted.files.at("Protokol.tra"), "\r\n"));
    // The block stands after the analysis, before the listing of all points.
    EXPECT_LT(protocol.find(" ANALIZA"), protocol.find(" PUNKTY WYKLUCZONE"));
    EXPECT_LT(protocol.find(" PUNKTY WYKLUCZONE"), protocol.find(" WYKAZ WSP\xD3\xA3RZ\xCA" "DNYCH PUNKT\xD3W PRZED"));
  }
  const std::string snooped = cp1250ToUtf8(runs[2].run.files.at("Analiza.tra"));
  EXPECT_NE(snooped.find("     1               K5 "), std::string::npos) << snooped;
  EXPECT_NE(snooped.find("(opcja --snoop)"), std::string::npos);
}

// A coordinate text that is no number (a letter O for a zero) keeps its
// point out of the control points for data snooping as for the fit: twelve
// points of a 100 m block with 5 mm noise, P7 0.30 m off, the letter in
// P5's x in xy2.  --snoop removes P7 exactly as with P5's line deleted.
TEST(Snooping, InvalidCoordinateTextStaysOutOfItsFit) {
  std::mt19937_64 rng(7);
  std::normal_distribution<double> noise(0, 0.005);
  const double c = std::cos(0.3), s = std::sin(0.3);
  Lists broken, deleted;
  for (int i = 1; i <= 12; ++i) {
    const double x = 100.0 * ((i - 1) % 4) / 3, y = 100.0 * ((i - 1) / 4) / 2;
    double X = 5747000 + c * x - s * y + noise(rng), Y = 7446000 + s * x + c * y + noise(rng);
    if (i == 7) Y += 0.30;
    const std::string name = "P" + std::to_string(i);
    broken.xy1 += line(name, x + 1000, y + 2000, 3);
    deleted.xy1 += line(name, x + 1000, y + 2000, 3);
    std::string l2 = line(name, X, Y, 3);
    if (i == 5) {
      l2[l2.find(' ') + 5] = 'O';
      broken.xy2 += l2;
      continue;
    }
    broken.xy2 += l2;
    deleted.xy2 += l2;
  }
  DiagnosisOptions snoop;
  snoop.snoop = true;
  const RunResult b = runOn(broken, snoop), d = runOn(deleted, snoop);
  ASSERT_EQ(d.status, 0) << d.messages;
  EXPECT_EQ(b.status, 1);  // the invalid text shows the error panel
  for (const RunResult* r : {&b, &d}) {
    const std::string a = cp1250ToUtf8(r->files.at("Analiza.tra"));
    EXPECT_NE(a.find("     1               P7 "), std::string::npos) << a;
    EXPECT_EQ(a.find("Brak punktów podejrzanych"), std::string::npos) << a;
    EXPECT_EQ(after(cp1250ToUtf8(r->files.at("Protokol.tra")), "(plik wykluczone, opcje --exclude, --snoop): "), "1");
  }
  EXPECT_EQ(after(b.files.at("Protokol.tra"), "  B\xB3\xB9" "d \x9Credni jednostkowy m0 = "),
            after(d.files.at("Protokol.tra"), "  B\xB3\xB9" "d \x9Credni jednostkowy m0 = "));
  EXPECT_LT(std::stod(after(d.files.at("Protokol.tra"), "  B\xB3\xB9" "d \x9Credni jednostkowy m0 = ")), 0.02);
}

// The example of a county with one coordinate text mistyped (1630.5O for
// 1630.53 in xy1): the m0 at the start of data snooping is that of the
// run's own fit, which leaves point 104 out, not one of hundreds of metres.
TEST(Snooping, StartsFromTheFitOfTheRunsControlPoints) {
  Lists l;
  l.xy1 = testsupport::readFile(std::string(TP_SOURCE_DIR) + "/examples/powiat/xy1");
  l.xy2 = testsupport::readFile(std::string(TP_SOURCE_DIR) + "/examples/powiat/xy2");
  const std::size_t at = l.xy1.find("1630.53    1640.10");
  ASSERT_NE(at, std::string::npos);
  l.xy1[at + 6] = 'O';
  DiagnosisOptions snoop;
  snoop.snoop = true;
  const RunResult plain = runOn(l), snooped = runOn(l, snoop);
  const std::string m0 = after(plain.files.at("Protokol.tra"), "  B\xB3\xB9" "d \x9Credni jednostkowy m0 = ");
  EXPECT_LT(std::stod(m0), 0.1);
  const std::string a = snooped.files.at("Analiza.tra");
  // Step 0 of the sequence, or no sequence at all: never another fit.
  if (a.find("Brak punkt\xF3w podejrzanych") == std::string::npos) {
    EXPECT_EQ(after(a, "     0                                 "), m0) << cp1250ToUtf8(a);
  }
  EXPECT_EQ(a.find("217.75"), std::string::npos);
}

TEST(CheckPoints, DiscrepancyIsKnownMinusTransformed) {
  const std::vector<Point> pts = helmertPoints(12, 33);
  DiagnosisOptions o;
  addExclusionArgument("K3,K8,K99", o.exclude);
  const RunResult r = runOn(listsOf(pts), o);
  ASSERT_EQ(r.status, 0) << r.messages;
  // K99 is in neither list: said in the warnings and in the table.
  EXPECT_NE(r.messages.find("Punkt K99 z listy wykluczonych nie występuje w wykazie xy2"), std::string::npos);
  double sum = 0;
  for (int k : {3, 8}) {
    const Point& p = pts[k - 1];
    const std::vector<double> sk = numbersOf(r.files.at("xy_sk.tra"), p.name);  // Xk Yk dr
    ASSERT_EQ(sk.size(), 3u);
    // In xy_sk1.tra: an ordinary transformed point.
    EXPECT_EQ(numbersOf(r.files.at("xy_sk1.tra"), p.name), sk);
    const double x2 = std::round(p.x2 * 1000) / 1000, y2 = std::round(p.y2 * 1000) / 1000;  // as written
    for (const char* file : {"Analiza.tra", "Protokol.tra"}) {
      const std::vector<double> d = numbersOf(r.files.at(file), p.name);  // dX dY d
      ASSERT_EQ(d.size(), 3u) << file;
      // Both sides are rounded to 4 decimals.
      EXPECT_NEAR(d[0], x2 - sk[0], 1.01e-4) << file;
      EXPECT_NEAR(d[1], y2 - sk[1], 1.01e-4) << file;
      EXPECT_NEAR(d[2], std::hypot(d[0], d[1]), 1.01e-4) << file;
    }
    sum += std::pow(sk[0] - x2, 2) + std::pow(sk[1] - y2, 2);
  }
  const std::string analysis = cp1250ToUtf8(r.files.at("Analiza.tra"));
  const std::size_t at = analysis.find("  m = ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(analysis.substr(at + 6)), std::sqrt(sum / 2), 1.01e-4);
  EXPECT_NE(analysis.find("  Brak w xy2: K99"), std::string::npos);
}

// A blunder of +0.30 m in Y of xy2 shows as +0.30 wherever it shows: the
// residual of the protocol and of Analiza.tra (observed minus computed),
// the leave-one-out residual, and the discrepancy of the point excluded;
// each table says so in its legend.
TEST(Analysis, OneSignForResidualsAndDiscrepancies) {
  const std::vector<Point> pts = helmertPoints(12, 47, {{7, {0.0, 0.30}}});
  const RunResult fitted = runOn(listsOf(pts));
  DiagnosisOptions o;
  addExclusionArgument("K7", o.exclude);
  const RunResult excluded = runOn(listsOf(pts), o);
  ASSERT_EQ(fitted.status, 0);
  ASSERT_EQ(excluded.status, 0);
  const std::vector<double> protocol =
      numbersOf(fitted.files.at("Protokol.tra"), " ODCHY\xA3KI NA PUNKTACH DOSTOSOWANIA", "K7");  // dx dy
  const std::vector<double> table = numbersOf(fitted.files.at("Analiza.tra"), "K7");     // vx vy v h vx' vy' v' T ...
  ASSERT_GE(protocol.size(), 2u);
  ASSERT_GE(table.size(), 7u);
  EXPECT_GT(protocol[1], 0.2);
  EXPECT_EQ(table[1], protocol[1]);
  EXPECT_NEAR(table[5], 0.30, 0.05);
  for (const char* file : {"Analiza.tra", "Protokol.tra"}) {
    const std::vector<double> check = numbersOf(excluded.files.at(file), "dX         dY", "K7");  // dX dY d
    ASSERT_EQ(check.size(), 3u) << file;
    EXPECT_NEAR(check[1], 0.30, 0.05) << file;
    EXPECT_NEAR(check[1], table[5], 0.01) << file;
  }
  EXPECT_NE(analysisOf(fitted).find("  vx, vy, v    - odchyłki jak w protokole (dx, dy): dane w xy2 minus transformowane"),
            std::string::npos);
  EXPECT_NE(analysisOf(excluded).find("  dX, dY - dane w xy2 minus współrzędne po transformacji z korektą Hausbrandta"),
            std::string::npos);
}

// The results with 2 decimals, the analysis with 4: residuals of a few
// centimetres keep their digits in Analiza.tra, the protocol keeps those
// of the run.
TEST(Analysis, KeepsFourDecimalsWhateverTheResults) {
  const std::vector<Point> pts = helmertPoints(12, 5);
  RunSettings two;
  two.decimals = 2;
  const RunResult r = runOn(listsOf(pts), {}, two), four = runOn(listsOf(pts));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(after(r.files.at("Analiza.tra"), "  B\xB3\xB9" "d \x9Credni jednostkowy m0  = "),
            after(four.files.at("Analiza.tra"), "  B\xB3\xB9" "d \x9Credni jednostkowy m0  = "));
  const std::string m0 = after(r.files.at("Protokol.tra"), "  B\xB3\xB9" "d \x9Credni jednostkowy m0 = ");
  EXPECT_EQ(m0.size() - m0.find('.') - 1, 2u) << m0;
  // The test rows of both runs are the same bytes.
  const auto rows = [](const std::string& text) {
    std::vector<std::string> v;
    const std::string table = text.substr(0, text.find("\r\n NIEZAWODNO"));
    for (const std::string& l : crlfLines(table))
      if (l.size() > 60 && l.find_first_not_of(' ') < 16 && l[l.find_first_not_of(' ')] == 'K') v.push_back(l);
    return v;
  };
  const std::vector<std::string> a = rows(r.files.at("Analiza.tra")), b = rows(four.files.at("Analiza.tra"));
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), 12u);
  EXPECT_EQ(a[3][16 + 1 + 10 - 5], '.') << a[3];  // vx of K4 in a field of 10 with 4 decimals
}

TEST(Analysis, BlunderAmongTwelveIsSuspectAndProposedForRemoval) {
  const std::vector<Point> pts = helmertPoints(12, 47, {{7, {0.0, 0.30}}});
  const RunResult r = runOn(listsOf(pts));
  ASSERT_EQ(r.status, 0);
  const std::string a = cp1250ToUtf8(r.files.at("Analiza.tra"));
  std::vector<std::string> suspects, order;
  for (const std::string& l : crlfLines(r.files.at("Analiza.tra"))) {
    if (l.size() < 17 || l[0] != ' ' || l.find("PODEJRZANY") == std::string::npos) continue;
    suspects.push_back(l.substr(0, 16));
  }
  EXPECT_EQ(suspects, std::vector<std::string>{"              K7"});
  EXPECT_NE(a.find("  Liczba punktów podejrzanych = 1\r\n"), std::string::npos);
  // F(2, k) has the tail (1 + 2F/k)^(-k/2): F_0.999(2, 18) = 9 (10^(1/3) - 1).
  EXPECT_NE(a.find("  Wartość krytyczna F(2, 18) = 10.3899\r\n"), std::string::npos);
  EXPECT_NE(a.find("     1               K7 "), std::string::npos);
  EXPECT_NE(a.find("(propozycja: punkty nie zostały wykluczone z obliczenia)"), std::string::npos);
  // The rows follow the control-point listing of the protocol (xy2 order).
  const std::vector<std::string> lines = crlfLines(r.files.at("Analiza.tra"));
  std::size_t k = 0;
  for (const std::string& l : lines)
    if (k < pts.size() && l.compare(0, 16, std::string(16 - pts[k].name.size(), ' ') + pts[k].name) == 0) ++k;
  EXPECT_EQ(k, pts.size());
}

TEST(Analysis, LevelSetByOption) {
  const RunResult r = runOn(listsOf(helmertPoints(12, 3)), [] {
    DiagnosisOptions o;
    o.alpha = 0.05L;
    return o;
  }());
  const std::string a = cp1250ToUtf8(r.files.at("Analiza.tra"));
  // The 95 % point of F(2, 18) from the tables: 3.5546.
  EXPECT_NE(a.find("  Wartość krytyczna F(2, 18) = 3.5546\r\n"), std::string::npos) << a;
  EXPECT_NE(a.find("  Poziom istotności alfa = 0.05\r\n"), std::string::npos);
  // A small level keeps its digits (six decimals alone would print "0.").
  const struct {
    long double alpha;
    const char* text;
  } levels[] = {{1e-7L, "0.0000001"}, {2.5e-9L, "0.0000000025"}, {0.001L, "0.001"}, {1.5e-6L, "0.0000015"}};
  for (const auto& [alpha, text] : levels) {
    DiagnosisOptions o;
    o.alpha = alpha;
    const std::string b = cp1250ToUtf8(runOn(listsOf(helmertPoints(12, 3)), o).files.at("Analiza.tra"));
    EXPECT_NE(b.find(std::string("  Poziom istotności alfa = ") + text + "\r\n"), std::string::npos) << text;
  }
}

// Control points of an exact similarity with 1 mm of noise, `blunders` of
// them (the first ones) 1 m off in X.
Lists sharpPoints(int n, int blunders) {
  std::mt19937_64 rng(11);
  std::normal_distribution<double> noise(0, 0.001);
  std::uniform_real_distribution<double> u(1000, 2000);
  Lists l;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    const double X = 5747000 + 0.8 * x - 0.6 * y + noise(rng) + (i <= blunders ? 1.0 : 0.0);
    const double Y = 7446000 + 0.6 * x + 0.8 * y + noise(rng);
    l.xy1 += line("K" + std::to_string(i), x, y, 3);
    l.xy2 += line("K" + std::to_string(i), X, Y, 3);
  }
  return l;
}

// Data snooping says why it stopped: at the limit of its steps (also on
// the terminal, not only in Analiza.tra), or when the points left allow no
// further test (not "no further suspect").
TEST(Snooping, SaysWhyItStopped) {
  const RunResult limit = runOn(sharpPoints(2000, 60));
  const std::string a = cp1250ToUtf8(limit.files.at("Analiza.tra"));
  EXPECT_NE(a.find("  Przerwano po 50 krokach"), std::string::npos) << a;
  EXPECT_NE(limit.messages.find("Ostrzeżenie: Wykrywanie błędów grubych przerwano po 50 krokach"), std::string::npos)
      << limit.messages;
  EXPECT_NE(a.find("  - Wykrywanie błędów grubych przerwano po 50 krokach"), std::string::npos);

  // Four points of the similarity (r = 4): the blunder is removed, and the
  // three left (r - 2 = 0) allow no test.
  const RunResult few = runOn(sharpPoints(4, 1));
  const std::string b = cp1250ToUtf8(few.files.at("Analiza.tra"));
  EXPECT_NE(b.find("     1               K1 "), std::string::npos) << b;
  EXPECT_NE(b.find("  Przerwano: po usunięciu tych punktów nadwymiarowość nie pozwala na dalszy test (r - 2 < 1)"),
            std::string::npos)
      << b;
  EXPECT_EQ(b.find("brak dalszych punktów podejrzanych"), std::string::npos);
}

// When the exclusions take away the points the model needs, the defect
// says so beside the protocol's count line.
TEST(Exclusion, DefectCausedByTheExclusionsIsSaid) {
  const std::vector<Point> pts = helmertPoints(12, 5);
  std::string all;
  for (const Point& p : pts) all += p.name + "\r\n";
  const RunResult r = runOn(listsOf(pts), {}, {}, {{"wykluczone", all}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.files.at("Protokol.tra").find("  Liczba punkt\xF3w wsp\xF3lnych (xy1) i (xy2)         = 0\r\n"),
            std::string::npos);
  EXPECT_NE(r.messages.find("Ostrzeżenie: Defekt układu wynika z wykluczeń: z 12 punktów dostosowania wykluczono 12"),
            std::string::npos)
      << r.messages;
  // Without exclusions, too few points are no fault of theirs.
  const RunResult two = runOn(listsOf(helmertPoints(2, 5)), {}, RunSettings{kGeneralPolynomial, 1, 4});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.messages.find("wykluczeń"), std::string::npos);
}

TEST(Analysis, OnlyAfterACompleteRun) {
  testsupport::TempFolder f("diagnosis");
  // Two points for the affine model: the first defect; an Analiza.tra of an
  // earlier run does not survive beside this protocol.
  const Lists l = listsOf(helmertPoints(2, 1), 0);
  f.write("xy1", l.xy1);
  f.write("xy2", l.xy2);
  f.write("Analiza.tra", "stale\r\n");
  std::ostringstream out, err;
  RunSettings s;
  s.model = 2;
  EXPECT_EQ(runHeadless(f.path().string(), s, 1, out, err), 1);
  EXPECT_FALSE(std::filesystem::exists(f / "Analiza.tra"));
}

}  // namespace
}  // namespace tp
