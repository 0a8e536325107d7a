// A deliberately plain model of the coordinate-list rules, used to check
// the real reader against: the field splitter as a literal character loop
// with growing slots, the coordinate grammar as a direct scan, and the
// value by strtold on the whole digit string (glibc rounds correctly for
// any length).  Nothing here is fast; everything here is short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tp::reference {

// The separators: NUL, TAB, blank, comma, semicolon.
bool isSeparator(unsigned char c);

// The fields of one line by the character loop: count = 1 with an empty
// slot, append field characters, open a new slot where a field ends, and
// drop the last slot when it stayed empty.
std::vector<std::string> splitFields(std::string_view line);

// The coordinate grammar and value.  Returns false for an invalid text
// (including a value beyond the largest finite 80-bit value).
bool coordinate(std::string_view text, long double& value);

struct Point {
  std::string name;   // the first 16 bytes of field 1
  std::string token;  // field 1 whole
  long double x = 0, y = 0;
  bool xValid = true, yValid = true;
};

struct ListOutcome {
  std::vector<Point> points;  // at most capacity
  bool overflow = false;      // a point line beyond the capacity was met
  std::string protocol;       // Windows-1250 bytes with CR LF
  std::string errLog;
  bool errorPanel = false;
};

// Reads a whole list as the rules say: data end at the first Ctrl-Z,
// lines end at LF, every CR dropped, a point line has at least three
// fields and field 1 other than "0".  xy2 selects the label of the count
// line and of the overflow line.
ListOutcome readList(std::string_view bytes, std::int32_t capacity, bool xy2);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool validUtf8(std::string_view bytes);

}  // namespace tp::reference
