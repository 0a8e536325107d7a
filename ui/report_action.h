// "Raport PDF...": the report of the main window's last run as a PDF for
// the technical documentation (ui/run_report_pdf.h), written to a file the
// user chooses.  One QAction (Ctrl+R), in the main window's menu and in
// the analysis window's menu and toolbar; enabled after a run that reached
// its results.  The report is of the run as its files have it: switches
// made in the analysis window since count only after its run.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "run/run_report.h"
#include "run/work_files.h"

class QAction;
class QWidget;

namespace tp {

class ReportAction : public QObject {
  Q_OBJECT
 public:
  ReportAction(QWidget* window, std::function<const WorkFileSet&()> files);

  QAction* action() const { return action_; }

  // After every run of the window: what the report shows of it, its
  // texts completed when the run ended (completeRunReport: the digests are
  // of the lists the run read), or nothing (a run that did not reach its
  // results).
  void runEnded(std::optional<RunReport> report);
  bool available() const { return report_.has_value(); }

  // The part after the file dialog (the tests call it): writes the PDF,
  // never over a list or result file of the run; returns "" or the reason
  // (Polish) why nothing was written.
  std::string writeTo(const std::string& path);

 private:
  void chooseAndWrite();

  QWidget* window_;
  std::function<const WorkFileSet&()> files_;
  QAction* action_;
  std::optional<RunReport> report_;
};

}  // namespace tp
