// The table of the check points, as Analiza.tra and the protocol list it.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/check_points.h"

namespace tp {

// Appends the lines (Windows-1250, without line ends): the column header,
// one line per check point found in xy1 (name, dX, dY, d with d decimals),
// their root mean squares, the meaning of dX, dY, and the excluded names
// missing in xy1, with an invalid coordinate text or missing in xy2.
void appendCheckPointTable(std::vector<std::string>& lines, const CheckPoints& checks, int decimals);

}  // namespace tp
