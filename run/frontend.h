// Where a run shows what it does: the main window or the headless
// command.  The run only tells it (it never asks it for a setting: those
// are settled before the run starts).  The run calls these only on the
// thread that called runTransformation (the window's own thread; the
// workers of the results stage never call them), and waits for each to
// return.
#pragma once

#include <cstdint>
#include <string>

namespace tp {

enum class MessageKind { Information, Error };

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Replaces monitor line 0..13 with the text (UTF-8).
  virtual void setMonitorLine(int line, const std::string& text) = 0;
  // Shows or hides the yellow panel "Err.tra".
  virtual void setErrorPanelVisible(bool visible) = 0;
  // A modal message box with one OK button; returns when it is closed.
  virtual void showMessage(MessageKind kind, const std::string& caption, const std::string& text) = 0;
  // The run has closed its output files: the four result panels get the
  // window background colour.
  virtual void markResultPanelsWritten() = 0;
  // A warning on suspicious input (UTF-8, one Polish sentence), given at
  // the end of the run before the closing message; nothing by default.
  virtual void notice(const std::string& text) { (void)text; }
};

}  // namespace tp
