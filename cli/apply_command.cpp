#include "cli/apply_command.h"

#include <ostream>

#include "apply/apply_job.h"
#include "cli/terminal_text.h"

namespace tp {

int runApply(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  ApplyRequest r;
  r.transformation = cl.applyFile;
  r.in = cl.inPath;
  r.out = cl.outPath;
  r.driver = cl.driver;
  r.targetCrs = cl.targetCrs;
  r.threads = cl.threads;
  r.hausbrandt = !cl.noHausbrandt;
  r.decimals = cl.applyDecimals;
  TerminalProgress progress(cl.quiet);
  const ApplyOutcome o = runApplyJob(r, progress);
  progress.finish();
  for (const std::string& p : o.problems) err << "transformacja: " << escapeControls(p) << '\n';
  if (!cl.quiet && !o.summary.empty()) out << escapeControls(o.summary) << '\n';
  return o.status;
}

}  // namespace tp
