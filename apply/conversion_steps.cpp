#include "apply/conversion_steps.h"

#include <vector>

namespace tp {

namespace {

// The words of a PROJ string, split at blanks.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t start = s.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const std::size_t end = s.find(' ', start);
    w.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    at = end == std::string::npos ? s.size() : end;
  }
  return w;
}

}  // namespace

std::string conversionSteps(const ConversionRecord& c) {
  if (!c.recorded) return {};
  const std::vector<std::string> w = words(c.pipeline);
  std::vector<std::vector<std::string>> steps;
  std::vector<std::string> globals;
  const bool pipeline = !w.empty() && w[0] == "+proj=pipeline";
  if (!pipeline) steps.push_back(w);
  for (std::size_t i = pipeline ? 1 : w.size(); i < w.size(); ++i) {
    if (w[i] == "+step") {
      steps.emplace_back();
    } else if (steps.empty()) {
      globals.push_back(w[i]);
    } else {
      steps.back().push_back(w[i]);
    }
  }
  std::string out;
  const std::string swap = "  +step +proj=axisswap +order=2,1\n";
  if (c.swapSource) out += swap;
  for (const std::vector<std::string>& step : steps) {
    out += "  +step";
    for (const std::string& word : step) out += " " + word;
    for (const std::string& word : globals) out += " " + word;
    out += "\n";
  }
  if (c.swapTarget) out += swap;
  return out;
}

}  // namespace tp
