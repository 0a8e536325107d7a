#include "diagnosis/tolerances.h"

#include <cmath>

#include "text/coordinate_text.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

// The figure as printed, and whether that figure read back is within the
// limit.
void judge(ToleranceItem& item, long double value) {
  item.valueText = fixed(value, 0, kToleranceDecimals);
  long double printed = 0;
  ParseCoordinate(item.valueText, printed);
  item.state = printed <= item.limit.value ? ToleranceState::Pass : ToleranceState::Fail;
}

}  // namespace

ToleranceVerdict judgeTolerances(const Tolerances& t, const ControlAnalysis& a, const ControlPointSet& set) {
  ToleranceVerdict v;
  if (!t.any()) return v;
  auto item = [&](const char* key, const char* what, const ToleranceLimit& limit) -> ToleranceItem& {
    ToleranceItem i;
    i.key = key;
    i.what = what;
    i.limit = limit;
    v.items.push_back(std::move(i));
    return v.items.back();
  };
  auto nameOfRow = [&](std::int32_t row) -> std::string {
    if (row < 1 || static_cast<std::size_t>(row) > a.usedCandidates.size()) return {};
    const std::size_t c = a.usedCandidates[static_cast<std::size_t>(row - 1)];
    return c < set.size() ? cp1250ToUtf8(set.candidates()[c].name.view()) : std::string();
  };
  if (t.m0) {
    ToleranceItem& i = item("m0", "m0", *t.m0);
    if (!a.fitted) {
      i.state = ToleranceState::Fail;
      i.note = "brak transformacji";
    } else if (a.unknowns.r <= 0) {
      i.note = "nadwymiarowość 0: m0 nie jest wyznaczony";
    } else {
      judge(i, a.figures.m0);
    }
  }
  if (t.smax) {
    ToleranceItem& i = item("smax", "Smax", *t.smax);
    if (!a.fitted) {
      i.state = ToleranceState::Fail;
      i.note = "brak transformacji";
    } else {
      judge(i, a.figures.smax);
      if (a.figures.smax > 0) i.point = nameOfRow(a.figures.smaxRow);
    }
  }
  if (t.check) {
    ToleranceItem& i = item("check", "największa odchyłka punktu kontrolnego", *t.check);
    const CheckPoint* worst = nullptr;
    for (const CheckPoint& p : a.checks.points)
      if (std::isfinite(p.d) && (!worst || p.d > worst->d)) worst = &p;
    if (!a.fitted) {
      i.state = ToleranceState::Fail;
      i.note = "brak transformacji";
    } else if (!worst) {
      i.note = "brak punktów kontrolnych";
    } else {
      judge(i, worst->d);
      i.point = cp1250ToUtf8(worst->name.view());
    }
  }
  bool pass = false, fail = false;
  for (const ToleranceItem& i : v.items) {
    pass |= i.state == ToleranceState::Pass;
    fail |= i.state == ToleranceState::Fail;
  }
  v.state = fail ? VerdictState::Fail : pass ? VerdictState::Pass : VerdictState::NotJudged;
  return v;
}

}  // namespace tp
