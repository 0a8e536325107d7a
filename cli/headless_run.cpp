#include "cli/headless_run.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "apply/apply_error.h"
#include "cli/terminal_text.h"
#include "apply/crs_conversion.h"
#include "run/saved_run.h"
#include "text/stop_signals.h"
#include "text/text_files.h"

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
  try {
    for (const std::string& w : savedSystemAreaWarnings(record, save.sourceCrs, save.targetCrs))
      err << "Ostrzeżenie: " << escapeControls(w) << '\n';
  } catch (const ApplyError& e) {
    err << "Ostrzeżenie: obszarów stosowania układów nie sprawdzono: " << escapeControls(e.what()) << '\n';
  }
  return status;
}

}  // namespace

int runHeadless(const std::string& folder, const RunSettings& settings, int threads, std::ostream& out, std::ostream& err,
                const SaveRequest& save, const DiagnosisOptions& diagnosis, const CorrectionRequest& correction) {
  HeadlessOptions o;
  o.save = save;
  o.diagnosis = diagnosis;
  o.correction = correction;
  return runHeadless(folder, settings, threads, out, err, o);
}

namespace {

// Writes the report of a run that reached its results; returns the exit
// status (3 when the report could not be written).
int writeReport(RunReport& report, const HeadlessOptions& o, const WorkFileSet& files, int status, std::ostream& err) {
  try {
    completeRunReport(report, files);
  } catch (const ApplyError& e) {
    err << "transformacja: nie zapisano raportu: " << escapeControls(e.what()) << '\n';
    return 3;
  }
  const std::string why = o.reportWriter(report, o.reportPath);
  if (!why.empty()) {
    err << "transformacja: nie zapisano raportu " << escapeControls(o.reportPath) << ": " << escapeControls(why)
        << '\n';
    return 3;
  }
  err << "Zapisano raport: " << escapeControls(o.reportPath) << '\n';
  return status;
}

}  // namespace

int runHeadless(const std::string& folder, const RunSettings& settings, int threads, std::ostream& out, std::ostream& err,
                const HeadlessOptions& o) {
  const SaveRequest& save = o.save;
  // Ctrl-C, SIGTERM or SIGHUP end the run at once: its temporary files
  // removed, the message says what the results are, the signal's status.
  const stopping::StopSignals signals("Przebieg transformacji przerwano");
  try {
    // The initialisation of the main window: paths and exists flags.
    WorkFileSet files = buildWorkFileSet(folder);
    refreshExistsFlags(files);
    const bool convert = !o.convertFrom.empty() && !o.convertTo.empty();
    const bool report = !o.reportPath.empty();
    try {
      if (convert) checkConversion(o.convertFrom, o.convertTo);
      if (!save.path.empty()) checkRunTransformationSave(files, save.path, save.sourceCrs, save.targetCrs);
      if (report) {
        if (!o.reportWriter) throw ApplyError("ten program zbudowano bez okien: raport PDF jest niedostępny", 2);
        checkNotRunFile(files, o.reportPath, "plik raportu");
        if (!save.path.empty() && identityOfPath(save.path) && identityOfPath(save.path) == identityOfPath(o.reportPath))
          throw ApplyError("plik raportu " + o.reportPath + " jest plikiem transformacji (--save)", 2);
        if (o.reportPath == save.path) throw ApplyError("--report i --save wskazują ten sam plik " + save.path, 2);
      }
    } catch (const ApplyError& e) {
      err << "transformacja: " << escapeControls(e.what()) << '\n';
      return e.exitStatus();
    }
    HeadlessFrontend frontend(err);
    RunOptions options;
    options.threads = threads;
    options.diagnosis = o.diagnosis;
    options.correction = o.correction;
    if (convert) {
      options.convertFrom = o.convertFrom;
      options.convertTo = o.convertTo;
    }
    SavedFit record;
    record.unknowns = -1;  // stays so unless the run records its fit
    if (!save.path.empty() || report) options.fitRecord = &record;
    Extrapolation extrapolation;
    options.extrapolation = &extrapolation;
    ToleranceVerdict verdict;
    options.verdict = &verdict;
    RunReport reported;
    if (report) {
      options.analysis = &reported.run;
      options.correctionSummary = &reported.correction;
    }
    RunAnalysis compared;
    if (o.diagnosis.compare && !report) options.analysis = &compared;
    RunOutcome outcome = runTransformation(settleSettings(settings), files, frontend, options);
    for (const std::string& line : frontend.monitor()) out << escapeControls(line) << '\n';
    const RunAnalysis& analysis = report ? reported.run : compared;
    if (o.diagnosis.compare && outcome == RunOutcome::Completed && analysis.compared) {
      out << '\n';
      for (const std::string& line : comparisonLines(analysis.comparison, std::max(4, settings.decimals)))
        out << escapeControls(line) << '\n';
    }
    out.flush();
    int status = exitStatus(outcome, frontend.errorPanelVisible());
    if (status == 0 && o.diagnosis.extrapolationIsError && extrapolation.outside > 0) {
      err << "transformacja: " << extrapolation.outside
          << " punktów transformowanych poza obszarem punktów dostosowania; --no-extrapolation: "
             "obliczenie zakończone z błędem\n";
      status = 1;
    }
    if (status == 0 && verdict.failed()) status = kToleranceExceeded;
    if (verdict.state != VerdictState::None && outcome == RunOutcome::Completed && record.unknowns >= 0) {
      record.tolerances = o.diagnosis.tolerances;
      record.verdict = verdict;
    }
    if (!save.path.empty()) {
      // A tolerance exceeded is no error of the run: its transformation
      // is saved with the verdict.
      const int saved = saveFit(record, save, files, status == kToleranceExceeded ? 0 : status, err);
      if (saved == 3) status = 3;
    }
    if (report) {
      if (outcome != RunOutcome::Completed || record.unknowns < 0) {
        err << "transformacja: nie zapisano raportu " << escapeControls(o.reportPath)
            << ": obliczenie nie doszło do wyników\n";
        return status == 0 ? 3 : status;
      }
      reported.folder = folder;
      reported.author = o.author;
      reported.object = o.object;
      reported.errorPanel = frontend.errorPanelVisible();
      reported.fit = record;
      const int written = writeReport(reported, o, files, status, err);
      if (written == 3) status = 3;
    }
    return status;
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
