// What the list reader saw in the point lines of a list, for the warnings
// on input that reads without an error but is plainly wrong: decimal
// commas, names longer than the 16 characters kept, invalid coordinate
// texts.  Fed by the reader itself (points/list_reader.h), so the list is
// read once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "points/list_reader.h"

namespace tp {

struct ListScan {
  std::int64_t pointLines = 0;
  // Point lines that look split at a decimal comma: "5750050,25;7452838,18"
  // gives the fields 5750050, 25, 7452838, ...: at least four fields, x a
  // plain integer and y an integer of at most four digits.
  std::int64_t decimalCommaLines = 0;
  std::int64_t longNames = 0;
  std::vector<std::string> firstLongNames;     // first fields as read, at most kShownLength bytes
  std::int64_t invalidPoints = 0;
  std::vector<std::string> firstInvalidNames;  // names as stored (cut to 16)

  static constexpr std::size_t kKeptNames = 5;
  static constexpr std::size_t kShownLength = 40;
};

class ListScanner final : public PointLineObserver {
 public:
  void pointLine(const LineFields& line, bool validX, bool validY) override;
  const ListScan& scan() const { return scan_; }

 private:
  ListScan scan_;
};

}  // namespace tp
