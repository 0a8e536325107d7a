#include "ui/guarded.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <cstring>

#include "ui/activation.h"
#include "ui/analysis_window.h"
#include "ui/apply_actions.h"
#include "apply/apply_error.h"
#include "apply/crs_conversion.h"
#include "run/run_report.h"
#include "ui/job_settings_dialog.h"
#include "ui/report_action.h"
#include "run/settings_file.h"
#include "ui/window_frontend.h"
#include "run/run_driver.h"
#include "ui/clickable_label.h"
#include "ui/document_window.h"
#include "ui/help_windows.h"
#include "ui/message_boxes.h"
#include "ui/modal_dialogs.h"
#include "ui/screen_fit.h"

namespace tp {

TForm2::TForm2(std::optional<std::string> folderOverride, QWidget* parent)
    : QWidget(parent), folderOverride_(std::move(folderOverride)) {
  createControls();
  // The saved transformations: in the window's context menu and on their
  // keys, so that the window looks as it always has.
  applyActions_ = new ApplyActions(this, [this]() -> const WorkFileSet& { return files_; });
  addAction(applyActions_->transformFile());
  addAction(applyActions_->saveTransformation());
  // The working folder and the list of the keys, on keys of their own and
  // in the same menu; the keys are told in the tooltips.
  auto* folder = new QAction(QString::fromUtf8("Folder roboczy..."), this);
  folder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(folder, &QAction::triggered, this, guarded(this, &TForm2::StatusBar1Click));
  auto* keys = new QAction(QString::fromUtf8("Klawisze i polecenia"), this);
  keys->setShortcut(QKeySequence(Qt::Key_F1));
  connect(keys, &QAction::triggered, this, [] { openKeysHelp(); });
  // The job's settings and the report of the last run.
  reportAction_ = new ReportAction(this, [this]() -> const WorkFileSet& { return files_; });
  auto* job = new QAction(QString::fromUtf8("Układy i tolerancje..."), this);
  job->setObjectName("jobSettingsAction");
  job->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  job->setToolTip(QString::fromUtf8("Przeliczenie xy1 przez PROJ, tolerancje i wykonawca raportu"));
  connect(job, &QAction::triggered, this, guarded(this, &TForm2::chooseJobSettings));
  connect(JobLabel, &ClickableLabel::clicked, this, guarded(this, &TForm2::chooseJobSettings));
  addActions({folder, keys, job, reportAction_->action()});
  setContextMenuPolicy(Qt::ActionsContextMenu);
  FormCreate();
  // Every later activation runs the initialisation again.
  auto* watcher = new ActivationWatcher(this);
  connect(watcher, &ActivationWatcher::activated, this, guarded(this, &TForm2::FormCreate));
}

TForm2::~TForm2() = default;

void TForm2::refreshFolder() {
  // The folder is read afresh at every activation: the user may have
  // changed promerix.ini, or the files in the folder, meanwhile.  A folder
  // that cannot exist here gives the home folder, and the status line
  // says so.
  std::string folder, note;
  if (folderOverride_) {
    folder = *folderOverride_;
  } else {
    WindowsFolder w = windowsWorkingFolder();
    folder = std::move(w.folder);
    note = std::move(w.note);
  }
  files_ = buildWorkFileSet(folder);
  QString status = QString::fromStdString(statusBarText(files_.folder));
  if (!note.empty()) status += QString::fromUtf8("   (") + QString::fromStdString(note) + ")";
  StatusPanel->setText(status);
  // The job's settings are read afresh with the folder.
  if (jobOverride_) {
    job_ = *jobOverride_;
    jobProblems_.clear();
  } else {
    JobSettingsRead read = readJobSettings();
    job_ = std::move(read.settings);
    jobProblems_.clear();
    for (const std::string& p : read.problems) jobProblems_ += (jobProblems_.empty() ? "" : "\n") + p;
  }
  showJobSettings();
  // The file panels show which files exist now, after what a killed run
  // left is settled; the error panel keeps its shade, which only a run
  // changes.
  finishInterruptedWrites(files_);
  refreshExistsFlags(files_);
  const std::array<PanelShade, 6> shades = panelShades(files_);
  for (int i = 0; i < 6; ++i) setPanelShade(i, shades[i]);
}

void TForm2::FormCreate() {
  refreshFolder();
  // Every activation starts from the default settings, shown in the boxes
  // without a change event (the program's own setting of the text is no
  // choice of the user's).
  settings_ = RunSettings{};
  {
    const QSignalBlocker b1(ComboBox1), b2(ComboBox2);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEditText(ComboBox1->itemText(0));
    ComboBox2->setCurrentIndex(2);
    ComboBox2->setEditText(ComboBox2->itemText(2));
  }
  // The conformal button is selected; its click handler runs only when the
  // selection actually moves to it.
  if (!RadioButton2->isChecked()) {
    RadioButton2->setChecked(true);
    RadioButton2Click();
  }
  emit initialised();
}

void TForm2::setPanelShade(int panel, PanelShade shade) {
  const QPalette& app = QApplication::palette();
  QColor c;
  switch (shade) {
    // The button face of an absent file is shaded darker than the window
    // it sits on, so that present (light) and absent (grey) panels differ
    // at a glance: the plain system colours are almost alike.
    case PanelShade::ButtonFace: c = app.color(QPalette::Button).darker(kAbsentPanelDarker); break;
    case PanelShade::InfoTip: c = app.color(QPalette::ToolTipBase); break;
    case PanelShade::WindowBackground: c = app.color(QPalette::Base); break;
  }
  QPalette pal = Panel[panel]->palette();
  pal.setColor(QPalette::Window, c);
  Panel[panel]->setPalette(pal);
}

void TForm2::setMonitorLine(int line, const QString& text) {
  if (line < 0) return;
  QTextDocument* doc = Memo1->document();
  QTextCursor c(doc);
  while (doc->blockCount() <= line) {
    c.movePosition(QTextCursor::End);
    c.insertBlock();
  }
  QTextBlock b = doc->findBlockByNumber(line);
  c.setPosition(b.position());
  c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
  c.insertText(text);
  // The run keeps the event loop waiting; the monitor shows each line as
  // it is written.
  Memo1->viewport()->repaint();
}

void TForm2::setErrorPanelVisible(bool visible) { Panel[6]->setVisible(visible); }

std::int32_t TForm2::checkedModel() const {
  if (RadioButton1->isChecked()) return kGeneralPolynomial;
  if (RadioButton3->isChecked()) return kIsometric;
  return kConformal;
}

void TForm2::markResultPanelsWritten() {
  for (int i = kProtokol; i <= kXySk1Tra; ++i) setPanelShade(i, PanelShade::WindowBackground);
}

void TForm2::BitBtn1Click() {
  // The run works with the model of the checked button.
  runSettled(settleSettings(settings_, checkedModel()), DiagnosisOptions{});
}

void TForm2::runSettled(const SettledSettings& settled, const DiagnosisOptions& diagnosis) {
  if (job_.converts()) {
    // Systems PROJ cannot convert are refused before anything is written.
    try {
      checkConversion(job_.sourceCrs, job_.targetCrs);
    } catch (const ApplyError& e) {
      showMessage(this, QMessageBox::Warning, QString::fromUtf8(kProgramCaption),
                  QString::fromUtf8("Przeliczenie xy1 przez PROJ (Układy i tolerancje) nie jest możliwe:\n%1\n"
                                    "Transformacji nie wykonano.")
                      .arg(QString::fromStdString(e.what())));
      return;
    }
  }
  MainWindowFrontend frontend(*this);
  // The wait cursor goes also when the run ends by an exception.
  struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() {
      while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
  } wait;
  // The fit is kept for "Zapisz transformację" when the run ends without
  // errors.
  SavedFit record;
  record.unknowns = -1;
  RunOptions options;
  options.fitRecord = &record;
  options.diagnosis = diagnosis;
  // The job's settings: absent, the run is today's.
  options.diagnosis.tolerances = job_.tolerances;
  if (job_.converts()) {
    options.convertFrom = job_.sourceCrs;
    options.convertTo = job_.targetCrs;
  }
  ToleranceVerdict verdict;
  options.verdict = &verdict;
  CorrectionSummary correction;
  options.correctionSummary = &correction;
  // What the analysis window shows of the run.
  RunAnalysis analysis;
  options.analysis = &analysis;
  // Once the run has used them, the record keeps its model and degree
  // (degree 1 after the isometric model).
  bool used = false;
  options.reachedCheck = &used;
  const RunOutcome outcome = runTransformation(settled, files_, frontend, programWorkspace(), options);
  if (used) settings_ = settled.record();
  ranOnce_ = outcome == RunOutcome::Completed && used;
  // The verdict is kept with the transformation, as --save keeps it.
  lastVerdict_ = outcome == RunOutcome::Completed ? verdict : ToleranceVerdict{};
  if (verdict.state != VerdictState::None && outcome == RunOutcome::Completed && record.unknowns >= 0) {
    record.tolerances = job_.tolerances;
    record.verdict = verdict;
  }
  // The report: of a run that reached its results, its texts completed
  // now (the digests of the lists it read).
  std::optional<RunReport> report;
  if (ranOnce_ && record.unknowns >= 0) {
    RunReport r;
    r.folder = files_.folder;
    r.author = job_.author;
    r.errorPanel = Panel[6]->isVisibleTo(this);
    r.run = analysis;
    r.fit = record;
    r.correction = correction;
    try {
      completeRunReport(r, files_);
      report = std::move(r);
    } catch (const ApplyError&) {
      // A list gone since the run: no report of it.
    }
  }
  reportAction_->runEnded(std::move(report));
  showJobSettings();
  if (ranOnce_) lastAnalysis_ = std::move(analysis);
  const bool clean = outcome == RunOutcome::Completed && !Panel[6]->isVisibleTo(this) && record.unknowns >= 0;
  applyActions_->runEnded(clean ? std::optional<SavedFit>(std::move(record)) : std::nullopt);
  if (analysis_ && ranOnce_) analysis_->showRun(files_, lastAnalysis_);
}

void TForm2::runFromAnalysis() {
  if (!analysis_) return;
  if (analysis_->workFiles().folder != files_.folder) {
    // The window's set belongs to the lists of its own folder.
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kProgramCaption),
                    QString::fromUtf8("Okno analizy pokazuje obliczenie w folderze %1, a folderem roboczym jest teraz "
                                      "%2.\nTransformacji nie wykonano: wykonaj ją przyciskiem WYKONAJ w oknie "
                                      "głównym.")
                        .arg(shownQString(analysis_->workFiles().folder), shownQString(files_.folder)),
                    QMessageBox::Ok, analysis_);
    box.setTextFormat(Qt::PlainText);
    execMessageBox(box);
    return;
  }
  const AnalysisWindow::RunRequest request = analysis_->runRequest();
  // The main window shows the settings the run takes, as after a run of
  // its own.
  showSettings(request.settings);
  runSettled(request.settings, request.diagnosis);
}

void TForm2::showSettings(const SettledSettings& s) {
  {
    const QSignalBlocker b1(ComboBox1), b2(ComboBox2);
    const int degreeItem = s.chosenDegree - 1, decimalsItem = s.decimals - 2;
    if (degreeItem >= 0 && degreeItem < ComboBox1->count()) {
      ComboBox1->setCurrentIndex(degreeItem);
      ComboBox1->setEditText(ComboBox1->itemText(degreeItem));
    }
    if (decimalsItem >= 0 && decimalsItem < ComboBox2->count()) {
      ComboBox2->setCurrentIndex(decimalsItem);
      ComboBox2->setEditText(ComboBox2->itemText(decimalsItem));
    }
  }
  settings_ = {s.model, s.chosenDegree, s.decimals};
  QRadioButton* button = s.model == kGeneralPolynomial ? RadioButton1 : s.model == kIsometric ? RadioButton3 : RadioButton2;
  button->setChecked(true);
  if (button == RadioButton1) RadioButton1Click();
  else if (button == RadioButton3) RadioButton3Click();
  else RadioButton2Click();
}

void TForm2::Button3Click() {
  // The window shows the results of a run: a run with the settings chosen
  // now comes first when there is none.
  if (!ranOnce_ || lastAnalysis_.settings != settleSettings(settings_, checkedModel())) {
    // A run writes the result files anew: said before it starts.
    const QString why = ranOnce_ ? QString::fromUtf8("Wybrany model, stopień lub precyzja różnią się od ostatniego "
                                                     "obliczenia, którego wyniki pokazuje okno analizy.")
                                 : QString::fromUtf8("Okno analizy pokazuje wyniki obliczenia, a w tej pracy programu "
                                                     "nie wykonano jeszcze transformacji.");
    const QString text =
        why + QString::fromUtf8("\n\nWykonać teraz transformację, tak jak przyciskiem WYKONAJ? Pliki wynikowe w folderze "
                                "roboczym (Protokol.tra, xy.tra, xy_sk.tra, xy_sk1.tra, err.tra i Analiza.tra) zostaną "
                                "zapisane na nowo.");
    if (showMessage(this, QMessageBox::Question, QString::fromUtf8(kProgramCaption), text,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
      return;
    BitBtn1Click();
    if (!ranOnce_) return;  // refused or stopped: its message said why
    if (analysis_) return;  // the run showed its results in the open window
  }
  if (analysis_) {
    analysis_->showRun(files_, lastAnalysis_);
  } else {
    analysis_ = new AnalysisWindow(files_, lastAnalysis_);
    analysis_->addReportAction(reportAction_->action());
    connect(analysis_, &AnalysisWindow::runRequested, this, guarded(this, &TForm2::runFromAnalysis));
  }
  analysis_->show();
  analysis_->raise();
  analysis_->activateWindow();
}

void TForm2::StatusBar1Click() {
  QMenu menu(this);
  menu.setObjectName("FolderMenu");
  QAction* choose = menu.addAction(QString::fromUtf8("Wybierz folder roboczy..."));
  const std::vector<std::string> recent = readRecentFolders();
  if (!recent.empty()) menu.addSection(QString::fromUtf8("Ostatnio używane"));
  std::vector<QAction*> recentActions;
  for (const std::string& r : recent) recentActions.push_back(menu.addAction(shownQString(r)));
  const QSize size = menu.sizeHint();
  QAction* picked = menu.exec(StatusPanel->mapToGlobal(QPoint(0, -size.height())));
  if (!picked) return;
  if (picked == choose) {
    chooseWorkingFolder();
    return;
  }
  for (std::size_t i = 0; i < recentActions.size(); ++i)
    if (picked == recentActions[i]) {
      if (folderExists(recent[i])) {
        setWorkingFolder(recent[i]);
        return;
      }
      // A folder removed or renamed since: it leaves the list, and the
      // working folder stays as it is.
      std::vector<std::string> rest = recent;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
      const std::string failure = saveRecentFolders(rest);
      QString text = QString::fromUtf8("Folder %1 już nie istnieje; usunięto go z listy ostatnio używanych.\n"
                                       "Folder roboczy pozostaje bez zmian.")
                         .arg(shownQString(recent[i]));
      if (!failure.empty())
        text += QString::fromUtf8("\n\nNie można zapisać listy w promerix.ini:\n%1").arg(shownQString(failure));
      showMessage(this, QMessageBox::Warning, QString::fromUtf8(kProgramCaption), text);
      return;
    }
}

void TForm2::chooseWorkingFolder() {
  const QString start = QFile::decodeName(QByteArray::fromStdString(withForwardSlashes(files_.path[kXy1])))
                            .chopped(static_cast<qsizetype>(std::strlen(workFileSuffix(kXy1))));
  const QString chosen = chooseFolder(this, QString::fromUtf8("Folder roboczy"), start);
  if (chosen.isEmpty()) return;
  setWorkingFolder(QFile::encodeName(chosen).toStdString());
}

void TForm2::setWorkingFolder(const std::string& folder) {
  const std::string failure = saveWorkingFolder(folder, withRecentFolder(readRecentFolders(), folder));
  if (failure.empty()) {
    folderOverride_.reset();  // promerix.ini names it now, for every activation
  } else {
    // The choice holds for this session even so.
    folderOverride_ = folder;
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kProgramCaption),
                    QString::fromUtf8("Nie można zapisać folderu roboczego w promerix.ini:\n%1\n"
                                      "Wybrany folder obowiązuje do końca tej pracy programu.")
                        .arg(QString::fromStdString(failure)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    execMessageBox(box);
  }
  refreshFolder();
}

void TForm2::chooseJobSettings() {
  JobSettingsDialog dialog(job_, this);
  if (execDialog(dialog) != QDialog::Accepted) return;
  // A settings file that could not be written: the choice holds for the
  // session (the dialog said so).
  job_ = dialog.settings();
  if (!(readJobSettings().settings == job_)) jobOverride_ = job_;
  else jobOverride_.reset();
  jobProblems_.clear();
  showJobSettings();
}

void TForm2::showJobSettings() {
  const QString settings = QString::fromStdString(jobSettingsSummary(job_));
  QString text = settings;
  if (lastVerdict_.state != VerdictState::None) {
    // The verdict first: the line is as wide as the result panels, and
    // what does not fit is cut at its end.  verdictLine begins with a blank.
    text = QString::fromStdString(verdictLine(lastVerdict_)).trimmed() +
           (settings.isEmpty() ? QString() : QStringLiteral(";  ") + settings);
  }
  if (text.isEmpty()) text = QString::fromUtf8("Układy PROJ i tolerancje: brak (Ctrl+J)");
  if (!jobProblems_.empty()) text += QString::fromUtf8("  (!)");
  JobLabel->setText(text);
  // The whole line in the tooltip too, with the problems or the keys.
  JobLabel->setToolTip(text + QStringLiteral("\n") +
                       (jobProblems_.empty()
                            ? QString::fromUtf8("Układy i tolerancje... (Ctrl+J); raport PDF ostatniego obliczenia: Ctrl+R")
                            : QString::fromStdString(jobProblems_)));
  QPalette pal = JobLabel->palette();
  pal.setColor(QPalette::WindowText, lastVerdict_.failed() ? QColor(170, 0, 0) : QApplication::palette().color(QPalette::WindowText));
  JobLabel->setPalette(pal);
}

void TForm2::fitOnScreen() {
  const ScreenFit fit = placeOnScreen(this, kPosition, kClientSize, true);
  if (!fit.shrunk) return;
  // Room for the scroll bar of the side that scrolls, where there is some.
  const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  QSize want = kClientSize;
  if (fit.size.height() < kClientSize.height()) want.rwidth() += bar;
  if (fit.size.width() < kClientSize.width()) want.rheight() += bar;
  placeOnScreen(this, kPosition, want, true);
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  fitOnScreen();
  // The window manager tells its frame a moment after the window is
  // shown, and no event says so: a frame that then runs off the screen is
  // placed again, in the first second only (later moves are the user's).
  for (const int ms : {100, 300, 1000})
    QTimer::singleShot(ms, this, [this] {
      const QScreen* s = screen();
      if (isVisible() && s && !s->availableGeometry().contains(frameGeometry())) fitOnScreen();
    });
  if (QWindow* w = windowHandle()) connect(w, &QWindow::screenChanged, this, [this](QScreen*) { fitOnScreen(); });
}

void TForm2::Button2Click() { close(); }

void TForm2::ComboBox1Change(const QString& text) { settings_.degree = degreeFromText(text.toStdString(), settings_.degree); }

void TForm2::ComboBox2Change(const QString& text) {
  settings_.decimals = decimalsFromText(text.toStdString(), settings_.decimals);
}

void TForm2::RadioButton1Click() {
  settings_.model = kGeneralPolynomial;
  ComboBox1->setEnabled(true);
}

void TForm2::RadioButton2Click() {
  settings_.model = kConformal;
  ComboBox1->setEnabled(true);
}

void TForm2::RadioButton3Click() {
  settings_.model = kIsometric;
  ComboBox1->setEnabled(false);
}

void TForm2::StaticText2Click() { openOptionsHelp(); }

void TForm2::Image2Click() { openGeneralHelp(); }

void TForm2::PanelClick(int entry) {
  // The whole path, by its own bytes: a path cut to a length would name
  // another file.
  openDocumentPath(files_.path[entry]);
}

void TForm2::closeEvent(QCloseEvent* event) {
  // Unsaved edits are not lost silently: each document window with
  // changes asks, and Cancel keeps the program running.
  if (!promptForUnsavedDocuments()) {
    event->ignore();
    return;
  }
  event->accept();
  // Every other window of the program closes with this one.
  hideAllDocumentWindows();
  closeAllHelpWindows();
  if (analysis_) analysis_->close();
  emit closed();
}

}  // namespace tp
