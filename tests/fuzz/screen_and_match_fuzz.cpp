#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "fuzz_check.h"
#include "memory_file.h"
#include "harnesses.h"
#include "points/common_points.h"
#include "points/exclusions.h"
#include "points/duplicate_screening.h"
#include "points/name_index.h"
#include "points/point_tables.h"
#include "run/report_channels.h"
#include "text/output_file.h"
#include "text/text_files.h"

namespace tp::fuzz {

namespace {

constexpr std::int32_t kCapacity = 64;

class MonitorFrontend : public Frontend {
 public:
  void setMonitorLine(int line, const std::string& text) override {
    TP_FUZZ_CHECK(line >= 0 && line <= 13, "monitor line number");
    monitor[static_cast<std::size_t>(line)] = text;
  }
  void setErrorPanelVisible(bool visible) override { errorPanel = visible; }
  void showMessage(MessageKind, const std::string&, const std::string&) override { fail("a message box", __FILE__, __LINE__); }
  void markResultPanelsWritten() override {}
  std::array<std::string, 14> monitor{};
  bool errorPanel = false;
};

struct Row {
  std::string name;
  long double x, y;
  std::uint8_t invalid = 0;  // kInvalidX, kInvalidY
};

// A real right-aligned in 10 characters with 3 decimals; zero itself
// without a sign.
std::string field10(long double v) {
  char buf[128];
  const auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0L : v, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  if (s.size() < 10) s.insert(0, 10 - s.size(), ' ');
  return s;
}

struct Report {
  std::string lines;  // protocol and err.tra lines of the repeats, CR LF
  std::string protocolOnly;
  std::array<std::string, 14> monitor{};
};

// The nested scan of the screening, literally.
void referenceScreen(std::vector<Row>& t, bool xy2, std::string& protocol, std::string& errLog,
                     std::array<std::string, 14>& monitor) {
  // Lines of rows named "*" beyond the bound are counted, not written.
  long long repeats = 0, starLines = 0, leftOut = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string name = t[i].name;
    for (std::size_t j = 0; j < i; ++j) {
      if (t[j].name != name) continue;
      ++repeats;
      t[i].name = "*";
      if (name == "*" && ++starLines > kStarLineBound) {
        ++leftOut;
        continue;
      }
      const std::string line = " * Powt\xF3rzenie punktu: " + name + "  dx, dy : " + field10(t[i].x - t[j].x) + " " +
                               field10(t[i].y - t[j].y) + "\r\n";
      protocol += line;
      errLog += line;
    }
  }
  if (leftOut > 0) {
    const std::string line = " * Powt\xF3rzenie punktu: *  pomini\xEAto dalsze powt\xF3rzenia: " + std::to_string(leftOut) + "\r\n";
    protocol += line;
    errLog += line;
  }
  const std::string list = xy2 ? "xy2" : "xy1";
  if (repeats > 0) {
    protocol += "  Liczba powt\xF3rze\xF1 w zbiorze (" + list + "): " + std::to_string(repeats) + "\r\n";
    monitor[xy2 ? 4 : 2] = std::to_string(repeats) + " punktów powtarza się w zbiorze " + list;
  }
  std::vector<Row> kept;
  for (const Row& r : t)
    if (r.name != "*") kept.push_back(r);
  t = kept;
  protocol += "  Zweryfikowana liczba punkt\xF3w zbioru (" + list + ")      = " + std::to_string(t.size()) + "\r\n";
  monitor[xy2 ? 5 : 3] = std::to_string(t.size()) + " = zweryfikowana liczba punktów zbioru " + list;
}

// The nested scan of the matching, literally: returns the control rows
// (secondary side) and the transform rows.  The first primary row of the
// name is the partner; when either row has an invalid coordinate the pair
// is reported and not taken.
void referenceMatch(std::vector<Row>& primary, std::vector<Row>& secondary, std::vector<Row>& transform,
                    std::string& protocol, std::string& errLog, std::array<std::string, 14>& monitor) {
  std::vector<Row> control;
  for (const Row& s : secondary) {
    for (Row& p : primary) {
      if (p.name != s.name) continue;
      if (s.invalid != 0 || p.invalid != 0) {
        const std::string line = " *** Punkt " + s.name +
                                 " z b\xB3\xEA" "dn\xB9 wsp\xF3\xB3rz\xEA" "dn\xB9 pomini\xEAty jako punkt dostosowania\r\n";
        protocol += line;
        errLog += line;
        break;
      }
      control.push_back(s);
      transform.push_back({s.name, p.x, p.y, 0});
      p.name = "*";
      break;
    }
  }
  secondary = control;
  protocol += "  Liczba punkt\xF3w wsp\xF3lnych (xy1) i (xy2)         = " + std::to_string(control.size()) + "\r\n";
  monitor[6] = std::to_string(control.size()) + " = Liczba punktów łącznych";
  for (const Row& p : primary)
    if (p.name != "*") transform.push_back(p);
}

std::vector<Row> names(std::string_view text, int list) {
  std::vector<Row> rows;
  std::size_t start = 0;
  while (start <= text.size() && static_cast<std::int32_t>(rows.size()) < kCapacity) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view token = text.substr(start, end - start);
    start = end + 1;
    if (token.empty()) continue;
    // A token ending in '!' or '?' is a row whose x or y text was invalid
    // (the mark is not part of the name).
    std::uint8_t invalid = 0;
    if (token.size() > 1 && token.back() == '!') invalid = kInvalidX;
    if (token.size() > 1 && token.back() == '?') invalid = kInvalidY;
    if (invalid != 0) token.remove_suffix(1);
    const long double k = static_cast<long double>(rows.size() + 1);
    rows.push_back({std::string(token.substr(0, 16)), k * 1.5L + 0.125L * list, -2.25L * k + list, invalid});
  }
  return rows;
}

void checkTable(const PointTable& got, std::int32_t count, const std::vector<Row>& want, const char* what) {
  TP_FUZZ_CHECK(count == static_cast<std::int32_t>(want.size()),
                std::string(what) + " count " + std::to_string(count) + ", expected " + std::to_string(want.size()));
  for (std::int32_t r = 1; r <= count; ++r) {
    const Row& w = want[static_cast<std::size_t>(r - 1)];
    TP_FUZZ_CHECK(got.name[r].view() == w.name, std::string(what) + " name of row " + std::to_string(r));
    TP_FUZZ_CHECK(got.x[r] == w.x && got.y[r] == w.y, std::string(what) + " coordinates of row " + std::to_string(r));
    TP_FUZZ_CHECK(got.invalid[r] == w.invalid, std::string(what) + " invalid bits of row " + std::to_string(r));
  }
}

}  // namespace

int screenAndMatch(const std::uint8_t* data, std::size_t size) {
  static MemoryFile protocolFile("Protokol.tra"), errFile("err.tra");
  static PointTables tables(kCapacity);
  static NameIndex index(kCapacity);

  // xy1, xy2 and the excluded names, split at group separators (0x1D).
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t split = text.find('\x1d');
  const std::string_view rest = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  const std::size_t split2 = rest.find('\x1d');
  std::vector<Row> primary = names(text.substr(0, split), 1);
  std::vector<Row> secondary = names(rest.substr(0, split2), 2);
  ExclusionList excluded;
  if (split2 != std::string_view::npos)
    for (const Row& r : names(rest.substr(split2 + 1), 3)) excluded.add(r.name);

  tables.resetCounts();
  for (std::size_t i = 0; i < primary.size(); ++i) {
    const std::int32_t r = static_cast<std::int32_t>(i + 1);
    tables.primary.name[r] = PointName::fromToken(primary[i].name);
    tables.primary.x[r] = primary[i].x;
    tables.primary.y[r] = primary[i].y;
    tables.primary.invalid[r] = primary[i].invalid;
  }
  for (std::size_t i = 0; i < secondary.size(); ++i) {
    const std::int32_t r = static_cast<std::int32_t>(i + 1);
    tables.secondary.name[r] = PointName::fromToken(secondary[i].name);
    tables.secondary.x[r] = secondary[i].x;
    tables.secondary.y[r] = secondary[i].y;
    tables.secondary.invalid[r] = secondary[i].invalid;
  }

  OutputFile protocol, errLog;
  protocol.attach(protocolFile.fd, protocolFile.path);
  errLog.attach(errFile.fd, errFile.path);
  MonitorFrontend frontend;
  ReportChannels channels(frontend, protocol, errLog);
  tables.primaryCount = ScreenDuplicates(tables.primary, static_cast<std::int32_t>(primary.size()), kListXy1,
                                         channels, index);
  tables.secondaryCount = ScreenDuplicates(tables.secondary, static_cast<std::int32_t>(secondary.size()), kListXy2,
                                           channels, index);
  const ControlPointSet set = FindControlPoints(tables, index, excluded);
  BuildControlTables(tables, set, channels);
  protocol.close();
  errLog.close();

  std::string wantProtocol, wantErr;
  std::array<std::string, 14> wantMonitor{};
  referenceScreen(primary, false, wantProtocol, wantErr, wantMonitor);
  referenceScreen(secondary, true, wantProtocol, wantErr, wantMonitor);
  // An excluded point is matched as if its line were deleted from xy2; the
  // valid pairs among them are the set's switched-off candidates.
  std::vector<Row> kept;
  std::size_t offPairs = 0;
  for (const Row& s : secondary) {
    if (!excluded.contains(PointName::fromToken(s.name))) {
      kept.push_back(s);
      continue;
    }
    for (const Row& p : primary)
      if (p.name == s.name) {
        offPairs += s.invalid == 0 && p.invalid == 0;
        break;
      }
  }
  secondary = kept;
  std::vector<Row> transform;
  referenceMatch(primary, secondary, transform, wantProtocol, wantErr, wantMonitor);

  TP_FUZZ_CHECK(protocolFile.get() == wantProtocol, "protocol lines");
  TP_FUZZ_CHECK(errFile.get() == wantErr, "err.tra lines");
  for (int i = 0; i < 14; ++i)
    TP_FUZZ_CHECK(frontend.monitor[static_cast<std::size_t>(i)] == wantMonitor[static_cast<std::size_t>(i)],
                  "monitor line " + std::to_string(i) + ": \"" + frontend.monitor[static_cast<std::size_t>(i)] + "\"");
  TP_FUZZ_CHECK(!frontend.errorPanel, "repeats show the error panel");
  TP_FUZZ_CHECK(tables.controlCount == tables.secondaryCount, "control count against secondary count");
  checkTable(tables.primary, tables.primaryCount, primary, "primary");
  checkTable(tables.secondary, tables.controlCount, secondary, "control (secondary side)");
  checkTable(tables.transform, tables.transformCount, transform, "transform");
  TP_FUZZ_CHECK(set.used() == tables.controlCount, "used candidates against the control count");
  TP_FUZZ_CHECK(set.size() == static_cast<std::size_t>(tables.controlCount) + offPairs, "switched-off candidates");
  return 0;
}

}  // namespace tp::fuzz
