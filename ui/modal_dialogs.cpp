#include "ui/modal_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tp {

namespace {

bool staysOnTop(const QWidget* w) { return w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// A visible always-on-top window of the program that is no dialog (the
// active one when it is such), or nullptr.
QWidget* windowOnTop(const QWidget* except) {
  QWidget* active = QApplication::activeWindow();
  if (active && active != except && staysOnTop(active) && !qobject_cast<QDialog*>(active)) return active;
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != except && staysOnTop(w) && !qobject_cast<QDialog*>(w)) found = w;
  return found;
}

QString chooseFile(QWidget* from, const QString& caption, const QString& path, const QString& filter,
                   QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode, QFileDialog::Options options) {
  QFileDialog dialog(dialogOwner(from), caption);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(fileMode);
  if (!filter.isEmpty()) dialog.setNameFilters(filter.split(QStringLiteral(";;")));
  // The desktop's own dialog cannot be placed above an always-on-top
  // window: Qt's is used while one is open.
  if (windowOnTop(nullptr)) options |= QFileDialog::DontUseNativeDialog;
  dialog.setOptions(options);
  const QFileInfo info(path);
  if (path.isEmpty() || info.isDir()) {
    dialog.setDirectory(path);
  } else {
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (execDialog(dialog) != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace

QWidget* dialogOwner(QWidget* from) {
  if (QWidget* top = windowOnTop(nullptr)) return top;
  if (from) return from->window();
  return QApplication::activeWindow();
}

int execDialog(QDialog& dialog) {
  QPointer<QWidget> before = QApplication::activeWindow();
  if (before == &dialog) before = nullptr;
  if (!dialog.parentWidget()) {
    if (QWidget* owner = dialogOwner(nullptr)) {
      const Qt::WindowFlags flags = dialog.windowFlags();
      dialog.setParent(owner, flags);
    }
  }
  if (QWidget* top = windowOnTop(&dialog)) {
    if (dialog.parentWidget() != top) {
      const Qt::WindowFlags flags = dialog.windowFlags();
      dialog.setParent(top, flags);
    }
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
  // Once shown, the dialog asks for the top and the focus: a window
  // manager places a new window under an always-on-top one otherwise.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.raise();
    dialog.activateWindow();
  });
  const int result = dialog.exec();
  emit ModalDialogEvents::instance().closed(dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr);
  // The focus goes back to where the user was, not to the window the
  // dialog belonged to.
  if (before && before->isVisible() && before != dialog.parentWidget() && !QApplication::activeModalWidget())
    before->activateWindow();
  return result;
}

ModalDialogEvents& ModalDialogEvents::instance() {
  static ModalDialogEvents* events = new ModalDialogEvents;
  return *events;
}

QString chooseOpenFile(QWidget* from, const QString& caption, const QString& path, const QString& filter) {
  return chooseFile(from, caption, path, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});
}

QString chooseSaveFile(QWidget* from, const QString& caption, const QString& path, const QString& filter,
                       QFileDialog::Options options) {
  return chooseFile(from, caption, path, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile, options);
}

QString chooseFolder(QWidget* from, const QString& caption, const QString& folder) {
  return chooseFile(from, caption, folder, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory,
                    QFileDialog::ShowDirsOnly);
}

}  // namespace tp
