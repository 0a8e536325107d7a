// One application of a saved transformation to a file, as the command line
// and the window start it: the saved file loaded, the input read as a
// list or as a vector dataset, the output written, and the outcome as
// Polish texts.  Safe to run on a worker thread; a cancel through the
// progress ends it without output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apply/layer_choice.h"
#include "apply/progress.h"

namespace tp {

struct ApplyRequest {
  std::string transformation;  // the saved JSON
  std::string in, out;
  std::string driver;       // -f (a vector dataset)
  std::string targetCrs;    // --t_srs: the results reprojected into it (vector data)
  std::string assignedCrs;  // --a_srs: the system of the results, instead of the saved one
  bool reprojectInput = false;  // --reproject-input: layers in another system reprojected first
  bool ignoreInputCrs = false;  // --ignore-input-srs: layers in another system taken as they are
  std::string xyFields;         // --xy-fields X,Y: a CSV's coordinate columns
  std::optional<long double> margin;  // --margin M: of the control points' area, metres
  bool noExtrapolation = false;       // --no-extrapolation: a point outside that area is an error
  int threads = 0;
  bool hausbrandt = true;
  // Lists and CSV coordinate columns: instead of the saved run's; other
  // vector data: every coordinate rounded (otherwise every digit kept).
  std::optional<int> decimals;
  // Vector data: the layers and features written (--layer, -where, -sql,
  // -dialect, -nln).
  LayerChoice choice;
  // A raster input (a scanned sheet): xy1 holds its pixels' column and
  // row (--pixels) or lies in its own georeference; metres per output
  // pixel; resampling; the approximation's error in source pixels; the
  // overviews (apply/raster_apply.h).
  bool pixels = false;
  std::optional<double> resolution, maxError;
  std::string resampling;
  bool overviews = true;
};

struct ApplyOutcome {
  // 0 done, 1 done with invalid lines or geometries or with anything of
  // the input the output does not keep, 2 a wrong request, refused data
  // or a refused saved transformation, 3 a file error, also 1 after a
  // cancel.
  int status = 0;
  bool cancelled = false;
  std::string summary;                // one line, for a finished application
  std::vector<std::string> problems;  // the refusal, invalid lines, losses, warnings
};

// True when the request's input is read as a raster (input_kind.h).
bool isRasterRequest(const ApplyRequest& r);

// True when the request's input is read as a vector dataset.
bool isVectorRequest(const ApplyRequest& r);

// Never throws.
ApplyOutcome runApplyJob(const ApplyRequest& request, Progress& progress);

}  // namespace tp
