#include "cli/headless_run.h"

#include <ctime>
#include <filesystem>
#include <new>
#include <ostream>

#include "apply/apply_error.h"
#include "apply/crs.h"
#include "apply/file_digest.h"
#include "apply/replacing_file.h"
#include "apply/saved_fit_json.h"
#include "cli/terminal_text.h"
#include "transformacja_version.h"

namespace tp {

void HeadlessFrontend::setMonitorLine(int line, const std::string& text) {
  if (line >= 0 && line < 14) monitor_[line] = text;
}

void HeadlessFrontend::showMessage(MessageKind kind, const std::string&, const std::string& text) {
  // The "Koniec" box of the window only waits for the user's OK; without a
  // window the monitor's last line (stdout) and the exit status already
  // say that the run has ended, so the messages (stderr) are only those
  // that tell of something wrong: a missing list, a file error.
  if (kind == MessageKind::Information && text == "Koniec") return;
  messages_ << escapeControls(text, true) << '\n';
}

void HeadlessFrontend::notice(const std::string& text) {
  messages_ << "Ostrzeżenie: " << escapeControls(text, true) << '\n';
}

int exitStatus(RunOutcome outcome, bool errorPanelVisible) {
  if (outcome != RunOutcome::Completed) return 3;
  return errorPanelVisible ? 1 : 0;
}

namespace {

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// The checks a save needs before the run: the systems are known to GDAL
// and the file is none of the working files.
void checkSaveRequest(const SaveRequest& save, const WorkFileSet& files) {
  checkCrs(save.sourceCrs, "--s_srs");
  checkCrs(save.targetCrs, "--t_srs");
  FileIdentity target;
  const bool exists = identityOf(save.path, target);
  std::error_code ec;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(save.path, ec);
  for (const std::string& shown : files.path) {
    const std::optional<std::string> p = fileSystemPath(shown);
    if (!p) continue;
    FileIdentity id;
    std::error_code ec2;
    const bool same = (exists && identityOf(*p, id) && id == target) ||
                      (!ec && std::filesystem::weakly_canonical(*p, ec2) == wanted && !ec2);
    if (same) throw ApplyError("plik --save " + save.path + " jest plikiem roboczym " + shown + "; nie nadpisuję go", 2);
  }
}

// Saves the recorded fit after the run: the texts the run does not know,
// then the file (atomically).  Returns the exit status.
int saveFit(SavedFit& record, const SaveRequest& save, const WorkFileSet& files, int status, std::ostream& err) {
  if (status != 0 || record.unknowns < 0) {
    err << "transformacja: nie zapisano transformacji do " << escapeControls(save.path)
        << ": obliczenie nie zakończyło się bez błędów\n";
    return status;
  }
  try {
    record.program = std::string("transformacja ") + TP_VERSION;
    record.created = utcNow();
    record.xy1Sha256 = fileSha256(*fileSystemPath(files.path[kXy1]));
    record.xy2Sha256 = fileSha256(*fileSystemPath(files.path[kXy2]));
    record.sourceCrs = save.sourceCrs;
    record.targetCrs = save.targetCrs;
    writeSavedFit(record, save.path);
  } catch (const ApplyError& e) {
    err << "transformacja: nie zapisano transformacji: " << escapeControls(e.what()) << '\n';
    return 3;
  }
  err << "Zapisano transformację: " << escapeControls(save.path) << '\n';
  return status;
}

}  // namespace

int runHeadless(const std::string& folder, RunSettings settings, int threads, std::ostream& out, std::ostream& err,
                const SaveRequest& save, const DiagnosisOptions& diagnosis) {
  try {
    // The initialisation of the main window: paths and exists flags.
    WorkFileSet files = buildWorkFileSet(folder);
    refreshExistsFlags(files);
    if (!save.path.empty()) {
      try {
        checkSaveRequest(save, files);
      } catch (const ApplyError& e) {
        err << "transformacja: " << escapeControls(e.what()) << '\n';
        return e.exitStatus();
      }
    }
    HeadlessFrontend frontend(settings.model, err);
    RunOptions options;
    options.threads = threads;
    options.diagnosis = diagnosis;
    SavedFit record;
    record.unknowns = -1;  // stays so unless the run records its fit
    if (!save.path.empty()) options.fitRecord = &record;
    RunOutcome outcome = runTransformation(settings, files, frontend, options);
    for (const std::string& line : frontend.monitor()) out << escapeControls(line) << '\n';
    out.flush();
    const int status = exitStatus(outcome, frontend.errorPanelVisible());
    return save.path.empty() ? status : saveFit(record, save, files, status, err);
  } catch (const std::bad_alloc&) {
    // The run reports its own failures; this is what is left around it (no
    // memory for the paths or the monitor lines).
    err << "Brak pamięci: przebieg transformacji przerwano.\n";
    return 3;
  } catch (...) {
    err << "Nieoczekiwany błąd programu: przebieg transformacji przerwano.\n";
    return 3;
  }
}

}  // namespace tp
