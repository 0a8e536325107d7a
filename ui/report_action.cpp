#include "ui/report_action.h"

#include <QAction>
#include <QMessageBox>
#include <QWidget>

#include "apply/apply_error.h"
#include "run/saved_run.h"
#include "text/text_files.h"
#include "ui/message_boxes.h"
#include "ui/modal_dialogs.h"
#include "ui/run_report_pdf.h"

namespace tp {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ReportAction::ReportAction(QWidget* window, std::function<const WorkFileSet&()> files)
    : QObject(window), window_(window), files_(std::move(files)) {
  action_ = new QAction(QString::fromUtf8("Raport PDF..."), this);
  action_->setObjectName("reportAction");
  action_->setToolTip(QString::fromUtf8("Raport ostatniego obliczenia do dokumentacji technicznej (PDF, A4)"));
  action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  action_->setEnabled(false);
  connect(action_, &QAction::triggered, this, &ReportAction::chooseAndWrite);
}

void ReportAction::runEnded(std::optional<RunReport> report) {
  report_ = std::move(report);
  action_->setEnabled(report_.has_value());
}

void ReportAction::chooseAndWrite() {
  if (!report_) return;
  const WorkFileSet& files = files_();
  const std::optional<std::string> xy1 = fileSystemPath(files.path[kXy1]);
  const QString folder = xy1 ? q(xy1->substr(0, xy1->size() - 4)) : QString();
  const QString path = chooseSaveFile(window_, QString::fromUtf8("Raport PDF"), folder + "/raport.pdf",
                                      QString::fromUtf8("Raport PDF (*.pdf)"));
  if (path.isEmpty()) return;
  const std::string why = writeTo(path.toStdString());
  if (why.empty())
    showMessage(window_, QMessageBox::Information, QString::fromUtf8("Raport PDF"),
                QString::fromUtf8("Zapisano raport %1").arg(path));
  else
    showMessage(window_, QMessageBox::Warning, QString::fromUtf8("Raport PDF"),
                QString::fromUtf8("Nie zapisano raportu %1:\n%2").arg(path, q(why)));
}

std::string ReportAction::writeTo(const std::string& path) {
  if (!report_) return "brak obliczenia, którego raport można zapisać";
  try {
    // Never over a list or a result file of the folder.
    checkNotRunFile(files_(), path, "plik raportu");
  } catch (const ApplyError& e) {
    return e.what();
  }
  return writeRunReportPdf(*report_, path);
}

}  // namespace tp
