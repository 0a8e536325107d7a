#include "apply/apply_job.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

#include "apply/apply_error.h"
#include "apply/crs.h"
#include "apply/input_kind.h"
#include "apply/list_apply.h"
#include "apply/raster_job.h"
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

std::string metres(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  std::string t(buf);
  for (char& c : t)
    if (c == ',') c = '.';
  return t + " m";
}

ApplyOutcome run(const ApplyRequest& r, Progress& progress) {
  ApplyOutcome o;
  if (r.reprojectInput && r.ignoreInputCrs) throw ApplyError("--reproject-input i --ignore-input-srs wykluczają się", 2);
  if (r.margin && !(*r.margin >= 0)) throw ApplyError("--margin wymaga nieujemnej liczby metrów", 2);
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

  if (r.choice.chooses() && !isVectorRequest(r))
    throw ApplyError("--layer, -where, -sql, -dialect i -nln dotyczą zbiorów wektorowych, a wejście nim nie jest", 2);
  if (isRasterRequest(r)) {
    applyRasterRequest(r, t, keep, progress, o);
    return o;
  }
  if (r.pixels || r.resolution || r.maxError || !r.resampling.empty() || !r.overviews)
    throw ApplyError("--pixels, --res, --resampling, --et i --no-overviews dotyczą rastrów, a wejście nim nie jest", 2);

  if (isVectorRequest(r)) {
    VectorApplyOptions v;
    v.threads = r.threads;
    v.hausbrandt = r.hausbrandt;
    v.driver = r.driver;
    v.sourceCrs = fit.sourceCrs;
    v.resultCrs = r.assignedCrs.empty() ? fit.targetCrs : r.assignedCrs;
    v.reprojectTo = r.targetCrs;
    v.layerCrs = r.reprojectInput ? LayerCrsPolicy::Reproject
                 : r.ignoreInputCrs ? LayerCrsPolicy::Ignore
                                    : LayerCrsPolicy::Refuse;
    v.decimals = r.decimals;
    v.csvDecimals = fit.decimals;
    v.xyFields = r.xyFields;
    v.margin = r.margin ? *r.margin : -1;
    v.outsideIsError = r.noExtrapolation;
    v.keep = keep;
    v.choice = r.choice;
    checkCrs(v.resultCrs, r.assignedCrs.empty() ? "crs.target pliku transformacji" : "--a_srs");
    checkCrs(v.reprojectTo, "--t_srs");
    progress.begin("wierzch.");
    const VectorApplySummary s = applyToDataset(t, r.in, r.out, v, progress);
    for (const std::string& l : s.losses) o.problems.push_back("utracono: " + l);
    o.problems.insert(o.problems.end(), s.warnings.begin(), s.warnings.end());
    if (s.failed > 0)
      o.problems.push_back(groupedNumber(s.failed) + " geometrii nie dało się przeliczyć; zapisano te obiekty bez geometrii");
    if (s.invalid > 0)
      o.problems.push_back(groupedNumber(s.invalid) +
                           " wierszy CSV z błędnymi współrzędnymi (przepisane bez zmian, bez geometrii)");
    o.summary = "Zapisano " + r.out + " (" + s.driver + "): warstwy " + std::to_string(s.layers) + ", obiekty " +
                groupedNumber(s.features) + ", wierzchołki " + groupedNumber(s.vertices) + ", błędne " +
                groupedNumber(s.failed + s.invalid) + ", utracone " + groupedNumber(s.losses.size()) +
                ", poza obszarem punktów dostosowania " + groupedNumber(s.outsideControl) + " (margines " +
                metres(s.margin) + "), czas " + seconds(s.seconds);
    o.status = s.failed > 0 || s.invalid > 0 || !s.losses.empty() ? 1 : 0;
    return o;
  }

  {
    const std::optional<FileIdentity> outId = identityOfPath(r.out), inId = identityOfPath(r.in);
    if (outId && (std::find(keep.begin(), keep.end(), *outId) != keep.end() || (inId && *outId == *inId)))
      throw ApplyError("plik wynikowy " + r.out + " jest plikiem wejściowym (lub dowiązaniem do niego); nie nadpisuję go", 2);
  }
  checkListOutputName(r.out);
  if (!r.targetCrs.empty() || !r.assignedCrs.empty())
    throw ApplyError("--t_srs i --a_srs dotyczą zbiorów wektorowych, a wejście jest wykazem współrzędnych", 2);
  if (!r.xyFields.empty()) throw ApplyError("--xy-fields dotyczy plików CSV, a wejście jest wykazem współrzędnych", 2);
  ListApplyOptions l;
  l.threads = r.threads;
  l.hausbrandt = r.hausbrandt;
  l.decimals = r.decimals ? *r.decimals : fit.decimals;
  l.keep = keep;
  l.margin = r.margin ? *r.margin : -1;
  l.outsideIsError = r.noExtrapolation;
  // The saved systems' areas of use, where the GDAL module can say them.
  try {
    l.sourceArea = crsArea(fit.sourceCrs, "crs.source pliku transformacji");
    l.targetArea = crsArea(fit.targetCrs, "crs.target pliku transformacji");
  } catch (const ApplyError& e) {
    if (e.exitStatus() != 3) throw;
    o.problems.push_back(std::string("obszarów stosowania układów nie sprawdzono: ") + e.what());
  }
  progress.begin("pkt");
  const ListApplySummary s = applyToList(t, r.in, r.out, l, progress);
  for (const InvalidLine& line : s.firstInvalid)
    o.problems.push_back("wiersz " + std::to_string(line.line) + ": błąd współrzędnej punktu " +
                         cp1250ToUtf8(line.number) + " (wiersz przepisany bez zmian)");
  if (s.invalid > s.firstInvalid.size())
    o.problems.push_back("... i " + groupedNumber(s.invalid - s.firstInvalid.size()) + " dalszych błędnych wierszy");
  if (s.outside > 0) {
    std::string names;
    for (const InvalidLine& line : s.firstOutside) names += (names.empty() ? "" : ", ") + cp1250ToUtf8(line.number);
    o.problems.push_back(groupedNumber(s.outside) +
                         " punktów poza obszarem punktów dostosowania (otoczka wypukła poszerzona o " +
                         metres(s.margin) + "): tam transformacja jest ekstrapolacją (" + names +
                         (s.outside > s.firstOutside.size() ? ", ..." : "") + ")");
  }
  if (s.outsideSourceArea > 0)
    o.problems.push_back(groupedNumber(s.outsideSourceArea) + " punktów poza obszarem stosowania układu pierwotnego " +
                         fit.sourceCrs + ": czy to na pewno ten układ?");
  if (s.outsideTargetArea > 0)
    o.problems.push_back(groupedNumber(s.outsideTargetArea) + " przeliczonych punktów poza obszarem stosowania układu wtórnego " +
                         fit.targetCrs + ": czy to na pewno ten układ?");
  o.summary = "Zapisano " + r.out + ": punkty " + groupedNumber(s.points) + ", błędne wiersze " +
              groupedNumber(s.invalid) + ", wiersze " + groupedNumber(s.lines) +
              ", poza obszarem punktów dostosowania " + groupedNumber(s.outside) + " (margines " + metres(s.margin) +
              "), czas " + seconds(s.seconds);
  o.status = s.invalid > 0 ? 1 : 0;
  return o;
}

}  // namespace

bool isRasterRequest(const ApplyRequest& r) { return inputKindOf(r.in, !r.driver.empty()) == InputKind::Raster; }

bool isVectorRequest(const ApplyRequest& r) { return inputKindOf(r.in, !r.driver.empty()) == InputKind::Vector; }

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
    o.problems.push_back(polishReasonOf(e));
  } catch (...) {
    o.status = 3;
    o.problems.push_back("nieoczekiwany błąd");
  }
  return o;
}

}  // namespace tp
