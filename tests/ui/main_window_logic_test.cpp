// The rules of the main window without a window: degree and decimals
// boxes, status bar, panel colours, activation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/main_window_logic.h"
#include "ui/screen_fit.h"

namespace tp {
namespace {

struct BoxCase {
  const char* text;
  std::int32_t before;
  std::int32_t after;
};

TEST(DegreeBox, TextMatchesWholeItemOnly) {
  const std::vector<BoxCase> cases = {
      {"stopie\xc5\x84  1", 5, 1},
      {"stopie\xc5\x84  8", 1, 8},
      {"stopie\xc5\x84  9  ", 1, 9},       // the last item, with its two blanks
      {"stopie\xc5\x84  9", 3, 3},         // without them: no item
      {"stopie\xc5\x84  9 ", 3, 3},
      {"stopie\xc5\x84 1", 4, 4},          // one blank less
      {"stopie\xc5\x84  1 ", 4, 4},        // one blank more
      {"Stopie\xc5\x84  2", 4, 4},         // case matters
      {"stopien  2", 4, 4},                // "ń" matters
      {"2", 4, 4},
      {"", 7, 7},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(degreeFromText(c.text, c.before), c.after) << '"' << c.text << '"';
}

TEST(DegreeBox, ItemsAreTheNineDegrees) {
  for (std::int32_t k = 1; k <= 9; ++k) EXPECT_EQ(degreeFromText(degreeItems()[k - 1], 0), k);
  EXPECT_EQ(degreeItems()[8], "stopie\xc5\x84  9  ");
}

TEST(DecimalsBox, TextMatchesWholeItemOnly) {
  const std::vector<BoxCase> cases = {
      {"0.01", 4, 2}, {"0.001", 4, 3}, {"0.0001", 2, 4}, {"0,01", 4, 4},
      {"0.010", 3, 3}, {" 0.01", 3, 3}, {".01", 3, 3}, {"", 2, 2},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(decimalsFromText(c.text, c.before), c.after) << '"' << c.text << '"';
}

TEST(StatusBar, FolderAfterLabel) {
  EXPECT_EQ(statusBarText("c:\\"), " Folder roboczy = c:\\");
  EXPECT_EQ(statusBarText(" /dane/obiekt 1 "), " Folder roboczy =  /dane/obiekt 1 ");
}

TEST(Panels, ShadeFollowsExistsFlags) {
  WorkFileSet f;
  f.exists = {1, 0, 1, 0, 1, 0, 1};
  const std::array<PanelShade, 6> want = {PanelShade::InfoTip,          PanelShade::ButtonFace,
                                          PanelShade::WindowBackground, PanelShade::ButtonFace,
                                          PanelShade::WindowBackground, PanelShade::ButtonFace};
  EXPECT_EQ(panelShades(f), want);
  f.exists = {0, 1, 0, 1, 0, 1, 0};
  const std::array<PanelShade, 6> want2 = {PanelShade::ButtonFace,       PanelShade::InfoTip,
                                           PanelShade::ButtonFace,       PanelShade::WindowBackground,
                                           PanelShade::ButtonFace,       PanelShade::WindowBackground};
  EXPECT_EQ(panelShades(f), want2);
}

// A sequence of focus events and clicks and the activations it gives.
TEST(Activation, Sequences) {
  const int mainW = 0, doc = 0, help = 0, box = 0;
  const void* M = &mainW;
  const void* D = &doc;
  const void* H = &help;
  const void* B = &box;
  struct Step {
    char what;  // 'f' focus taken, 'c' click into the main window
    WindowRole role;
    const void* id;
    bool activation;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"first focus after start", {{'f', WindowRole::Main, M, true}}},
      {"back from a document window",
       {{'f', WindowRole::Main, M, true}, {'f', WindowRole::Modeless, D, false}, {'f', WindowRole::Main, M, true}}},
      {"back from a help window through a moment without focus",
       {{'f', WindowRole::Main, M, true}, {'f', WindowRole::Modeless, H, false}, {'f', WindowRole::Main, M, true}}},
      {"modal box of the main window closes",
       {{'f', WindowRole::Main, M, true}, {'f', WindowRole::Modal, B, false}, {'f', WindowRole::Main, M, false}}},
      {"another program and back (no window of ours between)",
       {{'f', WindowRole::Main, M, true}, {'f', WindowRole::Main, M, false}}},
      {"modal box of a document window, then back to the main window",
       {{'f', WindowRole::Main, M, true},
        {'f', WindowRole::Modeless, D, false},
        {'f', WindowRole::Modal, B, false},
        {'f', WindowRole::Main, M, true}}},
      {"click into the main window while a document window has the focus",
       {{'f', WindowRole::Main, M, true},
        {'f', WindowRole::Modeless, D, false},
        {'c', WindowRole::Main, M, true},
        {'f', WindowRole::Main, M, false}}},
      {"click into the active main window",
       {{'f', WindowRole::Main, M, true}, {'c', WindowRole::Main, M, false}}},
      {"click before the main window ever had the focus", {{'c', WindowRole::Main, M, false}}},
  };
  for (const Case& c : cases) {
    ActivationRule rule;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      const bool got = s.what == 'c' ? rule.mainWindowClicked(s.id) : rule.focusTaken(s.role, s.id);
      EXPECT_EQ(got, s.activation) << c.name << ", step " << i + 1;
    }
  }
}

// A box over an always-on-top document window belongs to that window: on
// its closing the window manager hands the focus to the document window,
// before or after the program gives it back to the main window.  That
// hand-over is no move of the user's; a later focus of the document
// window is.
TEST(Activation, HandOverOfAClosedBox) {
  const int mainW = 0, doc = 0;
  const void* M = &mainW;
  const void* D = &doc;
  struct Case {
    const char* name;
    std::int64_t docAt;  // when the document window takes the focus after the box closed at 0
    bool mainFirst;      // the main window's own request arrives first
    bool givenBack;
    bool activation;     // of the main window taking the focus after that
  };
  const Case cases[] = {
      {"hand-over before the main window's request", 10, false, true, false},
      {"hand-over after the main window's request", 20, true, true, false},
      {"the user goes to the document window later", 2 * ActivationRule::kHandOverMs, true, false, true},
  };
  for (const Case& c : cases) {
    ActivationRule rule;
    EXPECT_TRUE(rule.focusTaken(WindowRole::Main, M, nullptr, 0)) << c.name;
    rule.boxClosed(D, 0);
    if (c.mainFirst) {
      EXPECT_FALSE(rule.focusTaken(WindowRole::Main, M, nullptr, 5)) << c.name;
    }
    EXPECT_FALSE(rule.focusTaken(WindowRole::Modeless, D, nullptr, c.docAt)) << c.name;
    EXPECT_EQ(rule.takeGiveBack(), c.givenBack ? M : nullptr) << c.name;
    EXPECT_EQ(rule.focusTaken(WindowRole::Main, M, nullptr, c.docAt + 5), c.activation) << c.name;
  }
  // A window opened after the box takes the focus: the main window, the
  // box's owner, taking it then is an activation.
  {
    const int analysis = 0;
    ActivationRule rule;
    EXPECT_TRUE(rule.focusTaken(WindowRole::Main, M, nullptr, 0));
    rule.boxClosed(M, 0);
    EXPECT_FALSE(rule.focusTaken(WindowRole::Modeless, &analysis, nullptr, 10));
    EXPECT_TRUE(rule.focusTaken(WindowRole::Main, M, nullptr, 20));
    EXPECT_EQ(rule.takeGiveBack(), nullptr);
  }
  // The box seen taking the focus tells its owner too.
  ActivationRule rule;
  EXPECT_TRUE(rule.focusTaken(WindowRole::Main, M, nullptr, 0));
  EXPECT_FALSE(rule.focusTaken(WindowRole::Modal, &rule, D, 1));
  EXPECT_FALSE(rule.focusTaken(WindowRole::Modeless, D, nullptr, 100));
  EXPECT_EQ(rule.takeGiveBack(), M);
  EXPECT_FALSE(rule.focusTaken(WindowRole::Main, M, nullptr, 110));
}

// A window on a screen: where its frame fits at its place it stays; one
// that runs off is moved in, as little as can be; one larger than the
// screen gets the room there is.
TEST(ScreenFit, PlaceAndSize) {
  const QMargins frame(5, 24, 5, 5);  // 779 x 590 outside for 769 x 561
  const struct {
    const char* name;
    QRect available;
    QPoint position, expectPosition;
    QSize expectSize;
    bool moved, shrunk;
  } cases[] = {
      {"1280 x 1024: as specified", {0, 0, 1280, 1024}, {229, 122}, {229, 122}, {769, 561}, false, false},
      {"1024 x 768: as specified", {0, 0, 1024, 768}, {229, 122}, {229, 122}, {769, 561}, false, false},
      {"1024 x 600: moved up, same size", {0, 0, 1024, 600}, {229, 122}, {229, 10}, {769, 561}, true, false},
      {"800 x 600: moved left and up", {0, 0, 800, 600}, {229, 122}, {21, 10}, {769, 561}, true, false},
      {"800 x 500 (1600 x 1000 at scale 2): shrunk", {0, 0, 800, 500}, {229, 122}, {21, 0}, {769, 471}, true, true},
      {"a panel at the top of 1024 x 600", {0, 30, 1024, 570}, {229, 122}, {229, 30}, {769, 541}, true, true},
      {"second screen to the right", {1280, 0, 1024, 600}, {229, 122}, {1280, 10}, {769, 561}, true, false},
  };
  for (const auto& c : cases) {
    const ScreenFit fit = fitOnScreen(c.available, c.position, QSize(769, 561), frame);
    EXPECT_EQ(fit.position, c.expectPosition) << c.name;
    EXPECT_EQ(fit.size, c.expectSize) << c.name;
    EXPECT_EQ(fit.moved, c.moved) << c.name;
    EXPECT_EQ(fit.shrunk, c.shrunk) << c.name;
  }
}

}  // namespace
}  // namespace tp
