// The main window as the front end of a run: monitor lines, the error
// panel, the result panels and the message boxes.
#pragma once

#include <QMessageBox>
#include <string>
#include <vector>

#include "run/frontend.h"

namespace tp {

class TForm2;

class MainWindowFrontend : public Frontend {
 public:
  explicit MainWindowFrontend(TForm2& window) : window_(window) {}

  void setMonitorLine(int line, const std::string& text) override;
  void setErrorPanelVisible(bool visible) override;
  // Information: the standard information box when the caption is
  // "Information", otherwise a plain box (as for "Koniec"); Error: an
  // error box.  The wait cursor of a run gives way while a box is open.
  // The warnings given before it come first, together in one warning box.
  void showMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
  void markResultPanelsWritten() override;
  // Kept until the next message box of the run.
  void notice(const std::string& text) override;

 private:
  void showBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text);

  TForm2& window_;
  std::vector<std::string> notices_;
};

}  // namespace tp
