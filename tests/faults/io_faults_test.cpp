// The binary with its read, write and close calls failing, cut short or
// interrupted on demand (io_fault_shim.c, preloaded): every failure of
// every call stops the run with the message for that file and status 3,
// leaves the lists and the outputs of the earlier run as they were and no
// temporary file behind; short and interrupted calls change no byte of the
// outputs.  The six outputs (the five and Analiza.tra) and the journal that
// names them as one set are all written before any is put in place, so a
// failure of any of them leaves the whole earlier set.
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fault_support.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

const char* const kOutputs[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};
// The journal of the set, a hidden file marked with the process that wrote it.
const std::string kJournal = "\\.tp~zestaw\\.tp~[0-9a-f]{8}~[0-9a-f]{8}~[0-9]+~[A-Za-z0-9]{6}";

// 3 000 points around 12 control points, a repeat and 1 500 invalid
// coordinates: every output passes the 64 KiB buffer several times.
std::string lists(bool second) {
  std::string s;
  for (int i = 1; i <= 12; ++i) {
    const double x = 100.0 * i, y = 50.0 * (i % 4);
    std::ostringstream l;
    l.precision(12);
    if (second) l << "K" << i << " " << 5000000 + x + 0.01 * (i % 3) << " " << 6000000 + y - 0.01 * (i % 2) << "\n";
    else l << "K" << i << " " << x << " " << y << "\n";
    s += l.str();
  }
  if (second) return s;
  for (int i = 1; i <= 3000; ++i) s += "P" + std::to_string(i) + " " + std::to_string(i % 1300) + ".5 " + std::to_string(i % 211) + ".25\n";
  s += "K1 1 1\n";
  for (int i = 1; i <= 1500; ++i) s += "Q" + std::to_string(i) + " x 2\n";
  return s;
}

struct Prepared {
  Folder folder;
  std::string xy1 = lists(false), xy2 = lists(true);
  Prepared() {
    folder.put("xy1", xy1);
    folder.put("xy2", xy2);
    for (const char* o : kOutputs) folder.put(o, std::string("earlier ") + o + "\r\n");
  }
  std::string output(const char* name) const {
    std::string text = folder.file(name);
    const std::string path = folder.path().string();
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
      text.replace(at, path.size(), "<folder>");
    return text;
  }
};

BinaryRun runWith(const Prepared& p, std::vector<std::string> environment) {
  environment.push_back(std::string("LD_PRELOAD=") + TP_IO_FAULTS);
  Limits limits;
  limits.environment = environment;
  return runBinary({"--run", "--folder", p.folder.path().string()}, limits);
}

struct Counts {
  long writes = 0, reads = 0, closes = 0;
};

// A run without faults through the shim, with what it counted.
Counts cleanRun(const Prepared& p, BinaryRun& run) {
  const Folder scratch;
  const fs::path counts = scratch / "counts";
  run = runWith(p, {"TP_FAULT_COUNTS=" + counts.string()});
  Counts c;
  std::istringstream(readFile(counts)) >> c.writes >> c.reads >> c.closes;
  return c;
}

class IoFaults : public testing::Test {
 protected:
  void SetUp() override {
    if (kAddressSanitizer) GTEST_SKIP() << "a preloaded library cannot come before the AddressSanitizer runtime";
    counts_ = cleanRun(reference_, complete_);
    ASSERT_EQ(complete_.status, 1) << complete_.err;  // invalid coordinates show the panel
    ASSERT_EQ(withoutWarnings(complete_.err), "");
    ASSERT_EQ(counts_.closes, 7);  // the five outputs, Analiza.tra, the journal of the set
    ASSERT_GT(counts_.writes, 5);   // the buffers were flushed during the run too
    ASSERT_GE(counts_.reads, 4);    // two lists, each read to its end
  }

  // Status 3, exactly one message (the file error), lists and the earlier
  // outputs unchanged, nothing else in the folder.
  void expectStopped(const Prepared& p, const BinaryRun& r, const std::regex& message) {
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(std::regex_match(withoutWarnings(r.err), message)) << r.err;
    EXPECT_EQ(p.folder.file("xy1"), p.xy1);
    EXPECT_EQ(p.folder.file("xy2"), p.xy2);
    for (const char* o : kOutputs) EXPECT_EQ(p.folder.file(o), std::string("earlier ") + o + "\r\n") << o;
    EXPECT_EQ(p.folder.names().size(), 7u) << "a temporary file left behind";
  }

  // The message for one of the names (a regular expression) in a working
  // folder: "<operation> pliku <folder>/<name>", then the system's reason
  // and that the earlier outputs were kept.
  static std::regex messageFor(const char* operation, const char* names) {
    return std::regex(std::string(operation) + " pliku /[^\\n]*/(" + names +
                      ")\nBłąd wejścia-wyjścia\nPliki wynikowe poprzedniego przebiegu pozosta\xC5\x82y bez zmian.\n");
  }

  Prepared reference_;
  BinaryRun complete_;
  Counts counts_;
};

TEST_F(IoFaults, ShortAndInterruptedCallsChangeNoByte) {
  const std::vector<std::vector<std::string>> variants = {
      {"TP_FAULT_SHORT=1"}, {"TP_FAULT_EINTR=1"}, {"TP_FAULT_SHORT=1", "TP_FAULT_EINTR=1"}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.back());
    Prepared p;
    const BinaryRun r = runWith(p, v);
    EXPECT_EQ(r.status, complete_.status);
    EXPECT_EQ(r.out, complete_.out);
    EXPECT_EQ(r.err, complete_.err);
    for (const char* o : kOutputs) EXPECT_TRUE(p.output(o) == reference_.output(o)) << o << " differs";
    EXPECT_TRUE(p.output("Analiza.tra") == reference_.output("Analiza.tra")) << "Analiza.tra differs";
    EXPECT_EQ(p.folder.file("xy1"), p.xy1);
  }
}

TEST_F(IoFaults, EveryWriteThatFails) {
  const std::regex message =
      messageFor("Błąd zapisu", ("Protokol\\.tra|xy\\.tra|xy_sk\\.tra|xy_sk1\\.tra|err\\.tra|Analiza\\.tra|" + kJournal).c_str());
  for (long n = 1; n <= counts_.writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(counts_.writes));
    Prepared p;
    expectStopped(p, runWith(p, {"TP_FAULT_WRITE=" + std::to_string(n)}), message);
  }
}

TEST_F(IoFaults, EveryReadThatFails) {
  const std::regex message = messageFor("Błąd odczytu", "xy1|xy2");
  for (long n = 1; n <= counts_.reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(counts_.reads));
    Prepared p;
    expectStopped(p, runWith(p, {"TP_FAULT_READ=" + std::to_string(n)}), message);
  }
}

TEST_F(IoFaults, EveryCloseThatFails) {
  // The outputs are closed in their fixed order, then the journal.
  const std::string names[] = {"Protokol\\.tra", "xy\\.tra", "xy_sk\\.tra", "xy_sk1\\.tra", "err\\.tra", "Analiza\\.tra", kJournal};
  for (long n = 1; n <= counts_.closes; ++n) {
    SCOPED_TRACE(names[n - 1]);
    Prepared p;
    expectStopped(p, runWith(p, {"TP_FAULT_CLOSE=" + std::to_string(n)}), messageFor("Błąd zamknięcia", names[n - 1].c_str()));
  }
}

}  // namespace
}  // namespace tp::faults
