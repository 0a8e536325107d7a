#include "apply/saved_fit_json.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apply/apply_error.h"
#include "apply/saved_fit_check.h"
#include "text/output_file.h"
#include "text/coordinate_text.h"

namespace tp {

using nlohmann::json;
using nlohmann::ordered_json;

std::string exactText(long double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string coefficientName(std::int32_t model, std::int32_t degree, std::int32_t k) {
  if (model != 2) {
    const std::int32_t i = (k - 1) / 2;
    return std::string((k - 1) % 2 == 0 ? "a[" : "b[") + std::to_string(i) + "]";
  }
  const std::int32_t h = savedCoefficientCount(model, degree) / 2;  // coefficients of one polynomial
  if (h == 0) return "?";
  const bool isB = k > h;
  std::int32_t p = (k - 1) % h;
  for (std::int32_t i = 0; i <= degree; ++i) {
    if (p <= degree - i) return std::string(isB ? "b[" : "a[") + std::to_string(i) + "," + std::to_string(p) + "]";
    p -= degree - i + 1;
  }
  return "?";
}

namespace {

const char* modelName(std::int32_t model) {
  switch (model) {
    case 2: return "ogólnowielomianowa";
    case 3: return "izometryczna";
    default: return "konforemna";
  }
}

// A value beyond the range of double has no plain number: null.
void putReal(ordered_json& o, const std::string& name, long double v) {
  const double d = static_cast<double>(v);
  if (std::isfinite(d))
    o[name] = d;
  else
    o[name] = nullptr;
  o[name + "_exact"] = exactText(v);
}

// --- reading, each refusal naming the member ---

[[noreturn]] void refuse(const std::string& why) {
  throw ApplyError("niepoprawny plik transformacji: " + why, 2);
}

std::string path(const std::string& where, const std::string& name) { return where.empty() ? name : where + "." + name; }

const json& member(const json& o, const std::string& where, const char* name) {
  if (!o.is_object()) refuse((where.empty() ? std::string("całość") : where) + " nie jest obiektem");
  const auto it = o.find(name);
  if (it == o.end()) refuse("brak pola " + path(where, name));
  return *it;
}

std::string text(const json& o, const std::string& where, const char* name) {
  const json& v = member(o, where, name);
  if (!v.is_string()) refuse("pole " + path(where, name) + " nie jest tekstem");
  return v.get<std::string>();
}

long long integerMember(const json& o, const std::string& where, const char* name, long long lo, long long hi) {
  const json& v = member(o, where, name);
  if (!v.is_number_integer()) refuse("pole " + path(where, name) + " nie jest liczbą całkowitą");
  const long long x = v.is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1ull << 62))
                                             : v.get<long long>();
  if (x < lo || x > hi)
    refuse("pole " + path(where, name) + " = " + std::to_string(x) + " spoza zakresu " + std::to_string(lo) + ".." +
           std::to_string(hi));
  return x;
}

long double real(const json& o, const std::string& where, const std::string& name) {
  const std::string exactName = name + "_exact";
  const json& e = member(o, where, exactName.c_str());
  if (!e.is_string()) refuse("pole " + path(where, exactName) + " nie jest tekstem");
  long double v = 0;
  const std::string s = e.get<std::string>();
  if (!ParseCoordinate(s, v) || !std::isfinite(v))
    refuse("pole " + path(where, exactName) + " = \"" + s.substr(0, 40) + "\" nie jest skończoną liczbą");
  const json& plain = member(o, where, name.c_str());
  const double nearest = static_cast<double>(v);
  if (plain.is_null() && !std::isfinite(nearest)) return v;
  if (!plain.is_number()) refuse("pole " + path(where, name) + " nie jest liczbą");
  const double d = plain.get<double>();
  if (!std::isfinite(d) || d != nearest)
    refuse("pole " + path(where, name) + " nie zgadza się z " + path(where, exactName));
  return v;
}

bool isHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

ordered_json conversionJson(const ConversionRecord& c) {
  ordered_json o;
  o["source"] = c.source;
  o["target"] = c.target;
  o["source_name"] = c.sourceName;
  o["target_name"] = c.targetName;
  o["operation"] = c.operation;
  o["pipeline"] = c.pipeline;
  if (c.accuracy >= 0)
    o["accuracy_m"] = c.accuracy;
  else
    o["accuracy_m"] = nullptr;
  o["ballpark"] = c.ballpark;
  o["swap_source_axes"] = c.swapSource;
  o["swap_target_axes"] = c.swapTarget;
  o["proj_version"] = c.projVersion;
  return o;
}

bool flag(const json& o, const std::string& where, const char* name) {
  const json& v = member(o, where, name);
  if (!v.is_boolean()) refuse("pole " + path(where, name) + " nie jest wartością logiczną");
  return v.get<bool>();
}

ConversionRecord parseConversion(const json& o) {
  const std::string w = "conversion";
  ConversionRecord c;
  c.recorded = true;
  c.source = text(o, w, "source");
  c.target = text(o, w, "target");
  c.sourceName = text(o, w, "source_name");
  c.targetName = text(o, w, "target_name");
  c.operation = text(o, w, "operation");
  c.pipeline = text(o, w, "pipeline");
  if (c.pipeline.empty()) refuse("pole conversion.pipeline jest puste");
  const json& a = member(o, w, "accuracy_m");
  if (a.is_number() && std::isfinite(a.get<double>()) && a.get<double>() >= 0)
    c.accuracy = a.get<double>();
  else if (!a.is_null())
    refuse("pole conversion.accuracy_m nie jest nieujemną liczbą ani null");
  c.ballpark = flag(o, w, "ballpark");
  c.swapSource = flag(o, w, "swap_source_axes");
  c.swapTarget = flag(o, w, "swap_target_axes");
  c.projVersion = text(o, w, "proj_version");
  return c;
}

const char* verdictName(VerdictState s) {
  switch (s) {
    case VerdictState::Pass: return "spelnione";
    case VerdictState::Fail: return "przekroczone";
    case VerdictState::NotJudged: return "nie_ocenione";
    case VerdictState::None: break;
  }
  return "brak";
}

const char* stateName(ToleranceState s) {
  switch (s) {
    case ToleranceState::Pass: return "spelniona";
    case ToleranceState::Fail: return "przekroczona";
    case ToleranceState::NotJudged: break;
  }
  return "nie_oceniona";
}

// The tolerances with their verdict, as texts: a record for the reader.
ordered_json tolerancesJson(const SavedFit& f) {
  ordered_json o;
  o["limits"] = tolerancesText(f.tolerances);
  o["verdict"] = verdictName(f.verdict.state);
  ordered_json items = ordered_json::array();
  for (const ToleranceItem& i : f.verdict.items) {
    ordered_json e;
    e["key"] = i.key;
    e["limit_m"] = i.limit.text;
    e["value_m"] = i.valueText;
    e["point"] = i.point;
    e["state"] = stateName(i.state);
    if (!i.note.empty()) e["note"] = i.note;
    items.push_back(e);
  }
  o["items"] = items;
  return o;
}

}  // namespace

namespace {

const char* const kCorrectionNames[] = {"none", "hausbrandt", "collocation", "tps"};
const char* const kCovarianceNames[] = {"gaussian", "exponential"};

ordered_json correctionJson(const SavedCorrection& c) {
  ordered_json o;
  o["kind"] = kCorrectionNames[c.kind];
  if (c.kind == 2) {
    o["covariance"] = kCovarianceNames[c.covariance == 2 ? 1 : 0];
    putReal(o, "c0", c.c0);
    putReal(o, "length", c.length);
    putReal(o, "noise", c.noise);
  } else if (c.kind == 3) {
    putReal(o, "smoothing", c.smoothing);
  }
  return o;
}

std::int32_t nameIndex(const std::string& s, const char* const* names, std::size_t count, const std::string& where) {
  for (std::size_t k = 0; k < count; ++k)
    if (s == names[k]) return static_cast<std::int32_t>(k);
  refuse("pole " + where + " = \"" + s.substr(0, 40) + "\" nie jest znaną wartością");
}

SavedCorrection parseCorrection(const json& o) {
  SavedCorrection c;
  c.recorded = true;
  c.kind = nameIndex(text(o, "correction", "kind"), kCorrectionNames, std::size(kCorrectionNames), "correction.kind");
  if (c.kind == 2) {
    c.covariance = 1 + nameIndex(text(o, "correction", "covariance"), kCovarianceNames, std::size(kCovarianceNames),
                                 "correction.covariance");
    c.c0 = real(o, "correction", "c0");
    c.length = real(o, "correction", "length");
    c.noise = real(o, "correction", "noise");
    if (c.c0 < 0 || !(c.length > 0) || c.noise < 0)
      refuse("stałe kolokacji w correction muszą być nieujemne, a correction.length dodatnie");
  } else if (c.kind == 3) {
    c.smoothing = real(o, "correction", "smoothing");
    if (!(c.smoothing > 0)) refuse("wygładzenie correction.smoothing musi być dodatnie");
  }
  return c;
}

}  // namespace

std::string savedFitJson(const SavedFit& f) {
  ordered_json j;
  j["format"] = kSavedFitFormat;
  // The lowest version that holds the file's members.
  j["version"] = f.conversion.recorded   ? kSavedFitConversionVersion
                 : f.correction.recorded ? kSavedFitCorrectionVersion
                                         : kSavedFitVersion;
  j["program"] = f.program;
  j["created"] = f.created;
  ordered_json model;
  model["id"] = f.model;
  model["name"] = modelName(f.model);
  model["degree"] = f.degree;
  model["unknowns"] = f.unknowns;
  model["redundancy"] = f.redundancy();
  j["model"] = model;
  j["decimals"] = f.decimals;
  ordered_json c;
  putReal(c, "scale", f.scale);
  putReal(c, "xo", f.xo);
  putReal(c, "yo", f.yo);
  putReal(c, "Xo", f.Xo);
  putReal(c, "Yo", f.Yo);
  j["centring"] = c;
  ordered_json coefficients = ordered_json::array();
  for (std::size_t k = 0; k < f.coefficients.size(); ++k) {
    ordered_json e;
    e["name"] = coefficientName(f.model, f.degree, static_cast<std::int32_t>(k + 1));
    putReal(e, "value", f.coefficients[k]);
    putReal(e, "cofactor", f.cofactors[k]);
    putReal(e, "mean_error", f.meanErrors[k]);
    coefficients.push_back(e);
  }
  j["coefficients"] = coefficients;
  ordered_json accuracy;
  putReal(accuracy, "sum_of_squares", f.sumOfSquares);
  putReal(accuracy, "m0", f.m0);
  j["accuracy"] = accuracy;
  ordered_json points = ordered_json::array();
  for (const SavedControlPoint& p : f.points) {
    ordered_json e;
    e["name"] = p.name;
    putReal(e, "x1", p.x1);
    putReal(e, "y1", p.y1);
    putReal(e, "x2", p.x2);
    putReal(e, "y2", p.y2);
    putReal(e, "vx", p.vx);
    putReal(e, "vy", p.vy);
    points.push_back(e);
  }
  ordered_json control;
  control["count"] = f.points.size();
  control["points"] = points;
  j["control_points"] = control;
  if (f.correction.recorded) j["correction"] = correctionJson(f.correction);
  ordered_json inputs;
  inputs["xy1_sha256"] = f.xy1Sha256;
  inputs["xy2_sha256"] = f.xy2Sha256;
  j["inputs"] = inputs;
  if (!f.sourceCrs.empty() || !f.targetCrs.empty()) {
    ordered_json crs = ordered_json::object();
    if (!f.sourceCrs.empty()) crs["source"] = f.sourceCrs;
    if (!f.targetCrs.empty()) crs["target"] = f.targetCrs;
    j["crs"] = crs;
  }
  if (f.conversion.recorded) j["conversion"] = conversionJson(f.conversion);
  if (f.tolerances.any()) j["tolerances"] = tolerancesJson(f);
  return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

namespace {

// The bounds of what the loader builds before it checks anything: a
// hostile file (50 MB of "[", a million members) is refused at once
// instead of growing a tree many times its size.
constexpr std::size_t kMaxDepth = 12;            // the format needs 5
constexpr std::size_t kMaxValues = 100000;       // outside the control points
constexpr std::size_t kMaxPointValues = 64;      // members of one control point
constexpr std::size_t kMaxPoints = 200000;       // the largest list
constexpr std::size_t kMaxNameBytes = 64;        // a point name: 16 bytes of Windows-1250 as UTF-8

SavedControlPoint readPoint(const json& e, std::size_t i) {
  const std::string where = "control_points.points[" + std::to_string(i) + "]";
  if (!e.is_object()) refuse(where + " nie jest obiektem");
  SavedControlPoint p;
  p.name = text(e, where, "name");
  if (p.name.size() > kMaxNameBytes) refuse("nazwa punktu " + where + ".name jest za długa");
  p.x1 = real(e, where, "x1");
  p.y1 = real(e, where, "y1");
  p.x2 = real(e, where, "x2");
  p.y2 = real(e, where, "y2");
  p.vx = real(e, where, "vx");
  p.vy = real(e, where, "vy");
  return p;
}

// Follows the parse through nlohmann's callbacks: counts, bounds the depth
// and the number of values, and takes each control point out of the tree
// as soon as it is complete, so that the tree holds only the small part
// of the file around them.
class BoundedParse {
 public:
  bool event(int depth, json::parse_event_t e, json& parsed) {
    const auto d = static_cast<std::size_t>(depth);
    switch (e) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (kinds_.size() >= kMaxDepth) refuse("zagnieżdżenie głębsze niż " + std::to_string(kMaxDepth) + " poziomów");
        if (inPoints(d) && e == json::parse_event_t::array_start) refuse(pointName() + " nie jest obiektem");
        if (inPoints(d)) pointValues_ = 0;
        kinds_.push_back(e == json::parse_event_t::object_start ? 'o' : 'a');
        return true;
      case json::parse_event_t::key:
        if (keys_.size() <= d) keys_.resize(d + 1);
        keys_[d] = parsed.is_string() ? parsed.get<std::string>() : std::string();
        count(d);
        return true;
      case json::parse_event_t::value:
        if (inPoints(d)) refuse(pointName() + " nie jest obiektem");
        count(d);
        return true;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!kinds_.empty()) kinds_.pop_back();
        if (e == json::parse_event_t::object_end && inPoints(d)) {
          if (points_.size() >= kMaxPoints) refuse("ponad " + std::to_string(kMaxPoints) + " punktów dostosowania");
          points_.push_back(readPoint(parsed, points_.size()));
          return false;  // not kept in the tree
        }
        if (e == json::parse_event_t::array_end && d == 2 && isPointsPath()) {
          if (pointsSeen_) refuse("pole control_points.points podane dwa razy");
          pointsSeen_ = true;
        }
        return true;
    }
    return true;
  }
  std::vector<SavedControlPoint>& points() { return points_; }

 private:
  bool isPointsPath() const { return keys_.size() > 2 && keys_[1] == "control_points" && keys_[2] == "points"; }
  // An element of the array control_points.points, at depth 3.
  bool inPoints(std::size_t d) const {
    return d == 3 && kinds_.size() == 3 && kinds_[1] == 'o' && kinds_[2] == 'a' && isPointsPath();
  }
  bool inAPoint() const {
    return kinds_.size() >= 4 && kinds_[1] == 'o' && kinds_[2] == 'a' && isPointsPath();
  }
  std::string pointName() const { return "control_points.points[" + std::to_string(points_.size()) + "]"; }
  void count(std::size_t) {
    if (inAPoint()) {
      if (++pointValues_ > kMaxPointValues) refuse(pointName() + " ma za dużo pól");
    } else if (++values_ > kMaxValues) {
      refuse("ponad " + std::to_string(kMaxValues) + " wartości poza punktami dostosowania");
    }
  }
  std::vector<char> kinds_;
  std::vector<std::string> keys_;
  std::vector<SavedControlPoint> points_;
  std::size_t values_ = 0, pointValues_ = 0;
  bool pointsSeen_ = false;
};

}  // namespace

SavedFit parseSavedFit(std::string_view input) {
  SavedFit f = parseSavedFitStructure(input);
  checkSavedFitConsistency(f);
  return f;
}

SavedFit parseSavedFitStructure(std::string_view input) {
  json j;
  BoundedParse bounded;
  try {
    j = json::parse(input.begin(), input.end(),
                    [&](int depth, json::parse_event_t e, json& parsed) { return bounded.event(depth, e, parsed); });
  } catch (const json::parse_error& e) {
    refuse("to nie jest poprawny tekst JSON (bajt " + std::to_string(e.byte) + ")");
  } catch (const json::out_of_range&) {
    refuse("liczba w tekście JSON poza zakresem liczb, które program czyta");
  } catch (const json::exception&) {
    refuse("to nie jest poprawny tekst JSON");
  }
  if (!j.is_object()) refuse("to nie jest obiekt JSON");
  const std::string format = text(j, "", "format");
  if (format != kSavedFitFormat) refuse("nieznany format \"" + format.substr(0, 60) + "\"");
  const long long version = integerMember(j, "", "version", 0, 1000000);
  if (version != kSavedFitVersion && version != kSavedFitCorrectionVersion && version != kSavedFitConversionVersion)
    refuse("nieobsługiwana wersja formatu " + std::to_string(version) + " (program zna wersje " +
           std::to_string(kSavedFitVersion) + ", " + std::to_string(kSavedFitCorrectionVersion) + " i " +
           std::to_string(kSavedFitConversionVersion) + ")");

  SavedFit f;
  f.program = text(j, "", "program");
  f.created = text(j, "", "created");
  const json& model = member(j, "", "model");
  f.model = static_cast<std::int32_t>(integerMember(model, "model", "id", 1, 3));
  f.degree = static_cast<std::int32_t>(integerMember(model, "model", "degree", 1, 9));
  if (f.model == 3 && f.degree != 1) refuse("model izometryczny ma stopień 1, nie " + std::to_string(f.degree));
  f.unknowns = savedUnknowns(f.model, f.degree);
  if (integerMember(model, "model", "unknowns", 0, 1000) != f.unknowns)
    refuse("liczba niewiadomych model.unknowns nie pasuje do modelu i stopnia");
  f.decimals = static_cast<std::int32_t>(integerMember(j, "", "decimals", 0, 9));

  const json& c = member(j, "", "centring");
  f.scale = real(c, "centring", "scale");
  if (!(f.scale > 0)) refuse("skala numeryczna centring.scale musi być dodatnia");
  f.xo = real(c, "centring", "xo");
  f.yo = real(c, "centring", "yo");
  f.Xo = real(c, "centring", "Xo");
  f.Yo = real(c, "centring", "Yo");

  const json& coefficients = member(j, "", "coefficients");
  if (!coefficients.is_array()) refuse("pole coefficients nie jest tablicą");
  const std::int32_t count = savedCoefficientCount(f.model, f.degree);
  if (coefficients.size() != static_cast<std::size_t>(count))
    refuse("liczba współczynników " + std::to_string(coefficients.size()) + " nie pasuje do modelu (" +
           std::to_string(count) + ")");
  for (std::int32_t k = 1; k <= count; ++k) {
    const std::string where = "coefficients[" + std::to_string(k - 1) + "]";
    const json& e = coefficients[static_cast<std::size_t>(k - 1)];
    const std::string expected = coefficientName(f.model, f.degree, k);
    if (text(e, where, "name") != expected) refuse("współczynnik " + where + " powinien być " + expected);
    f.coefficients.push_back(real(e, where, "value"));
    f.cofactors.push_back(real(e, where, "cofactor"));
    f.meanErrors.push_back(real(e, where, "mean_error"));
  }
  const json& accuracy = member(j, "", "accuracy");
  f.sumOfSquares = real(accuracy, "accuracy", "sum_of_squares");
  f.m0 = real(accuracy, "accuracy", "m0");

  const json& control = member(j, "", "control_points");
  const long long n = integerMember(control, "control_points", "count", 1, 200000);
  const json& points = member(control, "control_points", "points");
  if (!points.is_array()) refuse("pole control_points.points nie jest tablicą");
  if (bounded.points().size() != static_cast<std::size_t>(n))
    refuse("control_points.count = " + std::to_string(n) + ", a punktów jest " +
           std::to_string(bounded.points().size()));
  if (2 * n < f.unknowns) refuse("za mało punktów dostosowania dla modelu");
  if (integerMember(model, "model", "redundancy", -1000, 400000) != 2 * n - f.unknowns)
    refuse("model.redundancy nie zgadza się z liczbą punktów i niewiadomych");
  f.points = std::move(bounded.points());
  // Version 2 records the correction, version 3 the conversion with a
  // correction or without; version 1 has neither (Hausbrandt).
  if (version == kSavedFitCorrectionVersion || (version == kSavedFitConversionVersion && j.contains("correction")))
    f.correction = parseCorrection(member(j, "", "correction"));
  else if (j.contains("correction"))
    refuse("pole correction w pliku wersji " + std::to_string(kSavedFitVersion));
  const json& inputs = member(j, "", "inputs");
  f.xy1Sha256 = text(inputs, "inputs", "xy1_sha256");
  f.xy2Sha256 = text(inputs, "inputs", "xy2_sha256");
  if (!isHex64(f.xy1Sha256) || !isHex64(f.xy2Sha256)) refuse("skrót SHA-256 w inputs nie ma 64 cyfr szesnastkowych");
  if (const auto it = j.find("crs"); it != j.end()) {
    if (!it->is_object()) refuse("pole crs nie jest obiektem");
    if (it->contains("source")) f.sourceCrs = text(*it, "crs", "source");
    if (it->contains("target")) f.targetCrs = text(*it, "crs", "target");
  }
  // Version 3 records the conversion before the fit; 1 and 2 have none.
  if (version == kSavedFitConversionVersion) {
    f.conversion = parseConversion(member(j, "", "conversion"));
    if (f.conversion.source != f.sourceCrs || f.conversion.target != f.targetCrs)
      refuse("układy conversion.source i conversion.target różnią się od crs.source i crs.target");
  } else if (j.contains("conversion")) {
    refuse("pole conversion w pliku wersji " + std::to_string(version));
  }
  if (const auto it = j.find("tolerances"); it != j.end()) {
    // The limits only: the verdict belongs to the run that saved it.
    if (!it->is_object()) refuse("pole tolerances nie jest obiektem");
    const std::string limits = text(*it, "tolerances", "limits");
    std::string why;
    if (!limits.empty() && !parseTolerances(limits, f.tolerances, why)) refuse("pole tolerances.limits: " + why);
  }
  return f;
}

void writeSavedFit(const SavedFit& fit, const std::string& path) {
  try {
    writeWholeFile(path, path, savedFitJson(fit), Naming::User);
  } catch (const FileError& e) {
    throw applyErrorOf(e);
  }
}

SavedFit loadSavedFit(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    throw ApplyError("nie można otworzyć pliku transformacji " + path + ": " + polishReason(errno), 3);
  if (!S_ISREG(st.st_mode)) throw ApplyError("plik transformacji " + path + " nie jest zwykłym plikiem", 3);
  if (st.st_size > (256ll << 20)) throw ApplyError("plik transformacji " + path + " jest za duży (ponad 256 MB)", 2);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ApplyError("nie można otworzyć pliku transformacji " + path + ": " + polishReason(errno), 3);
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) throw ApplyError("błąd odczytu pliku transformacji " + path, 3);
  try {
    return parseSavedFit(all.str());
  } catch (const ApplyError& e) {
    throw ApplyError(path + ": " + e.what(), e.exitStatus());
  }
}

}  // namespace tp
