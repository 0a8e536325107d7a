// What the analysis of the control points (tests of every point, warnings,
// Analiza.tra) adds to a whole run: the same run in the same process,
// alternately without and with the analysis, on a working folder.
//
//   analysis_overhead FOLDER MODEL DEGREE [REPEATS]
//   analysis_overhead FOLDER MODEL DEGREE --once with|without
//
// Prints the wall time of every repetition and the medians with their
// ratio (with / without).  The outputs of the two kinds of run are the same
// five files (compared after each pair); Analiza.tra exists only after the
// runs with the analysis.  With --once: one run of the kind named and no
// output, for a timing tool outside (hyperfine) that runs both kinds
// alternately in one session.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "null_frontend.h"
#include "run/run_driver.h"
#include "run/work_files.h"

namespace {

double runOnce(const std::string& folder, int model, int degree, bool analysis) {
  tp::WorkFileSet files = tp::buildWorkFileSet(folder);
  tp::refreshExistsFlags(files);
  tp::RunSettings settings;
  settings.model = model;
  settings.degree = degree;
  tp::testsupport::NullFrontend frontend;
  tp::RunOptions options;
  options.diagnosis.enabled = analysis;
  const auto start = std::chrono::steady_clock::now();
  const tp::RunOutcome outcome = tp::runTransformation(tp::settleSettings(settings), files, frontend, options);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (outcome != tp::RunOutcome::Completed) {
    std::fprintf(stderr, "the run did not complete\n");
    std::exit(1);
  }
  return s;
}

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: analysis_overhead FOLDER MODEL DEGREE [REPEATS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int model = std::atoi(argv[2]), degree = std::atoi(argv[3]);
  if (argc > 5 && std::string(argv[4]) == "--once") {
    runOnce(folder, model, degree, std::string(argv[5]) == "with");
    return 0;
  }
  const int repeats = argc > 4 ? std::atoi(argv[4]) : 5;
  const char* const outputs[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};
  runOnce(folder, model, degree, true);  // warm-up: page cache, workspace
  std::vector<double> without, with;
  for (int r = 0; r < repeats; ++r) {
    without.push_back(runOnce(folder, model, degree, false));
    std::vector<std::string> reference;
    for (const char* o : outputs) reference.push_back(read(std::filesystem::path(folder) / o));
    with.push_back(runOnce(folder, model, degree, true));
    for (std::size_t k = 0; k < std::size(outputs); ++k)
      if (read(std::filesystem::path(folder) / outputs[k]) != reference[k]) {
        std::fprintf(stderr, "%s differs with the analysis\n", outputs[k]);
        return 1;
      }
    std::printf("  repetition %d: without %.4f s, with %.4f s\n", r + 1, without.back(), with.back());
  }
  const double a = median(without), b = median(with);
  std::printf("median without %.4f s, with %.4f s, ratio %.3f\n", a, b, b / a);
  return 0;
}
