// The points a run transforms outside the control points' area: six
// control points on a square of 1000 m and other points at distances from
// it chosen by construction (100 m beside an edge, 250 m below one, 500 m
// off a corner along 300 m and 400 m), listed in Analiza.tra and warned of,
// the margin and --no-extrapolation as asked, the specified files the same
// whatever the options.
#include <gtest/gtest.h>

#include <cmath>

#include "diagnosis_runs.h"
#include "text/cp1250.h"

namespace tp::diagtest {
namespace {

const char* const kSpecified[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};
const std::string kHeading = " PUNKTY POZA OBSZAREM PUNKTÓW DOSTOSOWANIA";

// Control points K1..K6 on the square (0..1000, 0..1000) and their grid
// coordinates by a turn of 3 degrees, 1 cm of alternating noise; then the
// other points of xy1 (name, x, y).
Lists squareLists(const std::vector<std::tuple<std::string, double, double>>& others) {
  const double local[6][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {400, 300}, {700, 600}};
  const double c = std::cos(0.0523599), s = std::sin(0.0523599);
  Lists l;
  for (int i = 0; i < 6; ++i) {
    const double x = local[i][0], y = local[i][1], e = (i % 2 ? 0.01 : -0.01);
    const std::string name = "K" + std::to_string(i + 1);
    l.xy1 += line(name, x, y, 3);
    l.xy2 += line(name, 5747000 + c * x - s * y + e, 7446000 + s * x + c * y - e, 3);
  }
  for (const auto& [name, x, y] : others) l.xy1 += line(name, x, y, 3);
  return l;
}

// The section of Analiza.tra (UTF-8), from its heading to the next rule.
std::string sectionOf(const RunResult& r) {
  const std::string a = analysisOf(r);
  const std::size_t at = a.find(kHeading);
  if (at == std::string::npos) return "(no section)";
  return a.substr(at, a.find(std::string(89, '-'), at) - at);
}

const std::vector<std::tuple<std::string, double, double>> kOthers = {
    {"A", 500, 500},          // inside
    {"B", 1030, 500},         // 30 m out, within the default margin of 70.71 m (5 % of 1414.2 m)
    {"C", 1100, 500},         // 100 m out
    {"D", 500, -250},         // 250 m out
    {"\xAF" "1", 1300, 1400}, // Ż1, 500 m from the corner (1000, 1000)
};

TEST(Extrapolation, PointsBeyondTheControlPointsAreListedWithTheirDistance) {
  const Lists lists = squareLists(kOthers);
  const RunResult r = runOn(lists);
  ASSERT_EQ(r.status, 0) << r.messages;
  const std::string section = sectionOf(r);
  EXPECT_NE(section.find("(ekstrapolacja):"), std::string::npos) << section;
  EXPECT_NE(section.find("poszerzona o 70.7107 m"), std::string::npos) << section;
  EXPECT_NE(section.find("Punkty transformowane poza obszarem: 3 z 5, najdalej 500.0000 m od otoczki"),
            std::string::npos)
      << section;
  const std::string& analysis = r.files.at("Analiza.tra");  // Windows-1250
  const std::string heading = utf8ToCp1250(kHeading);
  struct Listed {
    const char* name;
    double distance;  // by construction
  } listed[] = {{"C", 100}, {"D", 250}, {"\xAF" "1", 500}};
  for (const Listed& p : listed) {
    const std::vector<double> v = numbersOf(analysis, heading, p.name);
    ASSERT_EQ(v.size(), 1u) << cp1250ToUtf8(p.name) << "\n" << section;
    EXPECT_NEAR(v[0], p.distance, 1e-4) << cp1250ToUtf8(p.name);
  }
  for (const char* inside : {"A", "B"}) EXPECT_TRUE(numbersOf(analysis, heading, inside).empty()) << inside;
  // In the order of xy1, and the warning names them in UTF-8 once.
  EXPECT_LT(section.find("  C "), section.find("  D "));
  EXPECT_LT(section.find("  D "), section.find("  Ż1 "));
  EXPECT_EQ(countOf(r.messages, kWarning), 1) << r.messages;
  EXPECT_NE(r.messages.find(kWarning + "3 z 5 punktów transformowanych leży poza obszarem punktów dostosowania "
                                       "(otoczka wypukła poszerzona o 70.711 m), najdalej 500.000 m od niej: tam "
                                       "transformacja jest ekstrapolacją (C, D, Ż1); lista w pliku Analiza.tra."),
            std::string::npos)
      << r.messages;
  EXPECT_NE(analysisOf(r).find("  - 3 z 5 punktów transformowanych"), std::string::npos);
}

TEST(Extrapolation, TheMarginAndNoExtrapolationChangeNoSpecifiedFile) {
  const Lists lists = squareLists(kOthers);
  const RunResult plain = runOn(lists);
  struct Case {
    const char* what;
    long double margin;
    bool error;
    int status;
    std::string counted;  // in the section
    int warnings;
  } cases[] = {
      {"margin 0: B too", 0, false, 0, "poza obszarem: 4 z 5, najdalej 500.0000 m", 1},
      {"margin 150: D and Ż1", 150, false, 0, "poza obszarem: 2 z 5, najdalej 500.0000 m", 1},
      {"--no-extrapolation", -1, true, 1, "poza obszarem: 3 z 5", 1},
      {"margin 600, --no-extrapolation: nothing outside", 600, true, 0,
       "PUNKTY POZA OBSZAREM PUNKTÓW DOSTOSOWANIA: brak (z 5 punktów transformowanych)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagnosisOptions o;
    o.margin = c.margin;
    o.extrapolationIsError = c.error;
    const RunResult r = runOn(lists, o);
    EXPECT_EQ(r.status, c.status) << r.messages;
    EXPECT_NE(sectionOf(r).find(c.counted), std::string::npos) << sectionOf(r);
    EXPECT_EQ(countOf(r.messages, kWarning), c.warnings) << r.messages;
    EXPECT_EQ(r.messages.find("--no-extrapolation: obliczenie zakończone z błędem") != std::string::npos,
              c.status == 1)
        << r.messages;
    EXPECT_EQ(r.monitor, plain.monitor);
    for (const char* f : kSpecified) EXPECT_EQ(r.files.at(f), plain.files.at(f)) << f;
  }
}

TEST(Extrapolation, RowsWithAnInvalidCoordinateAreNotCounted) {
  std::vector<std::tuple<std::string, double, double>> others = kOthers;
  Lists lists = squareLists(others);
  lists.xy1 += "F 12a.5 300.0\n";  // its -1.0 would lie outside
  const RunResult r = runOn(lists);
  EXPECT_EQ(r.status, 1);  // the invalid coordinate
  EXPECT_NE(sectionOf(r).find("poza obszarem: 3 z 5,"), std::string::npos) << sectionOf(r);
}

}  // namespace
}  // namespace tp::diagtest
