#include "fit/solvability.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "stage_channels.h"

namespace tp {
namespace {

using stagetest::crlfLines;
using stagetest::StageChannels;

const std::string kDefect = "*** Defekt uk\xB3" "adu dla okre\x9Clonego modelu i stopnia transformacji";

// The smallest numbers of control points: at the minimum r >= 0, one fewer
// gives the defect.  The settled model is that of the checked button, and
// the isometric model has degree 1.
TEST(Solvability, MinimumControlPoints) {
  struct Case {
    std::int32_t button, settingsModel, degree, n;
    std::int32_t u, r;
    std::int32_t modelAfter, degreeAfter;
  };
  std::vector<Case> cases = {
      {3, 1, 1, 1, 3, -1, 3, 1},
      {3, 1, 1, 2, 3, 1, 3, 1},
      {3, 2, 7, 2, 3, 1, 3, 1},   // the isometric button sets degree 1
      {1, 1, 1, 2, 4, 0, 1, 1},
      {2, 1, 2, 5, 12, -2, 2, 2},
      {2, 1, 2, 6, 12, 0, 2, 2},
      {1, 2, 3, 0, 8, -8, 1, 3},  // the button, not the settings, decides
      {0, 2, 1, 3, 6, 0, 2, 1},   // no button checked: the model stays
  };
  const std::int32_t conformalMin[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::int32_t polynomialMin[] = {3, 6, 10, 15, 21, 28, 36, 45, 55};
  for (std::int32_t d = 1; d <= 9; ++d) {
    const std::int32_t uc = 2 * d + 2, up = (d + 1) * (d + 2);
    const std::int32_t cm = conformalMin[d - 1], pm = polynomialMin[d - 1];
    cases.push_back({1, 1, d, cm, uc, 2 * cm - uc, 1, d});
    cases.push_back({1, 1, d, cm - 1, uc, 2 * (cm - 1) - uc, 1, d});
    cases.push_back({2, 2, d, pm, up, 2 * pm - up, 2, d});
    cases.push_back({2, 2, d, pm - 1, up, 2 * (pm - 1) - up, 2, d});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << c.button << " degree " << c.degree << " n " << c.n);
    PointTables t(4);
    t.controlCount = c.n;
    const SettledSettings settings = settleSettings(RunSettings{c.settingsModel, c.degree, 3}, c.button);
    StageChannels io;
    Unknowns un;
    const bool ok = CheckSolvability(t, settings, io.channels(), un);
    EXPECT_EQ(un.u, c.u);
    EXPECT_EQ(un.r, c.r);
    EXPECT_EQ(ok, c.r >= 0);
    EXPECT_EQ(settings.model, c.modelAfter);
    EXPECT_EQ(settings.degree, c.degreeAfter);
    EXPECT_EQ(settings.decimals, 3);
    EXPECT_EQ(settings.chosenDegree, c.degree);
    EXPECT_EQ(io.frontend.panelVisible, !ok);
    EXPECT_EQ(io.protocolBytes(), ok ? "" : crlfLines({kDefect}));
    EXPECT_EQ(io.errLogBytes(), ok ? "" : crlfLines({kDefect}));
  }
}

}  // namespace
}  // namespace tp
