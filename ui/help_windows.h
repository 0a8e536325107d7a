// The help windows: the general help (TForm1) and the guide to the
// options (TForm3).  Both are fixed texts in an aqua memo; each launcher
// click opens one more window, destroyed once it has closed.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace tp {

// The frame both help windows share.
class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  HelpWindow(const char* name, const std::vector<std::string>& lines);
  QPlainTextEdit* memo() const { return Memo1; }

 private:
  QPlainTextEdit* Memo1;
};

class TForm1 : public HelpWindow {
  Q_OBJECT
 public:
  TForm1();
};

class TForm3 : public HelpWindow {
  Q_OBJECT
 public:
  TForm3();
};

// The keys of the windows (F1 in the main window), in the same frame.
class KeysHelp : public HelpWindow {
  Q_OBJECT
 public:
  KeysHelp();
};

// Creates and shows a new window of each kind.
TForm1* openGeneralHelp();
TForm3* openOptionsHelp();
KeysHelp* openKeysHelp();
// Closes every open help window (the program ends).
void closeAllHelpWindows();

}  // namespace tp
