// The raster part of one application (apply_job.h): a scanned sheet
// warped into a GeoTIFF (raster_apply.h), its options checked and its
// outcome in Polish.
#pragma once

#include <vector>

#include "apply/apply_job.h"
#include "apply/transformation.h"
#include "text/text_files.h"

namespace tp {

// o holds what the application found before (the folder's lock); the
// summary, the warnings and the status are added.  Throws ApplyError.
void applyRasterRequest(const ApplyRequest& r, const Transformation& t, const std::vector<FileIdentity>& keep,
                        Progress& progress, ApplyOutcome& o);

}  // namespace tp
