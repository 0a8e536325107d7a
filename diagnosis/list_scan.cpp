#include "diagnosis/list_scan.h"

namespace tp {

namespace {

// Digits only, 1 to `most` of them.
bool digits(std::string_view s, std::size_t most) {
  if (s.empty() || s.size() > most) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An optional sign, then digits only.
bool wholeNumber(std::string_view s) {
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  return digits(s, 64);
}

// The decimals written in a coordinate text (0 without a point, 10 for
// ten or more).
std::size_t decimalsOf(std::string_view s) {
  const std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) return 0;
  std::size_t k = 0;
  for (std::size_t i = dot + 1; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++k;
  return k < 10 ? k : 10;
}

// The value of a coordinate text of the list's form (no locale).
double number(std::string_view s) {
  long double v = 0;
  return ParseCoordinate(s, v) ? static_cast<double>(v) : 0.0;
}

}  // namespace

void ListScanner::pointLine(const LineFields& line, std::int64_t lineNumber, bool validX, bool validY) {
  ++scan_.pointLines;
  const std::string_view name = line.field(1);
  if (line.length(1) > 16) {
    if (scan_.firstLongNames.size() < ListScan::kKeptNames)
      scan_.firstLongNames.emplace_back(name.substr(0, ListScan::kShownLength));
    ++scan_.longNames;
  }
  if (!validX || !validY) {
    if (scan_.firstInvalidNames.size() < ListScan::kKeptNames) scan_.firstInvalidNames.emplace_back(name.substr(0, 16));
    ++scan_.invalidPoints;
    return;
  }
  const std::string_view f2 = line.field(2), f3 = line.field(3), f4 = line.excerpt(4), f5 = line.excerpt(5);
  const bool four = line.wideCount() >= 4 && line.excerptWhole(4);
  long double c = 0;
  CommaCandidate k;
  bool candidate = false;
  if (four && wholeNumber(f2) && digits(f3, 4) && ParseCoordinate(f4, c)) {
    k.shape = CommaCandidate::XComma;
    k.bDigits = static_cast<std::uint8_t>(f3.size());
    k.bLeadingZero = f3.size() > 1 && f3.front() == '0';
    if (line.wideCount() >= 5 && line.excerptWhole(5) && digits(f5, 4)) k.dDigits = static_cast<std::uint8_t>(f5.size());
    candidate = true;
  } else if (four && wholeNumber(f3) && digits(f4, 4)) {
    k.shape = CommaCandidate::YComma;
    k.cDigits = static_cast<std::uint8_t>(f4.size());
    candidate = true;
  }
  if (candidate) {
    k.line = lineNumber;
    k.name = std::string(name.substr(0, 16));
    k.text = std::string(f2) + " " + std::string(f3) + " " + std::string(f4);
    if (k.dDigits > 0) k.text += " " + std::string(f5);
    k.a = number(f2);
    k.b = number(f3);
    k.c = static_cast<double>(c);
    if (k.shape == CommaCandidate::YComma) k.c = number(f4);
    scan_.commaCandidates.push_back(std::move(k));
    return;
  }
  long double y = 0;
  if (line.coordinate(3, y)) scan_.plainY.push_back(static_cast<double>(y));
  ++scan_.xDecimals[decimalsOf(f2)];
  ++scan_.yDecimals[decimalsOf(f3)];
}

}  // namespace tp
