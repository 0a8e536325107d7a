#include "run/saved_run.h"

#include <ctime>
#include <filesystem>

#include "apply/apply_error.h"
#include "apply/crs.h"
#include "text/field_formats.h"
#include "apply/file_digest.h"
#include "apply/saved_fit_json.h"
#include "text/text_files.h"
#include "transformacja_version.h"

namespace tp {

namespace {

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

void checkRunTransformationSave(const WorkFileSet& files, const std::string& path, const std::string& sourceCrs,
                                const std::string& targetCrs) {
  checkCrs(sourceCrs, "--s_srs");
  checkCrs(targetCrs, "--t_srs");
  checkNotRunFile(files, path, "plik transformacji");
}

void checkNotRunFile(const WorkFileSet& files, const std::string& path, const std::string& what) {
  // By the file it is (links followed) and by the name it will have.
  const std::optional<FileIdentity> target = identityOfPath(path);
  std::error_code ec;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
  for (const std::string& shown : runFilePaths(files)) {
    const std::optional<std::string> p = fileSystemPath(shown);
    if (!p) continue;
    std::error_code ec2;
    const bool same = (target && identityOfPath(*p) == target) ||
                      (!ec && std::filesystem::weakly_canonical(*p, ec2) == wanted && !ec2);
    if (same)
      throw ApplyError(what + " " + path + " jest plikiem obliczenia " + shown + "; nie nadpisuję go", 2);
  }
}

void saveRunTransformation(SavedFit record, const WorkFileSet& files, const std::string& path,
                           const std::string& sourceCrs, const std::string& targetCrs) {
  checkRunTransformationSave(files, path, sourceCrs, targetCrs);
  record.program = std::string("transformacja ") + TP_VERSION;
  record.created = utcNow();
  const std::optional<std::string> xy1 = fileSystemPath(files.path[kXy1]), xy2 = fileSystemPath(files.path[kXy2]);
  if (!xy1 || !xy2) throw ApplyError("brak wykazów xy1 i xy2 obliczenia", 3);
  record.xy1Sha256 = fileSha256(*xy1);
  record.xy2Sha256 = fileSha256(*xy2);
  record.sourceCrs = sourceCrs;
  record.targetCrs = targetCrs;
  writeSavedFit(record, path);
}

std::vector<std::string> savedSystemAreaWarnings(const SavedFit& record, const std::string& sourceCrs,
                                                 const std::string& targetCrs) {
  std::vector<std::string> out;
  const struct {
    const std::string& crs;
    const char* option;
    bool secondary;
  } systems[] = {{sourceCrs, "--s_srs", false}, {targetCrs, "--t_srs", true}};
  for (const auto& s : systems) {
    // After a PROJ conversion the control points' primary coordinates are
    // the converted ones, in the system of --t_srs.
    if (!s.secondary && record.conversion.recorded) continue;
    const CrsArea area = crsArea(s.crs, s.option);
    if (!area.known) continue;
    std::size_t outside = 0;
    std::string first;
    for (const SavedControlPoint& p : record.points) {
      const long double x = s.secondary ? p.x2 : p.x1, y = s.secondary ? p.y2 : p.y1;
      if (area.contains(x, y)) continue;
      if (outside++ == 0) first = p.name + " (x = " + fixed(x, 0, 2) + ", y = " + fixed(y, 0, 2) + ")";
    }
    if (outside == 0) continue;
    out.push_back(integer(static_cast<long long>(outside)) + " z " +
                  integer(static_cast<long long>(record.points.size())) + " punktów dostosowania leży poza obszarem " +
                  "stosowania układu " + s.option + " " + s.crs + " (x od " + fixed(area.minX, 0, 0) + " do " +
                  fixed(area.maxX, 0, 0) + ", y od " + fixed(area.minY, 0, 0) + " do " + fixed(area.maxY, 0, 0) +
                  "), np. " + first + ": czy to na pewno ten układ? Plik transformacji go zapisuje, a wyniki " +
                  "--apply dostaną ten układ.");
  }
  return out;
}

}  // namespace tp
