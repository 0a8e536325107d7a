#include "ui/job_settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "apply/apply_error.h"
#include "apply/crs_conversion.h"
#include "ui/message_boxes.h"

namespace tp {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* field(const char* name, const std::string& text, const QString& placeholder, QWidget* parent) {
  auto* e = new QLineEdit(q(text), parent);
  e->setObjectName(name);
  e->setPlaceholderText(placeholder);
  return e;
}

}  // namespace

JobSettingsDialog::JobSettingsDialog(const JobSettings& current, QWidget* parent)
    : QDialog(parent), before_(current), settings_(current) {
  setObjectName("JobSettingsDialog");
  setWindowTitle(QString::fromUtf8("Układy i tolerancje"));
  const JobSettingsTexts t = jobSettingsTexts(current);

  auto* systems = new QGroupBox(QString::fromUtf8("Przeliczenie xy1 przez PROJ przed transformacją"), this);
  auto* sf = new QFormLayout(systems);
  source_ = field("sourceCrs", t.sourceCrs, QString::fromUtf8("np. EPSG:2173 (PL-1965 strefa III)"), systems);
  target_ = field("targetCrs", t.targetCrs, QString::fromUtf8("np. EPSG:2177 (PL-2000 strefa 6)"), systems);
  sf->addRow(QString::fromUtf8("Układ &pierwotny (xy1):"), source_);
  sf->addRow(QString::fromUtf8("Układ &wtórny (xy2):"), target_);
  auto* sn = new QLabel(QString::fromUtf8("Oba pola puste: bez przeliczenia, jak dotąd."), systems);
  sn->setWordWrap(true);
  sf->addRow(sn);

  auto* limits = new QGroupBox(QString::fromUtf8("Tolerancje w metrach (puste pole: bez tolerancji)"), this);
  auto* lf = new QFormLayout(limits);
  m0_ = field("toleranceM0", t.m0, QString::fromUtf8("np. 0.03"), limits);
  smax_ = field("toleranceSmax", t.smax, QString::fromUtf8("np. 0.08"), limits);
  check_ = field("toleranceCheck", t.check, QString::fromUtf8("np. 0.10"), limits);
  lf->addRow(QString::fromUtf8("Błąd średni jednostkowy &m0:"), m0_);
  lf->addRow(QString::fromUtf8("Największa odchyłka &Smax:"), smax_);
  lf->addRow(QString::fromUtf8("Odchyłka punktu &kontrolnego:"), check_);

  auto* report = new QGroupBox(QString::fromUtf8("Raport PDF"), this);
  auto* rf = new QFormLayout(report);
  author_ = field("author", t.author, QString::fromUtf8("imię i nazwisko"), report);
  rf->addRow(QString::fromUtf8("W&ykonawca:"), author_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &JobSettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &JobSettingsDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(systems);
  layout->addWidget(limits);
  layout->addWidget(report);
  layout->addWidget(buttons);
  setMinimumWidth(460);
}

void JobSettingsDialog::accept() {
  JobSettingsTexts t;
  t.sourceCrs = source_->text().toStdString();
  t.targetCrs = target_->text().toStdString();
  t.m0 = m0_->text().toStdString();
  t.smax = smax_->text().toStdString();
  t.check = check_->text().toStdString();
  t.author = author_->text().toStdString();
  JobSettings s;
  std::string why = jobSettingsFromTexts(t, s);
  if (why.empty() && s.converts() &&
      (s.sourceCrs != before_.sourceCrs || s.targetCrs != before_.targetCrs)) {
    // The systems are asked of PROJ now, not at the next run.
    try {
      checkConversion(s.sourceCrs, s.targetCrs);
    } catch (const ApplyError& e) {
      why = std::string("Przeliczenie nie jest możliwe: ") + e.what() + ".";
    }
  }
  if (!why.empty()) {
    showMessage(this, QMessageBox::Warning, windowTitle(), q(why));
    return;
  }
  const std::string failure = saveJobSettings(before_, s);
  if (!failure.empty()) {
    showMessage(this, QMessageBox::Warning, windowTitle(),
                QString::fromUtf8("Nie można zapisać ustawień w promerix.ini:\n%1\nUstawienia obowiązują do końca tej "
                                  "pracy programu.")
                    .arg(q(failure)));
  }
  settings_ = std::move(s);
  QDialog::accept();
}

}  // namespace tp
