#include "run/run_report.h"

#include <ctime>

#include "apply/apply_error.h"
#include "apply/file_digest.h"
#include "text/text_files.h"
#include "transformacja_version.h"

namespace tp {

void completeRunReport(RunReport& r, const WorkFileSet& files) {
  if (r.object.empty()) {
    std::string f = r.folder;
    for (char& c : f)
      if (c == '\\') c = '/';
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    const std::size_t slash = f.rfind('/');
    r.object = slash == std::string::npos ? f : f.substr(slash + 1);
  }
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  r.date = buf;
  r.program = std::string("transformacja ") + TP_VERSION;
  r.fit.program = r.program;
  const std::optional<std::string> xy1 = fileSystemPath(files.path[kXy1]), xy2 = fileSystemPath(files.path[kXy2]);
  if (!xy1 || !xy2) throw ApplyError("brak wykazów xy1 i xy2 obliczenia", 3);
  r.fit.xy1Sha256 = fileSha256(*xy1);
  r.fit.xy2Sha256 = fileSha256(*xy2);
}

}  // namespace tp
