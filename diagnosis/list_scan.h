// What the list reader saw in the point lines of a list, for the warnings
// on input that reads without an error but is plainly wrong: decimal
// commas, names longer than the 16 characters kept, invalid coordinate
// texts.  Fed by the reader itself (points/list_reader.h), so the list is
// read once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "points/list_reader.h"

namespace tp {

// A point line whose fields could be coordinates split at a decimal comma
// ("5750050,25 7452838,18" gives the fields 5750050, 25, 7452838, 18): x a
// whole number, then a field of 1 to 4 digits, then a number (the shape
// `XComma`); or x and y whole numbers followed by a field of 1 to 4 digits
// (`YComma`: "5750050.12 7452838,18" loses only the fraction of y).  A
// list in whole metres with a code after y has the same shape, so the
// decision is made on the whole list (decimal_commas.h).
struct CommaCandidate {
  enum Shape : std::uint8_t { XComma, YComma };
  Shape shape = XComma;
  std::int64_t line = 0;     // in the list, from 1
  std::string name;          // as stored (cut to 16)
  std::string text;          // fields 2 to 4 (5), as read, joined by blanks
  double a = 0, b = 0, c = 0;  // fields 2, 3, 4 as numbers
  std::uint8_t bDigits = 0;    // digits of field 3
  bool bLeadingZero = false;   // field 3 begins with 0 and has more digits
  std::uint8_t dDigits = 0;    // digits of field 5 when it is 1 to 4 digits, else 0
  std::uint8_t cDigits = 0;    // digits of field 4 (YComma)
};

struct ListScan {
  std::int64_t pointLines = 0;
  std::int64_t longNames = 0;
  std::vector<std::string> firstLongNames;     // first fields as read, at most kShownLength bytes
  std::int64_t invalidPoints = 0;
  std::vector<std::string> firstInvalidNames;  // names as stored (cut to 16)

  // Candidates of a decimal comma, and of the other valid point lines y
  // and the decimals written in x and in y (0 to 9; 10 for more).
  std::vector<CommaCandidate> commaCandidates;
  std::vector<double> plainY;
  std::array<std::int64_t, 11> xDecimals{}, yDecimals{};

  static constexpr std::size_t kKeptNames = 5;
  static constexpr std::size_t kShownLength = 40;
};

class ListScanner final : public PointLineObserver {
 public:
  void pointLine(const LineFields& line, std::int64_t lineNumber, bool validX, bool validY) override;
  const ListScan& scan() const { return scan_; }

 private:
  ListScan scan_;
};

}  // namespace tp
