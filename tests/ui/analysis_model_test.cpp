#include "ui/analysis_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "points/exclusions.h"
#include "vexfit2.h"

namespace tp {
namespace {

struct Loaded {
  std::vector<AnalysisPoint> points;
  std::vector<OtherPoint> others;
};

Loaded load(const test::BlunderFolder& folder) {
  Loaded l;
  const auto error = loadControlPoints(buildWorkFileSet(folder.path().string()), l.points, l.others);
  EXPECT_FALSE(error.has_value()) << *error;
  return l;
}

// m0 and the model value of (x, y) with correction, of an independent fit
// of the given points through the library.
struct Reference {
  long double m0 = 0, X = 0, Y = 0;
};

Reference referenceFit(const std::vector<AnalysisPoint>& pts, const std::vector<bool>& off, int model, int degree,
                       long double x, long double y) {
  std::vector<long double> x1, y1, x2, y2;
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (!off[i]) {
      x1.push_back(pts[i].x1);
      y1.push_back(pts[i].y1);
      x2.push_back(pts[i].x2);
      y2.push_back(pts[i].y2);
    }
  vexfit_fit* fit = nullptr;
  const ptrdiff_t st = sizeof(long double);
  EXPECT_EQ(vexfit_fit_create(model, degree, static_cast<int32_t>(x1.size()), x1.data(), st, y1.data(), st, x2.data(),
                              st, y2.data(), st, 0.0L, &fit, nullptr),
            VEXFIT_OK);
  Reference r;
  vexfit_fit_m0(fit, &r.m0);
  vexfit_transform(fit, 1, &x, 0, &y, 0, &r.X, 0, &r.Y, 0, nullptr, 0, nullptr, 0, VEXFIT_ADD_CORRECTION);
  vexfit_fit_destroy(fit);
  return r;
}

TEST(AnalysisModel, LoadsTheControlPointsOfTheRunsInputStages) {
  test::BlunderFolder folder;
  const Loaded l = load(folder);
  ASSERT_EQ(l.points.size(), 12u);
  EXPECT_EQ(l.others.size(), 4u);
  EXPECT_EQ(l.points[0].name, "101");
  EXPECT_EQ(l.points[11].name, "112");
}

TEST(AnalysisModel, MissingListIsAPolishMessage) {
  testsupport::TempFolder empty("analysis-empty");
  std::vector<AnalysisPoint> p;
  std::vector<OtherPoint> o;
  const auto error = loadControlPoints(buildWorkFileSet(empty.path().string()), p, o);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("xy1"), std::string::npos) << *error;
}

// The planted 0.30 m blunder is the one suspect, switching it off gives the
// fit of the other eleven, and the point becomes a check point whose
// discrepancy is known minus transformed (with the correction).
TEST(AnalysisModel, BlunderFoundSwitchedOffAndChecked) {
  test::BlunderFolder folder;
  const Loaded l = load(folder);
  const SettledSettings helmert{};
  std::vector<bool> off(l.points.size(), false);

  const AnalysisResult all = analyse(l.points, off, l.others, helmert, 0.001L);
  ASSERT_TRUE(all.fitted);
  EXPECT_EQ(all.suspects, 1);
  EXPECT_EQ(all.rows[test::kBlunderPoint].state, PointState::Suspect);
  for (std::size_t i = 0; i < all.rows.size(); ++i) {
    if (static_cast<int>(i) == test::kBlunderPoint) continue;
    EXPECT_EQ(all.rows[i].state, PointState::Used) << i;
  }
  // m0 as the protocol computes it from the residuals, against the
  // library's from its sum of squares: the same to rounding.
  const long double m0All = referenceFit(l.points, off, 1, 1, 0, 0).m0;
  EXPECT_NEAR(static_cast<double>(all.m0 / m0All), 1.0, 1e-15);
  // Its leave-one-out residual is the blunder (+0.30 m in X) within the noise.
  EXPECT_NEAR(static_cast<double>(all.rows[test::kBlunderPoint].loox), 0.30, 0.05);

  off[test::kBlunderPoint] = true;
  const AnalysisResult without = analyse(l.points, off, l.others, helmert, 0.001L);
  ASSERT_TRUE(without.fitted);
  EXPECT_EQ(without.used, 11);
  EXPECT_EQ(without.suspects, 0);
  const AnalysisPoint& p = l.points[test::kBlunderPoint];
  const Reference ref = referenceFit(l.points, off, 1, 1, p.x1, p.y1);
  EXPECT_NEAR(static_cast<double>(without.m0 / ref.m0), 1.0, 1e-15);
  EXPECT_LT(without.m0, all.m0 / 5);
  const AnalysisRow& check = without.rows[test::kBlunderPoint];
  EXPECT_EQ(check.state, PointState::Off);
  EXPECT_EQ(check.vx, p.x2 - ref.X);
  EXPECT_EQ(check.vy, p.y2 - ref.Y);
  EXPECT_EQ(without.checks, 1);
  EXPECT_NEAR(static_cast<double>(without.checkRms), static_cast<double>(std::hypot(check.vx, check.vy)), 1e-15);
  // The others and the correction field are where the fit puts them.
  EXPECT_EQ(without.others.size(), 4u);
  EXPECT_FALSE(without.field.empty());
}

TEST(AnalysisModel, TooFewPointsIsAMessageNotAFit) {
  test::BlunderFolder folder;
  const Loaded l = load(folder);
  std::vector<bool> off(l.points.size(), true);
  off[0] = false;
  const AnalysisResult r = analyse(l.points, off, l.others, SettledSettings{}, 0.001L);
  EXPECT_FALSE(r.fitted);
  EXPECT_NE(r.failure.find("Za mało punktów"), std::string::npos) << r.failure;
}

TEST(AnalysisModel, SnoopingSwitchesOffThePlantedBlunder) {
  test::BlunderFolder folder;
  const Loaded l = load(folder);
  const std::vector<bool> off(l.points.size(), false);
  const std::vector<std::size_t> removed = snoopedPoints(l.points, off, SettledSettings{}, 0.001L);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], static_cast<std::size_t>(test::kBlunderPoint));
}

TEST(ExclusionSet, UndoRedoStepThroughTheChanges) {
  ExclusionSet s;
  s.reset(std::vector<bool>{false, true, false});
  EXPECT_FALSE(s.canUndo());
  s.set(0, true);
  s.set(0, true);  // no change, no step
  s.setMany({1, 2}, false);
  EXPECT_EQ(s.off(), (std::vector<bool>{true, false, false}));
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.off(), (std::vector<bool>{true, true, false}));
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.off(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(s.undo());
  ASSERT_TRUE(s.redo());
  s.restoreAll();  // a new change drops the redo steps
  EXPECT_FALSE(s.canRedo());
  EXPECT_EQ(s.off(), (std::vector<bool>{false, false, false}));
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.off(), (std::vector<bool>{true, true, false}));
}

// The file written keeps the names of other lists and reads back, through
// the run's own reader, as the switched-off set.
TEST(ExclusionFile, WrittenAndReadBack) {
  const std::vector<AnalysisPoint> pts = {{"101", 0, 0, 0, 0}, {"102", 0, 0, 0, 0}, {"\xA3" "3", 0, 0, 0, 0}};
  // 102 and Ł3 are switched off; 101 was in the file but is on now; 900 is
  // no control point of these lists and stays.
  const std::string text = exclusionFileText(pts, {false, true, true}, {"101", "900"});
  EXPECT_EQ(text.substr(text.find("\r\n") + 2), "900\r\n102\r\n\xA3" "3\r\n");
  EXPECT_EQ(text.front(), '#');
  ExclusionList back;
  parseExclusions(text, back);
  ASSERT_EQ(back.names().size(), 3u);
  EXPECT_EQ(back.names()[0].view(), "900");
  EXPECT_EQ(back.names()[1].view(), "102");
  EXPECT_EQ(back.names()[2].view(), "\xA3" "3");
}

}  // namespace
}  // namespace tp
