// Number fields of the protocol and the result files.  The decimal
// separator is always "."; nothing here depends on the C locale.
//
//   fixed(v, w, d):   fixed-point with exactly d decimals, a leading "-"
//                     for a negative value, right-aligned in w characters,
//                     never cut (a longer number lengthens the field).  A
//                     negative value keeps its "-" when every printed
//                     digit is zero ("-0.000"); zero itself (also -0.0)
//                     is written without a sign.  A value that is not
//                     finite (never
//                     produced by a successful fit) fills the field with
//                     '*' instead of printing "nan" or "inf" (at least
//                     d + 2 of them).
//   scientific(v):    23 characters: blank or "-", one digit, ".", 14
//                     digits, "E", the exponent's sign and four digits;
//                     zero is " 0.00000000000000E+0000".
//   integer(v):       plain decimal, no filling.
#pragma once

#include <string>

namespace tp {

void appendFixed(std::string& out, long double v, int width, int decimals);
std::string fixed(long double v, int width, int decimals);

void appendScientific(std::string& out, long double v);
std::string scientific(long double v);

void appendInt(std::string& out, long long v);
std::string integer(long long v);

}  // namespace tp
