#include "apply/ogr/raster_warp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include "apply/apply_error.h"
#include "apply/dataset_output.h"
#include "apply/model_pipeline.h"
#include "apply/ogr/ogr_crs.h"
#include "apply/ogr/raster_transformer.h"

namespace tp::ogr {

namespace {

std::string gdalReason() {
  const char* m = CPLGetLastErrorMsg();
  return m && *m ? std::string(" (GDAL: ") + m + ")" : std::string();
}

struct QuietGdal {
  QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
  ~QuietGdal() { CPLPopErrorHandler(); }
};

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

std::string lowerExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot + 1);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

GDALResampleAlg resampling(const std::string& name, bool palette) {
  if (name.empty()) return palette ? GRA_NearestNeighbour : GRA_Bilinear;
  if (name == "near") return GRA_NearestNeighbour;
  if (name == "bilinear") return GRA_Bilinear;
  if (name == "cubic") return GRA_Cubic;
  if (name == "lanczos") return GRA_Lanczos;
  throw ApplyError("nieznana metoda przepróbkowania \"" + name + "\" (near, bilinear, cubic, lanczos)", 2);
}

// GDAL's progress of the warp and the overviews into the application's;
// a cancel stops GDAL.
struct WarpProgress {
  Progress* progress;
  double from, share;  // of the whole work
  double pixels;       // of the output
  bool warping;        // the items are the pixels warped so far
  static int CPL_STDCALL callback(double complete, const char*, void* arg) {
    auto* p = static_cast<WarpProgress*>(arg);
    complete = std::clamp(complete, 0.0, 1.0);
    const double done = p->from + p->share * complete;
    p->progress->update(static_cast<std::uint64_t>(done * 1000), 1000,
                        static_cast<std::uint64_t>(p->warping ? p->pixels * complete : p->pixels));
    return p->progress->cancelled() ? FALSE : TRUE;
  }
};

std::string modelText(const SavedFit& f) {
  const char* name = f.model == 2 ? "ogólnowielomianowa" : f.model == 3 ? "izometryczna" : "konforemna";
  return std::string(name) + " stopnia " + std::to_string(f.model == 3 ? 1 : f.degree);
}

std::string correctionText(const SavedFit& f, bool correction) {
  if (!correction) return "bez korekty";
  const SavedCorrection& c = f.correction;
  if (!c.recorded) return "Hausbrandta";
  switch (c.kind) {
    case 0: return "bez korekty";
    case 2: return "kolokacja";
    case 3: return "TPS";
    default: return "Hausbrandta";
  }
}

}  // namespace

std::string crsWkt(const std::string& definition, const char* option) {
  const SrsPtr srs = makeCrs(definition, option);
  if (!srs) return "";
  char* wkt = nullptr;
  const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  if (srs->exportToWkt(&wkt, options) != OGRERR_NONE || !wkt) {
    CPLFree(wkt);
    throw ApplyError(std::string("układu odniesienia ") + option + " \"" + definition + "\" nie można zapisać jako WKT", 2);
  }
  std::string s(wkt);
  CPLFree(wkt);
  return s;
}

RasterApplySummary applyToRaster(const Transformation& t, const std::string& in, const std::string& out,
                                 const RasterApplyOptions& o, Progress& progress) {
  const auto start = std::chrono::steady_clock::now();
  GDALAllRegister();
  QuietGdal quiet;
  CPLErrorReset();
  const std::string ext = lowerExtension(out);
  if (ext != "tif" && ext != "tiff")
    throw ApplyError("raster wynikowy jest zapisywany jako GeoTIFF: podaj --out z rozszerzeniem .tif (" + out + ")", 2);
  DatasetPtr src(GDALDataset::Open(in.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!src) throw ApplyError("nie można otworzyć rastra " + in + gdalReason(), 3);
  const int srcBands = src->GetRasterCount();
  if (srcBands < 1) throw ApplyError("raster " + in + " nie ma kanałów", 3);

  std::vector<FileIdentity> keep = o.keep;
  {
    char** files = src->GetFileList();
    for (char** f = files; f && *f; ++f)
      if (const std::optional<FileIdentity> id = identityOfPath(*f)) keep.push_back(*id);
    CSLDestroy(files);
    if (const std::optional<FileIdentity> id = identityOfPath(in)) keep.push_back(*id);
  }

  std::optional<RasterTransformer::Geotransform> sourceGt;
  {
    RasterTransformer::Geotransform g{};
    if (src->GetGeoTransform(g.data()) == CE_None) sourceGt = g;
  }
  if (o.axes == PrimaryAxes::Survey && !sourceGt)
    throw ApplyError("raster " + in +
                         " nie ma georeferencji, w której mogłyby leżeć punkty dostosowania; jeśli xy1 podaje "
                         "kolumnę i wiersz pikseli skanu, dodaj --pixels",
                     2);
  RasterTransformer rt(t, o.correction, o.axes, sourceGt);

  // Bands: the source's alpha band stays the alpha band; otherwise one is
  // added for the area outside the sheet, unless the source has a no-data
  // value.
  GDALRasterBand* first = src->GetRasterBand(1);
  GDALDataType type = first->GetRasterDataType();
  int srcAlpha = 0;
  for (int b = 1; b <= srcBands; ++b) {
    GDALRasterBand* band = src->GetRasterBand(b);
    type = GDALDataTypeUnion(type, band->GetRasterDataType());
    if (band->GetColorInterpretation() == GCI_AlphaBand) srcAlpha = b;
  }
  int hasNoData = FALSE;
  double noData = first->GetNoDataValue(&hasNoData);
  std::unique_ptr<GDALColorTable> palette(first->GetColorTable() ? first->GetColorTable()->Clone() : nullptr);
  // A colour table gets one more entry, transparent, for the area outside
  // the sheet (TIFF keeps a colour table with one band only).
  bool paletteNoData = false;
  if (palette && !hasNoData && !srcAlpha && srcBands == 1 && type == GDT_Byte && palette->GetColorEntryCount() < 256) {
    const GDALColorEntry clear{0, 0, 0, 0};
    noData = palette->GetColorEntryCount();
    palette->SetColorEntry(static_cast<int>(noData), &clear);
    hasNoData = TRUE;
    paletteNoData = true;
  }
  const bool addAlpha = !srcAlpha && !hasNoData;
  const int dstBands = srcBands + (addAlpha ? 1 : 0);
  const int dstAlpha = srcAlpha ? srcAlpha : addAlpha ? dstBands : 0;
  const GDALResampleAlg alg = resampling(o.resampling, palette != nullptr);

  // The output grid.
  RasterTransformer::Geotransform gt{};
  int width = 0, height = 0;
  {
    double suggested[6], bounds[4];
    CPLErrorReset();
    if (GDALSuggestedWarpOutput2(GDALDataset::ToHandle(src.get()), rt.function(), rt.argument(), suggested, &width,
                                 &height, bounds, 0) != CE_None) {
      if (rt.failure()) std::rethrow_exception(rt.failure());
      throw ApplyError("nie można wyznaczyć zasięgu rastra wynikowego: transformacja nie obejmuje brzegów arkusza" +
                           gdalReason(),
                       2);
    }
    if (rt.failure()) std::rethrow_exception(rt.failure());
    std::array<double, 4> e{bounds[0], bounds[1], bounds[2], bounds[3]};
    const double res = o.resolution ? *o.resolution : suggested[1];
    if (!(res > 0) || !std::isfinite(res)) throw ApplyError("rozdzielczość rastra wynikowego musi być dodatnia", 2);
    if (o.extent) {
      e = *o.extent;
    } else if (o.resolution) {
      // The grid aligned to the resolution.
      e = {std::floor(e[0] / res) * res, std::floor(e[1] / res) * res, std::ceil(e[2] / res) * res,
           std::ceil(e[3] / res) * res};
    }
    if (!(e[2] > e[0]) || !(e[3] > e[1])) throw ApplyError("pusty zasięg rastra wynikowego", 2);
    const double w = std::round((e[2] - e[0]) / res), h = std::round((e[3] - e[1]) / res);
    const double sourcePixels = static_cast<double>(src->GetRasterXSize()) * src->GetRasterYSize();
    const double limit = std::max(16 * sourcePixels, 16.0 * 1024 * 1024);
    if (w < 1 || h < 1 || w * h > limit || w > 1e6 || h > 1e6)
      throw ApplyError("raster wynikowy miałby " + std::to_string(static_cast<long long>(w)) + " x " +
                           std::to_string(static_cast<long long>(h)) +
                           " pikseli, znacznie więcej niż skan; podaj większą rozdzielczość --res (metry na piksel)",
                       2);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    gt = {e[0], (e[2] - e[0]) / width, 0, e[3], 0, -(e[3] - e[1]) / height};
  }
  rt.setOutputGeotransform(gt);

  const SrsPtr crs = makeCrs(o.resultCrs, "crs.target");
  DatasetOutput output;
  output.prepare(out, keep);

  RasterApplySummary summary;
  summary.width = width;
  summary.height = height;
  summary.bands = dstBands;
  summary.resolution = gt[1];
  summary.extent = {gt[0], gt[3] + gt[5] * height, gt[0] + gt[1] * width, gt[3]};
  {
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!gtiff) throw ApplyError("GDAL nie ma sterownika GTiff", 3);
    CPLStringList create;
    create.SetNameValue("TILED", "YES");
    create.SetNameValue("COMPRESS", "DEFLATE");
    create.SetNameValue("BIGTIFF", "IF_SAFER");
    bool rgb = srcBands >= 3;
    for (int b = 1; b <= 3 && rgb; ++b)
      rgb = src->GetRasterBand(b)->GetColorInterpretation() == (b == 1 ? GCI_RedBand : b == 2 ? GCI_GreenBand : GCI_BlueBand);
    if (rgb && type == GDT_Byte) create.SetNameValue("PHOTOMETRIC", "RGB");
    if (dstAlpha) create.SetNameValue("ALPHA", "YES");
    CPLErrorReset();
    DatasetPtr dst(gtiff->Create(output.writePath().c_str(), width, height, dstBands, type, create.List()));
    if (!dst) throw ApplyError("nie można utworzyć rastra " + out + gdalReason(), 3);
    dst->SetGeoTransform(gt.data());
    if (crs) dst->SetSpatialRef(crs.get());
    for (int b = 1; b <= dstBands; ++b) {
      GDALRasterBand* band = dst->GetRasterBand(b);
      if (b == dstAlpha) {
        band->SetColorInterpretation(GCI_AlphaBand);
        continue;
      }
      GDALRasterBand* from = src->GetRasterBand(b);
      band->SetColorInterpretation(from->GetColorInterpretation());
      if (b == 1 && palette) band->SetColorTable(palette.get());
      if (hasNoData) band->SetNoDataValue(noData);
    }

    // The model and the control points, with their place in the source.
    const SavedFit& f = t.fit();
    dst->SetMetadataItem("TRANSFORMACJA_MODEL", modelText(f).c_str());
    dst->SetMetadataItem("TRANSFORMACJA_KOREKTA", correctionText(f, o.correction).c_str());
    dst->SetMetadataItem("TRANSFORMACJA_PUNKTY", std::to_string(f.points.size()).c_str());
    dst->SetMetadataItem("KOLUMNY", "kolumna;wiersz;wschód;północ;nazwa", "PUNKTY_DOSTOSOWANIA");
    // The transformer has checked that a source geotransform is invertible.
    RasterTransformer::Geotransform inv{};
    if (o.axes == PrimaryAxes::Survey && !GDALInvGeoTransform(sourceGt->data(), inv.data()))
      throw ApplyError("geotransformacja rastra " + in + " nie jest odwracalna", 2);
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      const SavedControlPoint& p = f.points[i];
      double col = static_cast<double>(p.x1), row = static_cast<double>(p.y1);
      if (o.axes == PrimaryAxes::Survey) {
        const double east = static_cast<double>(p.y1), north = static_cast<double>(p.x1);
        col = inv[0] + inv[1] * east + inv[2] * north;
        row = inv[3] + inv[4] * east + inv[5] * north;
      }
      const std::string value = doubleText(col) + ";" + doubleText(row) + ";" + doubleText(p.y2) + ";" +
                                doubleText(p.x2) + ";" + p.name;
      dst->SetMetadataItem(("PUNKT_" + std::to_string(i + 1)).c_str(), value.c_str(), "PUNKTY_DOSTOSOWANIA");
    }

    // The warp.
    void* approx = o.maxError > 0 ? GDALCreateApproxTransformer(rt.function(), rt.argument(), o.maxError) : nullptr;
    struct ApproxRelease {
      void* a;
      ~ApproxRelease() {
        if (a) GDALDestroyApproxTransformer(a);
      }
    } approxRelease{approx};
    const double pixels = static_cast<double>(width) * height;
    WarpProgress warpProgress{&progress, 0, o.overviews ? 0.8 : 1.0, pixels, true};
    GDALWarpOptions* wo = GDALCreateWarpOptions();
    struct OptionsRelease {
      GDALWarpOptions* w;
      ~OptionsRelease() { GDALDestroyWarpOptions(w); }
    } optionsRelease{wo};
    wo->hSrcDS = GDALDataset::ToHandle(src.get());
    wo->hDstDS = GDALDataset::ToHandle(dst.get());
    const int warped = srcBands - (srcAlpha ? 1 : 0);
    wo->nBandCount = warped;
    wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * warped));
    wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * warped));
    for (int b = 1, k = 0; b <= srcBands; ++b) {
      if (b == srcAlpha) continue;
      wo->panSrcBands[k] = b;
      wo->panDstBands[k] = b;
      ++k;
    }
    wo->nSrcAlphaBand = srcAlpha;
    wo->nDstAlphaBand = dstAlpha;
    wo->eResampleAlg = alg;
    if (hasNoData) {
      wo->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * warped));
      wo->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * warped));
      for (int k = 0; k < warped; ++k) wo->padfSrcNoDataReal[k] = wo->padfDstNoDataReal[k] = noData;
      // The added entry is no value of the source.
      if (paletteNoData) {
        CPLFree(wo->padfSrcNoDataReal);
        wo->padfSrcNoDataReal = nullptr;
      }
      wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "NO_DATA");
    } else {
      wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "0");
    }
    wo->pfnTransformer = approx ? GDALApproxTransform : rt.function();
    wo->pTransformerArg = approx ? approx : rt.argument();
    wo->pfnProgress = WarpProgress::callback;
    wo->pProgressArg = &warpProgress;
    // As gdalwarp: larger chunks were slower here (6000 x 4000 RGB: 2.3 s at
    // 256 MB, 1.3 s at 64 MB).
    wo->dfWarpMemoryLimit = 64.0 * 1024 * 1024;
    GDALWarpOperation op;
    CPLErrorReset();
    if (op.Initialize(wo) != CE_None) throw ApplyError("nie można przygotować przeliczenia rastra" + gdalReason(), 3);
    const CPLErr warpStatus = op.ChunkAndWarpImage(0, 0, width, height);
    if (rt.failure()) std::rethrow_exception(rt.failure());
    if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano rastra " + out, 1);
    if (warpStatus != CE_None) throw ApplyError("błąd przeliczenia rastra " + out + gdalReason(), 3);
    if (rt.failedPositions() > 0)
      summary.warnings.push_back("położenia " + std::to_string(rt.failedPositions()) +
                                 " pikseli rastra wynikowego nie dało się odwrócić przez transformację; zostały puste");

    if (o.overviews) {
      std::vector<int> levels;
      for (int level = 2; std::max(width, height) / (level / 2) > 256; level *= 2) levels.push_back(level);
      if (!levels.empty()) {
        WarpProgress ovrProgress{&progress, 0.8, 0.2, pixels, false};
        CPLErrorReset();
        if (dst->BuildOverviews(palette ? "NEAREST" : "AVERAGE", static_cast<int>(levels.size()), levels.data(), 0,
                                nullptr, WarpProgress::callback, &ovrProgress, nullptr) != CE_None) {
          if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano rastra " + out, 1);
          throw ApplyError("nie można zbudować podglądów rastra " + out + gdalReason(), 3);
        }
        summary.overviews = static_cast<int>(levels.size());
      }
    }
    CPLErrorReset();
    GDALDataset* raw = dst.release();
    GDALClose(raw);
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
      throw ApplyError("błąd zapisu rastra " + out + gdalReason(), 3);
  }
  output.commit();
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}

}  // namespace tp::ogr
