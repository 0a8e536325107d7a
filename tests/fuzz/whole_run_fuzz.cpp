#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include "fuzz_check.h"
#include "harnesses.h"
#include "run/run_driver.h"

namespace tp::fuzz {

namespace {

// Rows of the point tables: small, so that the overflow stop is reached.
constexpr std::int32_t kCapacity = 48;

class RunFrontend : public Frontend {
 public:
  RunFrontend() { monitor.fill(""); }
  void setMonitorLine(int line, const std::string& text) override {
    TP_FUZZ_CHECK(line >= 0 && line <= 13, "monitor line " + std::to_string(line));
    monitor[static_cast<std::size_t>(line)] = text;
  }
  void setErrorPanelVisible(bool visible) override { errorPanel = visible; }
  void showMessage(MessageKind kind, const std::string& caption, const std::string& text) override {
    messages.push_back((kind == MessageKind::Error ? "error: " : "") + caption + ": " + text);
  }
  void markResultPanelsWritten() override { panelsMarked = true; }

  std::array<std::string, 14> monitor;
  std::vector<std::string> messages;
  bool errorPanel = false, panelsMarked = false;
};

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    TP_FUZZ_CHECK(end != std::string::npos, "an output line without CR LF");
    v.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return v;
}

bool readsNanOrInf(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l.find("nan") != std::string::npos || l.find("inf") != std::string::npos;
}

bool startsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// A working folder on disk (in memory where /dev/shm exists): the run
// creates its outputs beside their names and renames them, which needs a
// real folder.  Removed with its files at exit.
struct RunFolder {
  RunFolder() {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string t = std::string(base) + "/tp-whole-run-XXXXXX";
      if (::mkdtemp(t.data())) {
        path = t;
        break;
      }
    }
    TP_FUZZ_CHECK(!path.empty(), "no temporary folder");
  }
  ~RunFolder() {
    for (int f = 0; f < kWorkFileCount; ++f) ::unlink(file(f).c_str());
    ::rmdir(path.c_str());
  }
  std::string file(int f) const { return path + "/" + (workFileSuffix(static_cast<WorkFile>(f)) + 1); }
  void put(int f, std::string_view bytes) const {
    const int fd = ::open(file(f).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    TP_FUZZ_CHECK(fd >= 0, "cannot write " + file(f));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      TP_FUZZ_CHECK(n > 0, "cannot write " + file(f));
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  std::string get(int f) const {
    std::string s;
    const int fd = ::open(file(f).c_str(), O_RDONLY | O_CLOEXEC);
    TP_FUZZ_CHECK(fd >= 0, "cannot read " + file(f));
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return s;
  }
  std::string path;
};

}  // namespace

int wholeRun(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const RunFolder folder;
  static RunWorkspace workspace(kCapacity);

  RunSettings settings;
  RunFrontend frontend;
  settings.model = data[0] % 3 + 1;
  settings.degree = data[1] % 9 + 1;
  settings.decimals = 2 + data[2] % 3;
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  // The two lists, split at the first group separator (0x1D).
  const std::size_t split = rest.find('\x1d');
  folder.put(kXy1, rest.substr(0, split));
  folder.put(kXy2, split == std::string_view::npos ? std::string_view() : rest.substr(split + 1));
  for (int f = kProtokol; f < kWorkFileCount; ++f) folder.put(f, "stale bytes of an earlier run\r\n");

  WorkFileSet set = buildWorkFileSet(folder.path);
  for (int f = 0; f < kWorkFileCount; ++f) set.exists[static_cast<std::size_t>(f)] = 1;
  RunOptions options;
  options.threads = 1;
  const RunOutcome outcome = runTransformation(settleSettings(settings), set, frontend, workspace, options);
  const std::string analysisPath = folder.path + "/Analiza.tra";
  const bool analysisWritten = std::ifstream(analysisPath).good();

  TP_FUZZ_CHECK(outcome == RunOutcome::Completed, "the run did not complete");
  TP_FUZZ_CHECK(frontend.messages.size() == 1 && frontend.messages[0] == "Transformacja plaska: Koniec",
                "messages: " + (frontend.messages.empty() ? std::string("none") : frontend.messages[0]));
  TP_FUZZ_CHECK(frontend.panelsMarked, "result panels not recoloured");

  const std::string protocol = folder.get(kProtokol), errLog = folder.get(kErrTra);
  const std::string xy = folder.get(kXyTra), xySk = folder.get(kXySkTra), xySk1 = folder.get(kXySk1Tra);
  const std::vector<std::string> protocolLines = crlfLines(protocol), errLines = crlfLines(errLog);
  const std::vector<std::string> xyLines = crlfLines(xy), skLines = crlfLines(xySk), sk1Lines = crlfLines(xySk1);

  // The protocol ends in one of the four orderly ways.
  static const std::string kClosing = std::string(87, '_') + "kolven_2006___";
  static const std::string kDefect1 = "*** Defekt uk\xB3" "adu dla okre\x9Clonego modelu i stopnia transformacji";
  static const std::string kDefect2 = "*** Defekt uk\xB3" "adu dla okreslonego modelu i stopnia transformacji";
  static const std::string kOverflow = " *** Przekroczona maksymalna liczba punkt\xF3w (200 000) w zbiorze xy";
  TP_FUZZ_CHECK(!protocolLines.empty(), "empty protocol");
  const std::string& last = protocolLines.back();
  const bool closed = last == kClosing;
  const bool stopped = last == kDefect1 || last == kDefect2 || last == kOverflow + "1" || last == kOverflow + "2";
  TP_FUZZ_CHECK(closed || stopped, "last protocol line: " + last.substr(0, 100));
  if (stopped) TP_FUZZ_CHECK(xy.empty() && xySk.empty() && xySk1.empty(), "results after a stop");
  // Analiza.tra belongs to a completed run only, and is whole lines.
  TP_FUZZ_CHECK(analysisWritten == closed, "Analiza.tra against the end of the protocol");
  if (analysisWritten) {
    std::ifstream in(analysisPath, std::ios::binary);
    const std::string analysis((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TP_FUZZ_CHECK(analysis.size() >= 2 && analysis.compare(analysis.size() - 2, 2, "\r\n") == 0,
                  "Analiza.tra does not end with CR LF");
    TP_FUZZ_CHECK(analysis.find("\r\n" + std::string(89, '-') + "\r\n") != std::string::npos, "Analiza.tra without its rules");
  }

  // The error panel is shown exactly when err.tra holds an invalid
  // coordinate, a defect or the overflow stop.
  bool panelLine = false;
  for (const std::string& l : errLines)
    panelLine = panelLine || startsWith(l, " *** B\xB3\xB9" "d wsp") || startsWith(l, "*** Defekt") ||
                startsWith(l, " *** Defekt") || startsWith(l, " *** Przekroczona") ||
                startsWith(l, " *** Wynik transformacji punktu ");
  TP_FUZZ_CHECK(frontend.errorPanel == panelLine, "error panel against err.tra");

  // One line per point in xy.tra and xy_sk.tra; xy_sk1.tra without the
  // control points.  No number reads "nan" or "inf" (the first 16
  // characters are the name).
  TP_FUZZ_CHECK(skLines.size() == xyLines.size(), "xy_sk.tra and xy.tra differ in length");
  TP_FUZZ_CHECK(sk1Lines.size() <= xyLines.size(), "xy_sk1.tra longer than xy.tra");
  TP_FUZZ_CHECK(xyLines.size() <= static_cast<std::size_t>(kCapacity), "more result lines than rows");
  for (const auto* lines : {&xyLines, &skLines, &sk1Lines})
    for (const std::string& l : *lines) {
      TP_FUZZ_CHECK(l.size() >= 16, "result line shorter than its name field");
      TP_FUZZ_CHECK(!readsNanOrInf(std::string_view(l).substr(16)), "result line: " + l.substr(0, 120));
    }
  for (int i = 0; i <= 13; ++i) {
    std::string_view m = frontend.monitor[static_cast<std::size_t>(i)];
    if (i == 11) m = m.substr(0, m.find(" punkt "));
    TP_FUZZ_CHECK(!readsNanOrInf(m), "monitor line " + std::to_string(i) + ": " + std::string(m));
  }
  return 0;
}

}  // namespace tp::fuzz
