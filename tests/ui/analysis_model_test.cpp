#include "ui/analysis_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "points/exclusions.h"
#include "text/cp1250.h"
#include "text/field_formats.h"
#include "vexfit2.h"

namespace tp {
namespace {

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
                              st, y2.data(), st, 0.0L, &fit, nullptr, nullptr),
            VEXFIT_OK);
  Reference r;
  EXPECT_EQ(vexfit_fit_m0(fit, &r.m0), VEXFIT_OK);
  EXPECT_EQ(vexfit_transform(fit, 1, &x, 0, &y, 0, &r.X, 0, &r.Y, 0, nullptr, 0, nullptr, 0, VEXFIT_ADD_CORRECTION, nullptr),
            VEXFIT_OK);
  vexfit_fit_destroy(fit);
  return r;
}

// The window starts from the run's set: the control points in xy2 order
// and the other points of xy1.
TEST(AnalysisModel, StartsFromTheRunsControlPoints) {
  test::BlunderFolder folder;
  const RunAnalysis run = test::runAnalysisOf(folder);
  const std::vector<AnalysisPoint> points = analysisPoints(run.set);
  ASSERT_EQ(points.size(), 12u);
  EXPECT_EQ(otherPoints(run).size(), 4u);
  EXPECT_EQ(points[0].name, "101");
  EXPECT_EQ(points[11].name, "112");
  EXPECT_TRUE(run.analysis.fitted);
  EXPECT_EQ(run.settings, SettledSettings{});
}

// The planted 0.30 m blunder is the one suspect, switching it off gives the
// fit of the other eleven, and the point becomes a check point whose
// discrepancy is known minus transformed (with the correction).
TEST(AnalysisModel, BlunderFoundSwitchedOffAndChecked) {
  test::BlunderFolder folder;
  const RunAnalysis run = test::runAnalysisOf(folder);
  const std::vector<AnalysisPoint> points = analysisPoints(run.set);
  const std::vector<OtherPoint> others = otherPoints(run);
  std::vector<bool> off(points.size(), false);

  const AnalysisResult all = resultOf(run.analysis, run.set, others, run.alpha);
  ASSERT_TRUE(all.fitted);
  EXPECT_EQ(all.suspects, 1);
  EXPECT_EQ(all.rows[test::kBlunderPoint].state, PointState::Suspect);
  for (std::size_t i = 0; i < all.rows.size(); ++i) {
    if (static_cast<int>(i) == test::kBlunderPoint) continue;
    EXPECT_EQ(all.rows[i].state, PointState::Used) << i;
  }
  // m0 as the protocol computes it from the residuals, against the
  // library's from its sum of squares: the same to rounding.
  const long double m0All = referenceFit(points, off, 1, 1, 0, 0).m0;
  EXPECT_NEAR(static_cast<double>(all.m0 / m0All), 1.0, 1e-15);
  // Its leave-one-out residual is the blunder (+0.30 m in X) within the noise.
  EXPECT_NEAR(static_cast<double>(all.rows[test::kBlunderPoint].loox), 0.30, 0.05);

  off[test::kBlunderPoint] = true;
  const AnalysisResult without = analyse(run.set, off, others, run.settings, 0.001L);
  ASSERT_TRUE(without.fitted);
  EXPECT_EQ(without.used, 11);
  EXPECT_EQ(without.suspects, 0);
  const AnalysisPoint& p = points[test::kBlunderPoint];
  const Reference ref = referenceFit(points, off, 1, 1, p.x1, p.y1);
  EXPECT_NEAR(static_cast<double>(without.m0 / ref.m0), 1.0, 1e-15);
  EXPECT_LT(without.m0, all.m0 / 5);
  const AnalysisRow& check = without.rows[test::kBlunderPoint];
  EXPECT_EQ(check.state, PointState::Off);
  // The batch's correction lies within 1e-9 m of the single point's.
  EXPECT_NEAR(static_cast<double>(check.vx), static_cast<double>(p.x2 - ref.X), 1e-9);
  EXPECT_NEAR(static_cast<double>(check.vy), static_cast<double>(p.y2 - ref.Y), 1e-9);
  EXPECT_EQ(without.checks, 1);
  EXPECT_NEAR(static_cast<double>(without.checkRms), static_cast<double>(std::hypot(check.vx, check.vy)), 1e-15);
  // The others and the correction field are where the fit puts them.
  EXPECT_EQ(without.others.size(), 4u);
  EXPECT_FALSE(without.field.empty());
}

// The window shows the run's figures, and a refit of the same switches by
// the window gives the same figures bit for bit: one computation.  A point
// switched off by wykluczone starts off, with the discrepancy the run
// printed in Analiza.tra.
TEST(AnalysisModel, RunsFiguresAreTheWindowsOwn) {
  test::BlunderFolder folder;
  folder.write("wykluczone", "108\r\n");
  const RunAnalysis run = test::runAnalysisOf(folder);
  const std::vector<OtherPoint> others = otherPoints(run);
  const AnalysisResult shown = resultOf(run.analysis, run.set, others, run.alpha);
  const AnalysisResult again = analyse(run.set, run.set.offFlags(), others, run.settings, run.alpha);
  ASSERT_TRUE(shown.fitted);
  EXPECT_EQ(shown.used, 11);
  EXPECT_EQ(shown.rows[test::kBlunderPoint].state, PointState::Off);
  EXPECT_EQ(shown.m0, again.m0);
  EXPECT_EQ(shown.smax, again.smax);
  EXPECT_EQ(shown.checkRms, again.checkRms);
  for (std::size_t i = 0; i < shown.rows.size(); ++i) {
    EXPECT_EQ(shown.rows[i].state, again.rows[i].state) << i;
    EXPECT_EQ(shown.rows[i].vx, again.rows[i].vx) << i;
    EXPECT_EQ(shown.rows[i].t, again.rows[i].t) << i;
  }
  const std::string analysis = folder.read("Analiza.tra");
  const std::string m0 = fixed(shown.m0, 10, 4);
  EXPECT_NE(analysis.find("m0  = " + m0 + "\r\n"), std::string::npos) << m0;
  const AnalysisRow& c = shown.rows[test::kBlunderPoint];
  // The check point's discrepancy with the sign of the file's (known minus transformed).
  EXPECT_NE(analysis.find("             108 " + fixed(c.vx, 10, 4) + " " + fixed(c.vy, 10, 4)), std::string::npos);
}

// The window's verdict is the file's: the blunder of 0.30 m in X named
// with the m0 without it; switched off, the verdict of the rest says so.
TEST(AnalysisModel, VerdictIsTheFilesAndFollowsTheSwitches) {
  test::BlunderFolder folder;
  const RunAnalysis run = test::runAnalysisOf(folder);
  const std::vector<OtherPoint> others = otherPoints(run);
  const AnalysisResult shown = resultOf(run.analysis, run.set, others, run.alpha);
  const std::string name = std::string(run.set.candidates()[test::kBlunderPoint].name.view());
  EXPECT_EQ(shown.verdict.rfind("sprawdź punkt " + name + ": prawdopodobnie błąd 0.", 0), 0u) << shown.verdict;
  EXPECT_NE(shown.verdict.find(" m w X (vx' = 0.3"), std::string::npos) << shown.verdict;
  EXPECT_NE(folder.read("Analiza.tra").find(utf8ToCp1250(" WNIOSEK: " + shown.verdict) + "\r\n"), std::string::npos)
      << shown.verdict;
  std::vector<bool> off = run.set.offFlags();
  off[test::kBlunderPoint] = true;
  const AnalysisResult without = analyse(run.set, off, others, run.settings, run.alpha);
  EXPECT_EQ(without.verdict.rfind("brak punktów podejrzanych (m0 = ", 0), 0u) << without.verdict;
}

TEST(AnalysisModel, TooFewPointsIsAMessageNotAFit) {
  test::BlunderFolder folder;
  const RunAnalysis run = test::runAnalysisOf(folder);
  std::vector<bool> off(run.set.size(), true);
  off[0] = false;
  const AnalysisResult r = analyse(run.set, off, otherPoints(run), run.settings, 0.001L);
  EXPECT_FALSE(r.fitted);
  EXPECT_NE(r.failure.find("Za mało punktów"), std::string::npos) << r.failure;
}

TEST(AnalysisModel, SnoopingSwitchesOffThePlantedBlunder) {
  test::BlunderFolder folder;
  const RunAnalysis run = test::runAnalysisOf(folder);
  const AnalysisResult r = resultOf(run.analysis, run.set, otherPoints(run), run.alpha);
  ASSERT_TRUE(r.snoopingProposed);
  ASSERT_EQ(r.snooped.size(), 1u);
  EXPECT_EQ(r.snooped[0], static_cast<std::size_t>(test::kBlunderPoint));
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
