#include "ui/apply_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace tp {

namespace {

std::string trimmed(const std::string& s) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto b = std::find_if_not(s.begin(), s.end(), space);
  const auto e = std::find_if_not(s.rbegin(), s.rend(), space).base();
  return b < e ? std::string(b, e) : std::string();
}

bool endsWithCsv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".csv";
}

// A length in metres, at least 0, with a decimal point or a decimal comma
// (as the surveyor types it, whatever the locale).
std::optional<double> metres(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

ApplyRequestOrError refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

ApplyOptionScope applyOptionScope(InputKind input, const std::string& inPath, const std::string& outPath) {
  ApplyOptionScope s;
  switch (input) {
    case InputKind::List:
      s.area = true;
      break;
    case InputKind::Vector:
      s.resultCrs = s.foreignLayers = s.area = true;
      s.csvColumns = endsWithCsv(inPath) || endsWithCsv(outPath);
      break;
    case InputKind::Raster:
      s.resultCrs = true;
      break;
  }
  return s;
}

ApplyRequestOrError buildApplyRequest(const std::string& transformation, const std::string& in,
                                      const std::string& out, const ApplyOptionValues& values,
                                      const ApplyOptionScope& scope) {
  ApplyRequest r;
  r.transformation = transformation;
  r.in = in;
  r.out = out;
  if (scope.resultCrs) r.assignedCrs = trimmed(values.resultCrs);
  if (scope.foreignLayers) {
    r.reprojectInput = values.foreignLayers == ForeignLayerCrs::Reproject;
    r.ignoreInputCrs = values.foreignLayers == ForeignLayerCrs::Ignore;
  }
  if (scope.csvColumns) {
    const std::string x = trimmed(values.xColumn), y = trimmed(values.yColumn);
    if (x.empty() != y.empty())
      return refused("Podaj obie kolumny współrzędnych pliku CSV (X i Y) albo żadnej.");
    if (x.find(',') != std::string::npos || y.find(',') != std::string::npos)
      return refused("Nazwa kolumny współrzędnych nie może zawierać przecinka.");
    if (!x.empty() && x == y) return refused("Kolumny współrzędnych X i Y muszą być różne.");
    if (!x.empty()) r.xyFields = x + "," + y;
  }
  if (scope.area) {
    const std::string m = trimmed(values.margin);
    if (!m.empty()) {
      const std::optional<double> v = metres(m);
      if (!v) return refused("Margines obszaru punktów dostosowania musi być nieujemną liczbą metrów, np. 50 albo 2,5.");
      r.margin = *v;
    }
    r.noExtrapolation = values.noExtrapolation;
  }
  return {r, std::string()};
}

}  // namespace tp
