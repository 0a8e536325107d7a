// "Układy i tolerancje...": the dialog of the settings of a job that the
// main window keeps in promerix.ini (run/job_settings.h): the reference
// systems of the PROJ step, the three tolerances and the author of the
// report.  OK checks the texts (and the systems with PROJ) and writes
// the changed keys; a refusal says why and keeps the dialog open.
#pragma once

#include <QDialog>

#include "run/job_settings.h"

class QLineEdit;

namespace tp {

class JobSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  JobSettingsDialog(const JobSettings& current, QWidget* parent = nullptr);

  // The settings as accepted (after exec() returned Accepted).
  const JobSettings& settings() const { return settings_; }

  void accept() override;

 private:
  JobSettings before_, settings_;
  QLineEdit* source_ = nullptr;
  QLineEdit* target_ = nullptr;
  QLineEdit* m0_ = nullptr;
  QLineEdit* smax_ = nullptr;
  QLineEdit* check_ = nullptr;
  QLineEdit* author_ = nullptr;
};

}  // namespace tp
