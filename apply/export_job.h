// The exports of a saved transformation for other programs, as the
// command line (--export) starts them: the model as a PROJ pipeline
// (apply/model_pipeline.h), the control points as a GCP list for GDAL's
// utilities and as a .points file of the QGIS georeferencer, and the
// affine model as a world file (apply/control_point_exports.h).  Every
// text is made before the first file is written, so a refusal writes
// nothing; each file is written whole or not at all (text/output_file.h).
#pragma once

#include <string>

#include "apply/apply_job.h"
#include "apply/control_point_exports.h"

namespace tp {

struct ExportRequest {
  std::string transformation;  // the saved JSON
  // Output paths; an empty one is not written.
  std::string pipeline, gcp, points, world;
  std::string sourceWorld;  // the world file of a raster georeferenced in the primary system
  PrimaryAxes axes = PrimaryAxes::Survey;
};

// Never throws; status 0 done, 2 a wrong request or a refused saved
// transformation, 3 a file error.
ApplyOutcome runExportJob(const ExportRequest& request);

}  // namespace tp
