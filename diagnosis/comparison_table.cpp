#include "diagnosis/comparison_table.h"

#include <cstddef>

#include "text/field_formats.h"

namespace tp {

ComparisonTable comparisonTable(const ModelComparison& mc, int d) {
  ComparisonTable t;
  t.header = {"model", "u", "r", "m0", "RMS LOO", "niesprawdzalne", "T max", "podejrzane"};
  for (std::size_t i = 0; i < mc.candidates.size(); ++i) {
    const ModelCandidate& c = mc.candidates[i];
    if (!c.fitted) {
      t.rows.push_back({candidateName(c), integer(c.u), "-", "niewyznaczalny", "-", "-", "-", "-"});
      t.notes.push_back(candidateName(c) + ": niewyznaczalny: " + c.failure);
      continue;
    }
    t.rows.push_back({candidateName(c), integer(c.u), integer(c.r), fixed(c.m0, 0, d), fixed(c.looRms, 0, d),
                      integer(c.uncheckable), c.testable ? fixed(c.largestT, 0, 2) : "-",
                      c.testable ? integer(c.suspects) : "-"});
  }
  t.recommendedRow = mc.recommended;
  // The tests and the recommendation as Analiza.tra has them: its lines
  // after the table's legend.
  const std::vector<std::string> lines = comparisonLines(mc, d);
  bool after = false;
  for (const std::string& l : lines) {
    if (l.rfind("  Testy F", 0) == 0) after = true;
    if (!after) continue;
    std::size_t lead = l.find_first_not_of(' ');
    t.notes.push_back(lead == std::string::npos ? std::string() : l.substr(lead));
  }
  return t;
}

}  // namespace tp
