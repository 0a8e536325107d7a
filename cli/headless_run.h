// The run of "WYKONAJ" without a window (transformacja --run).
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <string>

#include "run/frontend.h"
#include "run/run_driver.h"
#include "run/run_report.h"

namespace tp {

// The front end of a run without a window: monitor lines kept in memory,
// message texts to a stream (control characters escaped, terminal_text.h;
// the closing "Koniec" box is not echoed).
class HeadlessFrontend : public Frontend {
 public:
  // The monitor starts as the window's memo does: its heading line and
  // 13 empty lines.
  explicit HeadlessFrontend(std::ostream& messages) : messages_(messages) {
    monitor_[0] = "INFORMACJE Z WYKONANIA PROGRAMU";
  }
  void setMonitorLine(int line, const std::string& text) override;
  void setErrorPanelVisible(bool visible) override { errorPanel_ = visible; }
  void showMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
  void markResultPanelsWritten() override {}
  void notice(const std::string& text) override;

  const std::array<std::string, 14>& monitor() const { return monitor_; }
  bool errorPanelVisible() const { return errorPanel_; }

 private:
  std::ostream& messages_;
  std::array<std::string, 14> monitor_;
  bool errorPanel_ = false;
};

// Exit status of --run: 0 the run ended with the error panel hidden (a
// run whose only findings are repeated points included: err.tra then has
// lines, but the window would not show its panel), 1 it ended with the
// panel shown (an invalid coordinate, a defect, a result out of range), 3
// refused, the folder busy with another run, or stopped by a file error.
int exitStatus(RunOutcome outcome, bool errorPanelVisible);

// The exit status of a run that ended with the panel hidden but a
// tolerance exceeded (--tolerance); a run with the panel shown keeps 1.
inline constexpr int kToleranceExceeded = 4;

// --save and the systems recorded with it.
struct SaveRequest {
  std::string path;  // empty: nothing saved
  std::string sourceCrs, targetCrs;
};

// Writes the report of a run to the path; returns an empty text, or the
// reason (Polish) why it was not written.  The windows' layer gives it.
using ReportWriter = std::function<std::string(const RunReport& report, const std::string& path)>;

struct HeadlessOptions {
  SaveRequest save;
  // Exclusions, data snooping, the level of the point tests, the
  // tolerances and the comparison of the models.
  DiagnosisOptions diagnosis;
  // The post-transformation correction asked for (--correction).
  CorrectionRequest correction;
  // --s_srs A --t_srs B: xy1 converted from A into B (both or neither).
  std::string convertFrom, convertTo;
  // --report: the report written with the writer after a run that reached
  // its results; author and object of its head.
  std::string reportPath;
  ReportWriter reportWriter;
  std::string author, object;
};

// Runs one transformation in the working folder text, prints the 14
// monitor lines to out and the message texts to err, both with control
// characters escaped; returns the exit status.  With a save request the
// fitted transformation is saved after a run that ended with status 0, and
// only then (a run with errors saves nothing and says so); a failed save
// gives status 3.  The specified files are the same with and without it.
// `diagnosis`: exclusions, data snooping and the level of the point tests.
// `correction`: the post-transformation correction asked for (--correction).
int runHeadless(const std::string& folder, const RunSettings& settings, int threads, std::ostream& out, std::ostream& err,
                const SaveRequest& save = {}, const DiagnosisOptions& diagnosis = {},
                const CorrectionRequest& correction = {});

// The same with the conversion, the tolerances (exit status 4 when one is
// exceeded and nothing else is wrong), the comparison of the models (its
// lines after the monitor's) and the report.  The checks that need no run
// (the systems, the paths of --save and --report) refuse with status 2
// before anything is written.
int runHeadless(const std::string& folder, const RunSettings& settings, int threads, std::ostream& out, std::ostream& err,
                const HeadlessOptions& options);

}  // namespace tp
