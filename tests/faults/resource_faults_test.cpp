// The real binary against other runs in its folder and against the limits
// of the system: a second run waits for the first or refuses with a
// message naming the folder; a thread that cannot be created leaves the
// serial loop with the same bytes; a lack of memory ends the run with a
// Polish message, status 3 and the earlier outputs as they were.
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <iostream>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fault_support.h"
#include "text/temporary_names.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

const char* const kOutputs[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};

// 20 000 points, 400 of them control points: the results stage has
// several blocks for its workers; one invalid coordinate (status 1).
std::string listOf(bool second) {
  std::string s;
  for (int i = 1; i <= 20000; ++i) {
    if (second && i % 50 != 0) continue;
    const double x = 1000 + 0.37 * i, y = 2000 + 0.91 * (i % 977);
    char line[96];
    std::snprintf(line, sizeof line, "P%d %.3f %.3f\n", i, second ? x + 5000000 + 0.001 * (i % 7) : x,
                  second ? y + 6000000 - 0.002 * (i % 3) : y);
    s += line;
  }
  if (!second) s += "Z 1.0 abc\n";
  return s;
}

struct Lists {
  std::string xy1 = listOf(false), xy2 = listOf(true);
};
const Lists& lists() {
  static const Lists l;
  return l;
}

void prepare(const Folder& f, bool oldOutputs) {
  f.put("xy1", lists().xy1);
  f.put("xy2", lists().xy2);
  if (oldOutputs)
    for (const char* o : kOutputs) f.put(o, std::string("earlier ") + o + "\r\n");
}

std::string withoutFolder(const Folder& f, const char* name) {
  std::string text = f.file(name);
  const std::string path = f.path().string();
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
    text.replace(at, path.size(), "<folder>");
  return text;
}

void expectEarlierOutputs(const Folder& f) {
  for (const char* o : kOutputs) EXPECT_EQ(f.file(o), std::string("earlier ") + o + "\r\n") << o;
  EXPECT_EQ(f.names().size(), 7u) << "a temporary file left behind";
  EXPECT_EQ(f.file("xy1"), lists().xy1);
  EXPECT_EQ(f.file("xy2"), lists().xy2);
}

// The folder locked by this process as another run would hold it.
class HeldFolder {
 public:
  explicit HeldFolder(const fs::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldFolder() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(ConcurrentRuns, ASecondRunRefusesWhileTheFolderIsHeld) {
  Folder f;
  prepare(f, true);
  HeldFolder held(f.path());
  const auto start = std::chrono::steady_clock::now();
  const BinaryRun r = runBinary({"--run", "--folder", f.path().string()});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "W katalogu roboczym " + f.path().string() +
                       " trwa inny przebieg transformacji.\nPrzebieg nie został wykonany; spróbuj ponownie, gdy "
                       "tamten się zakończy.\n");
  EXPECT_GE(waited, std::chrono::milliseconds(1900));  // it waited before refusing
  expectEarlierOutputs(f);
}

TEST(ConcurrentRuns, ASecondRunWaitsForTheFirstToEnd) {
  Folder f;
  prepare(f, true);
  auto held = std::make_unique<HeldFolder>(f.path());
  auto later = std::async(std::launch::async, [&] { return runBinary({"--run", "--folder", f.path().string()}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  held.reset();
  const BinaryRun r = later.get();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(withoutWarnings(r.err), "");
}

TEST(ConcurrentRuns, TwoRunsAtOnceLeaveTheWholeSetOfOne) {
  // References: each run alone, with its own decimals.
  Folder two, four;
  prepare(two, false);
  prepare(four, false);
  ASSERT_EQ(runBinary({"--run", "--folder", two.path().string(), "--decimals", "2"}).status, 1);
  ASSERT_EQ(runBinary({"--run", "--folder", four.path().string(), "--decimals", "4"}).status, 1);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Folder f;
    prepare(f, false);
    auto a = std::async(std::launch::async,
                        [&] { return runBinary({"--run", "--folder", f.path().string(), "--decimals", "2"}); });
    auto b = std::async(std::launch::async,
                        [&] { return runBinary({"--run", "--folder", f.path().string(), "--decimals", "4"}); });
    const BinaryRun ra = a.get(), rb = b.get();
    EXPECT_TRUE(ra.status == 1 || ra.status == 3) << ra.err;
    EXPECT_TRUE(rb.status == 1 || rb.status == 3) << rb.err;
    EXPECT_TRUE(ra.status == 1 || rb.status == 1) << "neither run completed";
    const Folder& like = withoutFolder(f, "xy.tra") == withoutFolder(two, "xy.tra") ? two : four;
    for (const char* o : kOutputs) EXPECT_TRUE(withoutFolder(f, o) == withoutFolder(like, o)) << o << " mixed";
    // Analiza.tra is written under the same folder lock as the outputs.
    EXPECT_TRUE(withoutFolder(f, "Analiza.tra") == withoutFolder(like, "Analiza.tra")) << "Analiza.tra mixed";
    EXPECT_EQ(f.names().size(), 8u);
    EXPECT_EQ(f.file("xy1"), lists().xy1);
  }
}

// Where flock fails (ENOLCK: NFS without its lock manager) a lock file
// stands in: a run waits for the process that holds it and refuses after
// the wait, takes over one left by a process that has ended, and leaves
// none behind.
TEST(ConcurrentRuns, WithoutFlockALockFileKeepsTwoRunsApart) {
  if (kAddressSanitizer) GTEST_SKIP() << "a preloaded library cannot come before the AddressSanitizer runtime";
  Limits nolock;
  nolock.environment = {std::string("LD_PRELOAD=") + TP_IO_FAULTS, "TP_FAULT_NOLOCK=1"};
  const pid_t ended = [] {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
  }();
  // The lock file of a process: a temporary name of it, with its pid.
  auto lockOf = [](pid_t pid) {
    std::string t = temporaryName("tp~blokada");
    const std::size_t pidAt = t.find('~', t.find('~', t.rfind(".tp~") + 4) + 1) + 1;
    t.replace(pidAt, t.find('~', pidAt) - pidAt, std::to_string(pid));
    return t + "\n";
  };
  {
    SCOPED_TRACE("held by this process");
    Folder f;
    prepare(f, true);
    f.put(".tp~blokada", lockOf(::getpid()));
    const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, nolock);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "W katalogu roboczym " + f.path().string() +
                         " trwa inny przebieg transformacji.\nPrzebieg nie został wykonany; spróbuj ponownie, gdy "
                         "tamten się zakończy.\n");
    fs::remove(f / ".tp~blokada");
    expectEarlierOutputs(f);
  }
  for (const bool stale : {true, false}) {
    SCOPED_TRACE(stale ? "left by an ended process" : "no lock file");
    Folder f;
    prepare(f, true);
    if (stale) f.put(".tp~blokada", lockOf(ended));
    const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, nolock);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(withoutWarnings(r.err), "");
    EXPECT_FALSE(fs::exists(f / ".tp~blokada"));
    EXPECT_EQ(f.names().size(), 8u);
  }
}

TEST(ResourceLimits, NoThreadsLeaveTheSerialLoopWithTheSameBytes) {
  if (::geteuid() != 0) GTEST_SKIP() << "a thread limit that bites needs a user of its own (run as root)";
  Folder serial;
  prepare(serial, false);
  const BinaryRun reference = runBinary({"--run", "--folder", serial.path().string(), "--threads", "1"});
  ASSERT_EQ(reference.status, 1) << reference.err;
  Folder f;
  prepare(f, false);
  fs::permissions(f.path(), fs::perms::all, fs::perm_options::add);
  Limits limits;
  limits.user = 65534;   // the limit counts the threads of the user
  limits.processes = 1;  // the process itself: no thread can be added
  // The leak check at exit needs a thread of its own.
  if (kAddressSanitizer) limits.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const BinaryRun r = runBinary({"--run", "--folder", f.path().string(), "--threads", "8"}, limits);
  if (r.status == 126 || r.status == 127) GTEST_SKIP() << "user 65534 cannot run the binary";
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(withoutWarnings(r.err), "");
  EXPECT_EQ(r.out, reference.out);
  for (const char* o : kOutputs) EXPECT_TRUE(withoutFolder(f, o) == withoutFolder(serial, o)) << o << " differs";
}

TEST(ResourceLimits, LackOfMemoryEndsTheRunWithAMessage) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  // From a limit the program cannot even be loaded under to one a whole
  // run fits in: every failure on the way is the message, never an abort.
  int lackOfMemory = 0;
  bool completed = false;
  for (unsigned long long mb = 48; mb <= 1024 && !completed; mb += 8) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    Folder f;
    prepare(f, true);
    Limits limits;
    limits.addressSpace = mb << 20;
    const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, limits);
    if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos) continue;
    if (r.status == 1) {
      completed = true;
      EXPECT_EQ(withoutWarnings(r.err), "");
      continue;
    }
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err,
              "Brak pamięci: przebieg transformacji przerwano.\nPliki wynikowe poprzedniego przebiegu pozostały bez "
              "zmian.\n");
    ++lackOfMemory;
    expectEarlierOutputs(f);
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(lackOfMemory, 1);
}

// From a limit of open descriptors the run cannot open its first list
// under to one it completes under: each failure on the way names the file
// that could not be opened and why, in Polish, and leaves the earlier
// outputs as they were (the code page, read by iconv from files, is never
// what is said to have failed).
TEST(ResourceLimits, TooFewDescriptorsNameTheFileThatCouldNotBeOpened) {
  // The sanitizer build checks the dynamic type of an object (UBSan's vptr
  // check) by copying its memory through a pipe: in a process that has no
  // descriptor left the pipe cannot be made, and the check reports an
  // "invalid vptr" and ends the run where the program was about to say
  // which file it could not open.
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizers' vptr check needs descriptors of its own";
  const std::regex message(
      "Nie można otworzyć pliku [^\\n]*\nZa dużo otwartych plików\n"
      "Pliki wynikowe poprzedniego przebiegu pozostały bez zmian\\.\n");
  int refused = 0;
  bool completed = false;
  for (unsigned long long n = 4; n <= 32 && !completed; ++n) {
    SCOPED_TRACE(std::to_string(n) + " descriptors");
    Folder f;
    prepare(f, true);
    Limits limits;
    limits.files = n;
    const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, limits);
    // The first limits may not even load the program (the loader opens
    // its libraries).
    if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos) continue;
    if (r.status == 1) {
      completed = true;
      EXPECT_EQ(withoutWarnings(r.err), "");
      continue;
    }
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(std::regex_match(r.err, message)) << r.err;
    ++refused;
    if (r.status == 3) expectEarlierOutputs(f);
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(refused, 3);
}

// A point number of 50 MB with two invalid coordinates costs what an
// ordinary line costs: the run fits in the address space of a run of four
// points plus 20 MB, and writes two short error lines.
TEST(ResourceLimits, HugePointNumberCostsABoundedLine) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  const std::string xy1 = "1 100.00 200.00\n2 300.00 200.00\n3 300.00 400.00\n4 100.00 400.00\n";
  const std::string xy2 = "1 5000100.00 6000200.00\n2 5000300.00 6000200.00\n3 5000300.00 6000400.00\n4 5000100.00 6000400.00\n";
  // The smallest limit, in steps of 8 MB, that an ordinary run of these
  // lists fits in.
  unsigned long long limit = 0;
  for (unsigned long long mb = 64; mb <= 1024 && limit == 0; mb += 8) {
    Folder f;
    f.put("xy1", xy1);
    f.put("xy2", xy2);
    Limits l;
    l.addressSpace = mb << 20;
    if (runBinary({"--run", "--folder", f.path().string(), "--threads", "1"}, l).status == 0) limit = mb << 20;
  }
  ASSERT_NE(limit, 0u);
  Folder f;
  const std::string huge = xy1 + std::string(50u << 20, 'N') + " 1.5x abc\n";
  f.put("xy1", huge);
  f.put("xy2", xy2);
  Limits l;
  l.addressSpace = limit + (20ull << 20);
  const BinaryRun r = runBinary({"--run", "--folder", f.path().string(), "--threads", "1"}, l);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(withoutWarnings(r.err), "");
  const std::string line = " *** B\xB3\xB9" "d wsp\xF3\xB3rz\xEA" "dnej punktu " + std::string(64, 'N') +
                           "... (52428800 bajt\xF3w)\r\n";
  EXPECT_EQ(f.file("err.tra"), line + line);
  EXPECT_LT(f.file("Protokol.tra").size(), 16384u);
  EXPECT_TRUE(f.file("xy1") == huge);
  EXPECT_EQ(f.file("xy2"), xy2);
}

}  // namespace
}  // namespace tp::faults
