// Number formats of the protocol, the result files and the monitor.  The
// decimal separator is always "."; nothing here depends on the C locale.
//
//   fixed(v, w, d):   fixed-point with exactly d decimals, a leading "-"
//                     for a negative value, right-aligned in w characters,
//                     never cut (a longer number lengthens the field).  A
//                     value whose printed digits are all zero carries no
//                     minus sign.  A value that is not finite (never
//                     produced by a successful fit) fills the field with
//                     '*' instead of printing "nan" or "inf".
//   scientific(v):    23 characters: blank or "-", one digit, ".", 14
//                     digits, "E", the exponent's sign and four digits;
//                     zero is " 0.00000000000000E+0000".
//   monitorFigure(v, d): d decimals, rounded to at most 10 significant
//                     digits, the integer part grouped with the thousands
//                     separator of the user's locale (none in the C
//                     locale).  When 10 significant digits leave fewer
//                     than d decimals, the remaining decimals are zeros
//                     (and an integer part of more than 10 digits ends in
//                     zeros).  A value that is not finite prints as d + 2
//                     '*'; so does fixed() in a field narrower than that.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run/point_name.h"

namespace tp {

void appendFixed(std::string& out, long double v, int width, int decimals);
// The fixed text of v with d decimals (no filling) by the exact integer
// method: writes it to buf (at least 48 characters) and its length, and
// returns true, when v is finite, 0 <= d <= 18 and |v| * 10^d rounds below
// 2^63; returns false otherwise (appendFixed then uses std::to_chars).
bool fastFixedText(long double v, int decimals, char* buf, std::size_t& length);
std::string fixed(long double v, int width, int decimals);

void appendScientific(std::string& out, long double v);
std::string scientific(long double v);

void appendInt(std::string& out, long long v);
std::string integer(long long v);

// The name right-aligned in a field of 16 characters (bytes as read).
void appendName16(std::string& out, const PointName& name);

std::string monitorFigure(long double v, int decimals);
std::string monitorFigure(long double v, int decimals, std::string_view thousandsSeparator);  // groups of 3
// grouping as nl_langinfo(GROUPING) gives it ("\3" = groups of three).
std::string monitorFigure(long double v, int decimals, std::string_view thousandsSeparator,
                          std::string_view grouping);

// The digit grouping of a locale: its thousands separator in UTF-8 and
// its grouping rule; both empty when the locale groups nothing.
struct NumericGrouping {
  std::string separator;
  std::string grouping;
};
// LC_NUMERIC of the environment (newlocale with ""), read afresh; the
// process locale is neither used nor changed.
NumericGrouping numericGroupingFromEnvironment();
// The same, read once at the first call.
const NumericGrouping& userNumericGrouping();

// The thousands separator of the user's locale (LC_NUMERIC), UTF-8; empty
// in the C locale.
const std::string& userThousandsSeparator();

}  // namespace tp
