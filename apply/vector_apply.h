// A saved transformation applied to a vector dataset through GDAL/OGR.
//
// Every layer of the input is copied to the output with its name, its
// fields (names and types as far as the output format keeps them, a type
// it lacks written as text), its features' attributes and FIDs (where the
// format stores them); every vertex of every geometry goes through the
// transformation (ogr/vertex_pipeline.h), z and m kept.  Curves keep their
// type where the output format stores curves, otherwise GDAL linearises
// them when they are written.  CSV files carry their geometry in a WKT
// column or in x, y columns (ogr/csv_columns.h).
//
// Systems: a layer in another system than the transformation's primary
// one is refused unless it is reprojected into it first or taken as it
// is; a layer without a system is named in a warning.  The output is in
// the secondary system (the saved one or --a_srs), reprojected into
// --t_srs when given (into WGS 84 for KML and GPX, which hold nothing
// else).
//
// Faithfulness: the output is written into a temporary folder beside
// --out, read back with GDAL and compared with the input
// (ogr/read_back.h); every value, FID, geometry or field that did not
// survive is named in `losses`, GDAL's own warnings among them.  A failure
// or a cancel removes the folder and leaves nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apply/layer_choice.h"
#include "apply/progress.h"
#include "apply/transformation.h"
#include "text/text_files.h"

namespace tp {

// What becomes of a layer that says it is in another system than the
// transformation's primary one.
enum class LayerCrsPolicy {
  Refuse,     // ApplyError 2, nothing written
  Reproject,  // reprojected into the primary system first (--reproject-input)
  Ignore      // taken as if it were in the primary system (--ignore-input-srs)
};

struct VectorApplyOptions {
  int threads = 0;
  bool hausbrandt = true;
  std::string driver;  // -f; empty: from the output's extension, else the input's driver
  // The primary system the transformation was fitted in (the saved
  // crs.source); empty: not known.
  std::string sourceCrs;
  // The system of the transformed coordinates (--a_srs, else the saved
  // crs.target); empty: none.
  std::string resultCrs;
  std::string reprojectTo;  // --t_srs: the results reprojected into it
  LayerCrsPolicy layerCrs = LayerCrsPolicy::Refuse;
  // Every output coordinate rounded to these decimals; none: every digit.
  std::optional<int> decimals;
  // The coordinate columns of a CSV: --xy-fields ("X,Y", north then
  // east), and their decimals unless `decimals` is given.
  std::string xyFields;
  int csvDecimals = 4;
  // The control points' area (points/control_area.h): the margin in
  // metres (negative: the default), and whether a vertex outside it is
  // an error (ApplyError 2, nothing written).
  long double margin = -1;
  bool outsideIsError = false;
  // The layers and features written (--layer, -where, -sql, -dialect,
  // -nln); by default every layer whole under its own name.
  LayerChoice choice;
  std::vector<FileIdentity> keep;
};

struct VectorLayerSummary {
  std::string name;
  std::uint64_t features = 0, vertices = 0, failed = 0, invalid = 0;
  std::uint64_t outsideControl = 0, outsideControlFeatures = 0;
  std::uint64_t outsideSourceArea = 0, outsideTargetArea = 0;
};

struct VectorApplySummary {
  std::uint64_t layers = 0, features = 0, vertices = 0, failed = 0;
  std::uint64_t invalid = 0;  // CSV rows whose coordinate text is not a number
  std::uint64_t outsideControl = 0, outsideControlFeatures = 0;
  long double margin = 0;  // of the control points' area, metres
  std::string driver;
  std::vector<VectorLayerSummary> perLayer;
  std::vector<std::string> warnings;  // nothing lost
  std::vector<std::string> losses;    // what the output does not keep
  double seconds = 0;
};

// True when the path names what the command should read as a vector
// dataset: a folder, or a name with the extension of a vector format
// (.dxf .shp .gpkg .geojson .json .gml .fgb .csv .kml .sqlite .tab .mif
// .gpx, in any case).
bool looksLikeVectorDataset(const std::string& path);

// Runs in the GDAL module (geodata_module.h), loaded on the first call.
// ApplyError 2 for a wrong call or refused data (an unknown driver, an
// output that is the input, a layer in another system, a CSV without
// geometry, KML without a system, points outside the control area with
// outsideIsError), 3 for a dataset that cannot be read or written or a
// module that cannot be loaded, 1 for a cancel.
VectorApplySummary applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                                  const VectorApplyOptions& options, Progress& progress);

}  // namespace tp
