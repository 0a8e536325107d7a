#include "cli/headless_run.h"

#include <new>
#include <ostream>

#include "apply/apply_error.h"
#include "cli/terminal_text.h"
#include "run/saved_run.h"
#include "text/stop_signals.h"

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

// Saves the recorded fit after the run: the texts the run does not know,
// then the file (atomically).  Returns the exit status.
int saveFit(SavedFit& record, const SaveRequest& save, const WorkFileSet& files, int status, std::ostream& err) {
  if (status != 0 || record.unknowns < 0) {
    err << "transformacja: nie zapisano transformacji do " << escapeControls(save.path)
        << ": obliczenie nie zakończyło się bez błędów\n";
    return status;
  }
  try {
    saveRunTransformation(record, files, save.path, save.sourceCrs, save.targetCrs);
  } catch (const ApplyError& e) {
    err << "transformacja: nie zapisano transformacji: " << escapeControls(e.what()) << '\n';
    return 3;
  }
  err << "Zapisano transformację: " << escapeControls(save.path) << '\n';
  return status;
}

}  // namespace

int runHeadless(const std::string& folder, const RunSettings& settings, int threads, std::ostream& out, std::ostream& err,
                const SaveRequest& save, const DiagnosisOptions& diagnosis, const CorrectionRequest& correction) {
  // Ctrl-C, SIGTERM or SIGHUP end the run at once: its temporary files
  // removed, the message says what the results are, the signal's status.
  const stopping::StopSignals signals("Przebieg transformacji przerwano");
  try {
    // The initialisation of the main window: paths and exists flags.
    WorkFileSet files = buildWorkFileSet(folder);
    refreshExistsFlags(files);
    if (!save.path.empty()) {
      try {
        checkRunTransformationSave(files, save.path, save.sourceCrs, save.targetCrs);
      } catch (const ApplyError& e) {
        err << "transformacja: " << escapeControls(e.what()) << '\n';
        return e.exitStatus();
      }
    }
    HeadlessFrontend frontend(err);
    RunOptions options;
    options.threads = threads;
    options.diagnosis = diagnosis;
    options.correction = correction;
    SavedFit record;
    record.unknowns = -1;  // stays so unless the run records its fit
    if (!save.path.empty()) options.fitRecord = &record;
    Extrapolation extrapolation;
    options.extrapolation = &extrapolation;
    RunOutcome outcome = runTransformation(settleSettings(settings), files, frontend, options);
    for (const std::string& line : frontend.monitor()) out << escapeControls(line) << '\n';
    out.flush();
    int status = exitStatus(outcome, frontend.errorPanelVisible());
    if (status == 0 && diagnosis.extrapolationIsError && extrapolation.outside > 0) {
      err << "transformacja: " << extrapolation.outside
          << " punktów transformowanych poza obszarem punktów dostosowania; --no-extrapolation: "
             "obliczenie zakończone z błędem\n";
      status = 1;
    }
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
