// Data snooping by deleting the removed points from the fit
// (snoop_by_deletion, snooping.h) against snooping by fitting the remaining
// points again at every step (snoop_by_refits): the same points removed in
// the same order, the same reason to stop, T and m0 after each removal
// within the rounding of the residuals.  Planted blunders, pure noise with
// many suspects and a step limit, fields large enough that only a few
// points are followed, and a removal that would leave the model
// undetermined to the precision of the coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fit_create.h"
#include "simulated_points.h"
#include "snooping.h"

namespace vexfit_test {
namespace {

using vexfit::Model;

struct Case {
  const char* name;
  Model model;
  int degree;
  int n;
  double sigma;
  std::vector<std::pair<int, long double>> blunders;  // point, shift of x2 (and half of it on y2)
  long double alpha;
  int32_t max_steps;
  int32_t stop;          // 0 clean, 1 undetermined, 2 limit
  int32_t steps;         // removals expected (-1: any)
  int32_t followed_max;  // at most this many points followed (-1: any)
  long double apriori = 0;  // the tests with this a-priori sigma (0: estimated)
};

std::shared_ptr<vexfit::FitState> fit(const Case& c, const Points& p) {
  std::shared_ptr<vexfit::FitState> s;
  const vexfit::FitOutcome r = vexfit::create_fit<long double>(c.model, c.degree, p.n(), {p.x1.data()},
                                                               {p.y1.data()}, {p.x2.data()}, {p.y2.data()}, 0, s);
  EXPECT_TRUE(r.ok()) << r.status;
  return s;
}

class SnoopingAgainstRefits : public testing::TestWithParam<Case> {};

TEST_P(SnoopingAgainstRefits, SameRemovalsTAndM0) {
  const Case& c = GetParam();
  Points p = simulate(c.n, 7 + c.n, c.sigma, c.model != Model::conformal || c.degree > 1);
  for (auto [i, d] : c.blunders) {
    p.x2[i] += d;
    p.y2[i] -= d / 2;
  }
  const auto s = fit(c, p);
  ASSERT_TRUE(s);
  const vexfit::SnoopResult deleted =
      vexfit::snoop_by_deletion(*s, s->point_blocks(0), c.alpha, 0, c.max_steps, 0, c.apriori);
  const vexfit::SnoopResult refitted = vexfit::snoop_by_refits(*s, c.alpha, 0, c.max_steps, 0, c.apriori);
  const int32_t stop = deleted.stopped_undeterminable ? 1 : deleted.stopped_at_limit ? 2 : 0;
  const int32_t stop_refits = refitted.stopped_undeterminable ? 1 : refitted.stopped_at_limit ? 2 : 0;
  EXPECT_EQ(stop, c.stop);
  EXPECT_EQ(stop_refits, c.stop);
  if (c.steps >= 0) {
    EXPECT_EQ(static_cast<int>(deleted.steps.size()), c.steps);
  }
  ASSERT_EQ(deleted.steps.size(), refitted.steps.size());
  for (std::size_t k = 0; k < deleted.steps.size(); ++k) {
    SCOPED_TRACE(k);
    const vexfit::SnoopStep &a = deleted.steps[k], &b = refitted.steps[k];
    EXPECT_EQ(a.removed, b.removed);
    // The residuals of points at grid coordinates (10^6 m) carry about
    // 1e-12 m of rounding, which the sums of squares keep: T and m0 of the
    // two ways agree to that, relative to the sum of squares left.
    EXPECT_NEAR(a.m0_after, b.m0_after, 1e-10L * b.m0_after);
    if (std::isinf(b.statistic)) {
      EXPECT_TRUE(std::isinf(a.statistic));
    } else {
      EXPECT_NEAR(a.statistic, b.statistic, 1e-8L * b.statistic);
    }
  }
  EXPECT_EQ(deleted.remaining, refitted.remaining);
  if (c.followed_max >= 0) {
    EXPECT_LE(deleted.followed, c.followed_max);
  }
}

std::vector<std::pair<int, long double>> every(int first, int count, int step, long double d) {
  std::vector<std::pair<int, long double>> b;
  for (int k = 0; k < count; ++k) b.emplace_back(first + k * step, d * (1 + 0.1L * k));
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnoopingAgainstRefits,
    testing::Values(
        Case{"conformal1_three_blunders", Model::conformal, 1, 20, 0.01, {{3, 0.25L}, {11, 0.15L}, {15, -0.12L}},
             0.001L, -1, 0, 3, -1},
        Case{"conformal3_four_blunders", Model::conformal, 3, 60, 0.01, every(5, 4, 13, 0.2L), 0.001L, -1, 0, 4, -1},
        Case{"polynomial2_three_blunders", Model::polynomial, 2, 50, 0.01, every(2, 3, 17, -0.3L), 0.001L, -1, 0, 3,
             -1},
        Case{"polynomial1_many_suspects", Model::polynomial, 1, 400, 0.01, {}, 0.2L, 12, 2, 12, -1},
        // Large: the bound leaves all but a few points unfollowed.
        Case{"conformal1_large_field", Model::conformal, 1, 30000, 0.01, every(100, 6, 4999, 0.1L), 0.001L, 8, 2, 8,
             100},
        Case{"polynomial3_large_noise", Model::polynomial, 3, 20000, 0.01, {}, 0.01L, 25, 2, 25, 500},
        // The tests with a known sigma: four blunders that the estimated
        // variance would partly hide, and many points with a step limit.
        Case{"conformal1_known_sigma", Model::conformal, 1, 12, 0.01, every(1, 4, 3, 1.0L), 0.001L, -1, 0, 4, -1,
             0.01L},
        Case{"conformal1_known_sigma_large", Model::conformal, 1, 20000, 0.01, every(100, 5, 3999, 0.1L), 1e-7L,
             10, 0, 5, 200, 0.01L}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Eight points for the affine model, seven of them on a line to the last
// decimal (offsets of 1 mm over 300 m) and the eighth 20 m off it with a
// blunder: the eighth is suspect (h = 1 - 1.2e-8, still checkable), and
// without it the other seven would not determine the model to the
// precision of their coordinates.  The updated factor cannot decide that
// alone (it keeps the first fit's centring): the refit of the seven does,
// and both ways stop undetermined before removing anything.
TEST(Snooping, RemovalThatLeavesTheModelUndetermined) {
  Points p;
  const long double offsets[] = {0, 0.001L, -0.001L, 0.001L, 0, -0.001L, 0.001L};
  for (int i = 0; i < 8; ++i) {
    const long double x = i < 7 ? 1000 + 50 * i : 1150, y = i < 7 ? 2000 + offsets[i] : 2020;
    p.x1.push_back(x);
    p.y1.push_back(y);
    p.x2.push_back(5000000 + 1.0001L * x - 0.0002L * y + (i == 7 ? 0.05L : 0));
    p.y2.push_back(6000000 + 0.0002L * x + 1.0001L * y);
  }
  const Case c{"", Model::polynomial, 1, 8, 0, {}, 0.001L, -1, 1, 0, -1};
  const auto s = fit(c, p);
  ASSERT_TRUE(s);
  const vexfit::SnoopResult deleted = vexfit::snoop_by_deletion(*s, s->point_blocks(0), c.alpha, 0, -1, 0);
  const vexfit::SnoopResult refitted = vexfit::snoop_by_refits(*s, c.alpha, 0, -1, 0);
  EXPECT_TRUE(refitted.stopped_undeterminable);
  EXPECT_TRUE(deleted.stopped_undeterminable);
  EXPECT_TRUE(deleted.steps.empty());
  EXPECT_TRUE(refitted.steps.empty());
}

}  // namespace
}  // namespace vexfit_test
