#include "apply/raster_apply.h"

#include <mutex>

#include "apply/apply_error.h"
#include "apply/raster_module.h"

namespace tp {

namespace {

std::string lowerExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot + 1);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

struct LoadedRaster {
  const RasterModule* module = nullptr;
  std::string error;
};

}  // namespace

bool looksLikeRaster(const std::string& path) {
  static const char* const kExtensions[] = {"tif", "tiff", "png", "jpg", "jpeg", "jp2", "bmp", "gif"};
  const std::string e = lowerExtension(path);
  for (const char* k : kExtensions)
    if (e == k) return true;
  return false;
}

const RasterModule& rasterModule() {
  static std::once_flag once;
  static LoadedRaster loaded;
  // The vector half loads the module (and throws its refusal every time).
  void* symbol = geodataModuleSymbol(kRasterModuleFactory);
  std::call_once(once, [symbol] {
    auto factory = reinterpret_cast<RasterModuleFactory>(symbol);
    if (!factory) {
      loaded.error = std::string("moduł GDAL programu nie obsługuje rastrów (brak ") + kRasterModuleFactory +
                     "); zainstaluj moduł z tej samej wersji programu";
      return;
    }
    int provided = 0;
    loaded.module = factory(kRasterModuleVersion, &provided);
    if (!loaded.module)
      loaded.error = "część rastrowa modułu GDAL jest w wersji " + std::to_string(provided) +
                     ", a program wymaga wersji " + std::to_string(kRasterModuleVersion) +
                     "; zainstaluj moduł z tej samej wersji programu";
  });
  if (!loaded.module) throw ApplyError(loaded.error, 3);
  return *loaded.module;
}

RasterApplySummary applyToRaster(const Transformation& t, const std::string& in, const std::string& out,
                                 const RasterApplyOptions& options, Progress& progress) {
  RasterApplySummary summary;
  throwIfFailed(rasterModule().applyToRaster(t, in, out, options, progress, summary));
  return summary;
}

std::string crsWkt(const std::string& definition, const char* option) {
  std::string wkt;
  throwIfFailed(rasterModule().crsWkt(definition, option, wkt));
  return wkt;
}

}  // namespace tp
