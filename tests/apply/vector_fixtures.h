// Vector datasets for the apply tests, written and read with GDAL itself:
// the vertices and attributes of every feature, the fixtures, and the list
// apply of the same vertices that a vector apply must agree with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <ogr_core.h>

#include "apply/progress.h"
#include "apply/transformation.h"
#include "apply/vector_apply.h"
#include "temp_folder.h"

class OGRGeometry;

namespace tp::testsupport {

struct Silent : Progress {
  void update(std::uint64_t, std::uint64_t, std::uint64_t) override {}
};

struct Vertex {
  double x, y, z;
};

void collect(const OGRGeometry* g, std::vector<Vertex>& out);

struct Feature {
  long long fid = -1;
  std::vector<Vertex> vertices;
  std::vector<std::string> names, values;  // fields by name, values as GDAL's text ("<null>" for null)
  std::vector<OGRFieldType> types;
  std::string geometryType;  // "" without geometry
  bool empty = false;        // an empty geometry
};

struct Layer {
  std::string name, fidColumn, srsCode;  // srsCode: the authority code, "" without a system
  std::vector<Feature> features;
};

// Every layer of the dataset (open options as "NAME=VALUE").
std::vector<Layer> readLayers(const std::string& path, const std::vector<std::string>& openOptions = {});
// The features of all layers in order; srsCode gets the last layer's code.
std::vector<Feature> readAll(const std::string& path, std::string* srsCode = nullptr);

// The fixture of points, lines, a polygon with a hole, multi lines and z,
// in the area of the powiat example (GDAL order: x east, y north), with
// the fields nr, nazwa (Polish letters), wys, data (not for DXF).
void writeFixture(const std::string& path, const char* driverName, bool multiType);

// A GeoPackage of every field type, Polish letters, FIDs 7, 17, 27 under
// the FID column id_obiektu, an empty point and z: layer "punkty"; with
// lines, a second layer "linie" with a feature without geometry.
void writeRichFixture(const std::string& path, bool withLines);

// The list apply of the vertices (x north = GDAL y, y east = GDAL x) with
// nine decimals; each pair is (X, Y).
std::vector<std::pair<long double, long double>> listApply(const Transformation& t, const std::vector<Vertex>& v,
                                                          const TempFolder& f);

void expectVerticesAsTheListApply(const Transformation& t, const std::vector<Feature>& in,
                                  const std::vector<Feature>& out, const TempFolder& f, double tolerance = 2e-9);

// Every message of a summary in one text, for finding a piece of it.
std::string messages(const VectorApplySummary& s);

}  // namespace tp::testsupport
