// The main window: the settings of a run, the file panels of the working
// folder, the monitor and the button "WYKONAJ".
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "diagnosis/diagnosis_stage.h"
#include "ui/main_window_logic.h"
#include "fit/run_settings.h"
#include "run/job_settings.h"
#include "run/work_files.h"

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;

namespace tp {

class AnalysisWindow;
class ApplyActions;
class ClickableLabel;
class MainWindowFrontend;
class ReportAction;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  // folderOverride replaces the value of promerix.ini (--folder).
  explicit TForm2(std::optional<std::string> folderOverride = std::nullopt, QWidget* parent = nullptr);
  ~TForm2() override;

  const RunSettings& runSettings() const { return settings_; }
  const WorkFileSet& workFiles() const { return files_; }
  // What the analysis window shows of the last run.
  const RunAnalysis& lastRunAnalysis() const { return lastAnalysis_; }
  // "Transformuj plik..." and "Zapisz transformację..." (context menu).
  ApplyActions* applyActions() const { return applyActions_; }
  const std::string& workingFolder() const { return files_.folder; }
  // The settings of the job (promerix.ini: the systems of the PROJ step,
  // the tolerances, the author) and "Raport PDF...".
  const JobSettings& jobSettings() const { return job_; }
  ReportAction* reportAction() const { return reportAction_; }

  // The client area and the place of the window's frame.
  static constexpr QSize kClientSize{769, 561};
  static constexpr QPoint kPosition{229, 122};

  // How much darker than the button face an absent file's panel is (%).
  static constexpr int kAbsentPanelDarker = 130;

  // What a run reports through (used by MainWindowFrontend).
  void setMonitorLine(int line, const QString& text);
  void setErrorPanelVisible(bool visible);
  void markResultPanelsWritten();
  // The model of the checked model button (tested in the order
  // "ogólno-wielomianowa", "izometryczna", else conformal), which a run
  // takes when its settings are settled.
  std::int32_t checkedModel() const;

  // Initialisation, on creation and on every activation.
  void FormCreate();

 signals:
  // FormCreate has run.
  void initialised();
  // The window has closed: the program ends.
  void closed();

 public slots:
  void BitBtn1Click();
  void Button2Click();
  // "ANALIZA": the analysis window of the control points of the last run;
  // runs the transformation first when this window has run none yet with
  // the settings chosen now.
  void Button3Click();
  void ComboBox1Change(const QString& text);
  void ComboBox2Change(const QString& text);
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void StaticText2Click();
  void Image2Click();
  void Panel1Click() { PanelClick(kXy1); }
  void Panel2Click() { PanelClick(kXy2); }
  void Panel3Click() { PanelClick(kProtokol); }
  void Panel4Click() { PanelClick(kXyTra); }
  void Panel5Click() { PanelClick(kXySkTra); }
  void Panel6Click() { PanelClick(kXySk1Tra); }
  void Panel7Click() { PanelClick(kErrTra); }
  // Opens working folder + the entry's suffix in a new document window.
  void PanelClick(int entry);
  // The status line: a menu to choose the working folder (a folder
  // dialog, or one of the last folders chosen).
  void StatusBar1Click();
  void chooseWorkingFolder();
  // Makes the folder the working folder: written into promerix.ini (with
  // the list of the last folders), then the paths and panels follow.
  void setWorkingFolder(const std::string& folder);
  // "Układy i tolerancje...": the dialog of the job's settings.
  void chooseJobSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  // One run with settled settings and the options of the analysis.
  void runSettled(const SettledSettings& settled, const DiagnosisOptions& diagnosis);
  // "Wykonaj transformację" of the analysis window: its settings and set.
  void runFromAnalysis();
  // Selects the settings in the controls (without their change events)
  // and the record.
  void showSettings(const SettledSettings& settings);
  // Reads the working folder, builds the paths and recolours the panels.
  void refreshFolder();
  void setPanelShade(int panel, PanelShade shade);
  // The job's settings and the verdict of the last run in JobLabel.
  void showJobSettings();
  // Keeps the window on its screen (screen_fit.h).
  void fitOnScreen();

  std::optional<std::string> folderOverride_;
  QPointer<AnalysisWindow> analysis_;
  bool ranOnce_ = false;  // the last run of this window reached its fit and "Koniec"
  RunAnalysis lastAnalysis_;  // what the analysis window shows of that run
  ApplyActions* applyActions_ = nullptr;
  ReportAction* reportAction_ = nullptr;
  JobSettings job_;
  std::string jobProblems_;  // what promerix.ini's job keys left out (Polish)
  std::optional<JobSettings> jobOverride_;  // chosen but not saved: holds for the session
  ToleranceVerdict lastVerdict_;  // of the last run
  RunSettings settings_;
  WorkFileSet files_;

  bool placed_ = false;
  QWidget* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* Image1 = nullptr;
  ClickableLabel* Image2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* StaticText1 = nullptr;
  ClickableLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  QLabel* StaticText8 = nullptr;
  QLabel* StaticText10 = nullptr;
  QLabel* StaticText11 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  ClickableLabel* StatusPanel = nullptr;
  ClickableLabel* JobLabel = nullptr;  // the job's settings; a click opens their dialog
  std::array<ClickableLabel*, 7> Panel{};  // Panel1 .. Panel7
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
};

}  // namespace tp
