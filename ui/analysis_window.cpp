#include "ui/analysis_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QThreadPool>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>
#include <unordered_map>

#include "points/exclusions.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "text/text_files.h"
#include "ui/picture_export.h"
#include "ui/residual_plot.h"

namespace tp {

namespace {

// Fits of more control points than this run on a worker thread, so that
// the window stays responsive.
constexpr std::size_t kWorkerThreshold = 2000;

enum Column { kColUse, kColName, kColVx, kColVy, kColV, kColH, kColLx, kColLy, kColLv, kColT, kColVerdict, kColCount };

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString num(long double v, int decimals) { return q(fixed(v, 0, decimals)); }

QString verdictText(PointState s) {
  switch (s) {
    case PointState::Suspect: return "PODEJRZANY";
    case PointState::NoTest: return QString::fromUtf8("bez testu");
    case PointState::Uncheckable: return QString::fromUtf8("niekontrolowany");
    case PointState::Off: return QString::fromUtf8("wyłączony (kontrolny)");
    default: return QString();
  }
}

// The folder of the lists as a path of this system.
std::filesystem::path listFolder(const WorkFileSet& files) {
  const std::optional<std::string> xy1 = fileSystemPath(files.path[kXy1]);
  return xy1 ? std::filesystem::path(*xy1).parent_path() : std::filesystem::path();
}

}  // namespace

AnalysisWindow::AnalysisWindow(const WorkFileSet& files, const RunSettings& settings, QWidget* parent)
    : QMainWindow(parent), files_(files), settings_(settings) {
  setWindowTitle(QString::fromUtf8("Analiza punktów dostosowania"));
  setAttribute(Qt::WA_DeleteOnClose);

  table_ = new QTableWidget(0, kColCount, this);
  table_->setHorizontalHeaderLabels({QString::fromUtf8("W użyciu"), "Nr", "vx", "vy", "v", "h", "vx'", "vy'", "v'", "T",
                                     QString::fromUtf8("Ocena")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  plot_ = new ResidualPlot(this);
  figures_ = new QLabel(this);
  figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  figures_->setWordWrap(true);

  alphaBox_ = new QComboBox(this);
  alphaBox_->addItems({"0.001", "0.01", "0.05"});
  alphaBox_->setToolTip(QString::fromUtf8("Poziom istotności testu punktów"));

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(table_);
  leftLayout->addWidget(figures_);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(left);
  splitter->addWidget(plot_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  setCentralWidget(splitter);

  createActions();

  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() != kColUse) return;
    setOff(item->row(), item->checkState() != Qt::Checked);
  });
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { plot_->setSelected(row); });
  connect(plot_, &ResidualPlot::pointClicked, this, [this](int point) {
    table_->selectRow(point);
    table_->scrollToItem(table_->item(point, kColName));
  });
  connect(alphaBox_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    alpha_ = text.toDouble();
    refit();
  });

  resize(1100, 640);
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
  snoopAct_ = make(QString::fromUtf8("Wyklucz &podejrzane"), QKeySequence(), [this] { snoop(); });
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
  file->addAction(saveAct_);
  file->addAction(runAct_);
  file->addAction(exportAct_);
  file->addSeparator();
  file->addAction(closeAct_);
  QMenu* edit = menuBar()->addMenu(QString::fromUtf8("&Edycja"));
  edit->addAction(undoAct_);
  edit->addAction(redoAct_);
  edit->addSeparator();
  edit->addAction(snoopAct_);
  edit->addAction(restoreAct_);
  QMenu* view = menuBar()->addMenu(QString::fromUtf8("&Widok"));
  view->addAction(fieldAct_);
  view->addAction(wholeAct_);

  QToolBar* bar = addToolBar(QString::fromUtf8("Analiza"));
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

void AnalysisWindow::setSettings(const WorkFileSet& files, const RunSettings& settings) {
  files_ = files;
  settings_ = settings;
  reload();
}

void AnalysisWindow::reload() {
  if (auto error = loadControlPoints(files_, points_, others_)) {
    points_.clear();
    others_.clear();
    QMessageBox::warning(this, windowTitle(), q(*error));
  }
  // The points that the file `wykluczone` switches off are where the
  // user starts, not a step to undo.
  std::unordered_map<std::string, std::size_t> row;
  for (std::size_t i = 0; i < points_.size(); ++i) row.emplace(points_[i].name, i);
  std::vector<bool> initial(points_.size(), false);
  for (const std::string& name : previousFileNames())
    if (auto it = row.find(name); it != row.end()) initial[it->second] = true;
  exclusions_.reset(std::move(initial));
  filling_ = true;
  table_->setRowCount(static_cast<int>(points_.size()));
  for (int i = 0; i < static_cast<int>(points_.size()); ++i) {
    auto* use = new QTableWidgetItem;
    use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    table_->setItem(i, kColUse, use);
    for (int c = kColName; c < kColCount; ++c) {
      auto* item = new QTableWidgetItem;
      if (c != kColName && c != kColVerdict) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(i, c, item);
    }
    table_->item(i, kColName)->setText(q(cp1250ToUtf8(points_[static_cast<std::size_t>(i)].name)));
  }
  filling_ = false;
  refit();
}

std::vector<std::string> AnalysisWindow::previousFileNames() const {
  // The run's own reader of the file, so that the window switches off
  // exactly the points the run will leave out.
  ExclusionList list;
  try {
    readExclusionFile((listFolder(files_) / "wykluczone").string(), list);
  } catch (const FileError& e) {
    QMessageBox::warning(const_cast<AnalysisWindow*>(this), windowTitle(), q(e.message()));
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
  const unsigned generation = ++generation_;
  if (points_.size() < kWorkerThreshold) {
    display(analyse(points_, exclusions_.off(), others_, settings_, alpha_));
    return;
  }
  // A large fit on a worker thread with copies of its inputs; only the
  // newest request is shown.
  ++pending_;
  statusBar()->showMessage(QString::fromUtf8("Wyrównanie..."));
  QPointer<AnalysisWindow> self(this);
  QThreadPool::globalInstance()->start([self, generation, points = points_, off = exclusions_.off(),
                                        others = others_, settings = settings_, alpha = alpha_] {
    AnalysisResult r;
    try {
      r = analyse(points, off, others, settings, alpha);
    } catch (const std::exception&) {
      r.failure = "Brak pamięci na wyrównanie.";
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
  const int d = settings_.decimals;
  QString text;
  if (!r.fitted) {
    text = q(r.failure);
  } else {
    text = QString::fromUtf8("Punkty dostosowania: %1 z %2   niewiadome u = %3   nadliczbowość r = %4\n")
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
                  .arg(num(r.alpha, 3), num(r.critical, 2))
                  .arg(r.suspects);
    else
      text += QString::fromUtf8("Test punktów niemożliwy: r − 2 < 1");
    if (r.checks > 0)
      text += QString::fromUtf8("\nPunkty kontrolne: %1   RMS odchyłek = %2").arg(r.checks).arg(num(r.checkRms, d));
  }
  figures_->setText(text);
  updateActions();
}

void AnalysisWindow::fillTable() {
  filling_ = true;
  const int d = settings_.decimals;
  for (int i = 0; i < static_cast<int>(points_.size()); ++i) {
    const AnalysisRow& r = result_.rows[static_cast<std::size_t>(i)];
    const bool off = r.state == PointState::Off;
    table_->item(i, kColUse)->setCheckState(off ? Qt::Unchecked : Qt::Checked);
    const bool figures = result_.fitted;
    table_->item(i, kColVx)->setText(figures ? num(r.vx, d) : QString());
    table_->item(i, kColVy)->setText(figures ? num(r.vy, d) : QString());
    table_->item(i, kColV)->setText(figures ? num(r.v, d) : QString());
    const bool tested = figures && !off;
    table_->item(i, kColH)->setText(tested ? num(r.h, 3) : QString());
    table_->item(i, kColLx)->setText(tested ? num(r.loox, d) : QString());
    table_->item(i, kColLy)->setText(tested ? num(r.looy, d) : QString());
    table_->item(i, kColLv)->setText(tested ? num(r.loov, d) : QString());
    table_->item(i, kColT)->setText(tested && r.state != PointState::NoTest ? num(r.t, 2) : QString());
    table_->item(i, kColVerdict)->setText(figures ? verdictText(r.state) : QString());
    const QColor ink = r.state == PointState::Suspect ? QColor(200, 0, 0) : off ? QColor(120, 120, 120) : QColor();
    for (int c = kColName; c < kColCount; ++c)
      table_->item(i, c)->setForeground(ink.isValid() ? QBrush(ink) : QBrush());
  }
  filling_ = false;
}

void AnalysisWindow::updateActions() {
  undoAct_->setEnabled(exclusions_.canUndo());
  redoAct_->setEnabled(exclusions_.canRedo());
  snoopAct_->setEnabled(result_.fitted && result_.suspects > 0);
  restoreAct_->setEnabled(std::find(exclusions_.off().begin(), exclusions_.off().end(), true) != exclusions_.off().end());
}

void AnalysisWindow::snoop() {
  const std::vector<std::size_t> removed = snoopedPoints(points_, exclusions_.off(), settings_, alpha_);
  if (removed.empty()) return;
  exclusions_.setMany(removed, true);
  refit();
}

bool AnalysisWindow::saveExclusions() {
  const std::filesystem::path folder = listFolder(files_);
  if (folder.empty()) {
    QMessageBox::warning(this, windowTitle(), QString::fromUtf8("Folder roboczy nie istnieje."));
    return false;
  }
  const std::string text = exclusionFileText(points_, exclusions_.off(), previousFileNames());
  QSaveFile file(QString::fromStdString((folder / "wykluczone").string()));
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) !=
                                              static_cast<qint64>(text.size()) ||
      !file.commit()) {
    QMessageBox::critical(this, windowTitle(),
                          QString::fromUtf8("Nie można zapisać pliku %1\n%2").arg(file.fileName(), file.errorString()));
    return false;
  }
  statusBar()->showMessage(QString::fromUtf8("Zapisano %1").arg(file.fileName()), 5000);
  return true;
}

bool AnalysisWindow::exportPicture(const QString& path) {
  const QSize size = plot_->size().isEmpty() ? QSize(800, 800) : plot_->size();
  return writePicture(path, size, windowTitle(), [this](QPainter& p, const QSize& sz) { plot_->render(p, sz); });
}

void AnalysisWindow::exportPictureDialog() {
  const QString folder = QString::fromStdString(listFolder(files_).string());
  const QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8("Eksport rysunku"), folder + "/odchylki.png",
                                                    QString::fromUtf8("Obraz PNG (*.png);;Rysunek SVG (*.svg);;Dokument PDF (*.pdf)"));
  if (path.isEmpty()) return;
  if (!exportPicture(path))
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8("Nie można zapisać rysunku %1").arg(path));
}

}  // namespace tp
