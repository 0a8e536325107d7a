// Whether coordinates have the value ranges of a Polish state grid system
// in the order x, y or only with x and y exchanged: the one clue to which
// of two lists was written as (y, x) when a similarity fits them far
// better with one list's axes exchanged (input_warnings.h), since
// exchanging the axes of either list gives the same fit.
//
// Ranges (metres; x is the northing, y the easting with its zone number):
//   PL-2000:  x 5 300 000 .. 6 200 000, y in one zone band
//             z 300 000 .. z 700 000 for z = 5, 6, 7, 8 million;
//   PL-UTM:   x 5 300 000 .. 6 200 000, y 100 000 .. 900 000;
//   PL-1992:  x 100 000 .. 800 000, y 100 000 .. 900 000.
// The bands enclose Poland with a margin.  PL-1992 alone rarely decides,
// since its x and y ranges overlap.
#pragma once

#include <cstdint>

namespace tp {

enum class AxisOrder { AsGiven, Exchanged, Unknown };

// Rows 1..n of the columns x and y.
AxisOrder gridAxisOrder(const long double* x, const long double* y, std::int32_t n);

}  // namespace tp
