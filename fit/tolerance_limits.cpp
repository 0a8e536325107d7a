#include "fit/tolerance_limits.h"

#include "text/coordinate_text.h"

namespace tp {

bool Tolerances::operator==(const Tolerances& o) const {
  auto same = [](const std::optional<ToleranceLimit>& a, const std::optional<ToleranceLimit>& b) {
    return a.has_value() == b.has_value() && (!a || (a->value == b->value && a->text == b->text));
  };
  return same(m0, o.m0) && same(smax, o.smax) && same(check, o.check);
}

namespace {

// Digits with at most one ".", nothing else (no sign, no exponent).
bool plainDecimal(std::string_view s) {
  bool digit = false, point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

}  // namespace

bool parseTolerances(std::string_view text, Tolerances& out, std::string& error) {
  Tolerances t = out;
  std::size_t start = 0;
  if (text.empty()) {
    error = "--tolerance wymaga tolerancji, np. m0=0.03,smax=0.08,check=0.10";
    return false;
  }
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      error = "tolerancja \"" + std::string(item) + "\" nie ma postaci KLUCZ=WARTOŚĆ (m0=, smax= albo check=)";
      return false;
    }
    const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    std::optional<ToleranceLimit>* slot = key == "m0" ? &t.m0 : key == "smax" ? &t.smax : key == "check" ? &t.check : nullptr;
    if (!slot) {
      error = "nieznana tolerancja \"" + std::string(key) + "\" (znane: m0, smax, check)";
      return false;
    }
    if (*slot) {
      error = "tolerancja " + std::string(key) + " podana dwa razy";
      return false;
    }
    long double v = 0;
    if (!plainDecimal(value) || !ParseCoordinate(value, v) || !(v > 0) || v > 1000) {
      error = "tolerancja " + std::string(key) + " wymaga dodatniej liczby metrów z kropką (do 1000), np. 0.05; podano \"" +
              std::string(value) + "\"";
      return false;
    }
    *slot = ToleranceLimit{v, std::string(value)};
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  out = t;
  return true;
}

std::string tolerancesText(const Tolerances& t) {
  std::string s;
  auto add = [&](const char* key, const std::optional<ToleranceLimit>& l) {
    if (!l) return;
    if (!s.empty()) s += ',';
    s += key;
    s += '=';
    s += l->text;
  };
  add("m0", t.m0);
  add("smax", t.smax);
  add("check", t.check);
  return s;
}

std::string verdictLine(const ToleranceVerdict& v) {
  switch (v.state) {
    case VerdictState::Pass: return " WERDYKT: TOLERANCJE SPEŁNIONE";
    case VerdictState::Fail: return " WERDYKT: TOLERANCJE PRZEKROCZONE";
    case VerdictState::NotJudged: return " WERDYKT: TOLERANCJI NIE OCENIONO";
    case VerdictState::None: break;
  }
  return " WERDYKT: nie podano tolerancji";
}

std::string toleranceItemLine(const ToleranceItem& i) {
  std::string s = "  " + i.what;
  if (!i.point.empty()) s += " (punkt " + i.point + ")";
  if (i.valueText.empty()) {
    s += ": tolerancja " + i.limit.text + " m, " + (i.state == ToleranceState::Fail ? "NIESPEŁNIONA" : "nie oceniono");
    if (!i.note.empty()) s += " (" + i.note + ")";
    return s;
  }
  s += " = " + i.valueText + " m " + (i.state == ToleranceState::Pass ? "<=" : ">") + " " + i.limit.text + " m: " +
       (i.state == ToleranceState::Pass ? "spełniona" : "PRZEKROCZONA");
  return s;
}

}  // namespace tp
