// The saved transformation as a JSON file.
//
// Every real is written twice: as a plain JSON number (the nearest double,
// for other readers) under its name, and under name + "_exact" as the
// shortest decimal text that reads back to the same 80-bit value, which
// the loader uses.  The loader refuses, with a Polish message naming the
// member, a file of another format or version, a member that is missing,
// of the wrong type or not finite, a plain number that is not the double
// of its exact text, counts that disagree, a coefficient count that
// does not fit the model and degree, and a file whose values are not the
// fit of its own control points (edited after it was saved).  The JSON
// text is read with bounds on its depth and size, the control points
// taken out one by one, so that a hostile file costs no more memory than
// a few times its own size.
#pragma once

#include <string>
#include <string_view>

#include "apply/saved_fit.h"

namespace tp {

inline constexpr const char* kSavedFitFormat = "transformacja-plaska/przeksztalcenie";
inline constexpr int kSavedFitVersion = 1;
// The version of a file that records a post-transformation correction
// (member "correction"): a program that knows only version 1 refuses it
// instead of applying the Hausbrandt correction in its place.
inline constexpr int kSavedFitCorrectionVersion = 2;
// The version of a file that records a PROJ conversion of the primary
// coordinates (member "conversion"), with a correction or without: a
// program that knows only versions 1 and 2 refuses it instead of applying
// the fit to unconverted coordinates.
inline constexpr int kSavedFitConversionVersion = 3;

// The JSON text (UTF-8, LF line ends, two-space indentation).
std::string savedFitJson(const SavedFit& fit);

// Parses the text; throws ApplyError (status 2) for anything that is not
// a complete saved transformation, or one whose values disagree with its
// own control points (saved_fit_check.h).
SavedFit parseSavedFit(std::string_view text);

// The same without that last check: every member as the file has it.
SavedFit parseSavedFitStructure(std::string_view text);

// Writes the file atomically (temporary name, then rename): a failure
// leaves the previous file as it was.  Throws ApplyError (3).
void writeSavedFit(const SavedFit& fit, const std::string& path);

// Reads and parses the file; ApplyError 3 when it cannot be read, 2 when
// its content is refused.
SavedFit loadSavedFit(const std::string& path);

// The name of coefficient k = 1..K of the model in report order: "a[0]",
// "b[0]", ... or "a[0,0]", ...
std::string coefficientName(std::int32_t model, std::int32_t degree, std::int32_t k);

// The exact text of an 80-bit value, as written to the file.
std::string exactText(long double v);

}  // namespace tp
