#include "apply/ogr/ogr_vector_apply.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "apply/ogr/csv_columns.h"
#include "apply/ogr/gdal_messages.h"
#include "apply/ogr/label_style.h"
#include "apply/ogr/layer_choice.h"
#include "apply/ogr/output_driver.h"
#include "apply/ogr/ogr_crs.h"
#include "apply/ogr/output_fields.h"
#include "apply/ogr/read_back.h"
#include "apply/ogr/vertex_pipeline.h"
#include "apply/dataset_output.h"
#include "apply/input_kind.h"
#include "apply/vector_formats.h"
#include "text/coordinate_text.h"

namespace tp::ogr {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kCommitEvery{250};

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

struct FeatureDeleter {
  void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

bool isDriver(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (EQUAL(name.c_str(), n)) return true;
  return false;
}

// Formats that hold longitude and latitude in WGS 84 only (a GeoJSON text
// sequence by RFC 8142 and 7946).
bool wgs84Only(const std::string& driver) { return isDriver(driver, {"KML", "LIBKML", "GPX", "GeoJSONSeq"}); }

// Formats that keep an empty geometry as empty; the others write it as no
// geometry, or worse as the point (0, 0), so the writer gives them none.
bool storesEmptyGeometries(const std::string& driver) { return isDriver(driver, {"GPKG"}); }

// Formats that leave out a feature without geometry (or fail on it).
bool needsGeometry(const std::string& driver) { return isDriver(driver, {"DXF", "GPX", "FlatGeobuf"}); }

bool startsWithZipSignature(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char head[4] = {};
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  return got == 4 && std::memcmp(head, "PK\x03\x04", 4) == 0;
}

// Geometries with their empty parts left as they are: GDAL's transform of
// an empty point fails (its coordinates are not numbers) and a collection
// fails with any member that does.
bool transformGeometry(OGRGeometry* g, OGRCoordinateTransformation& ct) {
  if (!g || g->IsEmpty()) return true;
  if (auto* gc = dynamic_cast<OGRGeometryCollection*>(g)) {
    bool ok = true;
    for (int i = 0; i < gc->getNumGeometries(); ++i) ok = transformGeometry(gc->getGeometryRef(i), ct) && ok;
    return ok;
  }
  if (auto* poly = dynamic_cast<OGRCurvePolygon*>(g)) {
    bool ok = transformGeometry(poly->getExteriorRingCurve(), ct);
    for (int i = 0; i < poly->getNumInteriorRings(); ++i) ok = transformGeometry(poly->getInteriorRingCurve(i), ct) && ok;
    return ok;
  }
  return g->transform(&ct) == OGRERR_NONE;
}

// What the transformation made of one feature.
struct FeatureOutcome {
  bool failed = false;   // a geometry could not be transformed (removed)
  bool invalid = false;  // a CSV coordinate text is not a number
  bool outside = false;  // a vertex outside the control points' area
  bool point = false;    // a point built from CSV columns
  double east = 0, north = 0;
  std::string wkt;  // the geometry as WKT for a CSV output
};

struct BatchContext {
  const VertexPipeline* prototype = nullptr;
  GdalMessageLog* log = nullptr;
  const CsvSource* csv = nullptr;  // a CSV source layer's columns
  bool wktOut = false;             // the output wants the geometry as WKT text
  std::optional<int> decimals;
  int textDecimals = 4;  // of coordinate columns
  double labelStep = 0;  // of the labels' derivative (label_style.h), in the layer's units
};

void transformFeatures(std::vector<FeaturePtr>& batch, std::vector<FeatureOutcome>& outcomes, std::size_t from,
                       std::size_t to, const BatchContext& c, VertexCounts& counts) {
  VertexPipeline ct(c.prototype->setup());
  LabelTransformer labels(c.prototype->setup(), c.labelStep);
  std::string scratch;
  for (std::size_t i = from; i < to; ++i) {
    OGRFeature* f = batch[i].get();
    FeatureOutcome& o = outcomes[i];
    const std::uint64_t before = ct.counts().outsideControl;
    if (c.csv && c.csv->kind == CsvSource::Kind::Xy) {
      long double north = 0, east = 0, X = 0, Y = 0;
      const bool set = f->IsFieldSetAndNotNull(c.csv->xField) && f->IsFieldSetAndNotNull(c.csv->yField);
      if (!set || !ParseCoordinate(f->GetFieldAsString(c.csv->xField), north) ||
          !ParseCoordinate(f->GetFieldAsString(c.csv->yField), east) || !std::isfinite(north) || !std::isfinite(east)) {
        o.invalid = true;
      } else if (!ct.transformSurveyPoint(north, east, X, Y)) {
        o.failed = true;
      } else {
        const int d = c.decimals ? *c.decimals : c.textDecimals;
        f->SetField(c.csv->xField, coordinateText(X, d).c_str());
        f->SetField(c.csv->yField, coordinateText(Y, d).c_str());
        o.point = true;
        o.north = c.decimals ? roundedToDecimals(X, *c.decimals) : static_cast<double>(X);
        o.east = c.decimals ? roundedToDecimals(Y, *c.decimals) : static_cast<double>(Y);
        if (c.wktOut) o.wkt = wktText(OGRPoint(o.east, o.north), c.decimals);
      }
    } else {
      labels.apply(*f);
      for (int g = 0; g < f->GetGeomFieldCount(); ++g) {
        OGRGeometry* geom = f->GetGeomFieldRef(g);
        if (!geom) continue;
        if (!transformGeometry(geom, ct)) {
          f->SetGeomFieldDirectly(g, nullptr);
          o.failed = true;
        }
      }
      OGRGeometry* first = f->GetGeomFieldCount() > 0 ? f->GetGeomFieldRef(0) : nullptr;
      if (c.csv && c.csv->kind == CsvSource::Kind::Wkt) {
        // The text goes with the geometry: new with a new one, none with
        // one that failed; a text GDAL could not read is kept as it is and
        // counted, as an invalid line of a list.
        if (o.failed)
          f->SetFieldNull(c.csv->wktField);
        else if (first)
          f->SetField(c.csv->wktField, wktText(*first, c.decimals).c_str());
        else if (f->IsFieldSetAndNotNull(c.csv->wktField) && *f->GetFieldAsString(c.csv->wktField))
          o.invalid = true;
      }
      if (c.wktOut && first) o.wkt = wktText(*first, c.decimals);
    }
    o.outside = ct.counts().outsideControl > before;
    if (const std::exception_ptr e = ct.failure()) std::rethrow_exception(e);
  }
  counts += ct.counts();
}

// The vertices of a geometry (of every part, ring and member).
std::uint64_t vertexCount(const OGRGeometry* g) {
  if (!g) return 0;
  const OGRwkbGeometryType type = wkbFlatten(g->getGeometryType());
  if (OGR_GT_IsSubClassOf(type, wkbCurvePolygon)) {
    std::uint64_t n = 0;
    for (const OGRCurve* ring : *g->toCurvePolygon()) n += vertexCount(ring);
    return n;
  }
  if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
    std::uint64_t n = 0;
    for (const OGRGeometry* part : *g->toGeometryCollection()) n += vertexCount(part);
    return n;
  }
  if (OGR_GT_IsSubClassOf(type, wkbCompoundCurve)) {
    std::uint64_t n = 0;
    for (const OGRCurve* part : *g->toCompoundCurve()) n += vertexCount(part);
    return n;
  }
  if (OGR_GT_IsCurve(type)) return static_cast<std::uint64_t>(g->toSimpleCurve()->getNumPoints());
  return type == wkbPoint ? 1 : 0;
}

std::uint64_t vertexCount(const OGRFeature* f) {
  std::uint64_t n = 0;
  for (int g = 0; g < f->GetGeomFieldCount(); ++g) n += vertexCount(f->GetGeomFieldRef(g));
  return n;
}

// Transforms the batch on up to `threads` threads, each a run of features
// with about the same number of vertices (vertices[i]: of feature i); a
// thread that cannot be started leaves its share to the caller's thread.
VertexCounts transformBatch(std::vector<FeaturePtr>& batch, const std::vector<std::uint64_t>& vertices,
                            std::vector<FeatureOutcome>& outcomes, unsigned threads, const BatchContext& c) {
  outcomes.assign(batch.size(), FeatureOutcome{});
  const std::size_t n = batch.size();
  VertexCounts total;
  std::uint64_t all = 0;
  for (const std::uint64_t v : vertices) all += v;
  if (threads <= 1 || n < 2 || (n < 64 && all < 4096)) {
    transformFeatures(batch, outcomes, 0, n, c, total);
    return total;
  }
  // The runs: by vertices where the features have them, else by count.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const std::uint64_t share = all > 0 ? (all + threads - 1) / threads : 0;
  const std::size_t step = (n + threads - 1) / threads;
  for (std::size_t from = 0, i = 0; from < n; from = i) {
    std::uint64_t sum = 0;
    do sum += all > 0 ? vertices[i] : 0;
    while (++i < n && (all > 0 ? sum < share : i - from < step));
    runs.emplace_back(from, i);
  }
  std::vector<VertexCounts> counts(runs.size());
  std::vector<std::exception_ptr> errors(runs.size());
  std::vector<std::thread> pool;
  std::vector<std::size_t> mine;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const auto [from, to] = runs[k];
    try {
      pool.emplace_back([&, k, from, to] {
        GdalMessageLog::Join join(*c.log);
        try {
          transformFeatures(batch, outcomes, from, to, c, counts[k]);
        } catch (...) {
          errors[k] = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      mine.push_back(k);
    }
  }
  for (std::size_t k : mine) transformFeatures(batch, outcomes, runs[k].first, runs[k].second, c, counts[k]);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  for (const VertexCounts& v : counts) total += v;
  return total;
}

// The open options of a CSV source, for CSLDestroy.
char** csvOpenOptions(const CsvSource& csv) {
  char** o = nullptr;
  if (csv.kind == CsvSource::Kind::Wkt) {
    o = CSLAddString(o, csvGeometryOpenOption(csv).c_str());
    o = CSLAddString(o, "KEEP_GEOM_COLUMNS=YES");
  }
  return o;
}

DatasetPtr openSource(const std::string& path, char** options) {
  return DatasetPtr(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options, nullptr));
}

// A likely cause of a failed write, for the message: a full disk or the
// file size limit.
std::string writeFailureCause(const fs::path& folder) {
  struct statvfs v;
  if (::statvfs(folder.c_str(), &v) == 0 && v.f_bavail * v.f_frsize < (1u << 20))
    return ": brak miejsca na dysku";
  rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (e.is_regular_file(ec) && e.file_size(ec) >= limit.rlim_cur) return ": przekroczony limit rozmiaru pliku";
  }
  return "";
}

// GDAL's messages of a layer's writing, each text once with its count.
void addGdalLosses(GdalMessageLog& log, const std::string& layer, std::vector<std::string>& losses) {
  std::map<std::string, std::uint64_t> counts;
  std::vector<std::string> order;
  for (const GdalMessage& m : log.take()) {
    const std::string text = polishGdalMessage(m);
    if (counts[text]++ == 0) order.push_back(text);
  }
  for (const std::string& t : order)
    losses.push_back("warstwa " + layer + ": GDAL: " + t + (counts[t] > 1 ? " (" + std::to_string(counts[t]) + " razy)" : ""));
}

std::string metres(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  std::string s(buf);
  for (char& c : s)
    if (c == ',') c = '.';
  return s + " m";
}

// MapInfo's BOUNDS option: four numbers with "." whatever the locale.
std::string boundsText(double minX, double minY, double maxX, double maxY) {
  std::string s;
  for (double v : {minX, minY, maxX, maxY}) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    s += (s.empty() ? "" : ",") + std::string(buf, r.ptr);
  }
  return s;
}

struct LayerSetup {
  OGRLayer* layer = nullptr;
  ReprojectionPtr input;
  std::optional<Bounds> sourceArea;
  std::string sourceLabel;  // the system the input area of use belongs to
};

}  // namespace

VectorApplySummary applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                                  const VectorApplyOptions& options, Progress& progress) {
  const auto start = std::chrono::steady_clock::now();
  GDALAllRegister();
  GdalMessageLog log;

  // The input: a ZIP archive through GDAL's /vsizip/, a CSV with its
  // geometry columns found first.
  const bool zip = startsWithZipSignature(in);
  const std::string openPath = zip ? "/vsizip/" + in : in;
  DatasetPtr src = openSource(openPath, nullptr);
  if (!src)
    throw ApplyError("nie można otworzyć zbioru danych wektorowych " + in +
                         (zip ? " (archiwum ZIP bez zbioru, który zna GDAL)" : gdalFailureReason(log)),
                     3);
  const bool csvIn = EQUAL(src->GetDriver()->GetDescription(), "CSV");
  CsvSource csv;
  if (csvIn && src->GetLayerCount() > 0) {
    csv = findCsvGeometry(src->GetLayer(0), options.xyFields);
    if (csv.kind == CsvSource::Kind::Wkt) {
      char** o = csvOpenOptions(csv);
      src = openSource(openPath, o);
      CSLDestroy(o);
      if (!src) throw ApplyError("nie można otworzyć pliku CSV " + in + gdalFailureReason(log), 3);
    }
  }
  log.take();
  // The layers and features chosen (-where, -sql, --layer, -nln).
  if (csvIn && !options.choice.sql.empty())
    throw ApplyError("-sql nie działa z plikiem CSV (jego kolumn współrzędnych nie da się przenieść przez zapytanie); "
                     "wybierz wiersze przez -where",
                     2);
  const ChosenLayers chosen(*src, options.choice, log);

  // The output driver.
  if (zip && options.driver.empty() && !vectorDriverForName(out))
    throw ApplyError("podaj format wyniku (-f) albo nazwę --out z rozszerzeniem formatu wektorowego", 2);
  std::string driverName = outputDriverName(options.driver, out, in, *src);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
  if (!driver || !CPLFetchBool(driver->GetMetadata(), GDAL_DCAP_VECTOR, false))
    throw ApplyError("nieznany sterownik wektorowy GDAL \"" + driverName + "\" (-f)", 2);
  if (!CPLFetchBool(driver->GetMetadata(), GDAL_DCAP_CREATE, false))
    throw ApplyError("sterownik GDAL \"" + driverName + "\" nie potrafi tworzyć zbiorów", 2);
  driverName = driver->GetDescription();
  checkLayersFit(*driver, out, chosen.layers());
  const bool csvOut = driverName == "CSV";
  if (!options.xyFields.empty() && !csvIn && !csvOut)
    throw ApplyError("--xy-fields dotyczy plików CSV (wejścia albo wyniku)", 2);

  // The files of the input, which the output must never be.
  std::vector<FileIdentity> keep = options.keep;
  {
    char** files = src->GetFileList();
    for (char** f = files; f && *f; ++f)
      if (const std::optional<FileIdentity> id = identityOfPath(*f)) keep.push_back(*id);
    CSLDestroy(files);
    if (const std::optional<FileIdentity> id = identityOfPath(in)) keep.push_back(*id);
  }

  // Systems: the primary one of the transformation, that of its results,
  // and that of the output.
  const SrsPtr fitSource = makeCrs(options.sourceCrs, "crs.source pliku transformacji");
  const SrsPtr result = makeCrs(options.resultCrs, "wyniku (--a_srs albo crs.target pliku transformacji)");
  SrsPtr output = makeCrs(options.reprojectTo, "--t_srs");
  if (output && !result)
    throw ApplyError("--t_srs przelicza wynik z układu wtórnego transformacji, a plik transformacji go nie podaje: "
                     "podaj układ wyniku transformacji opcją --a_srs",
                     2);
  if (wgs84Only(driverName)) {
    if (!result)
      throw ApplyError("format " + driverName +
                           " przechowuje tylko długość i szerokość geograficzną WGS 84, a plik transformacji nie "
                           "podaje układu wtórnego: podaj go opcją --a_srs (np. --a_srs EPSG:2177), żeby wynik dało się "
                           "przeliczyć",
                       2);
    SrsPtr wgs84 = makeCrs("EPSG:4326", "WGS 84");
    if (output && !sameCrs(*output, *wgs84))
      throw ApplyError("format " + driverName + " przechowuje tylko układ WGS 84, a --t_srs podaje " + crsLabel(*output), 2);
    output = std::move(wgs84);
  }
  if (!output && result) output.reset(result->Clone());
  ReprojectionPtr outputReprojection;
  if (output && result && !sameCrs(*result, *output))
    outputReprojection = makeReprojection(*result, *output, "--t_srs");
  if (options.decimals && output && output->IsGeographic())
    throw ApplyError("--decimals zaokrągla współrzędne w metrach, a wynik jest w stopniach (" + crsLabel(*output) + ")", 2);
  const std::optional<Bounds> targetArea = result ? areaOfUse(*result) : std::nullopt;

  VectorApplySummary summary;
  summary.driver = driverName;

  // Every layer's system first: a refusal comes before anything is written.
  std::vector<LayerSetup> setups;
  for (OGRLayer* layer : chosen.layers()) {
    LayerSetup s;
    s.layer = layer;
    const std::string name = layer->GetName();
    const SrsPtr own = layerCrs(layer->GetSpatialRef());
    const bool hasGeometry = layer->GetLayerDefn()->GetGeomFieldCount() > 0 || (csvIn && csv.kind == CsvSource::Kind::Xy);
    if (!own) {
      if (hasGeometry)
        summary.warnings.push_back(
            "warstwa " + name + " nie podaje układu odniesienia: " +
            (fitSource ? "przyjęto, że jest w układzie pierwotnym transformacji (" + crsLabel(*fitSource) + ")"
                       : std::string("przeliczono ją tak, jak jest (plik transformacji nie podaje układu pierwotnego)")));
      if (fitSource) {
        s.sourceArea = areaOfUse(*fitSource);
        s.sourceLabel = crsLabel(*fitSource);
      }
    } else if (fitSource && sameCrs(*own, *fitSource)) {
      s.sourceArea = areaOfUse(*fitSource);
      s.sourceLabel = crsLabel(*fitSource);
    } else if (fitSource) {
      switch (options.layerCrs) {
        case LayerCrsPolicy::Refuse:
          throw ApplyError("warstwa " + name + " jest w układzie " + crsLabel(*own) +
                               ", a transformację wyznaczono w układzie pierwotnym " + crsLabel(*fitSource) +
                               ": przelicz ją najpierw do tego układu (--reproject-input) albo potraktuj jej "
                               "współrzędne jak współrzędne układu pierwotnego (--ignore-input-srs)",
                           2);
        case LayerCrsPolicy::Reproject:
          s.input = makeReprojection(*own, *fitSource, "warstwa " + name + ", --reproject-input");
          summary.warnings.push_back("warstwa " + name + " przeliczona z układu " + crsLabel(*own) + " do układu " +
                                     crsLabel(*fitSource) + " przed transformacją");
          break;
        case LayerCrsPolicy::Ignore:
          summary.warnings.push_back("warstwa " + name + " w układzie " + crsLabel(*own) +
                                     " potraktowana jak układ pierwotny transformacji " + crsLabel(*fitSource) +
                                     " (--ignore-input-srs)");
          break;
      }
      s.sourceArea = areaOfUse(*fitSource);
      s.sourceLabel = crsLabel(*fitSource);
    } else {
      if (options.layerCrs == LayerCrsPolicy::Reproject)
        throw ApplyError("plik transformacji nie podaje układu pierwotnego: warstwy " + name +
                             " nie ma do czego przeliczyć (--reproject-input)",
                         2);
      summary.warnings.push_back("warstwa " + name + " jest w układzie " + crsLabel(*own) +
                                 ", a plik transformacji nie podaje układu pierwotnego: nie wiadomo, czy to ten sam");
      s.sourceArea = areaOfUse(*own);
      s.sourceLabel = crsLabel(*own);
    }
    setups.push_back(std::move(s));
  }

  // CSV output: where its geometry goes.
  CsvTarget csvTarget;
  if (csvOut) {
    if (csvIn && csv.kind != CsvSource::Kind::None) {
      csvTarget.kind = CsvTarget::Kind::SourceColumns;
    } else if (!options.xyFields.empty()) {
      csvTarget.kind = CsvTarget::Kind::Xy;
      splitXyFields(options.xyFields, csvTarget.xColumn, csvTarget.yColumn);
      if (csvTarget.xColumn.empty())
        throw ApplyError("--xy-fields wymaga dwóch różnych nazw kolumn: X,Y (x na północ, y na wschód)", 2);
    } else {
      csvTarget.kind = CsvTarget::Kind::Wkt;
    }
  }

  // The control points' area.
  const SavedFit& fit = t.fit();
  std::vector<long double> cx, cy;
  for (const SavedControlPoint& p : fit.points) {
    cx.push_back(p.x1);
    cy.push_back(p.y1);
  }
  const ControlArea bare(cx.data(), cy.data(), cx.size(), 0);
  const long double margin = options.margin >= 0 ? options.margin : defaultControlMargin(bare);
  const ControlArea area(cx.data(), cy.data(), cx.size(), margin);
  summary.margin = margin;

  // The temporary folder beside the output, removed unless committed;
  // the refusals of the output (an input, a read-only file, a folder that
  // is not empty) come before anything is written.
  DatasetOutput target;
  target.prepare(out, keep);
  const fs::path tempOut = target.writePath();
  const fs::path tempDir = tempOut.parent_path();

  unsigned threads = options.threads > 0 ? static_cast<unsigned>(options.threads) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  std::vector<WrittenLayer> written;
  std::uint64_t emptiesAsNull = 0;

  {
    CPLStringList datasetOptions;
    if (driverName == "GPX") datasetOptions.SetNameValue("GPX_USE_EXTENSIONS", "YES");
    DatasetPtr dst(driver->Create(tempOut.c_str(), 0, 0, 0, GDT_Unknown, datasetOptions.List()));
    if (!dst) throw ApplyError("nie można utworzyć zbioru " + out + gdalFailureReason(log) + writeFailureCause(tempDir), 3);
    // A transaction left open by a cancel or a failure is rolled back
    // before the dataset closes (closing would commit it first, which takes
    // as long as a commit does, for a dataset that goes anyway).
    struct OpenTransaction {
      GDALDataset* dataset;
      bool open = false;
      ~OpenTransaction() {
        if (open) dataset->RollbackTransaction();
      }
    } transaction{dst.get()};

    std::uint64_t totalFeatures = 0, doneFeatures = 0, verticesSoFar = 0;
    for (const LayerSetup& s : setups) {
      const GIntBig c = s.layer->GetFeatureCount(FALSE);
      if (c > 0) totalFeatures += static_cast<std::uint64_t>(c);
    }
    const bool transactions = dst->TestCapability(ODsCTransactions);
    const bool sqliteFormat = isDriver(driverName, {"GPKG", "SQLite"});
    const char* optionList = driver->GetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST);
    const auto takes = [&](const char* option) {
      return optionList && (std::strstr(optionList, (std::string("name='") + option + "'").c_str()) ||
                            std::strstr(optionList, (std::string("name=\"") + option + "\"").c_str()));
    };

    for (LayerSetup& s : setups) {
      OGRLayer* layer = s.layer;
      const std::string layerName = layer->GetName();
      OGRFeatureDefn* defn = layer->GetLayerDefn();
      const CsvSource* layerCsv = csvIn && layer == src->GetLayer(0) ? &csv : nullptr;
      const bool xyIn = layerCsv && layerCsv->kind == CsvSource::Kind::Xy;

      CPLStringList layerOptions;
      if (options.decimals && takes("COORDINATE_PRECISION"))
        layerOptions.SetNameValue("COORDINATE_PRECISION", std::to_string(*options.decimals).c_str());
      else if (takes("SIGNIFICANT_FIGURES"))
        layerOptions.SetNameValue("SIGNIFICANT_FIGURES", "17");
      // A GeoJSON text sequence rounds its degrees to 7 decimals (up to
      // 6 mm) unless told: 15, as GeoJSON itself.
      if (!options.decimals && takes("COORDINATE_PRECISION")) layerOptions.SetNameValue("COORDINATE_PRECISION", "15");
      const std::string fidOption = fidColumnOption(layer, driver);
      if (!fidOption.empty()) layerOptions.AddString(fidOption.c_str());
      if (driverName == "ESRI Shapefile") {
        // The source's own encoding (a shapefile's .cpg or code page
        // mark), otherwise UTF-8 with its .cpg.
        const char* encoding = layer->GetMetadataItem("SOURCE_ENCODING", "SHAPEFILE");
        layerOptions.SetNameValue("ENCODING", encoding && *encoding ? encoding : "UTF-8");
      }
      if (driverName == "MapInfo File") layerOptions.SetNameValue("ENCODING", "CP1250");
      if (driverName == "FlatGeobuf") layerOptions.SetNameValue("SPATIAL_INDEX", "NO");
      // A CSV's text as it was: quotes only where the text needs them.
      if (csvOut) layerOptions.SetNameValue("STRING_QUOTING", "IF_NEEDED");
      if (csvOut && csvIn && !zip) layerOptions.SetNameValue("SEPARATOR", csvSeparatorOfFile(in));

      OGRwkbGeometryType type = defn->GetGeomFieldCount() > 0 ? defn->GetGeomFieldDefn(0)->GetType() : wkbNone;
      if (xyIn) type = wkbPoint;
      if (csvOut) type = wkbNone;
      if (csvTarget.kind == CsvTarget::Kind::Xy && defn->GetGeomFieldCount() > 0) {
        const OGRwkbGeometryType g = wkbFlatten(defn->GetGeomFieldDefn(0)->GetType());
        if (g != wkbPoint && g != wkbUnknown)
          throw ApplyError("warstwa " + layerName + " ma geometrie " + OGRGeometryTypeToName(g) +
                               ": kolumny współrzędnych CSV (--xy-fields) przechowują tylko punkty; zapisz ją jako CSV z "
                               "kolumną WKT (bez --xy-fields)",
                           2);
      }
      if (driverName == "MapInfo File" && (defn->GetGeomFieldCount() > 0 || xyIn)) {
        // MapInfo stores coordinates as integers within the layer's
        // bounds; GDAL's default bounds of a layer without a known system
        // give 1 cm.  The bounds: the source extent through the
        // transformation, widened by half its size and 1 km.
        OGREnvelope e;
        bool extent = !xyIn && layer->GetExtent(&e, TRUE) == OGRERR_NONE;
        if (!extent && !outputReprojection && !fit.points.empty()) {
          // No extent to go by (a CSV of coordinates): the control points'
          // secondary coordinates, widened as below.
          e.MinX = e.MaxX = static_cast<double>(fit.points[0].y2);
          e.MinY = e.MaxY = static_cast<double>(fit.points[0].x2);
          for (const SavedControlPoint& p : fit.points) {
            e.MinX = std::min(e.MinX, static_cast<double>(p.y2));
            e.MaxX = std::max(e.MaxX, static_cast<double>(p.y2));
            e.MinY = std::min(e.MinY, static_cast<double>(p.x2));
            e.MaxY = std::max(e.MaxY, static_cast<double>(p.x2));
          }
          const double w = std::max(e.MaxX - e.MinX, e.MaxY - e.MinY) * 0.5 + 1000;
          const std::string bounds = boundsText(e.MinX - w, e.MinY - w, e.MaxX + w, e.MaxY + w);
          layerOptions.SetNameValue("BOUNDS", bounds.c_str());
        }
        if (extent) {
          VertexPipelineSetup bs;
          bs.transformation = &t;
          bs.hausbrandt = options.hausbrandt;
          bs.input = s.input.get();
          bs.output = outputReprojection.get();
          VertexPipeline p(bs);
          std::vector<double> xs, ys;
          for (int k = 0; k <= 32; ++k) {
            const double u = k / 32.0;
            for (auto [px, py] : {std::pair{e.MinX + u * (e.MaxX - e.MinX), e.MinY},
                                  {e.MinX + u * (e.MaxX - e.MinX), e.MaxY},
                                  {e.MinX, e.MinY + u * (e.MaxY - e.MinY)},
                                  {e.MaxX, e.MinY + u * (e.MaxY - e.MinY)}}) {
              xs.push_back(px);
              ys.push_back(py);
            }
          }
          std::vector<int> ok(xs.size(), TRUE);
          p.Transform(static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr, ok.data());
          Bounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
          for (std::size_t k = 0; k < xs.size(); ++k)
            if (ok[k]) {
              b.minX = std::min(b.minX, xs[k]);
              b.maxX = std::max(b.maxX, xs[k]);
              b.minY = std::min(b.minY, ys[k]);
              b.maxY = std::max(b.maxY, ys[k]);
            }
          if (b.minX <= b.maxX) {
            // 1 km, or about that in degrees.
            const double w =
                std::max(b.maxX - b.minX, b.maxY - b.minY) * 0.5 + (output && output->IsGeographic() ? 0.01 : 1000);
            const std::string bounds = boundsText(b.minX - w, b.minY - w, b.maxX + w, b.maxY + w);
            layerOptions.SetNameValue("BOUNDS", bounds.c_str());
          }
        }
      }

      const std::string outputName = chosen.outputName(layer);
      OGRLayer* to = dst->CreateLayer(outputName.c_str(), output.get(), type, layerOptions.List());
      if (!to) throw ApplyError("nie można utworzyć warstwy " + layerName + " w " + out + gdalFailureReason(log), 3);
      log.take();  // what the driver says of the layer's creation is said below in Polish
      ++summary.layers;
      if (!csvOut && to->GetName() != outputName && !isDriver(driverName, {"ESRI Shapefile", "GPX", "DXF", "MapInfo File"}))
        summary.warnings.push_back("warstwa " + layerName + " zapisana pod nazwą " + to->GetName());

      WrittenLayer w;
      w.source = layer;
      w.outputName = to->GetName();
      w.outputType = type;
      w.plan = createOutputFields(layer, to, driver, csvTarget,
                                  !chosen.featuresChosen() && fidsAreRowNumbers(src.get(), layer));
      w.emptiesKept = storesEmptyGeometries(driverName);
      w.builtPoints = xyIn;
      log.take();  // the plan names what became of every field
      for (const std::string& n : w.plan.notes) summary.warnings.push_back(n);
      for (const std::string& l : w.plan.losses) summary.losses.push_back(l);
      for (int g = 1; g < defn->GetGeomFieldCount(); ++g)
        if (to->TestCapability(OLCCreateGeomField)) {
          OGRGeomFieldDefn gd(defn->GetGeomFieldDefn(g));
          gd.SetSpatialRef(output.get());
          to->CreateGeomField(&gd, TRUE);
        }
      // The SQLite formats build a new layer's spatial index in one step
      // when the dataset closes, which nothing can follow or stop (half
      // the time of a GeoPackage of points).  Written to disk before its
      // first feature, the layer has its index already, and each feature
      // enters it as it is written.
      if (sqliteFormat && to->SyncToDisk() != OGRERR_NONE)
        throw ApplyError("błąd zapisu " + out + gdalFailureReason(log) + writeFailureCause(tempDir), 3);
      OGRFeatureDefn* writtenDefn = to->GetLayerDefn()->Clone();
      writtenDefn->Reference();
      w.written.reset(writtenDefn, [](OGRFeatureDefn* d) { d->Release(); });
      if (layerCsv)
        for (int f : {layerCsv->wktField, layerCsv->xField, layerCsv->yField})
          if (f >= 0) w.newText.push_back(f);

      VertexPipelineSetup ps;
      ps.transformation = &t;
      ps.hausbrandt = options.hausbrandt;
      ps.controlArea = &area;
      ps.sourceArea = s.sourceArea;
      ps.targetArea = targetArea;
      ps.input = s.input.get();
      ps.output = outputReprojection.get();
      ps.outputCrs = output.get();
      ps.decimals = options.decimals;
      ps.progress = &progress;
      const VertexPipeline prototype(ps);
      BatchContext context;
      context.prototype = &prototype;
      context.log = &log;
      context.csv = layerCsv;
      context.wktOut = csvTarget.kind == CsvTarget::Kind::Wkt;
      context.decimals = options.decimals;
      context.textDecimals = options.csvDecimals;
      {
        const SrsPtr own = layerCrs(layer->GetSpatialRef());
        context.labelStep = own && own->IsGeographic() ? 1e-5 : 1.0;
      }

      VectorLayerSummary ls;
      ls.name = layerName;
      std::uint64_t lostWithoutGeometry = 0, layerEmptiesAsNull = 0;
      VertexCounts layerCounts;

      if (transactions && dst->StartTransaction() != OGRERR_NONE)
        throw ApplyError("błąd zapisu " + out + gdalFailureReason(log) + writeFailureCause(tempDir), 3);
      transaction.open = transactions;
      std::uint64_t sinceCommit = 0, position = 0;
      auto committed = std::chrono::steady_clock::now();
      layer->ResetReading();
      std::vector<FeaturePtr> batch;
      std::vector<std::uint64_t> batchVertices;
      std::vector<FeatureOutcome> outcomes;
      bool more = true;
      while (more) {
        // A batch of at most 4096 features and about 64 Ki vertices, so
        // that the progress moves and a cancel is seen within a fraction
        // of a second also when the features are large.
        batch.clear();
        batchVertices.clear();
        std::uint64_t inBatch = 0;
        while (batch.size() < 4096 && inBatch < (1u << 16)) {
          OGRFeature* f = layer->GetNextFeature();
          if (!f) {
            more = false;
            break;
          }
          batch.emplace_back(f);
          batchVertices.push_back(vertexCount(f));
          inBatch += batchVertices.back();
        }
        layerCounts += transformBatch(batch, batchVertices, outcomes, threads, context);
        if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano zbioru " + out, 1);
        for (std::size_t i = 0; i < batch.size(); ++i, ++position) {
          OGRFeature* f = batch[i].get();
          const FeatureOutcome& oc = outcomes[i];
          const bool sourceEmpty = f->GetGeomFieldCount() > 0 && f->GetGeomFieldRef(0) && f->GetGeomFieldRef(0)->IsEmpty();
          if (oc.failed) {
            ++ls.failed;
            w.nulled.push_back(position);
          }
          if (oc.invalid) {
            ++ls.invalid;
            w.invalid.push_back(position);
          }
          if (oc.outside) ++ls.outsideControlFeatures;
          FeaturePtr o(OGRFeature::CreateFeature(to->GetLayerDefn()));
          o->SetFrom(f, w.plan.map.data(), TRUE);
          o->SetFID(w.plan.keepFid ? f->GetFID() : OGRNullFID);
          if (w.plan.fidField >= 0) o->SetField(w.plan.fidField, static_cast<GIntBig>(f->GetFID()));
          bool hasGeometry = false;
          if (xyIn) {
            if (oc.point && o->GetGeomFieldCount() > 0) o->SetGeomFieldDirectly(0, new OGRPoint(oc.east, oc.north));
            hasGeometry = oc.point;
          } else {
            for (int g = 0; g < f->GetGeomFieldCount() && g < o->GetGeomFieldCount(); ++g) {
              OGRGeometry* geom = f->StealGeometry(g);
              if (geom && geom->IsEmpty() && !w.emptiesKept) {
                delete geom;
                geom = nullptr;
                if (g == 0) ++layerEmptiesAsNull;
              }
              if (geom && g == 0) hasGeometry = true;
              o->SetGeomFieldDirectly(g, geom);
            }
          }
          if (csvOut) {
            const OGRGeometry* first = f->GetGeomFieldCount() > 0 ? f->GetGeomFieldRef(0) : nullptr;
            if (w.plan.wktField >= 0 && !oc.wkt.empty()) o->SetField(w.plan.wktField, oc.wkt.c_str());
            if (w.plan.xField >= 0) {
              const OGRGeometry* g = o->GetGeomFieldCount() > 0 ? o->GetGeomFieldRef(0) : first;
              if (g && !g->IsEmpty()) {
                const auto* p = dynamic_cast<const OGRPoint*>(g);
                if (!p)
                  throw ApplyError("warstwa " + layerName + ", obiekt " + std::to_string(f->GetFID()) + ": geometria " +
                                       OGRGeometryTypeToName(wkbFlatten(g->getGeometryType())) +
                                       " w kolumnach współrzędnych CSV (--xy-fields), które przechowują tylko punkty",
                                   2);
                const int d = options.decimals ? *options.decimals : options.csvDecimals;
                o->SetField(w.plan.xField, coordinateText(p->getY(), d).c_str());
                o->SetField(w.plan.yField, coordinateText(p->getX(), d).c_str());
              }
            }
            hasGeometry = true;  // a CSV keeps every row
          }
          if (!hasGeometry && needsGeometry(driverName)) {
            if (sourceEmpty && !w.emptiesKept) --layerEmptiesAsNull;  // counted as lost below
            ++lostWithoutGeometry;
            w.skipped.push_back(position);
            continue;
          }
          if (to->CreateFeature(o.get()) != OGRERR_NONE)
            throw ApplyError("błąd zapisu obiektu " + std::to_string(f->GetFID()) + " warstwy " + layerName + " do " +
                                 out + gdalFailureReason(log) + writeFailureCause(tempDir),
                             3);
          ++w.features;
        }
        doneFeatures += batch.size();
        sinceCommit += batch.size();
        if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano zbioru " + out, 1);
        // A commit writes what the transaction holds, without a check for a
        // cancel: every quarter of a second at the latest, so that one is
        // short.
        if (transactions && (sinceCommit >= 200000 || std::chrono::steady_clock::now() - committed >= kCommitEvery)) {
          transaction.open = false;
          if (dst->CommitTransaction() != OGRERR_NONE || dst->StartTransaction() != OGRERR_NONE)
            throw ApplyError("błąd zapisu " + out + gdalFailureReason(log) + writeFailureCause(tempDir), 3);
          transaction.open = true;
          sinceCommit = 0;
          committed = std::chrono::steady_clock::now();
        }
        progress.update(doneFeatures, totalFeatures, verticesSoFar + layerCounts.vertices);
        if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano zbioru " + out, 1);
      }
      transaction.open = false;
      if (transactions && dst->CommitTransaction() != OGRERR_NONE)
        throw ApplyError("błąd zapisu " + out + gdalFailureReason(log) + writeFailureCause(tempDir), 3);
      {
        GdalMessage failure;
        if (log.lastFailure(failure))
          throw ApplyError("błąd zapisu warstwy " + layerName + " do " + out + " (" + polishGdalMessage(failure) + ")" +
                               writeFailureCause(tempDir),
                           3);
      }
      addGdalLosses(log, layerName, summary.losses);
      verticesSoFar += layerCounts.vertices;
      ls.features = w.features;
      ls.vertices = layerCounts.vertices;
      ls.outsideControl = layerCounts.outsideControl;
      ls.outsideSourceArea = layerCounts.outsideSourceArea;
      ls.outsideTargetArea = layerCounts.outsideTargetArea;
      if (lostWithoutGeometry)
        summary.losses.push_back("warstwa " + layerName + ": " + std::to_string(lostWithoutGeometry) +
                                 " obiektów bez geometrii nie zapisano (format " + driverName +
                                 " przechowuje tylko obiekty z geometrią)");
      if (layerEmptiesAsNull)
        summary.warnings.push_back("warstwa " + layerName + ": " + std::to_string(layerEmptiesAsNull) +
                                   " pustych geometrii zapisano jako brak geometrii (format " + driverName +
                                   " nie przechowuje geometrii pustych)");
      if (ls.outsideControl)
        summary.warnings.push_back("warstwa " + layerName + ": " + groupedNumber(ls.outsideControl) + " wierzchołków (" +
                                   groupedNumber(ls.outsideControlFeatures) +
                                   " obiektów) poza obszarem punktów dostosowania (otoczka wypukła poszerzona o " +
                                   metres(margin) + "): tam transformacja jest ekstrapolacją");
      if (ls.outsideSourceArea)
        summary.warnings.push_back("warstwa " + layerName + ": " + groupedNumber(ls.outsideSourceArea) +
                                   " wierzchołków poza obszarem stosowania układu " + s.sourceLabel +
                                   ": czy to na pewno ten układ?");
      if (ls.outsideTargetArea)
        summary.warnings.push_back("warstwa " + layerName + ": " + groupedNumber(ls.outsideTargetArea) +
                                   " przeliczonych wierzchołków poza obszarem stosowania układu wyniku " +
                                   crsLabel(*result) + ": czy to na pewno ten układ?");
      emptiesAsNull += layerEmptiesAsNull;
      summary.features += w.features;
      summary.vertices += ls.vertices;
      summary.failed += ls.failed;
      summary.invalid += ls.invalid;
      summary.outsideControl += ls.outsideControl;
      summary.outsideControlFeatures += ls.outsideControlFeatures;
      summary.perLayer.push_back(ls);
      written.push_back(std::move(w));
    }
    progress.finishing();
    GDALDataset* raw = dst.release();
    GDALClose(raw);
    if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano zbioru " + out, 1);
    GdalMessage failure;
    if (log.lastFailure(failure))
      throw ApplyError("błąd zapisu zbioru " + out + " (" + polishGdalMessage(failure) + ")" + writeFailureCause(tempDir), 3);
    addGdalLosses(log, "(zamknięcie zbioru)", summary.losses);
  }
  (void)emptiesAsNull;

  if (options.outsideIsError && summary.outsideControl > 0)
    throw ApplyError(groupedNumber(summary.outsideControl) + " wierzchołków (" +
                         groupedNumber(summary.outsideControlFeatures) +
                         " obiektów) poza obszarem punktów dostosowania (otoczka wypukła poszerzona o " + metres(margin) +
                         "); --no-extrapolation: nie zapisano zbioru " + out,
                     2);

  // A driver that wrote files beside --out (a layer per file) is refused
  // by the output before anything is read back.
  {
    const std::string name = tempOut.filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot) + ".";
    for (const auto& e : fs::directory_iterator(tempDir)) {
      const std::string n = e.path().filename().string();
      // The same test as DatasetOutput::commit, which refuses such a set.
      if (n != name && (dot == std::string::npos || n.rfind(stem, 0) != 0)) target.commit();
    }
  }
  // Read back as the receiver will: a shapefile output is the folder of
  // its files (a layer per file).
  {
    std::string readPath = tempOut.string();
    if (isDriver(driverName, {"ESRI Shapefile", "CSV"}) && !fs::is_directory(tempOut)) readPath = tempDir.string();
    ReadBackResult rb;
    try {
      rb = readBack(readPath, driverName, written);
    } catch (const ApplyError& e) {
      throw ApplyError(std::string(e.what()) + writeFailureCause(tempDir), e.exitStatus());
    }
    for (const std::string& l : rb.losses) summary.losses.push_back(l);
    for (const std::string& n : rb.notes) summary.warnings.push_back(n);
  }
  // Into place: what the driver wrote under --out, as one set.
  target.commit();
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}

}  // namespace tp::ogr
