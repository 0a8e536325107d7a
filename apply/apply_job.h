// One application of a saved transformation to a file, as the command line
// and the window start it: the saved file loaded, the input read as a
// list or as a vector dataset, the output written, and the outcome as
// Polish texts.  Safe to run on a worker thread; a cancel through the
// progress ends it without output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apply/progress.h"

namespace tp {

struct ApplyRequest {
  std::string transformation;  // the saved JSON
  std::string in, out;
  std::string driver;     // -f (a vector dataset)
  std::string targetCrs;  // --t_srs, instead of the saved one
  int threads = 0;
  bool hausbrandt = true;
  std::optional<int> decimals;  // lists: instead of the saved run's
};

struct ApplyOutcome {
  // 0 done, 1 done with invalid lines or geometries, 2 a wrong request or a
  // refused saved transformation, 3 a file error, also 1 after a cancel.
  int status = 0;
  bool cancelled = false;
  std::string summary;                // one line, for a finished application
  std::vector<std::string> problems;  // the refusal, invalid lines, warnings
};

// True when the request's input is read as a vector dataset.
bool isVectorRequest(const ApplyRequest& r);

// Never throws.
ApplyOutcome runApplyJob(const ApplyRequest& request, Progress& progress);

}  // namespace tp
