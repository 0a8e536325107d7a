#include "ui/apply_job_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include "ui/modal_dialogs.h"

namespace tp {

// What the worker and the window share: the figures of the progress (set
// by the worker, read by the window's timer) and the cancel request.
struct ApplyJobRunner::Shared : Progress {
  std::atomic<std::uint64_t> done{0}, total{0}, items{0};
  std::atomic<bool> cancel{false}, closing{false};
  std::atomic<const char*> unit{""};
  std::mutex m;
  ApplyOutcome outcome;  // set by the job when it ends
  void begin(const char* u) override { unit = u; }
  void finishing() override { closing = true; }
  void update(std::uint64_t d, std::uint64_t t, std::uint64_t i) override {
    done = d;
    total = t;
    items = i;
  }
  bool cancelled() const override { return cancel.load(); }
};

ApplyJobRunner::ApplyJobRunner(QWidget* parent, std::function<void(const ApplyOutcome&)> done)
    : QObject(parent), shared_(std::make_shared<Shared>()), done_(std::move(done)) {}

ApplyJobRunner* ApplyJobRunner::start(QWidget* parent, const ApplyRequest& request,
                                      std::function<void(const ApplyOutcome&)> done) {
  auto* runner = new ApplyJobRunner(parent, std::move(done));
  runner->dialog_ = new QProgressDialog(QStringLiteral("Przeliczanie %1 ...").arg(QString::fromStdString(request.in)),
                                        QStringLiteral("Przerwij"), 0, 1000, parent);
  runner->dialog_->setWindowTitle(QStringLiteral("Transformacja pliku"));
  // Not modal: the window stays usable while the file is transformed.
  runner->dialog_->setWindowModality(Qt::NonModal);
  // Above an always-on-top document window, as every dialog is.
  if (parent && dialogOwner(parent) != parent->window()) runner->dialog_->setWindowFlag(Qt::WindowStaysOnTopHint);
  runner->dialog_->setMinimumDuration(0);
  runner->dialog_->setAutoClose(false);
  runner->dialog_->setAutoReset(false);
  runner->dialog_->setValue(0);
  std::shared_ptr<Shared> shared = runner->shared_;
  connect(runner->dialog_, &QProgressDialog::canceled, runner, [shared] { shared->cancel = true; });

  const auto started = std::chrono::steady_clock::now();
  runner->timer_ = new QTimer(runner);
  connect(runner->timer_, &QTimer::timeout, runner, [runner, shared, started] {
    const std::uint64_t total = shared->total, done = shared->done, items = shared->items;
    // The share of the whole work: the last thousandth is the end of the
    // writing, shown once the work has ended.
    if (total > 0) runner->dialog_->setValue(std::min(999, static_cast<int>(1000.0 * static_cast<double>(done) / total)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double rate = seconds > 0 ? static_cast<double>(items) / seconds : 0;
    QString text = QStringLiteral("%1 %2, %3 %2/s")
                       .arg(QString::fromStdString(groupedNumber(items)))
                       .arg(QString::fromUtf8(shared->unit.load()))
                       .arg(QString::fromStdString(groupedNumber(static_cast<std::uint64_t>(rate))));
    if (shared->closing) text += QString::fromUtf8("\nKończenie zapisu...");
    runner->dialog_->setLabelText(text);
  });
  runner->timer_->start(100);

  // The job on a thread of its own.  Where the system gives no thread (a
  // limit of the user's processes) it runs here, on one thread, with the
  // window waiting: slower, never an abort.
  auto finish = [runner, shared] {
    runner->timer_->stop();
    runner->dialog_->close();
    ApplyOutcome outcome;
    {
      const std::lock_guard lock(shared->m);
      outcome = std::move(shared->outcome);
    }
    if (runner->done_) runner->done_(outcome);
    runner->dialog_->deleteLater();
    runner->deleteLater();
  };
  QThread* worker = QThread::create([request, shared] {
    ApplyOutcome o = runApplyJob(request, *shared);
    const std::lock_guard lock(shared->m);
    shared->outcome = std::move(o);
  });
  connect(worker, &QThread::finished, runner, finish);
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
  if (!worker->isRunning() && !worker->isFinished()) {
    delete worker;
    ApplyRequest serial = request;
    serial.threads = 1;
    ApplyOutcome o = runApplyJob(serial, *shared);
    {
      const std::lock_guard lock(shared->m);
      shared->outcome = std::move(o);
    }
    QTimer::singleShot(0, runner, finish);
  }
  return runner;
}

}  // namespace tp
