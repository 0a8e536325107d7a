#include "ui/apply_actions.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include "apply/apply_error.h"
#include "apply/input_kind.h"
#include "apply/dataset_output.h"
#include "run/saved_run.h"
#include "text/text_files.h"
#include "ui/apply_job_runner.h"
#include "ui/apply_options_dialog.h"
#include "ui/message_boxes.h"
#include "ui/modal_dialogs.h"

namespace tp {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The folder of the working files (the folder text as the window shows it,
// backslashes as "/").
QString folderOf(const WorkFileSet& files) {
  const std::optional<std::string> p = fileSystemPath(files.folder + "\\x");
  if (!p) return QString();
  return q(p->substr(0, p->size() - 2));
}

}  // namespace

ApplyActions::ApplyActions(QWidget* window, std::function<const WorkFileSet&()> files)
    : QObject(window), window_(window), files_(std::move(files)) {
  transformFile_ = new QAction(QStringLiteral("Transformuj plik..."), this);
  transformFile_->setToolTip(QStringLiteral("Zapisana transformacja zastosowana do wykazu albo mapy wektorowej"));
  transformFile_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  connect(transformFile_, &QAction::triggered, this, &ApplyActions::chooseAndApply);
  saveTransformation_ = new QAction(QStringLiteral("Zapisz transformację..."), this);
  saveTransformation_->setToolTip(QStringLiteral("Transformacja ostatniego obliczenia do pliku JSON"));
  saveTransformation_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  saveTransformation_->setEnabled(false);
  connect(saveTransformation_, &QAction::triggered, this, &ApplyActions::chooseAndSave);
}

void ApplyActions::runEnded(std::optional<SavedFit> record) {
  record_ = std::move(record);
  saveTransformation_->setEnabled(record_.has_value());
}

void ApplyActions::chooseAndApply() {
  if (busy_) return;
  const QString folder = folderOf(files_());
  const QString json = chooseOpenFile(window_, QStringLiteral("Zapisana transformacja"), folder + "/transformacja.json",
                                      QStringLiteral("Transformacja (*.json);;Wszystkie pliki (*)"));
  if (json.isEmpty()) return;
  const QString in = chooseOpenFile(
      window_, QStringLiteral("Plik do przeliczenia (wykaz albo zbiór wektorowy)"), folder,
      QStringLiteral("Wszystkie pliki (*);;Mapy wektorowe (*.dxf *.shp *.gpkg *.geojson *.gml *.fgb *.csv)"));
  if (in.isEmpty()) return;
  // The program asks itself: it names every file the result replaces,
  // the sidecars of a shapefile too.
  const QString out = chooseSaveFile(window_, QStringLiteral("Plik wynikowy"), folder, QString(),
                                     QFileDialog::DontConfirmOverwrite);
  if (out.isEmpty() || !mayReplace(out.toStdString())) return;
  // The options of the application, those the input takes; the values
  // typed stay for the next file.
  const std::string inPath = in.toStdString(), outPath = out.toStdString();
  ApplyOptionsDialog options(window_, json.toStdString(), inPath, outPath, options_,
                             applyOptionScope(inputKindOf(inPath, false), inPath, outPath));
  const bool accepted = execDialog(options) == QDialog::Accepted;
  options_ = options.values();
  if (!accepted || !options.request()) return;
  startApply(*options.request(), [this](const ApplyOutcome& o) { showOutcome(o); });
}

bool ApplyActions::mayReplace(const std::string& out) {
  // Sidecars without the file itself are the user's: the application
  // refuses them and says so.
  const std::vector<std::string> files = filesReplacedBy(out);
  if (files.empty() || files.front() != out.substr(out.rfind('/') + 1)) return true;
  QString text = QStringLiteral("Plik wynikowy %1 już istnieje.").arg(q(out));
  if (files.size() > 1) {
    QStringList names;
    for (const std::string& f : files) names << q(f);
    text += QStringLiteral("\nWynik zastąpi pliki: %1.\nZastąpić je nowym wynikiem?").arg(names.join(QStringLiteral(", ")));
  } else {
    text += QStringLiteral("\nZastąpić go nowym wynikiem?");
  }
  return showMessage(window_, QMessageBox::Question, QStringLiteral("Transformacja pliku"), text,
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void ApplyActions::showOutcome(const ApplyOutcome& o) {
  QString text = o.cancelled ? QStringLiteral("Przerwano; nie zapisano pliku wynikowego.") : q(o.summary);
  for (std::size_t i = 0; i < o.problems.size() && i < 20; ++i) text += (text.isEmpty() ? "" : "\n") + q(o.problems[i]);
  if (o.problems.size() > 20) text += QStringLiteral("\n...");
  showMessage(window_, o.status == 0 ? QMessageBox::Information : QMessageBox::Warning,
              QStringLiteral("Transformacja pliku"), text);
}

void ApplyActions::startApply(const ApplyRequest& request, std::function<void(const ApplyOutcome&)> done) {
  busy_ = true;
  transformFile_->setEnabled(false);
  ApplyJobRunner::start(window_, request, [this, done](const ApplyOutcome& o) {
    busy_ = false;
    transformFile_->setEnabled(true);
    if (done) done(o);
  });
}

void ApplyActions::chooseAndSave() {
  if (!record_) return;
  const QString path = chooseSaveFile(window_, QStringLiteral("Zapisz transformację"),
                                      folderOf(files_()) + "/transformacja.json", QStringLiteral("Transformacja (*.json)"));
  if (path.isEmpty()) return;
  const std::string error = saveTo(path.toStdString());
  if (error.empty())
    showMessage(window_, QMessageBox::Information, QStringLiteral("Zapis transformacji"), QStringLiteral("Zapisano ") + path);
  else
    showMessage(window_, QMessageBox::Warning, QStringLiteral("Zapis transformacji"), q(error));
}

std::string ApplyActions::saveTo(const std::string& path) {
  if (!record_) return "brak transformacji do zapisania";
  try {
    // A run that converted xy1 is labelled with the two systems of its
    // conversion, as --save labels it: the control points' primary
    // coordinates are then in the secondary system, and a reader checks
    // the labels against the pinned operation.
    const ConversionRecord& c = record_->conversion;
    saveRunTransformation(*record_, files_(), path, c.recorded ? c.source : std::string(),
                          c.recorded ? c.target : std::string());
    return "";
  } catch (const ApplyError& e) {
    return e.what();
  }
}

}  // namespace tp
