// A working folder with twelve control points of a similarity
// transformation with 1 cm noise, one of them 0.30 m off in X, and a few
// points to transform: the case the analysis must flag.
#pragma once

#include <random>
#include <string>

#include "null_frontend.h"
#include "run/run_driver.h"
#include "run/work_files.h"
#include "temp_folder.h"

namespace tp::test {

inline constexpr int kBlunderPoint = 7;  // 0-based index of the point 0.30 m off

class BlunderFolder : public testsupport::TempFolder {
 public:
  BlunderFolder() : TempFolder("analysis") {
    std::mt19937 rng(12);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::string xy1, xy2;
    const double c = 0.9998 * 0.866025403784, s = 0.9998 * 0.5;
    for (int i = 0; i < 16; ++i) {
      const double x = 1000.0 + 250.0 * (i % 4) + 13.0 * (i / 4), y = 2000.0 + 230.0 * (i / 4) - 7.0 * (i % 4);
      const std::string name = std::to_string(101 + i);
      xy1 += name + " " + fmt(x) + " " + fmt(y) + "\n";
      if (i >= 12) continue;  // points 113..116 are only transformed
      double X = 5750000.0 + c * x - s * y + noise(rng), Y = 7450000.0 + s * x + c * y + noise(rng);
      if (i == kBlunderPoint) X += 0.30;
      xy2 += name + " " + fmt(X) + " " + fmt(Y) + "\n";
    }
    write("xy1", xy1);
    write("xy2", xy2);
  }

 private:
  static std::string fmt(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
  }
};

// The run of a folder, and what it leaves for the analysis window.
inline RunAnalysis runAnalysisOf(const testsupport::TempFolder& folder, const SettledSettings& settings = {},
                                 const DiagnosisOptions& diagnosis = {}) {
  WorkFileSet files = buildWorkFileSet(folder.path().string());
  refreshExistsFlags(files);
  testsupport::NullFrontend frontend;
  RunAnalysis analysis;
  RunOptions options;
  options.threads = 1;
  options.diagnosis = diagnosis;
  options.analysis = &analysis;
  runTransformation(settings, files, frontend, options);
  return analysis;
}

}  // namespace tp::test
