// Modal dialogs that the user cannot miss: every modal dialog of the
// program (message boxes, file, folder, print and font dialogs) comes up
// above every window of the program, the always-on-top document windows
// included, with the keyboard focus.  A window manager stacks a dialog
// with the window it belongs to, so while an always-on-top window is open
// the dialog is made to belong to that window and to stay on top itself.
// When the dialog closes, the window the user worked in before it gets the
// focus back (the window manager would hand it to the window the dialog
// belonged to).
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

class QDialog;
class QWidget;

namespace tp {

// The window a dialog opened from `from` belongs to: the visible always-on-
// top window of the program (the active one when it is such) while one is
// open, else the window of `from` (or the active window).
QWidget* dialogOwner(QWidget* from);

// Shows the dialog modally as described above; returns its result.
int execDialog(QDialog& dialog);

// Announces the closing of every dialog shown by execDialog, so that the
// main window's activation watcher can tell the window manager's hand-over
// of the focus from a move of the user's (see ActivationRule).
class ModalDialogEvents : public QObject {
  Q_OBJECT
 public:
  static ModalDialogEvents& instance();
 signals:
  // owner: the window the dialog belonged to.
  void closed(QWidget* owner);
};

// The file dialogs, shown by execDialog.  path may name a folder or a file
// in it (the file's name is then proposed).  An empty text when the user
// cancels.
QString chooseOpenFile(QWidget* from, const QString& caption, const QString& path, const QString& filter);
QString chooseSaveFile(QWidget* from, const QString& caption, const QString& path, const QString& filter,
                       QFileDialog::Options options = {});
QString chooseFolder(QWidget* from, const QString& caption, const QString& folder);

}  // namespace tp
