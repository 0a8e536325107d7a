// --apply of the real binary interrupted and limited: Ctrl-C, SIGTERM and
// SIGHUP end it without its hidden temporary output; a file-size limit is
// a Polish message, not death by SIGXFSZ (the run too); a limit of the
// user's processes leaves it serial with the same bytes; it waits for a
// run holding the folder of its output and refuses after the wait; a
// device named as its output stays a device.
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fault_support.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

// Twelve control points moved by 5 000 000, 6 000 000 and a little noise:
// a run without errors, so that --save writes its transformation.
std::string controlList(bool second) {
  std::string s;
  for (int i = 1; i <= 12; ++i) {
    char line[96];
    const double x = 100.0 * i, y = 50.0 * (i % 4);
    std::snprintf(line, sizeof line, "K%d %.3f %.3f\n", i, second ? x + 5000000 + 0.01 * (i % 3) : x,
                  second ? y + 6000000 - 0.01 * (i % 2) : y);
    s += line;
  }
  return s;
}

// A list of n points for the apply.
std::string bigList(int n) {
  std::string s;
  s.reserve(static_cast<std::size_t>(n) * 28);
  char line[64];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(line, sizeof line, "P%d %d.25 %d.5 kod\n", i, 100 + i % 1000, 200 + i % 777);
    s += line;
  }
  return s;
}

class ApplyFaults : public testing::Test {
 protected:
  void SetUp() override {
    f_.put("xy1", controlList(false));
    f_.put("xy2", controlList(true));
    const BinaryRun r = runBinary({"--run", "--folder", f_.path().string(), "--save", at("t.json")});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::vector<std::string> apply(const char* in, const std::string& out, const char* threads = "0") {
    return {"--apply", at("t.json"), "--in", at(in), "--out", out, "--threads", threads, "--quiet"};
  }
  // The path of a file of the folder (Folder::file reads it).
  std::string at(const char* name) const { return (f_ / name).string(); }
  // The names in the folder besides those of the run and its save.
  std::vector<std::string> extraNames() {
    std::vector<std::string> extra;
    for (const std::string& n : f_.names())
      if (n != "xy1" && n != "xy2" && n != "t.json" && n.find(".tra") == std::string::npos) extra.push_back(n);
    return extra;
  }
  Folder f_;
};

TEST_F(ApplyFaults, AStopSignalRemovesTheTemporaryOutput) {
  f_.put("duzy.txt", bigList(1000000));
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    bool seen = false;
    Limits limits;
    limits.during = [&](int pid) {
      // Once the temporary output exists, the signal.
      for (int k = 0; k < 2000 && !seen; ++k) {
        for (const std::string& n : f_.names()) seen = seen || n.rfind(".wynik.txt.", 0) == 0;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ::kill(pid, sig);
    };
    const BinaryRun r = runBinary(apply("duzy.txt", at("wynik.txt"), "1"), limits);
    ASSERT_TRUE(seen) << "no temporary output appeared";
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    EXPECT_NE(r.err.find("przerwano"), std::string::npos) << r.err;
    EXPECT_EQ(extraNames(), std::vector<std::string>{"duzy.txt"});
  }
}

TEST_F(ApplyFaults, AFileSizeLimitIsAMessageNotDeathBySignal) {
  f_.put("lista.txt", bigList(20000));
  f_.put("wynik.txt", "stary wynik\n");
  Limits limits;
  limits.fileSize = 64 * 1024;
  const BinaryRun a = runBinary(apply("lista.txt", at("wynik.txt")), limits);
  EXPECT_EQ(a.status, 3) << a.err;
  EXPECT_NE(a.err.find("ulimit -f"), std::string::npos) << a.err;
  EXPECT_EQ(f_.file("wynik.txt"), "stary wynik\n");
  EXPECT_EQ(extraNames(), (std::vector<std::string>{"lista.txt", "wynik.txt"}));

  // The run: its outputs pass the limit with a large xy1.
  const std::vector<std::string> before{f_.file("Protokol.tra"), f_.file("xy.tra")};
  f_.put("xy1", controlList(false) + bigList(20000));
  const BinaryRun r = runBinary({"--run", "--folder", f_.path().string()}, limits);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("ulimit -f"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Pliki wynikowe poprzedniego przebiegu pozostały bez zmian."), std::string::npos) << r.err;
  EXPECT_EQ((std::vector<std::string>{f_.file("Protokol.tra"), f_.file("xy.tra")}), before);
}

TEST_F(ApplyFaults, NoThreadsLeaveTheApplySerialWithTheSameBytes) {
  if (::geteuid() != 0) GTEST_SKIP() << "a thread limit that bites needs a user of its own (run as root)";
  f_.put("lista.txt", bigList(50000));
  ASSERT_EQ(runBinary(apply("lista.txt", at("jeden.txt"), "1")).status, 0);
  fs::permissions(f_.path(), fs::perms::all, fs::perm_options::add);
  Limits limits;
  limits.user = 65534;   // the limit counts the threads of the user
  limits.processes = 1;  // the process itself: no thread can be added
  if (kAddressSanitizer) limits.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const BinaryRun r = runBinary(apply("lista.txt", at("bez_watkow.txt"), "8"), limits);
  if (r.status == 126 || r.status == 127) GTEST_SKIP() << "user 65534 cannot run the binary";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(f_.file("bez_watkow.txt") == f_.file("jeden.txt"));
}

TEST_F(ApplyFaults, ARunHoldingTheFolderKeepsTheApplyOut) {
  f_.put("lista.txt", bigList(10));
  const std::string xyTra = f_.file("xy.tra");
  const int fd = ::open(f_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as a run holds it
  const auto start = std::chrono::steady_clock::now();
  const BinaryRun r = runBinary(apply("lista.txt", at("xy.tra")));
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("trwa przebieg transformacji"), std::string::npos) << r.err;
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_TRUE(f_.file("xy.tra") == xyTra) << "the run's xy.tra replaced";
  // Once the run has ended the apply goes ahead.
  EXPECT_EQ(runBinary(apply("lista.txt", at("wynik.txt"))).status, 0);
}

TEST_F(ApplyFaults, ADeviceNamedAsTheOutputStaysADevice) {
  f_.put("lista.txt", bigList(10));
  struct stat before {}, after {};
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  fs::create_symlink("/dev/null", f_ / "do_kosza");
  for (const std::string& out : {std::string("/dev/null"), at("do_kosza")}) {
    SCOPED_TRACE(out);
    const BinaryRun r = runBinary(apply("lista.txt", out));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
  }
  EXPECT_TRUE(fs::is_symlink(f_ / "do_kosza"));
}

}  // namespace
}  // namespace tp::faults
