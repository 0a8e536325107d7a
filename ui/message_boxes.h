// Message boxes that the user cannot miss: shown as every modal dialog of
// the program is (modal_dialogs.h), above every window of the program with
// the keyboard focus, and wide enough that the window manager shows its
// whole caption.
#pragma once

#include <QMessageBox>
#include <QString>
#include <string_view>

namespace tp {

// The caption of the program's own error boxes.
inline constexpr const char* kProgramCaption = "Transformacja plaska";

// Shows the box modally as described above; returns its answer.
int execMessageBox(QMessageBox& box);

// A box of plain text with the given buttons, shown so; returns the answer.
int showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Bytes of a text as they are shown (see shownText): UTF-8 as it stands,
// every other byte as its Windows-1250 character.
QString shownQString(std::string_view bytes);

}  // namespace tp
