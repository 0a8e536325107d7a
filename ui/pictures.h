// The pictures of the windows, drawn with QPainter: nothing is loaded
// from files.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tp {

// 100 x 100: two plane coordinate systems, the axes x, y and the rotated
// axes X, Y, with a point and its projections on the axes of both.
QPixmap coordinateSystemsPicture();

// 95 x 45: a cyan button with the word INFO and a question mark.
QPixmap infoButtonPicture();

// A pocket calculator, with a greyed image for the disabled state.
QIcon calculatorIcon();

// The icon of every window of the program: the two coordinate systems.
QIcon applicationIcon();

// The pictures of the document window's toolbar.
enum class ToolPicture {
  Sheet,          // New
  OpenFolder,     // Open
  Floppy,         // Save
  Printer,        // Print
  PointingHand,   // Find
  Scissors,       // Cut
  TwoPages,       // Copy
  Clipboard,      // Paste
  CurvedArrow,    // Undo
  TwoLettersA,    // Bold
  LetterB,        // Font
};
QIcon toolIcon(ToolPicture picture);

}  // namespace tp
