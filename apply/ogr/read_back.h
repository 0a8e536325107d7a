// The written dataset read back with GDAL, as its receiver will read it,
// and compared with the source feature by feature: every attribute value
// (after the same type conversion the writer made), the FIDs that were to
// be kept, whether each geometry is there, empty or missing, its
// dimensions (z, m) and its number of vertices.  What differs is a loss
// the summary names; an output that GDAL cannot open, or that holds fewer
// features than were written (a file cut short by a full disk or a file
// size limit, which most text drivers do not notice), is a failed write.
//
// The coordinates themselves are not compared: the writer chose the
// drivers' options that keep every digit of double (or the decimals
// asked for).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ogr_feature.h>

#include "apply/ogr/output_fields.h"

class GDALDataset;
class OGRLayer;

namespace tp::ogr {

struct WrittenLayer {
  OGRLayer* source = nullptr;
  std::string outputName;  // the output layer's name as the driver gave it
  OGRwkbGeometryType outputType = wkbUnknown;
  // The output layer's definition as it was written (cloned, kept alive).
  std::shared_ptr<OGRFeatureDefn> written;
  FieldPlan plan;
  bool emptiesKept = true;  // empty geometries written as such
  bool builtPoints = false;  // points made from a CSV's coordinate columns
  // Source fields whose text the writer made new (a CSV's geometry columns).
  std::vector<int> newText;
  // Positions (from 0, in the source's order) of features not written,
  // and of features written without the geometry the source has (it
  // could not be transformed), both ascending.
  std::vector<std::uint64_t> skipped, nulled;
  // Source positions whose CSV coordinate text was invalid (written as
  // they were, without geometry), ascending.
  std::vector<std::uint64_t> invalid;
  std::uint64_t features = 0;  // written
};

struct ReadBackResult {
  std::vector<std::string> losses;  // Polish, one line each
  std::vector<std::string> notes;
};

// Throws ApplyError (3) when the output cannot be opened or a layer holds
// another number of features than was written.
ReadBackResult readBack(const std::string& outputPath, const std::string& driverName,
                        const std::vector<WrittenLayer>& layers);

}  // namespace tp::ogr
