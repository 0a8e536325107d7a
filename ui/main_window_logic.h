// The rules of the main window that need no window: the degree and
// decimals boxes, the status bar text, the panel colours and the
// activation rule.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/work_files.h"

namespace tp {

// The items of the degree box: "stopień  1" ... "stopień  8" (two blanks
// before the digit) and "stopień  9  " (two more blanks after it).
const std::array<std::string, 9>& degreeItems();

// The items of the decimals box: "0.01", "0.001", "0.0001".
const std::array<std::string, 3>& decimalsItems();

// The degree for the text of the degree box: k when the text equals item k
// as a whole, case-sensitive text; otherwise the current degree.
std::int32_t degreeFromText(std::string_view text, std::int32_t current);

// The decimals for the text of the decimals box: 2, 3 or 4 for "0.01",
// "0.001", "0.0001"; otherwise the current value.
std::int32_t decimalsFromText(std::string_view text, std::int32_t current);

// " Folder roboczy = " followed by the working folder.
std::string statusBarText(std::string_view folder);

// The background of a file panel.
enum class PanelShade { ButtonFace, InfoTip, WindowBackground };

// The backgrounds of Panel1 to Panel6 after the initialisation: an input
// list that exists gets the info-tip background, a result file that
// exists the window background, an absent file the button face.
std::array<PanelShade, 6> panelShades(const WorkFileSet& files);

// Which window of the program a focus change concerns.
enum class WindowRole { Main, Modeless, Modal };

// When the main window is activated: the first time it takes the focus,
// and whenever the focus comes to it from another modeless window of the
// program (a document or help window), also through a pause in which no
// window of the program had the focus.  The focus coming back from a
// modal box, or from another program, is no activation.
class ActivationRule {
 public:
  // A window of the program took the focus; id tells the windows apart.
  // Returns true when this is an activation of the main window.
  bool focusTaken(WindowRole role, const void* id);
  // The user pressed a mouse button in the main window: when the program's
  // focus is in another modeless window, the main window is activated
  // before the click acts.  Returns true when this is an activation.
  bool mainWindowClicked(const void* mainId);
  // The modeless window that had the focus last (nullptr: none yet).
  const void* lastWindow() const { return last_; }

 private:
  const void* last_ = nullptr;
};

}  // namespace tp
