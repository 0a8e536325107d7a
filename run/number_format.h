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
//                     digits, the integer part grouped by three with the
//                     thousands separator of the user's locale (none in
//                     the C locale).
#pragma once

#include <string>
#include <string_view>

#include "run/point_name.h"

namespace tp {

void appendFixed(std::string& out, long double v, int width, int decimals);
std::string fixed(long double v, int width, int decimals);

void appendScientific(std::string& out, long double v);
std::string scientific(long double v);

void appendInt(std::string& out, long long v);
std::string integer(long long v);

// The name right-aligned in a field of 16 characters (bytes as read).
void appendName16(std::string& out, const PointName& name);

std::string monitorFigure(long double v, int decimals);
std::string monitorFigure(long double v, int decimals, std::string_view thousandsSeparator);

// The thousands separator of the user's locale (LC_NUMERIC), UTF-8; empty
// in the C locale.
const std::string& userThousandsSeparator();

}  // namespace tp
