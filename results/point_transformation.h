// Transformation of every point with its Hausbrandt correction, the
// listing before and after transformation and the three result files.
#pragma once

#include "fit/fit_report.h"
#include "points/point_tables.h"
#include "text/report.h"
#include "fit/run_settings.h"
#include "text/output_file.h"
#include "results/post_correction.h"

namespace tp {

struct ResultFiles {
  OutputFile& xy;      // xy.tra
  OutputFile& xySk;    // xy_sk.tra
  OutputFile& xySk1;   // xy_sk1.tra
};

// threads: 0 = as many as the machine has, 1 = the serial loop.  The
// files are byte-identical for every thread count.  correction: the
// correction of a run that asks for one (nullptr: Hausbrandt, as
// specified); the protocol's texts then name the correction used.
void TransformAndWrite(const PointTables& tables, const SettledSettings& settings, const FitResult& fit,
                       Report& channels, ResultFiles files, int threads,
                       const PostCorrection* correction = nullptr);

}  // namespace tp
