#include "apply/export_job.h"

#include <fstream>
#include <new>
#include <sstream>
#include <utility>
#include <vector>

#include "apply/apply_error.h"
#include "apply/model_pipeline.h"
#include "apply/raster_apply.h"
#include "apply/saved_fit_json.h"
#include "text/output_file.h"

namespace tp {

namespace {

std::string readSmallFile(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ApplyError(std::string("nie można otworzyć ") + what + " " + path, 3);
  std::string s(4096, '\0');
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  if (in.bad()) throw ApplyError(std::string("błąd odczytu ") + what + " " + path, 3);
  s.resize(static_cast<std::size_t>(in.gcount()));
  if (!in.eof()) throw ApplyError(std::string("plik ") + path + " nie jest plikiem georeferencji (ponad 4 KB)", 2);
  return s;
}

ApplyOutcome run(const ExportRequest& r) {
  ApplyOutcome o;
  if (r.pipeline.empty() && r.gcp.empty() && r.points.empty() && r.world.empty())
    throw ApplyError("--export wymaga co najmniej jednej z opcji --pipeline, --gcp, --points, --world", 2);
  if (!r.sourceWorld.empty() && r.world.empty()) throw ApplyError("--source-world działa tylko z --world", 2);
  const SavedFit fit = loadSavedFit(r.transformation);
  // The control points of a run with --s_srs/--t_srs have converted
  // primary coordinates: as GCPs or a world file they would place the data
  // of the source system wrongly.  The pipeline carries the conversion.
  if (fit.conversion.recorded && (!r.gcp.empty() || !r.points.empty() || !r.world.empty()))
    throw ApplyError("transformacja zapisana z przeliczeniem PROJ (" + fit.conversion.source + " -> " +
                         fit.conversion.target +
                         ") ma punkty dostosowania we współrzędnych przeliczonych: --gcp, --points i --world "
                         "opisałyby je błędnie; --pipeline zawiera przeliczenie",
                     2);
  std::vector<OutputFile::Protected> keep;
  if (const std::optional<FileIdentity> id = identityOfPath(r.transformation))
    keep.push_back({*id, "plik transformacji " + r.transformation});

  // Every text first.
  std::vector<std::pair<std::string, std::string>> files;  // path, text
  std::vector<std::string> written;
  if (!r.pipeline.empty()) {
    files.emplace_back(r.pipeline, projPipeline(fit));
    written.push_back("potok PROJ " + r.pipeline + " (" + correctionLeftOut(fit) + ")");
  }
  if (!r.gcp.empty()) {
    files.emplace_back(r.gcp, gcpOptionFile(fit, r.axes));
    written.push_back("lista GCP " + r.gcp + " (" + std::to_string(fit.points.size()) + " punktów)");
  }
  if (!r.points.empty()) {
    std::string wkt;
    if (!fit.targetCrs.empty()) {
      try {
        wkt = crsWkt(fit.targetCrs, "crs.target pliku transformacji");
      } catch (const ApplyError& e) {
        if (e.exitStatus() != 3) throw;
        // Without the GDAL module QGIS still reads an EPSG code as it stands.
        wkt = fit.targetCrs;
        o.problems.push_back(std::string("układ docelowy zapisano w pliku .points tak, jak go podano: ") + e.what());
      }
    } else {
      o.problems.push_back("transformacja nie zapisała układu docelowego: plik .points jest bez wiersza #CRS");
    }
    files.emplace_back(r.points, qgisPointsFile(fit, r.axes, wkt));
    written.push_back("punkty QGIS " + r.points + " (" + std::to_string(fit.points.size()) + ")");
  }
  if (!r.world.empty()) {
    std::optional<WorldFile> source;
    if (!r.sourceWorld.empty()) {
      source = parseWorldFile(readSmallFile(r.sourceWorld, "pliku georeferencji"), r.sourceWorld);
      if (const std::optional<FileIdentity> id = identityOfPath(r.sourceWorld))
        keep.push_back({*id, "plik georeferencji " + r.sourceWorld});
    }
    files.emplace_back(r.world, worldFileText(worldFileOf(fit, r.axes, source)));
    written.push_back("plik georeferencji " + r.world + " (" + correctionLeftOut(fit) + ")");
  }

  // No output replaces an input or another output.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].first;
    const std::optional<FileIdentity> id = identityOfPath(path);
    for (const OutputFile::Protected& k : keep)
      if (id && *id == k.file)
        throw ApplyError("plik wynikowy " + path + " to " + k.name + "; nie nadpisuję go", 2);
    for (std::size_t j = 0; j < i; ++j)
      if (files[j].first == path || (id && identityOfPath(files[j].first) == id))
        throw ApplyError("dwa pliki wynikowe pod jedną nazwą: " + path, 2);
  }
  for (const auto& [path, text] : files) {
    try {
      writeWholeFile(path, path, text, Naming::User, keep);
    } catch (const FileError& e) {
      throw applyErrorOf(e);
    }
    if (const std::optional<FileIdentity> id = identityOfPath(path)) keep.push_back({*id, path});
  }
  for (const std::string& w : written) o.summary += (o.summary.empty() ? "Zapisano " : ", ") + w;
  return o;
}

}  // namespace

ApplyOutcome runExportJob(const ExportRequest& request) {
  ApplyOutcome o;
  try {
    return run(request);
  } catch (const ApplyError& e) {
    o.status = e.exitStatus();
    o.problems.push_back(e.what());
  } catch (const std::bad_alloc&) {
    o.status = 3;
    o.problems.push_back("za mało pamięci");
  } catch (const std::exception& e) {
    o.status = 3;
    o.problems.push_back(polishReasonOf(e));
  }
  return o;
}

}  // namespace tp
