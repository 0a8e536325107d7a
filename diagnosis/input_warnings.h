// Warnings on input that reads without an error but is plainly wrong.
// Each is a Polish sentence (UTF-8); none of them changes a result.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/check_points.h"
#include "diagnosis/decimal_commas.h"
#include "diagnosis/list_scan.h"
#include "points/control_points.h"

namespace tp {

// Decimal commas (the lines decimalCommaLines found, named), names cut to
// 16 characters, invalid coordinate texts; `list` is "xy1" or "xy2".
void addListWarnings(const ListScan& scan, const std::vector<CommaLine>& commas, const char* list,
                     std::vector<std::string>& out);

// After matching: one list's x and y exchanged (a similarity fit of the
// control points with one list's x and y exchanged at least 100 times
// better than as given, and then nearly without rotation; which list is
// told by the value ranges of the state grids, grid_ranges.h), or systems
// of opposite orientation: the best affine map reverses the orientation
// and a similarity with a reflection fits at least 10 times better than
// one without.  A blunder or a decimal comma can turn the sign of the
// affine map alone; the reflected similarity then fits no better, and
// with decimal-comma lines in the lists (commaLines) no mirror image is
// told at all: the commas explain the misfit.
void addOrientationWarnings(const ControlColumns& points, bool commaLines, std::vector<std::string>& out);

// Excluded names that are not common points.
void addExclusionWarnings(const CheckPoints& checks, std::vector<std::string>& out);

}  // namespace tp
