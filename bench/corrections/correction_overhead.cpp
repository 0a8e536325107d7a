// What a post-transformation correction costs a whole run, beside the
// specified run with the Hausbrandt correction measured in the same
// process: the run of a working folder alternately without --correction
// and with each correction (none, collocation, tps, auto), a named one
// fitted and cross-validated beside none and Hausbrandt, auto fitting and
// cross-validating every correction; then collocation with --mean-errors
// (the mean error of every transformed point, n^2 / 2 multiply-adds each).
//
//   correction_overhead FOLDER [REPEATS] [THREADS]
//
// Prints the wall time of every repetition, the medians, and the median of
// the ratios to the Hausbrandt run of the same repetition (target: at most
// 2 with 1 000 control points and 200 000 points,
// bench/run/make_workload.py W1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "null_frontend.h"
#include "run/run_driver.h"
#include "run/work_files.h"

namespace {

double runOnce(const std::string& folder, const tp::CorrectionRequest& correction, int threads) {
  tp::WorkFileSet files = tp::buildWorkFileSet(folder);
  tp::refreshExistsFlags(files);
  tp::testsupport::NullFrontend frontend;
  tp::RunOptions options;
  options.threads = threads;
  options.correction = correction;
  const auto start = std::chrono::steady_clock::now();
  const tp::RunOutcome outcome = tp::runTransformation(tp::settleSettings(tp::RunSettings{}), files, frontend, options);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (outcome != tp::RunOutcome::Completed) {
    std::fprintf(stderr, "the run did not complete\n");
    std::exit(1);
  }
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: correction_overhead FOLDER [REPEATS] [THREADS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
  struct Kind {
    const char* name;
    tp::CorrectionRequest request;
  };
  const Kind kinds[] = {
      {"hausbrandt (no option)", {}},
      {"none", {true, tp::CorrectionChoice::None, false}},
      {"collocation", {true, tp::CorrectionChoice::Collocation, false}},
      {"tps", {true, tp::CorrectionChoice::ThinPlateSpline, false}},
      {"auto", {true, tp::CorrectionChoice::Automatic, false}},
      {"collocation --mean-errors", {true, tp::CorrectionChoice::Collocation, true}},
  };
  constexpr int count = static_cast<int>(std::size(kinds));
  runOnce(folder, {}, threads);  // warm-up: page cache, workspace
  std::vector<std::vector<double>> times(count);
  for (int r = 0; r < repeats; ++r) {
    std::printf("  repetition %d:", r + 1);
    for (int k = 0; k < count; ++k) {
      times[k].push_back(runOnce(folder, kinds[k].request, threads));
      std::printf(" %s %.3f s%s", kinds[k].name, times[k].back(), k + 1 < count ? "," : "\n");
    }
    std::fflush(stdout);
  }
  std::printf("\n| run | median (s) | median ratio to Hausbrandt |\n|---|---|---|\n");
  for (int k = 0; k < count; ++k) {
    std::vector<double> ratios;
    for (int r = 0; r < repeats; ++r) ratios.push_back(times[k][r] / times[0][r]);
    std::printf("| %s | %.3f | %.2f |\n", kinds[k].name, median(times[k]), median(ratios));
  }
  return 0;
}
