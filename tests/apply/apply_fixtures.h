// Saved transformations for the tests of the apply layer: one fitted by a
// real run on an example, and a plain shift whose results are known.
#pragma once

#include <cstring>
#include <string>

#include "apply/saved_fit.h"
#include "fit/run_settings.h"
#include "run/run_driver.h"
#include "shift_fit.h"
#include "temp_folder.h"

namespace tp::testsupport {

inline bool sameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The run of an example (examples/<name>) copied into folder, with the
// settings; returns the recorded fit (unknowns -1 when none was recorded).
// The workspace keeps the run's tables.
SavedFit runExample(const std::string& name, const TempFolder& folder, RunSettings settings, RunWorkspace& ws);

}  // namespace tp::testsupport
