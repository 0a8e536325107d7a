#include "diagnosis/list_scan.h"

namespace tp {

namespace {

bool digits(std::string_view s, std::size_t most) {
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty() || s.size() > most) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

void ListScanner::pointLine(const LineFields& line, bool validX, bool validY) {
  ++scan_.pointLines;
  const std::string_view name = line.field(1);
  if (name.size() > 16) {
    if (scan_.firstLongNames.size() < ListScan::kKeptNames)
      scan_.firstLongNames.emplace_back(name.substr(0, ListScan::kShownLength));
    ++scan_.longNames;
  }
  if (!validX || !validY) {
    if (scan_.firstInvalidNames.size() < ListScan::kKeptNames) scan_.firstInvalidNames.emplace_back(name.substr(0, 16));
    ++scan_.invalidPoints;
  }
  if (line.count() >= 4 && digits(line.field(2), 64) && digits(line.field(3), 4)) ++scan_.decimalCommaLines;
}

}  // namespace tp
