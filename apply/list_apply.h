// A saved transformation applied to a coordinate list of any size.
//
// The list grammar is that of xy1: a point line has at least three fields
// and a first field other than "0"; fields 2 and 3 are x and y.  Each point
// line is written again with those two fields replaced by the transformed
// X and Y (fixed-point, the given decimals) and every other byte as it was
// (the point number, further fields, separators, the line end); skipped
// lines, lines with an invalid coordinate and everything from a Ctrl-Z on
// are copied unchanged.  The list is read in blocks of whole lines and the
// blocks are transformed on several threads and written in their order, so
// memory does not grow with the list (only with its longest line) and the
// output is the same, byte for byte, for every number of threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apply/crs.h"
#include "apply/progress.h"
#include "apply/transformation.h"
#include "points/control_area.h"
#include "text/text_files.h"

namespace tp {

struct ListApplyOptions {
  int threads = 0;         // 0: every core
  bool hausbrandt = true;  // false: the model alone
  int decimals = 4;        // 0..9
  std::vector<FileIdentity> keep;  // further files the output must not be (the saved transformation)
  // The control points' area (points/control_area.h) the points are
  // counted against: its margin in metres (negative: the default), and
  // whether a point outside it is an error (ApplyError 2, no output).
  long double margin = -1;
  bool outsideIsError = false;
  // The area itself; applyToList makes it from the saved control points
  // and the margin, a caller of applyToBlock may give its own (none: not
  // counted).  It is in the system of the saved control points: after a
  // saved PROJ step the points are tested once converted by it.
  const ControlArea* area = nullptr;
  // The areas of use of the primary and the secondary system (crs.h):
  // points before and after the transformation outside them are counted.
  CrsArea sourceArea, targetArea;
};

struct InvalidLine {
  std::uint64_t line = 0;  // from 1
  std::string number;      // the point number as in the file
};

struct ListApplySummary {
  std::uint64_t lines = 0, points = 0, invalid = 0;
  std::vector<InvalidLine> firstInvalid;  // the first 100, in list order
  std::uint64_t outside = 0;              // points outside the control points' area
  std::vector<InvalidLine> firstOutside;  // the first 10, in list order
  long double margin = 0;                 // of that area, metres
  std::uint64_t outsideSourceArea = 0, outsideTargetArea = 0;  // of the systems' areas of use
  double seconds = 0;
};

inline constexpr std::size_t kReportedInvalidLines = 100;
inline constexpr std::size_t kReportedOutside = 10;

// Reads the list at in, writes the output under a temporary name beside
// out and renames it to out at the end.  Refuses (ApplyError 2) an out
// that is the input or a link to it, and with outsideIsError a list with
// a point outside the control points' area; any read or write failure, or
// a cancel, throws ApplyError (3, or 1 for a cancel) and leaves no output.
ListApplySummary applyToList(const Transformation& t, const std::string& in, const std::string& out,
                             const ListApplyOptions& options, Progress& progress);

// One block of whole lines (the last may lack its LF when it ends the
// data) transformed into out; invalid lines appended to invalid with their
// numbers counted from firstLine.  Exposed for the tests and the fuzzer.
struct BlockResult {
  std::uint64_t lines = 0, points = 0, invalid = 0, outside = 0;
  std::uint64_t outsideSourceArea = 0, outsideTargetArea = 0;
  std::vector<InvalidLine> firstOutside;  // up to kReportedOutside
};
BlockResult applyToBlock(const Transformation& t, std::string_view block, std::uint64_t firstLine,
                         const ListApplyOptions& options, std::string& out, std::vector<InvalidLine>& invalid);

}  // namespace tp
