#include "apply/ogr/label_text.h"

#include <charconv>
#include <cmath>
#include <vector>

#include <cpl_string.h>

namespace tp::ogr {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The pieces of s between the separator, quotes (and what they hold)
// kept as they are, GDAL's tokenizer with nothing stripped.
std::vector<std::string> split(const std::string& s, const char* separator) {
  std::vector<std::string> parts;
  char** t = CSLTokenizeString2(s.c_str(), separator,
                                CSLT_HONOURSTRINGS | CSLT_PRESERVEQUOTES | CSLT_PRESERVEESCAPES | CSLT_ALLOWEMPTYTOKENS);
  for (char** p = t; p && *p; ++p) parts.emplace_back(*p);
  CSLDestroy(t);
  return parts;
}

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string text(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A number with an optional unit after it ("2.5g", "-15").
bool number(const std::string& s, double& v, std::string& unit) {
  const std::string t = trimmed(s);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  unit = t.substr(static_cast<std::size_t>(r.ptr - t.data()));
  return true;
}

struct Param {
  std::string name, value;  // name trimmed, lower case; value as it stands
  std::string raw;          // the whole "name:value" as it stood
};

std::string label(const std::string& content, double a, double b, double c, double d) {
  std::vector<Param> params;
  for (const std::string& raw : split(content, ",")) {
    Param p;
    p.raw = raw;
    const std::size_t colon = raw.find(':');
    p.name = trimmed(colon == std::string::npos ? raw : raw.substr(0, colon));
    for (char& ch : p.name)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (colon != std::string::npos) p.value = raw.substr(colon + 1);
    params.push_back(p);
  }
  auto find = [&](const char* name) -> Param* {
    for (Param& p : params)
      if (p.name == name) return &p;
    return nullptr;
  };
  double angle = 0;
  std::string unit;
  if (Param* p = find("a"); p && !number(p->value, angle, unit)) return content;  // not a number: left alone
  const double r = angle * kPi / 180;
  const double ex = std::cos(r), ey = std::sin(r);
  const double jx = a * ex + b * ey, jy = c * ex + d * ey;  // J d
  const double length = std::hypot(jx, jy);
  if (!(length > 0)) return content;
  const double turned = std::atan2(jy, jx) * 180 / kPi;
  if (Param* p = find("a")) p->raw = p->raw.substr(0, p->raw.find(':') + 1) + text(turned);
  else params.push_back({"a", "", "a:" + text(turned)});

  if (Param* p = find("s")) {
    double size = 0;
    if (number(p->value, size, unit) && unit == "g")
      p->raw = p->raw.substr(0, p->raw.find(':') + 1) + text(size * std::fabs(a * d - b * c) / length) + "g";
  }
  Param* px = find("dx");
  Param* py = find("dy");
  double dx = 0, dy = 0;
  std::string ux = "g", uy = "g";
  const bool okx = !px || number(px->value, dx, ux), oky = !py || number(py->value, dy, uy);
  if ((px || py) && okx && oky && ux == "g" && uy == "g") {
    const double nx = a * dx + b * dy, ny = c * dx + d * dy;
    if (px) px->raw = px->raw.substr(0, px->raw.find(':') + 1) + text(nx) + "g";
    else params.push_back({"dx", "", "dx:" + text(nx) + "g"});
    if (py) py->raw = py->raw.substr(0, py->raw.find(':') + 1) + text(ny) + "g";
    else params.push_back({"dy", "", "dy:" + text(ny) + "g"});
  }
  std::string out;
  for (std::size_t i = 0; i < params.size(); ++i) out += (i ? "," : "") + params[i].raw;
  return out;
}

}  // namespace

std::string transformedLabelStyle(const std::string& style, double a, double b, double c, double d) {
  std::string out;
  bool first = true;
  for (const std::string& tool : split(style, ";")) {
    std::string t = tool;
    const std::string name = trimmed(tool).substr(0, 6);
    const std::size_t open = tool.find('('), close = tool.rfind(')');
    if (EQUAL(name.c_str(), "LABEL(") && open != std::string::npos && close != std::string::npos && close > open)
      t = tool.substr(0, open + 1) + label(tool.substr(open + 1, close - open - 1), a, b, c, d) + tool.substr(close);
    out += (first ? "" : ";") + t;
    first = false;
  }
  return out;
}

}  // namespace tp::ogr
