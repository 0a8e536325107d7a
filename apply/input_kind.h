// Whether the input of --apply is a coordinate list, a vector dataset or a
// raster,
// and whether the output name fits what will be written, decided from
// both names and from the input's first bytes.  Plain bytes: no GDAL.
//
// The input is a vector dataset when a driver is named (-f) or it is a
// folder.  Otherwise it is a raster when its first bytes are those of
// TIFF, PNG, JPEG, JPEG 2000 or GIF; a vector dataset when they are those
// of a binary vector format (a ZIP archive, SQLite/GeoPackage, a
// shapefile, FlatGeobuf, gzip); a raster when its name has a raster's
// extension (raster_apply.h); a vector dataset when its name has the
// extension of a vector format other than .csv, and when its text begins
// as GeoJSON ("{") or XML ("<") does.  A .csv whose first line with text
// is a point line of a coordinate list (a number, x and y without a
// header) is a list; any other .csv is a CSV layer.  Anything
// else is a list.
//
// A list is written as a list: an output name with the extension of
// another vector format than .csv (x.gpkg, x.shp, ...) is refused.
#pragma once

#include <string>
#include <string_view>

namespace tp {

enum class InputKind { List, Vector, Raster };

// The decision from the input's name, its first bytes (up to 64 KiB, all
// of it when shorter) and whether a driver was named; a path that cannot
// be read counts as a list (the list reader then says why).
InputKind inputKindOf(const std::string& inPath, std::string_view head, bool driverNamed, bool isFolder);

// Reads the head of the file and decides.
InputKind inputKindOf(const std::string& inPath, bool driverNamed);

// The separator of a CSV file as GDAL's SEPARATOR option names it, from
// its first line: COMMA where that line has a comma, otherwise SEMICOLON,
// TAB or SPACE where it has one of them (in that order), otherwise COMMA.
const char* csvSeparatorOf(std::string_view head);
// The same from the first 4 KiB of the file (COMMA when it cannot be read).
const char* csvSeparatorOfFile(const std::string& path);

// Throws ApplyError (2) when a list is to be written under the name of
// another format.
void checkListOutputName(const std::string& outPath);

}  // namespace tp
