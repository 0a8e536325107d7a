// CSV files with their geometry in text columns.
//
// A CSV layer carries its geometry in one column of WKT text (named WKT,
// geom, geometry, the_geom or wkt_geom, in any case) or in a pair of
// coordinate columns: those named by --xy-fields, otherwise the columns
// named x and y.  x and y are the surveyors' axes, as in the coordinate
// lists: x north, y east.  The module reads every CSV value as text (no
// type detection), so every column other than the geometry keeps its text
// byte for byte; the coordinate columns are read with the list grammar
// (text/coordinate_text.h) into 80-bit values, as the list apply reads a
// list, and written back with the decimals of the saved run (or
// --decimals), as the list apply writes them.
//
// Written to CSV, the geometry goes back into the same columns.  A layer
// from any other format gets a WKT column in front (every digit of double,
// or the given decimals), or the coordinate columns --xy-fields names
// (points only).
#pragma once

#include <optional>
#include <string>

class GDALDataset;
class OGRLayer;
class OGRGeometry;

namespace tp::ogr {

// Where a CSV source layer has its geometry.
struct CsvSource {
  enum class Kind { None, Wkt, Xy } kind = Kind::None;
  std::string wktColumn;              // Kind::Wkt
  std::string xColumn, yColumn;       // Kind::Xy: north, east
  int wktField = -1, xField = -1, yField = -1;  // in the source layer
};

// The columns of a CSV source dataset (its first layer's fields, as the
// CSV driver reads them without options), and xyFields ("X,Y" or empty):
// throws ApplyError (2) when no geometry can be found or it is ambiguous.
CsvSource findCsvGeometry(OGRLayer* layer, const std::string& xyFields);

// The open options of the CSV driver for the source: the WKT column as
// the layer's geometry, every value as text.
std::string csvGeometryOpenOption(const CsvSource& s);

// Splits "X,Y" into its two names; false when it is not two non-empty
// names.
bool splitXyFields(const std::string& xyFields, std::string& x, std::string& y);

// The WKT text of a geometry: ISO form (Z and M named), every digit of
// double (17 significant), or exactly `decimals` decimals.
std::string wktText(const OGRGeometry& g, std::optional<int> decimals);

// The fixed-point text of a coordinate with the given decimals.
std::string coordinateText(long double v, int decimals);

}  // namespace tp::ogr
