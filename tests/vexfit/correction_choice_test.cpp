// The choice of the correction by the smallest leave-one-out figure on the
// simulated networks of the benchmark (bench/corrections), fixed seeds,
// judged by the independent check points: on a correlated distortion
// (with or without a blunder) it takes collocation or the thin-plate
// spline, never Hausbrandt on white noise, and a correction at least as
// good as Hausbrandt or collocation on a weak correlation; over the
// realisations the chosen correction comes within 5 % of the best single
// correction's check-point figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "correction_comparison.h"

namespace {

using namespace corrections_bench;

constexpr int kNone = 0, kHausbrandt = 1, kCollocation = 2, kSpline = 3;

struct Expected {
  int case_index;
  std::set<int> expected;  // the corrections the choice should take
  int at_least;            // of the realisations
};

TEST(CorrectionChoice, TakesTheExpectedCorrectionOnSimulatedNetworks) {
  constexpr int realisations = 10;
  const Expected cases[] = {
      {0, {kCollocation, kSpline}, realisations},
      {1, {kHausbrandt, kCollocation}, 7},
      {2, {kNone, kCollocation}, 7},
      {3, {kCollocation, kSpline}, realisations},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(kCases[e.case_index].name);
    int hits = 0, hausbrandt_on_noise = 0;
    double best_sum[kCorrections] = {}, chosen_sum = 0;
    for (int r = 0; r < realisations; ++r) {
      const Figures f = compare(simulate(kCases[e.case_index], seed_of(e.case_index, r)));
      ASSERT_GE(f.chosen, 0);
      hits += e.expected.count(f.chosen) ? 1 : 0;
      hausbrandt_on_noise += f.chosen == kHausbrandt ? 1 : 0;
      for (int c = 0; c < kCorrections; ++c) best_sum[c] += static_cast<double>(f.check[c] * f.check[c]);
      chosen_sum += static_cast<double>(f.check[f.chosen] * f.check[f.chosen]);
    }
    EXPECT_GE(hits, e.at_least);
    if (e.case_index == 2) {
      EXPECT_EQ(hausbrandt_on_noise, 0);
    }
    const double best = *std::min_element(best_sum, best_sum + kCorrections);
    EXPECT_LE(std::sqrt(chosen_sum / realisations), 1.05 * std::sqrt(best / realisations));
  }
}

}  // namespace
