#include "ui/main_window_logic.h"

namespace tp {

const std::array<std::string, 9>& degreeItems() {
  static const std::array<std::string, 9> kItems{
      "stopień  1", "stopień  2", "stopień  3", "stopień  4", "stopień  5",
      "stopień  6", "stopień  7", "stopień  8", "stopień  9  "};
  return kItems;
}

const std::array<std::string, 3>& decimalsItems() {
  static const std::array<std::string, 3> kItems{"0.01", "0.001", "0.0001"};
  return kItems;
}

std::int32_t degreeFromText(std::string_view text, std::int32_t current) {
  const auto& items = degreeItems();
  for (std::int32_t k = 1; k <= 9; ++k)
    if (text == items[k - 1]) current = k;
  return current;
}

std::int32_t decimalsFromText(std::string_view text, std::int32_t current) {
  const auto& items = decimalsItems();
  for (std::int32_t k = 0; k < 3; ++k)
    if (text == items[k]) current = k + 2;
  return current;
}

std::string statusBarText(std::string_view folder) {
  return " Folder roboczy = " + std::string(folder);
}

std::array<PanelShade, 6> panelShades(const WorkFileSet& files) {
  std::array<PanelShade, 6> shades;
  shades.fill(PanelShade::ButtonFace);
  for (int f = kXy1; f <= kXySk1Tra; ++f) {
    if (files.exists[f] != 1) continue;
    shades[f] = f <= kXy2 ? PanelShade::InfoTip : PanelShade::WindowBackground;
  }
  return shades;
}

bool ActivationRule::focusTaken(WindowRole role, const void* id, const void* owner, std::int64_t nowMs) {
  if (role == WindowRole::Modal) {
    boxOwner_ = owner;
    boxClosedAt_ = -1;
    return false;  // its closing gives the focus back, nothing more
  }
  if (boxOwner_ != nullptr) {
    if (boxClosedAt_ < 0) boxClosedAt_ = nowMs;
    if (nowMs - boxClosedAt_ > kHandOverMs) {
      boxOwner_ = nullptr;
    } else if (id == boxOwner_) {
      boxOwner_ = nullptr;
      if (last_ != nullptr && id != last_) {
        giveBack_ = last_;
        return false;
      }
    } else if (id != last_) {
      boxOwner_ = nullptr;  // a window opened after the box: the work goes on there
    }
  }
  const void* before = last_;
  last_ = id;
  return role == WindowRole::Main && before != id;
}

void ActivationRule::boxClosed(const void* owner, std::int64_t nowMs) {
  boxOwner_ = owner;
  boxClosedAt_ = nowMs;
}

const void* ActivationRule::takeGiveBack() {
  const void* w = giveBack_;
  giveBack_ = nullptr;
  return w;
}

bool ActivationRule::mainWindowClicked(const void* mainId) {
  if (last_ == nullptr || last_ == mainId) return false;
  last_ = mainId;
  return true;
}

}  // namespace tp
