#include "cli/headless_run.h"

#include <new>
#include <ostream>

#include "cli/terminal_text.h"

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

int exitStatus(RunOutcome outcome, bool errorPanelVisible) {
  if (outcome != RunOutcome::Completed) return 3;
  return errorPanelVisible ? 1 : 0;
}

int runHeadless(const std::string& folder, RunSettings settings, int threads, std::ostream& out, std::ostream& err) {
  try {
    // The initialisation of the main window: paths and exists flags.
    WorkFileSet files = buildWorkFileSet(folder);
    refreshExistsFlags(files);
    HeadlessFrontend frontend(settings.model, err);
    RunOptions options;
    options.threads = threads;
    RunOutcome outcome = runTransformation(settings, files, frontend, options);
    for (const std::string& line : frontend.monitor()) out << escapeControls(line) << '\n';
    out.flush();
    return exitStatus(outcome, frontend.errorPanelVisible());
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
