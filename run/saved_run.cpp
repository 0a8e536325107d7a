#include "run/saved_run.h"

#include <ctime>
#include <filesystem>

#include "apply/apply_error.h"
#include "apply/crs.h"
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

}  // namespace tp
