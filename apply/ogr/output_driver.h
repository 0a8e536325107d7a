// The GDAL driver of a vector apply's output and whether it can hold the
// layers chosen, both settled before anything is written.
//
// The driver is the one -f names; without -f, the one of --out's extension
// (apply/vector_formats.h); for --out without an extension (a folder) or
// with the input's own extension, the input's.  Any other extension is
// refused: the result would be a dataset of the input's format under a
// name that says another (a GeoPackage named .txt or .geojsonl).
//
// A format whose file holds one layer (GeoJSON, FlatGeobuf, MapInfo, DXF,
// ...) takes several layers only as a folder of files, where GDAL can
// write one (FlatGeobuf, MapInfo); CSV and Shapefile, which write a file
// per layer, are left to the dataset output's rule of the files beside
// --out.  Refusals are ApplyError 2 in Polish.
#pragma once

#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace tp::ogr {

// The driver's name as -f gives it (not yet checked to exist), from the
// rules above; src is the open input.
std::string outputDriverName(const std::string& forced, const std::string& out, const std::string& in,
                             GDALDataset& src);

// Refuses several layers for a format that holds one in a file.
void checkLayersFit(GDALDriver& driver, const std::string& out, const std::vector<OGRLayer*>& layers);

}  // namespace tp::ogr
