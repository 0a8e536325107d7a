// The comparison of the corrections on simulated networks
// (simulated_networks.h): for each case 30 realisations of 40 control and
// 400 check points, the RMS of the check-point position errors of each
// correction and of the one chosen by leave-one-out (the choice from the
// control points alone), as the root mean square over the realisations;
// beside it the mean leave-one-out figure and how often each correction
// was chosen.
//
//   correction_table [REALISATIONS]
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "correction_comparison.h"

int main(int argc, char** argv) {
  using namespace corrections_bench;
  const int realisations = argc > 1 ? std::atoi(argv[1]) : 30;
  if (realisations < 1) return 2;
  static const char* const names[kCorrections] = {"none", "Hausbrandt", "collocation", "thin-plate spline"};
  std::printf("check-point RMS (m), %d realisations of %d control and %d check points\n\n", realisations,
              kControl, kCheck);
  std::printf("| case | none | Hausbrandt | collocation | thin-plate spline | chosen by leave-one-out |\n");
  std::printf("|---|---|---|---|---|---|\n");
  double loo[4][kCorrections] = {};
  int chosen[4][kCorrections] = {};
  for (int k = 0; k < 4; ++k) {
    double check[kCorrections] = {}, auto_check = 0;
    for (int r = 0; r < realisations; ++r) {
      const Figures f = compare(simulate(kCases[k], seed_of(k, r)));
      for (int c = 0; c < kCorrections; ++c) {
        check[c] += static_cast<double>(f.check[c] * f.check[c]);
        loo[k][c] += static_cast<double>(f.loo[c]) / realisations;
      }
      auto_check += static_cast<double>(f.check[f.chosen] * f.check[f.chosen]);
      ++chosen[k][f.chosen];
    }
    std::printf("| %s |", kCases[k].name);
    for (int c = 0; c < kCorrections; ++c) std::printf(" %.3f |", std::sqrt(check[c] / realisations));
    std::printf(" %.3f |\n", std::sqrt(auto_check / realisations));
  }
  std::printf("\nmean leave-one-out RMS (m) and choices\n\n| case |");
  for (const char* n : names) std::printf(" %s |", n);
  std::printf("\n|---|---|---|---|---|\n");
  for (int k = 0; k < 4; ++k) {
    std::printf("| %s |", kCases[k].name);
    for (int c = 0; c < kCorrections; ++c) std::printf(" %.3f (%d) |", loo[k][c], chosen[k][c]);
    std::printf("\n");
  }
  return 0;
}
