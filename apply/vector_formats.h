// The vector formats the program recognises by a file name's extension,
// with the GDAL driver that writes each.  Plain text: no GDAL needed.
#pragma once

#include <string>

namespace tp {

// The GDAL driver's name for the path's extension (in any case), nullptr
// when the extension names no vector format the program knows.
const char* vectorDriverForName(const std::string& path);

}  // namespace tp
