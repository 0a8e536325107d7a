// The comparison of the models (diagnosis/model_comparison.h) as the cells
// of a table, for the analysis window: one row a candidate, its figures
// as Analiza.tra prints them, the recommended one marked, and the lines
// after the table (the F-tests and the recommendation with its reasons).
#pragma once

#include <string>
#include <vector>

#include "diagnosis/model_comparison.h"

namespace tp {

struct ComparisonTable {
  std::vector<std::string> header;             // UTF-8
  std::vector<std::vector<std::string>> rows;  // one a candidate, cells as the header
  int recommendedRow = -1;                     // -1: none
  std::vector<std::string> notes;              // the tests and the recommendation, one line each
};

// decimals: of the metres (m0, RMS LOO).
ComparisonTable comparisonTable(const ModelComparison& c, int decimals);

}  // namespace tp
