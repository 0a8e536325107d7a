// The analysis window: the control points of the last run in a table with
// a switch per point, the fit of the points switched on with the test of
// each point, and the picture of the residuals, with the model, degree and
// decimals of that run.  It opens on the run's own figures; switching a
// point off or on refits at once by the run's analysis (on a worker thread
// when the fit is large); undo and redo step through the switches;
// "Wyklucz podejrzane" switches off what data snooping removes; the
// switched-off set is saved to the file `wykluczone` of the working
// folder, and "Wykonaj transformację" runs with exactly the window's
// settings and set.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <vector>

#include "fit/run_settings.h"
#include "run/work_files.h"
#include "ui/analysis_model.h"

class QAction;
class QLabel;
class QComboBox;
class QTableView;
class QMenu;
class QToolBar;

namespace tp {

class AnalysisTableModel;
class ModelComparisonDock;
class ResidualPlot;

class AnalysisWindow : public QMainWindow {
  Q_OBJECT

 public:
  AnalysisWindow(const WorkFileSet& files, RunAnalysis run, QWidget* parent = nullptr);

  // The results of another run (of this folder or another).
  void showRun(const WorkFileSet& files, RunAnalysis run);

  // The settings of the run shown, with which the window also runs, and
  // the working files of that run.
  const SettledSettings& settings() const { return run_.settings; }
  const WorkFileSet& workFiles() const { return files_; }
  // What "Wykonaj transformację" runs with: the window's settings, level
  // and switched-off set (as data, the run does not read it back).
  struct RunRequest {
    SettledSettings settings;
    DiagnosisOptions diagnosis;
  };
  RunRequest runRequest() const;

  // For tests: the figures shown, and the parts of the window.
  const AnalysisResult& result() const { return result_; }
  const std::vector<AnalysisPoint>& points() const { return points_; }
  QTableView* table() const { return table_; }
  AnalysisTableModel* tableModel() const { return model_; }
  // The point (index into points()) of a row of the table as sorted, and
  // the row of a point.
  int sourceRow(int viewRow) const;
  int viewRow(int point) const;
  // The point of the table's current row, or -1.
  int currentPoint() const;
  // Makes the point's row the current one and scrolls to it.
  void selectPoint(int point);
  ResidualPlot* plot() const { return plot_; }
  QLabel* figuresLabel() const { return figures_; }
  // Waits for a refit on the worker thread to arrive.
  bool busy() const { return pending_ > 0; }

  // "Raport PDF..." of the main window, in this window's menu and toolbar.
  void addReportAction(QAction* report);
  // The comparison of the models on the points switched on now.
  ModelComparisonDock* comparisonDock() const { return comparison_; }

  // Saves the switched-off set to `wykluczone`; false after a message.
  bool saveExclusions();
  // Writes the picture: PNG, SVG or PDF by the file's suffix, with its
  // header (pictureHeader) and without the selection.
  bool exportPicture(const QString& path);
  QStringList pictureHeader() const;

 signals:
  // The user asked for the whole transformation with the window's
  // settings and set (runRequest()).
  void runRequested();

 private:
  TestSettings windowTests() const;
  void createActions();
  void setOff(int point, bool off);
  void refit();
  void display(const AnalysisResult& r);
  void fillTable();
  void updateActions();
  void snoop();
  void exportPictureDialog();
  // The current point's line in a list (kXy1 or kXy2) in a document window.
  void showInList(int entry);
  std::vector<std::string> previousFileNames() const;
  // Starts from the run's points, switches and figures.
  void reload();

  WorkFileSet files_;
  RunAnalysis run_;
  std::vector<AnalysisPoint> points_;
  std::vector<OtherPoint> others_;
  ExclusionSet exclusions_;
  AnalysisResult result_;
  long double alpha_ = 0.001L;
  unsigned generation_ = 0;
  int pending_ = 0;

  QTableView* table_ = nullptr;
  AnalysisTableModel* model_ = nullptr;
  QLabel* legend_ = nullptr;
  bool columnsSized_ = false;
  ResidualPlot* plot_ = nullptr;
  QLabel* figures_ = nullptr;
  QComboBox* alphaBox_ = nullptr;
  QAction* undoAct_ = nullptr;
  QAction* redoAct_ = nullptr;
  QAction* snoopAct_ = nullptr;
  QAction* switchAct_ = nullptr;
  QAction* xy1Act_ = nullptr;
  QAction* xy2Act_ = nullptr;
  QAction* restoreAct_ = nullptr;
  QAction* saveAct_ = nullptr;
  QAction* runAct_ = nullptr;
  QAction* fieldAct_ = nullptr;
  QAction* wholeAct_ = nullptr;
  QAction* exportAct_ = nullptr;
  QAction* closeAct_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  ModelComparisonDock* comparison_ = nullptr;
  bool filling_ = false;  // the window itself sets a control
};

}  // namespace tp
