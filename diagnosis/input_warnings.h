// Warnings on input that reads without an error but is plainly wrong.
// Each is a Polish sentence (UTF-8); none of them changes a result.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/check_points.h"
#include "diagnosis/list_scan.h"
#include "points/control_points.h"

namespace tp {

// Decimal commas in most point lines, names cut to 16 characters, invalid
// coordinate texts; `list` is "xy1" or "xy2".
void addListWarnings(const ListScan& scan, const char* list, std::vector<std::string>& out);

// After matching: one list's x and y exchanged (a similarity fit of the
// control points with xy2's x and y exchanged at least 100 times better
// than as given, and then nearly without rotation), or systems of opposite
// orientation (the best affine map reverses the orientation).
void addOrientationWarnings(const ControlColumns& points, std::vector<std::string>& out);

// Excluded names that are not common points.
void addExclusionWarnings(const CheckPoints& checks, std::vector<std::string>& out);

}  // namespace tp
