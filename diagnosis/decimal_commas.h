// Which point lines of a list were written with a decimal comma.  The
// comma separates fields in the lists, so "5750050,25 7452838,18" reads as
// x = 5750050, y = 25 without an error; a list in whole metres with a code
// after y ("101 3045 3414 12") has the same fields and is read right.  The
// candidates of the list scan (list_scan.h) are decided against the other
// point lines of the list:
//   - a line split after x (shape XComma) is a comma line when the next
//     number is ten times nearer to the median y of the other lines than
//     the y read (the digits after the comma), or when the digits after
//     the comma are as many as the decimals the other lines write in x, or
//     as many as those of the field after the next number ("A,B C,D"),
//     with the next number within the range of y of the other lines;
//   - a line split after y (shape YComma) is one when its last digits are
//     as many as the decimals the other lines write in y;
//   - with fewer than three other lines (the whole list looks alike) the
//     XComma lines are comma lines together when a field after x begins
//     with a zero ("05"), when most lines have as many digits after both
//     commas, or when the numbers after the digits are typically a hundred
//     times larger than the digits (coordinates against fractions).
// The range of y is that of the other lines, widened by its width and a
// metre on each side (a point of the same area may lie beyond the others).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/list_scan.h"

namespace tp {

struct CommaLine {
  std::int64_t line = 0;
  std::string name;     // as stored (Windows-1250)
  std::string written;  // the coordinates as they were probably written: "5750050,25 7452838,18"
  CommaCandidate::Shape shape = CommaCandidate::XComma;
  double readX = 0, readY = 0;  // as the reader took them
};

std::vector<CommaLine> decimalCommaLines(const ListScan& scan);

}  // namespace tp
