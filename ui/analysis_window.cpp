#include "ui/analysis_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QItemSelectionModel>
#include <QThreadPool>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>
#include <unordered_map>

#include "diagnosis/analysis_decimals.h"
#include "points/exclusions.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "text/text_files.h"
#include "ui/analysis_table.h"
#include "ui/document_registry.h"
#include "ui/document_window.h"
#include "ui/menu_bar_key.h"
#include "ui/message_boxes.h"
#include "ui/modal_dialogs.h"
#include "ui/picture_export.h"
#include "ui/screen_fit.h"
#include "ui/residual_plot.h"
#include "ui/model_comparison_dock.h"

namespace tp {

namespace {

// Fits of more control points than this run on a worker thread, so that
// the window stays responsive.
constexpr std::size_t kWorkerThreshold = 2000;


QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString num(long double v, int decimals) { return q(fixed(v, 0, decimals)); }

// The folder of the lists as a path of this system.
std::filesystem::path listFolder(const WorkFileSet& files) {
  const std::optional<std::string> xy1 = fileSystemPath(files.path[kXy1]);
  return xy1 ? std::filesystem::path(*xy1).parent_path() : std::filesystem::path();
}

}  // namespace

AnalysisWindow::AnalysisWindow(const WorkFileSet& files, RunAnalysis run, QWidget* parent)
    : QMainWindow(parent), files_(files), run_(std::move(run)) {
  setObjectName("AnalysisWindow");
  setWindowTitle(QString::fromUtf8("Analiza punktów dostosowania"));
  setAttribute(Qt::WA_DeleteOnClose);

  model_ = new AnalysisTableModel(this);
  table_ = new QTableView(this);
  table_->setObjectName("analysisTable");
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the table for the next control; the arrows walk the cells.
  table_->setTabKeyNavigation(false);
  table_->setSortingEnabled(true);
  table_->sortByColumn(-1, Qt::AscendingOrder);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  // Columns are sized once, when the first points arrive; the user may
  // widen them.
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table_->horizontalHeader()->setStretchLastSection(false);
  legend_ = new QLabel(AnalysisTableModel::legendLine(), this);
  legend_->setObjectName("analysisLegend");
  legend_->setWordWrap(true);

  plot_ = new ResidualPlot(this);
  plot_->setObjectName("analysisPlot");
  figures_ = new QLabel(this);
  figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  figures_->setWordWrap(true);

  alphaBox_ = new QComboBox(this);
  alphaBox_->setObjectName("alphaBox");
  alphaBox_->addItems({"0.001", "0.01", "0.05"});
  alphaBox_->setToolTip(QString::fromUtf8("Poziom istotności testu punktów"));

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(table_);
  leftLayout->addWidget(legend_);
  leftLayout->addWidget(figures_);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(left);
  splitter->addWidget(plot_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  // The table with its figures through the verdict and the explanation in
  // one line; the picture the rest.
  splitter->setSizes({640, 460});
  setCentralWidget(splitter);

  createActions();

  connect(model_, &AnalysisTableModel::switchRequested, this, [this](int row, bool on) { setOff(row, !on); });
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { plot_->setSelected(current.isValid() ? sourceRow(current.row()) : -1); });
  connect(plot_, &ResidualPlot::pointClicked, this, [this](int point) { selectPoint(point); });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { showInList(kXy2); });
  connect(alphaBox_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (filling_) return;
    alpha_ = text.toDouble();
    refit();
  });

  // Tab: the level of the tests in the toolbar, the table, the picture.
  setTabOrder(alphaBox_, table_);
  setTabOrder(table_, plot_);

  // 1100 x 640, or the room of a smaller screen; the window manager
  // places it.
  QSize size(1100, 640);
  if (QScreen* s = QGuiApplication::primaryScreen())
    size = fitOnScreen(s->availableGeometry(), s->availableGeometry().topLeft(), size, windowFrame(this)).size;
  resize(size);
  keepOnScreen(this, std::nullopt, size, false);
  reload();
}

void AnalysisWindow::createActions() {
  auto make = [this](const QString& text, const QKeySequence& key, auto slot) {
    auto* a = new QAction(text, this);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  undoAct_ = make(QString::fromUtf8("&Cofnij"), QKeySequence::Undo, [this] {
    if (exclusions_.undo()) refit();
  });
  redoAct_ = make(QString::fromUtf8("&Ponów"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] {
    if (exclusions_.redo()) refit();
  });
  snoopAct_ = make(QString::fromUtf8("Wyklucz po&dejrzane"), QKeySequence(), [this] { snoop(); });
  // The switch of the current row, for the keyboard: Space in the table.
  switchAct_ = make(QString::fromUtf8("Włącz / wyłącz punk&t"), QKeySequence(Qt::Key_Space), [this] {
    const int point = currentPoint();
    if (point >= 0) setOff(point, !exclusions_.off()[static_cast<std::size_t>(point)]);
  });
  switchAct_->setShortcutContext(Qt::WidgetShortcut);
  table_->addAction(switchAct_);
  xy1Act_ = make(QString::fromUtf8("Punkt w wykazie xy&1"), QKeySequence(Qt::CTRL | Qt::Key_1), [this] { showInList(kXy1); });
  xy2Act_ = make(QString::fromUtf8("Punkt w wykazie xy&2"), QKeySequence(Qt::CTRL | Qt::Key_2), [this] { showInList(kXy2); });
  restoreAct_ = make(QString::fromUtf8("P&rzywróć wszystkie"), QKeySequence(), [this] {
    exclusions_.restoreAll();
    refit();
  });
  saveAct_ = make(QString::fromUtf8("&Zapisz wykluczone"), QKeySequence::Save, [this] { saveExclusions(); });
  runAct_ = make(QString::fromUtf8("&Wykonaj transformację"), QKeySequence(Qt::Key_F5), [this] {
    if (saveExclusions()) emit runRequested();
  });
  fieldAct_ = make(QString::fromUtf8("Pole &korekt Hausbrandta"), QKeySequence(), [this](bool on) { plot_->setFieldShown(on); });
  fieldAct_->setCheckable(true);
  wholeAct_ = make(QString::fromUtf8("&Cały obszar"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { plot_->resetView(); });
  exportAct_ = make(QString::fromUtf8("&Eksport rysunku..."), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportPictureDialog(); });
  closeAct_ = make(QString::fromUtf8("Za&mknij"), QKeySequence::Close, [this] { close(); });

  QMenu* file = menuBar()->addMenu(QString::fromUtf8("&Plik"));
  fileMenu_ = file;
  file->addAction(saveAct_);
  file->addAction(runAct_);
  file->addAction(exportAct_);
  file->addSeparator();
  file->addAction(closeAct_);
  QMenu* edit = menuBar()->addMenu(QString::fromUtf8("&Edycja"));
  edit->addAction(undoAct_);
  edit->addAction(redoAct_);
  edit->addSeparator();
  edit->addAction(switchAct_);
  edit->addAction(snoopAct_);
  edit->addAction(restoreAct_);
  QMenu* view = menuBar()->addMenu(QString::fromUtf8("&Widok"));
  view->addAction(fieldAct_);
  view->addAction(wholeAct_);
  view->addSeparator();
  view->addAction(xy1Act_);
  view->addAction(xy2Act_);
  // The comparison of the models, in a dock of its own.
  comparison_ = new ModelComparisonDock([this] { return run_.set.withOff(exclusions_.off()); }, [this] { return alpha_; },
                                        [this] { return std::max(4, run_.settings.decimals); }, this);
  addDockWidget(Qt::BottomDockWidgetArea, comparison_);
  comparison_->hide();
  view->addSeparator();
  view->addAction(comparison_->compareAction());

  // F10 opens the first menu, as Alt and a menu's letter open that one.
  addMenuBarKey(this);

  QToolBar* bar = addToolBar(QString::fromUtf8("Analiza"));
  toolBar_ = bar;
  bar->setObjectName("analysisToolBar");
  bar->addAction(undoAct_);
  bar->addAction(redoAct_);
  bar->addSeparator();
  bar->addAction(snoopAct_);
  bar->addAction(restoreAct_);
  bar->addSeparator();
  bar->addAction(saveAct_);
  bar->addAction(runAct_);
  bar->addSeparator();
  bar->addWidget(new QLabel(QString::fromUtf8(" α = "), bar));
  bar->addWidget(alphaBox_);
  bar->addSeparator();
  bar->addAction(fieldAct_);
  bar->addAction(exportAct_);
}

void AnalysisWindow::addReportAction(QAction* report) {
  fileMenu_->insertAction(closeAct_, report);
  toolBar_->addSeparator();
  toolBar_->addAction(report);
}

void AnalysisWindow::showInList(int entry) {
  const int point = currentPoint();
  const QString list = entry == kXy1 ? QStringLiteral("xy1") : QStringLiteral("xy2");
  if (point < 0) {
    statusBar()->showMessage(QString::fromUtf8("Wybierz punkt w tabeli."), 5000);
    return;
  }
  TForm4* doc = openDocumentPath(files_.path[entry]);
  if (!doc) return;  // the window's error box said why
  const std::string& name = points_[static_cast<std::size_t>(point)].name;
  if (!doc->showPoint(name))
    statusBar()->showMessage(
        QString::fromUtf8("Punktu %1 nie ma w wykazie %2 (zmieniony po wczytaniu?).").arg(q(cp1250ToUtf8(name)), list),
        8000);
}

void AnalysisWindow::showRun(const WorkFileSet& files, RunAnalysis run) {
  files_ = files;
  run_ = std::move(run);
  reload();
}

void AnalysisWindow::reload() {
  ++generation_;  // a refit of the earlier points on a worker is not shown
  setWindowTitle(QString::fromUtf8("Analiza punktów dostosowania – ") + q(settingsText(run_.settings)));
  points_ = analysisPoints(run_.set);
  others_ = otherPoints(run_);
  // The points the run switched off (wykluczone, --exclude, --snoop) are
  // where the user starts, not a step to undo.
  exclusions_.reset(run_.set.offFlags());
  alpha_ = run_.alpha;
  // The run's own comparison (--compare) until the user asks for one.
  if (comparison_ && run_.compared) comparison_->showComparison(run_.comparison);
  {
    filling_ = true;
    const QString level = q(alphaText(alpha_));
    if (alphaBox_->findText(level) < 0) alphaBox_->addItem(level);
    alphaBox_->setCurrentText(level);
    filling_ = false;
  }
  // The figures of the earlier points go with them.
  result_ = AnalysisResult{};
  model_->setPoints(points_, result_.rows, &exclusions_.off(), false, analysisDecimals(run_.settings.decimals));
  columnsSized_ = false;
  // The run's own figures: nothing is fitted again.
  display(resultOf(run_.analysis, run_.set, others_, alpha_));
}

TestSettings AnalysisWindow::windowTests() const {
  // The run's tests (its a-priori sigma, the whole set's level, the robust
  // fit) at the level chosen in the window.
  TestSettings t = run_.tests;
  t.alpha = alpha_;
  return t;
}

AnalysisWindow::RunRequest AnalysisWindow::runRequest() const {
  RunRequest r;
  r.settings = run_.settings;
  r.diagnosis.alpha = alpha_;
  r.diagnosis.setAlpha = run_.tests.setAlpha;
  r.diagnosis.sigma = run_.tests.sigma;
  r.diagnosis.robust = run_.tests.robust;
  r.diagnosis.exclusionFile = false;
  r.diagnosis.exclude = windowExclusions(points_, exclusions_.off(), previousFileNames());
  return r;
}

std::vector<std::string> AnalysisWindow::previousFileNames() const {
  // The run's own reader of the file, so that the window switches off
  // exactly the points the run will leave out.
  ExclusionList list;
  try {
    readExclusionFile((listFolder(files_) / "wykluczone").string(), list);
  } catch (const FileError& e) {
    showMessage(const_cast<AnalysisWindow*>(this), QMessageBox::Warning, windowTitle(), q(e.message()));
  }
  std::vector<std::string> names;
  for (const PointName& n : list.names()) names.emplace_back(n.view());
  return names;
}

void AnalysisWindow::setOff(int point, bool off) {
  if (point < 0) return;
  exclusions_.set(static_cast<std::size_t>(point), off);
  refit();
}

void AnalysisWindow::refit() {
  updateActions();
  if (comparison_) comparison_->setOutOfDate();
  const unsigned generation = ++generation_;
  if (points_.size() < kWorkerThreshold) {
    display(analyse(run_.set, exclusions_.off(), others_, run_.settings, windowTests()));
    return;
  }
  // A large fit on a worker thread with copies of its inputs; only the
  // newest request is shown.
  ++pending_;
  statusBar()->showMessage(QString::fromUtf8("Wyrównanie..."));
  QPointer<AnalysisWindow> self(this);
  QThreadPool::globalInstance()->start([self, generation, set = run_.set, off = exclusions_.off(),
                                        others = others_, settings = run_.settings, tests = windowTests()] {
    AnalysisResult r;
    try {
      r = analyse(set, off, others, settings, tests);
    } catch (const std::bad_alloc&) {
      r.failure = "Brak pamięci na wyrównanie.";
    } catch (const std::exception& e) {
      r.failure = std::string("Wyrównanie nie powiodło się: ") + e.what();
    }
    QMetaObject::invokeMethod(qApp, [self, generation, r = std::move(r)]() mutable {
      if (!self) return;
      --self->pending_;
      if (generation == self->generation_) {
        self->statusBar()->clearMessage();
        self->display(r);
      }
    });
  });
}

void AnalysisWindow::display(const AnalysisResult& r) {
  result_ = r;
  fillTable();
  plot_->setData(points_, result_);
  const int d = analysisDecimals(run_.settings.decimals);
  QString text = q(settingsText(run_.settings)) + "\n";
  if (!r.fitted) {
    text += q(r.failure);
  } else {
    if (!r.verdict.empty()) text += QString::fromUtf8("Wniosek: ") + q(r.verdict) + "\n";
    text += QString::fromUtf8("Punkty dostosowania: %1 z %2   niewiadome u = %3   nadwymiarowość r = %4\n")
               .arg(r.used)
               .arg(points_.size())
               .arg(r.unknowns)
               .arg(r.redundancy);
    text += QString::fromUtf8("m0 = %1   Sx = %2   Sy = %3   Smax = %4")
                .arg(num(r.m0, d), num(r.sx, d), num(r.sy, d), num(r.smax, d));
    if (r.smaxPoint >= 0) text += " (" + q(cp1250ToUtf8(points_[static_cast<std::size_t>(r.smaxPoint)].name)) + ")";
    text += "\n";
    if (r.testable)
      text += QString::fromUtf8("α = %1   wartość krytyczna F = %2   podejrzane: %3")
                  .arg(q(alphaText(r.alpha)), num(r.critical, 2))
                  .arg(r.suspects);
    else
      text += QString::fromUtf8("Test punktów niemożliwy: r − 2 < 1");
    if (r.checks > 0)
      text += QString::fromUtf8("\nPunkty kontrolne: %1   RMS odchyłek = %2").arg(r.checks).arg(num(r.checkRms, d));
    if (r.snoopingEnd == SnoopingEnd::Limit)
      text += QString::fromUtf8("\nUwaga: wykrywanie błędów grubych przerwano po %1 krokach, punkty podejrzane "
                                "pozostały (model może być za prosty dla tych danych).")
                  .arg(kSnoopingSteps);
  }
  figures_->setText(text);
  updateActions();
}

void AnalysisWindow::fillTable() {
  model_->figuresChanged(result_.rows, result_.fitted, analysisDecimals(run_.settings.decimals));
  // Sized once for these points, from the first figures.
  if (!columnsSized_ && result_.fitted) {
    const std::vector<int> widths = model_->columnWidths(table_->fontMetrics(), *table_->horizontalHeader());
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) table_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    columnsSized_ = true;
  }
  // A sorted table stays sorted by the new figures; the selected point
  // stays selected.
  if (model_->sortColumn() >= 0) model_->sort(model_->sortColumn(), model_->sortOrder());
}

int AnalysisWindow::sourceRow(int viewRow) const { return model_->pointAt(viewRow); }

int AnalysisWindow::viewRow(int point) const { return model_->rowOf(point); }

void AnalysisWindow::selectPoint(int point) {
  const int row = viewRow(point);
  if (row < 0) return;
  table_->selectRow(row);
  table_->scrollTo(model_->index(row, AnalysisTableModel::kName));
}

int AnalysisWindow::currentPoint() const {
  const QModelIndex current = table_->currentIndex();
  return current.isValid() ? sourceRow(current.row()) : -1;
}

void AnalysisWindow::updateActions() {
  undoAct_->setEnabled(exclusions_.canUndo());
  redoAct_->setEnabled(exclusions_.canRedo());
  snoopAct_->setEnabled(result_.fitted && result_.suspects > 0);
  restoreAct_->setEnabled(std::find(exclusions_.off().begin(), exclusions_.off().end(), true) != exclusions_.off().end());
}

void AnalysisWindow::snoop() {
  // The removals of data snooping on the fit shown (the run's own
  // analysis proposes them; after a run that applied its snooping they are
  // found anew).
  const std::vector<std::size_t> removed =
      result_.snoopingProposed ? result_.snooped
                               : analyse(run_.set, exclusions_.off(), others_, run_.settings, windowTests()).snooped;
  if (removed.empty()) return;
  exclusions_.setMany(removed, true);
  refit();
}

bool AnalysisWindow::saveExclusions() {
  const std::filesystem::path folder = listFolder(files_);
  if (folder.empty()) {
    showMessage(this, QMessageBox::Warning, windowTitle(), QString::fromUtf8("Folder roboczy nie istnieje."));
    return false;
  }
  const std::string text = exclusionFileText(windowExclusions(points_, exclusions_.off(), previousFileNames()));
  QSaveFile file(QString::fromStdString((folder / "wykluczone").string()));
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) !=
                                              static_cast<qint64>(text.size()) ||
      !file.commit()) {
    showMessage(this, QMessageBox::Critical, windowTitle(),
                QString::fromUtf8("Nie można zapisać pliku %1\n%2").arg(file.fileName(), file.errorString()));
    return false;
  }
  statusBar()->showMessage(QString::fromUtf8("Zapisano %1").arg(file.fileName()), 5000);
  return true;
}

QStringList AnalysisWindow::pictureHeader() const {
  // What the picture is: its title with the folder, the model of the
  // run, and the figures of the fit shown.
  QStringList lines;
  lines << QString::fromUtf8("Odchyłki na punktach dostosowania – %1").arg(QString::fromStdString(listFolder(files_).string()));
  lines << q(settingsText(run_.settings));
  const int d = run_.settings.decimals;
  const AnalysisResult& r = result_;
  if (!r.fitted) {
    lines << q(r.failure);
    return lines;
  }
  QString figures = QString::fromUtf8("Punkty dostosowania: %1 z %2   m0 = %3 m   Sx = %4   Sy = %5   Smax = %6")
                        .arg(r.used)
                        .arg(points_.size())
                        .arg(num(r.m0, d), num(r.sx, d), num(r.sy, d), num(r.smax, d));
  if (r.testable) figures += QString::fromUtf8("   α = %1, podejrzane: %2").arg(q(alphaText(r.alpha))).arg(r.suspects);
  if (r.checks > 0) figures += QString::fromUtf8("   punkty kontrolne: %1, RMS = %2").arg(r.checks).arg(num(r.checkRms, d));
  lines << figures;
  return lines;
}

bool AnalysisWindow::exportPicture(const QString& path) {
  const QStringList header = pictureHeader();
  const QSize plot = plot_->size().isEmpty() ? QSize(800, 800) : plot_->size();
  // The header above a drawing of the size on the screen, at least wide
  // enough for its lines.
  const QFontMetrics metrics(plot_->font());
  int width = plot.width();
  for (const QString& line : header) width = std::max(width, metrics.horizontalAdvance(line) * 6 / 5 + 30);
  const QSize size(width, plot.height() + (static_cast<int>(header.size()) + 1) * (metrics.height() + 4) + 16);
  return writePicture(path, size, header.value(0),
                      [this, &header](QPainter& p, const QSize& sz) { plot_->renderPicture(p, sz, header); });
}

void AnalysisWindow::exportPictureDialog() {
  const QString folder = QString::fromStdString(listFolder(files_).string());
  const QString path = chooseSaveFile(this, QString::fromUtf8("Eksport rysunku"), folder + "/odchylki.png",
                                      QString::fromUtf8("Obraz PNG (*.png);;Rysunek SVG (*.svg);;Dokument PDF (*.pdf)"));
  if (path.isEmpty()) return;
  if (!exportPicture(path))
    showMessage(this, QMessageBox::Critical, windowTitle(), QString::fromUtf8("Nie można zapisać rysunku %1").arg(path));
}

}  // namespace tp
