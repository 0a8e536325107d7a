#include "diagnosis_runs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "temp_folder.h"
#include "text/cp1250.h"

namespace tp::diagtest {

std::vector<Point> helmertPoints(int n, unsigned seed, const std::map<int, std::pair<double, double>>& blunders) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(1000, 9000);
  std::normal_distribution<double> noise(0, 0.01);
  const double c = 1.0003 * std::cos(0.0523599), s = 1.0003 * std::sin(0.0523599);
  std::vector<Point> p;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    double X = 5747000 + c * x - s * y + noise(rng), Y = 7446000 + s * x + c * y + noise(rng);
    if (auto b = blunders.find(i); b != blunders.end()) X += b->second.first, Y += b->second.second;
    p.push_back({"K" + std::to_string(i), x, y, X, Y});
  }
  return p;
}

std::string line(const std::string& name, double a, double b, int decimals) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s %.*f %.*f\n", name.c_str(), decimals, a, decimals, b);
  return buf;
}

Lists listsOf(const std::vector<Point>& pts, int others, const std::string& skip) {
  Lists l;
  for (const Point& p : pts) {
    l.xy1 += line(p.name, p.x1, p.y1, 3);
    if (p.name != skip) l.xy2 += line(p.name, p.x2, p.y2, 3);
  }
  for (int i = 1; i <= others; ++i) l.xy1 += line("P" + std::to_string(i), 1000 + 397.0 * i, 9000 - 311.0 * i, 3);
  return l;
}

Lists fixture(const std::string& name) {
  const std::string dir = std::string(TP_SOURCE_DIR) + "/tests/diagnosis/fixtures/" + name + "/";
  return {testsupport::readFile(dir + "xy1"), testsupport::readFile(dir + "xy2")};
}

namespace {
const char* const kOutputs[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra", "Analiza.tra"};
}

RunResult runOn(const Lists& l, const DiagnosisOptions& options, RunSettings settings,
                const std::map<std::string, std::string>& extra) {
  testsupport::TempFolder f("diagnosis");
  f.write("xy1", l.xy1);
  f.write("xy2", l.xy2);
  for (const auto& [name, bytes] : extra) f.write(name, bytes);
  std::ostringstream out, err;
  RunResult r;
  r.status = runHeadless(f.path().string(), settings, 1, out, err, {}, options);
  r.monitor = out.str();
  r.messages = err.str();
  for (const char* o : kOutputs)
    if (std::filesystem::exists(f / o)) r.files[o] = f.read(o);
  // The folder name appears in the protocol head: make runs comparable.
  for (auto& [name, text] : r.files)
    for (std::size_t at; (at = text.find(f.path().string())) != std::string::npos;)
      text.replace(at, f.path().string().size(), "<folder>");
  return r;
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> v;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    v.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return v;
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

std::string after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "(no " + label + ")";
  const std::size_t from = at + label.size();
  return text.substr(from, text.find("\r\n", from) - from);
}

std::vector<double> numbersOf(const std::string& text, const std::string& name) {
  const std::string key = std::string(16 - name.size(), ' ') + name + " ";
  for (const std::string& l : crlfLines(text))
    if (l.compare(0, key.size(), key) == 0) {
      std::istringstream in(l.substr(key.size()));
      std::vector<double> v;
      for (double d; in >> d;) v.push_back(d);
      return v;
    }
  return {};
}

std::vector<double> numbersOf(const std::string& text, const std::string& heading, const std::string& name) {
  const std::size_t at = text.find(heading);
  return at == std::string::npos ? std::vector<double>{} : numbersOf(text.substr(at), name);
}

std::string analysisOf(const RunResult& r) {
  const auto a = r.files.find("Analiza.tra");
  return a == r.files.end() ? std::string() : cp1250ToUtf8(a->second);
}

}  // namespace tp::diagtest
