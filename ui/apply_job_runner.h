// An application of a saved transformation on a worker thread, with a
// progress dialog (share done, rate, a cancel button) and the outcome
// handed back on the window's thread.  The window stays usable meanwhile.
#pragma once

#include <functional>

#include <QObject>

#include "apply/apply_job.h"

class QProgressDialog;
class QTimer;
class QWidget;

namespace tp {

class ApplyJobRunner : public QObject {
  Q_OBJECT
 public:
  // Starts the job at once; done(outcome) is called on the window's thread
  // when it ends (finished, refused or cancelled), then the runner deletes
  // itself.
  static ApplyJobRunner* start(QWidget* parent, const ApplyRequest& request,
                               std::function<void(const ApplyOutcome&)> done);

  // The dialog, for the tests.
  QProgressDialog* dialog() const { return dialog_; }

 private:
  ApplyJobRunner(QWidget* parent, std::function<void(const ApplyOutcome&)> done);
  struct Shared;
  std::shared_ptr<Shared> shared_;
  QProgressDialog* dialog_ = nullptr;
  QTimer* timer_ = nullptr;
  std::function<void(const ApplyOutcome&)> done_;
};

}  // namespace tp
