// The fields of an output layer, made from the source layer's: each with
// its name and type where the output format stores them, otherwise with a
// type that keeps the value (a date with time, a list or binary data as
// text where the format has no such type), every change named.
//
// FIDs: a source layer with a FID column (GeoPackage, SQLite, ...) keeps
// its FIDs, and the column its name, where the output format stores FIDs
// (GeoPackage, SQLite, GeoJSON, GML), as ogr2ogr -preserve_fid does;
// elsewhere they go into an attribute named like the FID column, so that
// joins on them still work, unless they are just the row numbers 1..n.
#pragma once

#include <string>
#include <vector>

#include "apply/ogr/csv_columns.h"

class GDALDriver;
class OGRLayer;

namespace tp::ogr {

// How the geometry of a CSV output layer is written.
struct CsvTarget {
  enum class Kind {
    None,           // not a CSV output
    SourceColumns,  // the source's own CSV columns, with new text
    Wkt,            // a WKT column in front
    Xy              // the coordinate columns xColumn, yColumn in front
  } kind = Kind::None;
  std::string wktColumn = "WKT", xColumn, yColumn;
};

struct FieldPlan {
  std::vector<int> map;          // source field -> output field, -1: not written
  int wktField = -1;             // output field with the geometry as WKT
  int xField = -1, yField = -1;  // output fields with the coordinates (north, east)
  int fidField = -1;             // output field with the source FID
  bool keepFid = false;          // the output feature gets the source FID
  std::vector<std::string> notes;   // what changed without a loss
  std::vector<std::string> losses;  // what was not kept
};

// The layer creation option that names the FID column, if the driver
// takes one and the source layer has a FID column ("FID=name").
std::string fidColumnOption(OGRLayer* source, GDALDriver* driver);

// Creates the output layer's fields and says what became of each.
FieldPlan createOutputFields(OGRLayer* source, OGRLayer* output, GDALDriver* driver, const CsvTarget& csvTarget,
                             bool fidsAreRowNumbers);

// True when the layer's FIDs are known to be 1..n in order (GeoPackage
// and SQLite are asked; any other source: false).
bool fidsAreRowNumbers(GDALDataset* source, OGRLayer* layer);

}  // namespace tp::ogr
