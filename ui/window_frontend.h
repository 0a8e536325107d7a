// The main window as the front end of a run: monitor lines, the error
// panel, the model buttons, the result panels and the message boxes.
#pragma once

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
  void showMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
  std::int32_t selectedModel() override;
  void markResultPanelsWritten() override;

 private:
  TForm2& window_;
};

}  // namespace tp
