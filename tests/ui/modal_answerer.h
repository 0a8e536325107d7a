// Answers the modal boxes a window opens during a test: each box that
// becomes the active modal widget is recorded (caption, text, icon) and
// closed with the next answer of the queue (OK when the queue is empty).
// A dialog still open half a second after its answer was given (a file
// dialog can ignore an answer given while it is still loading its folder)
// gets the same answer again, so that the test goes on instead of waiting
// for the watchdog.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

namespace tp::test {

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class ModalAnswerer : public QObject {
 public:
  ModalAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  // The answers for the next boxes, in order.
  void answer(QList<QMessageBox::StandardButton> answers) { answers_ = std::move(answers); }
  // Called with every modal dialog that is not a message box (file and
  // print dialogs); it must close the dialog.
  void onDialog(std::function<void(QDialog*)> f) { dialog_ = std::move(f); }
  const QList<SeenBox>& seen() const { return seen_; }
  void clear() { seen_.clear(); }

 private:
  void poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    if (w == last_) {
      if (answeredAt_.elapsed() < kRetryMs) return;
      retry(w);
      return;
    }
    last_ = w;
    answeredAt_.start();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      QMessageBox::StandardButton def = QMessageBox::NoButton;
      if (box->defaultButton()) def = box->standardButton(box->defaultButton());
      seen_.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), def});
      QMessageBox::StandardButton a = answers_.isEmpty() ? QMessageBox::Ok : answers_.takeFirst();
      lastAnswer_ = a;
      QMetaObject::invokeMethod(box, [box, a] { box->button(a) ? box->button(a)->click() : box->reject(); },
                                Qt::QueuedConnection);
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      if (dialog_) dialog_(d);
      else QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    }
  }

  // The same dialog once more: a box gets the answer it was given (kept as
  // lastAnswer_), any other dialog the dialog handler again.
  void retry(QWidget* w) {
    answeredAt_.start();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      const QMessageBox::StandardButton a = lastAnswer_;
      QMetaObject::invokeMethod(box, [box, a] { box->button(a) ? box->button(a)->click() : box->reject(); },
                                Qt::QueuedConnection);
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      if (dialog_) dialog_(d);
      else QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    }
  }

  static constexpr qint64 kRetryMs = 500;
  QTimer timer_;
  QPointer<QWidget> last_;
  QElapsedTimer answeredAt_;
  QMessageBox::StandardButton lastAnswer_ = QMessageBox::Ok;
  QList<QMessageBox::StandardButton> answers_;
  QList<SeenBox> seen_;
  std::function<void(QDialog*)> dialog_;
};

// Answers a file dialog with a path.  The name goes into the dialog's name
// field itself: selectFile leaves that field alone while it has the focus,
// which it may already have.
inline std::function<void(QDialog*)> choosePath(const QString& path) {
  return [path](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) {
      d->reject();
      return;
    }
    fd->selectFile(path);
    if (auto* name = fd->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
    QMetaObject::invokeMethod(fd, &QDialog::accept, Qt::QueuedConnection);
  };
}

}  // namespace tp::test
