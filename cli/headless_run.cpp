#include "cli/headless_run.h"

#include <ostream>

namespace tp {

void HeadlessFrontend::setMonitorLine(int line, const std::string& text) {
  if (line >= 0 && line < 14) monitor_[line] = text;
}

void HeadlessFrontend::showMessage(MessageKind, const std::string&, const std::string& text) {
  messages_ << text << '\n';
}

int exitStatus(RunOutcome outcome, bool errorPanelVisible) {
  if (outcome != RunOutcome::Completed) return 3;
  return errorPanelVisible ? 1 : 0;
}

int runHeadless(const std::string& folder, RunSettings settings, int threads, std::ostream& out, std::ostream& err) {
  // The initialisation of the main window: paths and exists flags.
  WorkFileSet files = buildWorkFileSet(folder);
  refreshExistsFlags(files);
  HeadlessFrontend frontend(settings.model, err);
  RunOptions options;
  options.threads = threads;
  RunOutcome outcome = runTransformation(settings, files, frontend, programWorkspace(), options);
  for (const std::string& line : frontend.monitor()) out << line << '\n';
  out.flush();
  return exitStatus(outcome, frontend.errorPanelVisible());
}

}  // namespace tp
