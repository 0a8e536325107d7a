#include "apply/ogr/ogr_vector_apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "apply/ogr/ogr_crs.h"
#include "apply/dataset_output.h"
#include "apply/vector_formats.h"
#include "apply/ogr/survey_axes.h"

namespace tp::ogr {

namespace fs = std::filesystem;

namespace {

// GDAL's own text of its last error, for the messages.
std::string gdalReason() {
  const char* m = CPLGetLastErrorMsg();
  return m && *m ? std::string(" (GDAL: ") + m + ")" : std::string();
}

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

struct FeatureDeleter {
  void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

// GDAL's messages go to its last-error slot instead of stderr while the
// application runs.
struct QuietGdal {
  QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
  ~QuietGdal() { CPLPopErrorHandler(); }
};

// Transforms the geometries of the batch on the given threads; returns the
// features whose geometry failed (their geometry is removed).
std::uint64_t transformBatch(std::vector<FeaturePtr>& batch, SurveyAxesTransformation& ct, unsigned threads) {
  std::atomic<std::uint64_t> failed{0};
  auto work = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      OGRFeature* f = batch[i].get();
      for (int g = 0; g < f->GetGeomFieldCount(); ++g) {
        OGRGeometry* geom = f->GetGeomFieldRef(g);
        if (!geom) continue;
        if (geom->transform(&ct) != OGRERR_NONE) {
          f->SetGeomFieldDirectly(g, nullptr);
          failed.fetch_add(1, std::memory_order_relaxed);
        }
      }
    }
  };
  const std::size_t n = batch.size();
  if (threads <= 1 || n < 64) {
    work(0, n);
    return failed;
  }
  // A thread the system refuses (a limit of the user's processes) leaves
  // its share, and every later one, to this thread.
  std::vector<std::thread> pool;
  const std::size_t step = (n + threads - 1) / threads;
  std::size_t from = 0;
  for (; from < n; from += step) {
    try {
      pool.emplace_back(work, from, std::min(n, from + step));
    } catch (const std::system_error&) {
      break;
    }
  }
  work(from, n);
  for (std::thread& t : pool) t.join();
  return failed;
}

}  // namespace

VectorApplySummary applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                                  const VectorApplyOptions& options, Progress& progress) {
  const auto start = std::chrono::steady_clock::now();
  GDALAllRegister();
  QuietGdal quiet;
  CPLErrorReset();
  DatasetPtr src(GDALDataset::Open(in.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!src) throw ApplyError("nie można otworzyć zbioru danych wektorowych " + in + gdalReason(), 3);

  // The output driver.
  std::string driverName = options.driver;
  if (driverName.empty()) {
    if (const char* d = vectorDriverForName(out)) driverName = d;
    else driverName = src->GetDriver()->GetDescription();
  }
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
  if (!driver || !CPLFetchBool(driver->GetMetadata(), GDAL_DCAP_VECTOR, false))
    throw ApplyError("nieznany sterownik wektorowy GDAL \"" + driverName + "\" (-f)", 2);
  if (!CPLFetchBool(driver->GetMetadata(), GDAL_DCAP_CREATE, false))
    throw ApplyError("sterownik GDAL \"" + driverName + "\" nie potrafi tworzyć zbiorów", 2);

  // The files of the input, which the output must never be.
  std::vector<FileIdentity> keep = options.keep;
  {
    char** files = src->GetFileList();
    for (char** f = files; f && *f; ++f) {
      if (const std::optional<FileIdentity> id = identityOfPath(*f)) keep.push_back(*id);
    }
    CSLDestroy(files);
    if (const std::optional<FileIdentity> id = identityOfPath(in)) keep.push_back(*id);
  }

  std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> target(
      makeCrs(options.targetCrs, "--t_srs"), [](OGRSpatialReference* s) {
        if (s) s->Release();
      });

  // The temporary folder beside the output, removed unless committed.
  DatasetOutput output;
  output.prepare(out, keep);
  std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> source(
      makeCrs(options.sourceCrs, "crs.source"), [](OGRSpatialReference* s) {
        if (s) s->Release();
      });

  VectorApplySummary summary;
  summary.driver = driverName;
  unsigned threads = options.threads > 0 ? static_cast<unsigned>(options.threads) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  std::atomic<std::uint64_t> vertices{0};
  TransformFailure failure;
  SurveyAxesTransformation ct(t, options.hausbrandt, target.get(), &vertices, &failure);

  {
    DatasetPtr dst(driver->Create(output.writePath().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dst) throw ApplyError("nie można utworzyć zbioru " + out + gdalReason(), 3);

    std::uint64_t totalFeatures = 0, doneFeatures = 0;
    for (OGRLayer* layer : src->GetLayers()) {
      const GIntBig c = layer->GetFeatureCount(FALSE);
      if (c > 0) totalFeatures += static_cast<std::uint64_t>(c);
    }
    const bool transactions = dst->TestCapability(ODsCTransactions);
    // Text formats that round coordinates (GeoJSON keeps 15 significant
    // digits by default) are asked for every digit of a double.
    CPLStringList layerOptions;
    if (const char* list = driver->GetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST))
      if (std::strstr(list, "\"SIGNIFICANT_FIGURES\"")) layerOptions.SetNameValue("SIGNIFICANT_FIGURES", "17");

    for (OGRLayer* layer : src->GetLayers()) {
      OGRFeatureDefn* defn = layer->GetLayerDefn();
      // A local system, and GeoPackage's "Undefined geographic/Cartesian
      // SRS" of a layer created without one, say nothing.
      const OGRSpatialReference* in = layer->GetSpatialRef();
      const bool undefined =
          !in || in->IsLocal() || std::string_view(in->GetName() ? in->GetName() : "").starts_with("Undefined");
      if (!undefined && source && !in->IsSame(source.get()))
        summary.warnings.push_back(std::string("warstwa ") + layer->GetName() +
                                   " ma inny układ odniesienia niż układ pierwotny transformacji (" + options.sourceCrs +
                                   "); przeliczono ją mimo to");
      const OGRwkbGeometryType type = defn->GetGeomFieldCount() > 0 ? defn->GetGeomFieldDefn(0)->GetType() : wkbNone;
      CPLErrorReset();
      OGRLayer* to = dst->CreateLayer(layer->GetName(), target.get(), type, layerOptions.List());
      if (!to) throw ApplyError("nie można utworzyć warstwy " + std::string(layer->GetName()) + " w " + out + gdalReason(), 3);
      ++summary.layers;
      // Fields: each as it is; one the driver refuses is left out (the
      // map sends it nowhere).
      std::vector<int> map(static_cast<std::size_t>(defn->GetFieldCount()), -1);
      for (int i = 0; i < defn->GetFieldCount(); ++i) {
        const int before = to->GetLayerDefn()->GetFieldCount();
        if (to->CreateField(defn->GetFieldDefn(i), TRUE) == OGRERR_NONE && to->GetLayerDefn()->GetFieldCount() > before)
          map[static_cast<std::size_t>(i)] = before;
        else
          map[static_cast<std::size_t>(i)] = to->GetLayerDefn()->GetFieldIndex(defn->GetFieldDefn(i)->GetNameRef());
      }
      for (int g = 1; g < defn->GetGeomFieldCount(); ++g)
        if (to->TestCapability(OLCCreateGeomField)) {
          OGRGeomFieldDefn gd(defn->GetGeomFieldDefn(g));
          gd.SetSpatialRef(target.get());
          to->CreateGeomField(&gd, TRUE);
        }

      if (transactions && dst->StartTransaction() != OGRERR_NONE)
        throw ApplyError("błąd zapisu " + out + gdalReason(), 3);
      std::uint64_t sinceCommit = 0;
      layer->ResetReading();
      std::vector<FeaturePtr> batch;
      bool more = true;
      while (more) {
        batch.clear();
        while (batch.size() < 4096) {
          OGRFeature* f = layer->GetNextFeature();
          if (!f) {
            more = false;
            break;
          }
          batch.emplace_back(f);
        }
        summary.failed += transformBatch(batch, ct, threads);
        failure.rethrow();
        for (FeaturePtr& f : batch) {
          FeaturePtr o(OGRFeature::CreateFeature(to->GetLayerDefn()));
          o->SetFrom(f.get(), map.data(), TRUE);
          for (int g = 0; g < f->GetGeomFieldCount() && g < o->GetGeomFieldCount(); ++g)
            o->SetGeomFieldDirectly(g, f->StealGeometry(g));
          CPLErrorReset();
          if (to->CreateFeature(o.get()) != OGRERR_NONE)
            throw ApplyError("błąd zapisu obiektu do " + out + gdalReason(), 3);
          ++summary.features;
        }
        doneFeatures += batch.size();
        sinceCommit += batch.size();
        if (transactions && sinceCommit >= 200000) {
          if (dst->CommitTransaction() != OGRERR_NONE || dst->StartTransaction() != OGRERR_NONE)
            throw ApplyError("błąd zapisu " + out + gdalReason(), 3);
          sinceCommit = 0;
        }
        progress.update(doneFeatures, totalFeatures, vertices.load());
        if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano zbioru " + out, 1);
      }
      if (transactions && dst->CommitTransaction() != OGRERR_NONE)
        throw ApplyError("błąd zapisu " + out + gdalReason(), 3);
    }
    CPLErrorReset();
    GDALDataset* raw = dst.release();
    GDALClose(raw);
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
      throw ApplyError("błąd zapisu zbioru " + out + gdalReason(), 3);
  }
  summary.vertices = vertices.load();

  // Into place: what the driver wrote under --out, as one set.
  output.commit();
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}

}  // namespace tp::ogr
