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
//
// A closing modal box gives the focus back to the window the user was in.
// A window manager hands it to the window the box belonged to instead
// (over an always-on-top document window, the box belongs to that one):
// that focus is no move of the user's, so it changes nothing, and the
// focus is to be given back (giveBack).  The window manager hands it over
// within a moment of the closing, before or after the program's own
// request; later, or once another window (opened after the box) has had
// the focus, the owner's focus is the user's doing again.
class ActivationRule {
 public:
  // How long after a box has closed the focus coming to its owner counts
  // as the window manager's hand-over.
  static constexpr std::int64_t kHandOverMs = 1000;
  // A window of the program took the focus at time nowMs (milliseconds of
  // a steady clock); id tells the windows apart, owner is the window a
  // modal box belongs to.  Returns true when this is an activation of the
  // main window.
  bool focusTaken(WindowRole role, const void* id, const void* owner = nullptr, std::int64_t nowMs = 0);
  // A modal box that belonged to owner has closed at time nowMs (also when
  // no focus of it was seen: a window manager may pass it by).
  void boxClosed(const void* owner, std::int64_t nowMs);
  // After focusTaken: the window that is to get the focus back (the box's
  // owner took it on its closing), or nullptr; cleared by the call.
  const void* takeGiveBack();
  // The user pressed a mouse button in the main window: when the program's
  // focus is in another modeless window, the main window is activated
  // before the click acts.  Returns true when this is an activation.
  bool mainWindowClicked(const void* mainId);
  // The modeless window that had the focus last (nullptr: none yet).
  const void* lastWindow() const { return last_; }

 private:
  const void* last_ = nullptr;
  const void* boxOwner_ = nullptr;  // owner of the modal box that had the focus last
  std::int64_t boxClosedAt_ = -1;   // when the focus first left it
  const void* giveBack_ = nullptr;
};

}  // namespace tp
