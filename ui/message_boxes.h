// Message boxes that the user cannot miss: every box of the program comes
// up above every window of the program, the always-on-top document
// windows included, with the keyboard focus, and wide enough that the
// window manager shows its whole caption.
#pragma once

#include <QString>
#include <string_view>

class QMessageBox;

namespace tp {

// The caption of the program's own error boxes.
inline constexpr const char* kProgramCaption = "Transformacja plaska";

// Shows the box modally as described above; returns its answer.
int execMessageBox(QMessageBox& box);

// Bytes of a text as they are shown (see shownText): UTF-8 as it stands,
// every other byte as its Windows-1250 character.
QString shownQString(std::string_view bytes);

}  // namespace tp
