// A saved transformation applied to a vector dataset through GDAL/OGR.
//
// Every layer of the input is copied to the output with its name, its
// fields (names and types as far as the output driver keeps them) and its
// features' attributes; every geometry goes through
// SurveyAxesTransformation (ogr/survey_axes.h), so OGR walks every vertex and
// keeps z and m.  Curves keep their type where the output driver stores
// curves, otherwise GDAL linearises them when they are written.  The
// output's spatial reference is the target system given (the saved one
// or --t_srs), none otherwise.  The dataset is written into a temporary
// folder beside the output and its files are renamed into place at the
// end; a failure or a cancel removes the folder and leaves nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apply/progress.h"
#include "apply/transformation.h"
#include "text/text_files.h"

namespace tp {

struct VectorApplyOptions {
  int threads = 0;
  bool hausbrandt = true;
  std::string driver;     // -f; empty: from the output's extension, else the input's driver
  std::string targetCrs;  // empty: none
  // The primary system the transformation was fitted in (the saved
  // crs.source): a layer that says it is in another system is named in
  // the summary's warnings, and transformed all the same.
  std::string sourceCrs;
  std::vector<FileIdentity> keep;
};

struct VectorApplySummary {
  std::uint64_t layers = 0, features = 0, vertices = 0, failed = 0;
  std::string driver;
  std::vector<std::string> warnings;
  double seconds = 0;
};

// True when the path names what the command should read as a vector
// dataset: a folder, or a name with the extension of a vector format
// (.dxf .shp .gpkg .geojson .json .gml .fgb .csv .kml .sqlite .tab .mif
// .gpx, in any case).
bool looksLikeVectorDataset(const std::string& path);

// Runs in the GDAL module (geodata_module.h), loaded on the first call.
// ApplyError 2 for a wrong call (an unknown driver, an output that is the
// input), 3 for a dataset that cannot be read or written or a module that
// cannot be loaded, 1 for a cancel.
VectorApplySummary applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                                  const VectorApplyOptions& options, Progress& progress);

}  // namespace tp
