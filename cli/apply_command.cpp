#include "cli/apply_command.h"

#include <atomic>
#include <csignal>
#include <ostream>

#include "apply/apply_job.h"
#include "apply/export_job.h"
#include "cli/terminal_text.h"

namespace tp {

namespace {

// The signal that asked the command to stop (Ctrl-C, SIGTERM, SIGHUP), or 0.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void askToStop(int signal) { stopSignal.store(signal); }

// The terminal's progress, stopped by a signal: the application then ends
// as after a cancel, removing its temporary output, instead of dying with
// the signal and leaving it behind.
class StoppableProgress final : public TerminalProgress {
 public:
  using TerminalProgress::TerminalProgress;
  bool cancelled() const override { return stopSignal.load() != 0; }
};

// Catches the stop signals for the command's duration.  A second one of
// the same kind acts as usual (SA_RESETHAND): the user can always end the
// process at once, and its temporary output is then removed by the next
// writer in that folder.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction sa {};
    sa.sa_handler = askToStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (std::size_t k = 0; k < kCount; ++k) ::sigaction(kSignals[k], &sa, &old_[k]);
  }
  ~StopSignals() {
    for (std::size_t k = 0; k < kCount; ++k) ::sigaction(kSignals[k], &old_[k], nullptr);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static constexpr std::size_t kCount = sizeof kSignals / sizeof kSignals[0];
  struct sigaction old_[kCount];
};

}  // namespace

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
  r.choice = cl.choice;
  r.pixels = cl.pixels;
  r.resolution = cl.resolution;
  r.resampling = cl.resampling;
  r.maxError = cl.maxError;
  r.overviews = !cl.noOverviews;
  r.assignedCrs = cl.assignedCrs;
  r.reprojectInput = cl.reprojectInput;
  r.ignoreInputCrs = cl.ignoreInputCrs;
  r.xyFields = cl.xyFields;
  if (cl.margin) r.margin = *cl.margin;
  r.noExtrapolation = cl.noExtrapolation;
  ApplyOutcome o;
  {
    const StopSignals signals;
    StoppableProgress progress(cl.quiet);
    o = runApplyJob(r, progress);
    progress.finish();
  }
  for (const std::string& p : o.problems) err << "transformacja: " << escapeControls(p) << '\n';
  if (!cl.quiet && !o.summary.empty()) out << escapeControls(o.summary) << '\n';
  // Stopped by a signal: the signal ends the process, as the shell and a
  // calling script expect (status 128 + its number), once nothing is left
  // behind.
  if (const int s = stopSignal.load(); s != 0 && o.cancelled) {
    out.flush();
    err.flush();
    std::signal(s, SIG_DFL);
    std::raise(s);
  }
  return o.status;
}

int runExport(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  ExportRequest r;
  r.transformation = cl.exportFile;
  r.pipeline = cl.pipelineOut;
  r.gcp = cl.gcpOut;
  r.points = cl.pointsOut;
  r.world = cl.worldOut;
  r.sourceWorld = cl.sourceWorld;
  r.axes = cl.pixels ? PrimaryAxes::Pixels : PrimaryAxes::Survey;
  const ApplyOutcome o = runExportJob(r);
  for (const std::string& p : o.problems) err << "transformacja: " << escapeControls(p) << '\n';
  if (!o.summary.empty()) out << escapeControls(o.summary) << '\n';
  return o.status;
}

}  // namespace tp
