// F10 for a window's menu bar, as the desktop has it: the key opens the
// first menu (the arrows go on to the others), and once the menus close,
// the keyboard focus is back where it was.
#pragma once

class QAction;
class QMainWindow;

namespace tp {

// Adds the F10 action to the window; returns it.
QAction* addMenuBarKey(QMainWindow* window);

}  // namespace tp
