// Windows of a fixed size and place on screens smaller than they were made
// for (a 1024 x 600 netbook, or a large screen at a scale factor of 2).  A
// window whose frame fits the available area of its screen at its own
// place stays there; one that runs off the area is moved into it, and one
// larger than the area gets the size of the area (its content then
// scrolls, see TForm2).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace tp {

struct ScreenFit {
  QPoint position;  // of the frame's top left corner
  QSize size;       // of the client area
  bool moved = false, shrunk = false;
};

// The place and client size of a window that should stand with its frame
// at `position` with a client area of `size`; frame: the window manager's
// frame around the client area; available: the screen's area for windows.
ScreenFit fitOnScreen(const QRect& available, QPoint position, QSize size, const QMargins& frame);

// The frame a window manager draws around a window of this program, as
// far as it is known: the window's own once it has been shown, otherwise
// that of the layout the windows were made for (5 pixels at the sides and
// the bottom, 24 at the top with the caption).
QMargins windowFrame(const QWidget* window);

// Places a top-level window by fitOnScreen on the screen it stands on (the
// primary one before it is shown): moves it, and when `fixed` gives it the
// fixed client size found, otherwise resizes it.  Returns what was done.
ScreenFit placeOnScreen(QWidget* window, QPoint position, QSize size, bool fixed);

// Keeps a top-level window on its screen: placed so (placeOnScreen) at
// `position` (none: where it stands) when it is first shown; from where it
// stands when, in its first second, the window manager has told its frame
// (no event says so) and the frame runs off the screen, and when it goes to
// another screen.
void keepOnScreen(QWidget* window, std::optional<QPoint> position, QSize size, bool fixed);

}  // namespace tp
