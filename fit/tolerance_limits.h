// The tolerances of a job and the form of their verdict: limits in metres
// for the unit mean error m0, for the largest resultant residual Smax of
// the control points and for the largest discrepancy of a check point.
// The verdict itself is given by diagnosis/tolerances.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tp {

struct ToleranceLimit {
  long double value = 0;  // metres
  std::string text;       // as given, "0.03"
};

struct Tolerances {
  std::optional<ToleranceLimit> m0, smax, check;
  bool any() const { return m0 || smax || check; }
  bool operator==(const Tolerances& o) const;
};

// "m0=0.03,smax=0.08,check=0.10", any of the three keys, each once; a
// limit is a positive number of metres with "." (at most 1000).  Adds to
// `out` (several --tolerance options make one set); returns false with a
// Polish reason otherwise, `out` then unchanged.
bool parseTolerances(std::string_view text, Tolerances& out, std::string& error);

// The same form back ("m0=0.03,smax=0.08"); empty when there is none.
std::string tolerancesText(const Tolerances& t);

enum class ToleranceState { Pass, Fail, NotJudged };

struct ToleranceItem {
  std::string what;       // Polish: "m0", "Smax", "największa odchyłka punktu kontrolnego"
  std::string key;        // "m0", "smax", "check"
  std::string point;      // the point that carries the figure (UTF-8), if any
  std::string valueText;  // 4 decimals; empty when not judged
  ToleranceLimit limit;
  ToleranceState state = ToleranceState::NotJudged;
  std::string note;       // why not judged (Polish)
};

enum class VerdictState { None, Pass, Fail, NotJudged };

struct ToleranceVerdict {
  VerdictState state = VerdictState::None;  // None: no tolerance given
  std::vector<ToleranceItem> items;
  bool failed() const { return state == VerdictState::Fail; }
};

// The decimals the verdict prints its figures with.
inline constexpr int kToleranceDecimals = 4;

// " WERDYKT: TOLERANCJE SPEŁNIONE" and its kin (UTF-8).
std::string verdictLine(const ToleranceVerdict& v);
// One line an item: "  m0 = 0.0123 m <= 0.0300 m: spełniona" (UTF-8).
std::string toleranceItemLine(const ToleranceItem& item);

}  // namespace tp
