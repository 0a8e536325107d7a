#include "apply/apply_job.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "apply/apply_error.h"
#include "apply/crs.h"
#include "apply/list_apply.h"
#include "apply/saved_fit_json.h"
#include "apply/transformation.h"
#include "apply/vector_apply.h"
#include "text/cp1250.h"
#include "text/working_folder.h"

namespace tp {

namespace {

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", s);
  std::string t(buf);
  for (char& c : t)
    if (c == ',') c = '.';
  return t + " s";
}

ApplyOutcome run(const ApplyRequest& r, Progress& progress) {
  ApplyOutcome o;
  const SavedFit fit = loadSavedFit(r.transformation);
  const Transformation t(fit);
  std::vector<FileIdentity> keep;
  if (const std::optional<FileIdentity> self = identityOfPath(r.transformation)) keep.push_back(*self);

  // The folder the output goes to, held for the whole application with a
  // shared lock: a run in that folder waits for it as for another run (and
  // this waits for a run there), other applications do not.  A folder that
  // cannot even be opened is left to the writer to report.
  WorkingFolder folder;
  try {
    folder.open(r.out, r.out);
  } catch (const FileError&) {
  }
  if (folder.fd() >= 0) {
    switch (folder.lock(std::chrono::milliseconds(2000), WorkingFolder::Kind::Shared)) {
      case WorkingFolder::Lock::Busy:
        throw ApplyError("w folderze pliku wynikowego " + r.out +
                             " trwa przebieg transformacji; spróbuj ponownie, gdy się zakończy",
                         3);
      case WorkingFolder::Lock::Unavailable:
        o.problems.push_back("folderu pliku wynikowego " + r.out +
                             " nie można zablokować (system plików nie ma blokad): przebieg transformacji "
                             "uruchomiony w nim w tym samym czasie mógłby zastąpić plik wynikowy");
        break;
      case WorkingFolder::Lock::Taken: break;
    }
  }

  if (isVectorRequest(r)) {
    VectorApplyOptions v;
    v.threads = r.threads;
    v.hausbrandt = r.hausbrandt;
    v.driver = r.driver;
    v.targetCrs = r.targetCrs.empty() ? fit.targetCrs : r.targetCrs;
    v.sourceCrs = fit.sourceCrs;
    v.keep = keep;
    checkCrs(v.targetCrs, r.targetCrs.empty() ? "crs.target pliku transformacji" : "--t_srs");
    progress.begin("wierzch.");
    const VectorApplySummary s = applyToDataset(t, r.in, r.out, v, progress);
    o.problems.insert(o.problems.end(), s.warnings.begin(), s.warnings.end());
    if (s.failed > 0)
      o.problems.push_back(groupedNumber(s.failed) + " geometrii nie dało się przeliczyć; zapisano te obiekty bez geometrii");
    o.summary = "Zapisano " + r.out + " (" + s.driver + "): warstwy " + std::to_string(s.layers) + ", obiekty " +
                groupedNumber(s.features) + ", wierzchołki " + groupedNumber(s.vertices) + ", błędne " +
                groupedNumber(s.failed) + ", czas " + seconds(s.seconds);
    o.status = s.failed > 0 ? 1 : 0;
    return o;
  }

  if (!r.targetCrs.empty()) o.problems.push_back("--t_srs dotyczy tylko zbiorów wektorowych; pominięto");
  ListApplyOptions l;
  l.threads = r.threads;
  l.hausbrandt = r.hausbrandt;
  l.decimals = r.decimals ? *r.decimals : fit.decimals;
  l.keep = keep;
  progress.begin("pkt");
  const ListApplySummary s = applyToList(t, r.in, r.out, l, progress);
  for (const InvalidLine& line : s.firstInvalid)
    o.problems.push_back("wiersz " + std::to_string(line.line) + ": błąd współrzędnej punktu " +
                         cp1250ToUtf8(line.number) + " (wiersz przepisany bez zmian)");
  if (s.invalid > s.firstInvalid.size())
    o.problems.push_back("... i " + groupedNumber(s.invalid - s.firstInvalid.size()) + " dalszych błędnych wierszy");
  o.summary = "Zapisano " + r.out + ": punkty " + groupedNumber(s.points) + ", błędne wiersze " +
              groupedNumber(s.invalid) + ", wiersze " + groupedNumber(s.lines) + ", czas " + seconds(s.seconds);
  o.status = s.invalid > 0 ? 1 : 0;
  return o;
}

}  // namespace

bool isVectorRequest(const ApplyRequest& r) { return !r.driver.empty() || looksLikeVectorDataset(r.in); }

ApplyOutcome runApplyJob(const ApplyRequest& request, Progress& progress) {
  ApplyOutcome o;
  try {
    return run(request, progress);
  } catch (const ApplyError& e) {
    o.status = e.exitStatus();
    o.cancelled = progress.cancelled();
    o.problems.push_back(e.what());
  } catch (const std::bad_alloc&) {
    o.status = 3;
    o.problems.push_back("za mało pamięci");
  } catch (const std::exception& e) {
    o.status = 3;
    o.problems.push_back(std::string("błąd: ") + e.what());
  } catch (...) {
    o.status = 3;
    o.problems.push_back("nieoczekiwany błąd");
  }
  return o;
}

}  // namespace tp
