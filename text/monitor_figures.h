// Figures of the monitor lines: d decimals, rounded to at most 10
// significant digits, the integer part grouped with the thousands separator
// of the user's locale (none in the C locale).  When 10 significant digits
// leave fewer than d decimals, the remaining decimals are zeros (and an
// integer part of more than 10 digits ends in zeros); the form never turns
// scientific.  A value that is not finite prints as d + 2 '*'.
#pragma once

#include <string>
#include <string_view>

namespace tp {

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
