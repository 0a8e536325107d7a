// The exact fixed-point text of a long double.
//
// A long double is m * 2^e with a 64-bit integer significand m, so
// v * 10^d = m * 5^d * 2^(e + d) exactly, a 128-bit integer product shifted
// by e + d.  Rounding that product to an integer looks only at the bits
// shifted out, so the text is the correctly rounded decimal of the exact
// binary value, ties to even (only exact ties are ties): what
// std::to_chars gives, about ten times faster.
#pragma once

#include <cstddef>

namespace tp {

// The fixed text of v with d decimals (no filling): writes it to buf (at
// least 48 characters) and its length, and returns true, when v is finite,
// 0 <= d <= 18 and |v| * 10^d rounds below 2^63; returns false otherwise
// (the caller then uses std::to_chars).  A negative value keeps its minus
// sign even when every printed digit is zero ("-0.000"); zero itself, of
// either sign, is written without one.
bool fastFixedText(long double v, int decimals, char* buf, std::size_t& length);

// True when v lies within `margin` of a rounding boundary of its text with
// d decimals (a value half-way between two printed values, or zero, where
// "-0.00" meets "0.00"), so that a value within `margin` of v might print
// differently.  So a value known to within `margin` can be printed without
// computing it exactly unless this says otherwise.
bool nearRoundingBoundary(long double v, int d, long double margin);

}  // namespace tp
