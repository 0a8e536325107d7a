// Warnings on lists that read without an error but are wrong, each named
// with its cause and its list: exchanged axes (which list, by the value
// ranges of the state grids), decimal commas in a few lines (named, and no
// mirror image offered for the misfit they cause), and no warning on a
// list in whole metres with a code after y, which is read right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "diagnosis_runs.h"

namespace tp {
namespace {

using namespace diagtest;

const std::string kMirror = "Układy mają przeciwną orientację";

TEST(ListWarnings, ExchangedAxesAreNamedInTheListTheRangesShow) {
  const std::vector<Point> pts = helmertPoints(12, 8);
  Lists swapped2 = listsOf(pts, 0), local = listsOf(pts, 0);
  swapped2.xy2.clear();
  local.xy1.clear();
  local.xy2.clear();
  for (const Point& p : pts) {
    swapped2.xy2 += line(p.name, p.y2, p.x2, 3);
    // Both lists local: xy1 exchanged, nothing tells which.
    local.xy1 += line(p.name, p.y1, p.x1, 3);
    local.xy2 += line(p.name, p.x2 - 5745000, p.y2 - 7444000, 3);
  }
  const struct {
    const char* what;
    Lists lists;
    const char* expected;
  } cases[] = {
      {"xy1 exchanged (fixture)", fixture("swapped_xy1"),
       "Współrzędne wykazu xy1 wyglądają na zapisane w odwrotnej kolejności (y, x): po zamianie x i y w xy1 "
       "transformacja Helmerta punktów dostosowania ma błąd jednostkowy m0 = 0.0081 m zamiast 2140.0231 m; "
       "zamienione są osie w xy1, bo współrzędne xy2 mają zakresy układu państwowego (x – północna, y – wschodnia) "
       "w podanej kolejności."},
      {"xy2 exchanged", swapped2,
       "Współrzędne wykazu xy2 wyglądają na zapisane w odwrotnej kolejności (y, x): po zamianie x i y w xy2 "},
      {"both local", local,
       "Współrzędne jednego z wykazów (xy1 albo xy2) wyglądają na zapisane w odwrotnej kolejności (y, x): po "
       "zamianie x i y w jednym z nich transformacja Helmerta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = runOn(c.lists);
    EXPECT_EQ(countOf(r.messages, kWarning), 1) << r.messages;
    EXPECT_NE(r.messages.find(kWarning + c.expected), std::string::npos) << r.messages;
    EXPECT_NE(analysisOf(r).find("  - " + std::string(c.expected)), std::string::npos);
  }
  // The undecided text says so.
  EXPECT_NE(runOn(local).messages.find("zakresy współrzędnych nie wskazują, w którym wykazie zamieniono osie."),
            std::string::npos);
}

// xy2 of helmertPoints with the given lines (1-based) written with decimal
// commas and semicolons, 2 decimals ("K4;5752406,11;7449298,08").
Lists withCommas(const std::vector<Point>& pts, const std::vector<int>& lines) {
  Lists l = listsOf(pts, 0);
  l.xy2.clear();
  for (int i = 1; i <= static_cast<int>(pts.size()); ++i) {
    std::string text = line(pts[i - 1].name, pts[i - 1].x2, pts[i - 1].y2, std::count(lines.begin(), lines.end(), i) ? 2 : 3);
    if (std::count(lines.begin(), lines.end(), i))
      for (char& c : text) c = c == '.' ? ',' : c == ' ' ? ';' : c;
    l.xy2 += text;
  }
  return l;
}

// The lines after the first as the warning names them: "; wiersz 6 (K6)".
std::string laterLines(const std::vector<int>& lines) {
  std::string s;
  for (std::size_t k = 1; k < lines.size() && k < 5; ++k)
    s += "; wiersz " + std::to_string(lines[k]) + " (K" + std::to_string(lines[k]) + ")";
  return s + (lines.size() > 5 ? "; …. " : ". ");
}

TEST(ListWarnings, DecimalCommasInAFewLinesAreNamedWithoutAMirrorImage) {
  const RunResult f = runOn(fixture("comma_lines"));
  EXPECT_EQ(countOf(f.messages, kWarning), 1) << f.messages;
  EXPECT_NE(f.messages.find("Ostrzeżenie: Wykaz xy2: w 3 z 12 wierszy punktów współrzędne wyglądają na zapisane z "
                            "przecinkiem dziesiętnym: wiersz 4 (K4) „5752406,11 7449298,08” odczytany jako x = "
                            "5752406, y = 11; wiersz 7 (K7); wiersz 9 (K9). Jedynym separatorem dziesiętnym jest "
                            "kropka"),
            std::string::npos)
      << f.messages;
  EXPECT_EQ(f.messages.find(kMirror), std::string::npos);

  // One line, three lines, half and all of the list, ten sets each.
  const std::vector<std::vector<int>> patterns = {{5}, {2, 6, 11}, {1, 3, 5, 7, 9, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  for (const std::vector<int>& lines : patterns)
    for (unsigned seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(std::to_string(lines.size()) + " lines, seed " + std::to_string(seed));
      const RunResult r = runOn(withCommas(helmertPoints(12, 100 + seed), lines));
      EXPECT_EQ(countOf(r.messages, kWarning), 1) << r.messages;
      EXPECT_NE(r.messages.find("Wykaz xy2: w " + std::to_string(lines.size()) + " z 12 wierszy punktów"),
                std::string::npos)
          << r.messages;
      const std::string first = "wiersz " + std::to_string(lines[0]) + " (K" + std::to_string(lines[0]) + ") „";
      EXPECT_NE(r.messages.find(first), std::string::npos) << r.messages;
      EXPECT_NE(r.messages.find(laterLines(lines)), std::string::npos) << r.messages;
      EXPECT_EQ(r.messages.find(kMirror), std::string::npos) << r.messages;
    }

  // A local list with commas in three lines, 3 decimals like the others.
  const std::vector<Point> pts = helmertPoints(12, 9);
  Lists local = listsOf(pts, 0);
  local.xy1.clear();
  for (int i = 1; i <= 12; ++i) {
    std::string text = line(pts[i - 1].name, pts[i - 1].x1, pts[i - 1].y1, 3);
    if (i == 2 || i == 8 || i == 10) std::replace(text.begin() + static_cast<std::ptrdiff_t>(text.find(' ')), text.end(), '.', ',');
    local.xy1 += text;
  }
  const RunResult r = runOn(local);
  EXPECT_EQ(countOf(r.messages, kWarning), 1) << r.messages;
  EXPECT_NE(r.messages.find("Wykaz xy1: w 3 z 12 wierszy punktów współrzędne wyglądają na zapisane z przecinkiem "
                            "dziesiętnym: wiersz 2 (K2) „"),
            std::string::npos)
      << r.messages;
  EXPECT_NE(r.messages.find("; wiersz 8 (K8); wiersz 10 (K10)."), std::string::npos);
}

// Only the fraction of y lost ("5750050.12 7452838,18"): the line is named.
TEST(ListWarnings, DecimalCommaInYAloneIsNamed) {
  const std::vector<Point> pts = helmertPoints(12, 12);
  Lists l = listsOf(pts, 0);
  l.xy2.clear();
  for (int i = 1; i <= 12; ++i) {
    std::string text = line(pts[i - 1].name, pts[i - 1].x2, pts[i - 1].y2, 3);
    if (i == 6) text[text.rfind('.')] = ',';
    l.xy2 += text;
  }
  const RunResult r = runOn(l);
  EXPECT_NE(r.messages.find("Wykaz xy2: w 1 z 12 wierszy punktów współrzędne wyglądają na zapisane z przecinkiem "
                            "dziesiętnym: wiersz 6 (K6) „"),
            std::string::npos)
      << r.messages;
  EXPECT_NE(r.messages.find(" (bez części ułamkowej). "), std::string::npos) << r.messages;
}

// A list in whole metres with a code after y reads right: no warning, in
// a local list (the fixture) and in a grid list, and in a list where only
// some lines carry a code.
TEST(ListWarnings, WholeMetresWithACodeAreNoDecimalComma) {
  const RunResult f = runOn(fixture("metres_code"));
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.messages, "");
  EXPECT_NE(analysisOf(f).find(" OSTRZEŻENIA: brak"), std::string::npos);

  const std::vector<Point> pts = helmertPoints(12, 13);
  Lists grid = listsOf(pts, 0), some = listsOf(pts, 0);
  grid.xy2.clear();
  some.xy1.clear();
  for (int i = 1; i <= 12; ++i) {
    const Point& p = pts[i - 1];
    grid.xy2 += "K" + std::to_string(i) + " " + std::to_string(std::lround(p.x2)) + " " +
                std::to_string(std::lround(p.y2)) + " " + std::to_string(10 + i) + "\n";
    some.xy1 += "K" + std::to_string(i) + " " + std::to_string(std::lround(p.x1)) + " " +
                std::to_string(std::lround(p.y1)) + (i % 2 ? " 7\n" : "\n");
  }
  for (const Lists* l : {&grid, &some}) {
    const RunResult r = runOn(*l);
    EXPECT_EQ(r.messages.find("przecinkiem"), std::string::npos) << r.messages;
  }
}

}  // namespace
}  // namespace tp
