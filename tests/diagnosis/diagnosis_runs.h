// Whole headless runs on generated or fixture lists, and the parts of
// their outputs that the diagnosis tests read.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/headless_run.h"

namespace tp::diagtest {

struct Lists {
  std::string xy1, xy2;
};

struct Point {
  std::string name;
  double x1, y1, x2, y2;
};

// n control points K1..Kn of a local system (1 to 9 km) and their grid
// coordinates by a rotation of 3 degrees with 300 ppm scale, 1 cm noise,
// blunders added.
std::vector<Point> helmertPoints(int n, unsigned seed, const std::map<int, std::pair<double, double>>& blunders = {});

// "name a b\n" with the decimals given.
std::string line(const std::string& name, double a, double b, int decimals);

// The lists of the points (3 decimals), `others` points P1.. of xy1 only,
// the point `skip` left out of xy2.
Lists listsOf(const std::vector<Point>& pts, int others = 20, const std::string& skip = "");

// The lists of tests/diagnosis/fixtures/<name>.
Lists fixture(const std::string& name);

struct RunResult {
  int status = -1;
  std::string monitor, messages;
  std::map<std::string, std::string> files;  // the outputs present after the run, the folder as <folder>
};

RunResult runOn(const Lists& l, const DiagnosisOptions& options = {}, RunSettings settings = {},
                const std::map<std::string, std::string>& extra = {});

std::vector<std::string> crlfLines(const std::string& text);
int countOf(const std::string& text, const std::string& what);
// The text after a label on the first line that holds it.
std::string after(const std::string& text, const std::string& label);
// The numbers of the line that begins with the name right-aligned in 16.
std::vector<double> numbersOf(const std::string& text, const std::string& name);
// The same after the first line that holds `heading`.
std::vector<double> numbersOf(const std::string& text, const std::string& heading, const std::string& name);
// Analiza.tra of a run in UTF-8.
std::string analysisOf(const RunResult& r);

inline const std::string kWarning = "Ostrzeżenie: ";

}  // namespace tp::diagtest
