// A run killed (SIGKILL) at any moment: once the folder is cleaned up as
// the next run or the main window cleans it up, the six
// outputs are the whole set of the earlier run or the whole set of the
// killed one, and no temporary file is left.  First at every fsync and
// every rename of the run (the preloaded io_fault_shim.c kills the
// process there), then at random moments.
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fault_support.h"
#include "run/work_files.h"
#include "text/output_set.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

const char* const kSix[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra", "Analiza.tra"};

// Lists of the two runs: each of the six outputs differs between them (a
// repeated point and invalid coordinates in both, so err.tra is never
// empty).  Run B has 3 000 points, so that it lasts long enough to be
// killed in every stage.
std::pair<std::string, std::string> lists(int run) {
  std::string xy1, xy2;
  for (int i = 1; i <= 12; ++i) {
    std::ostringstream a, b;
    a.precision(12);
    b.precision(12);
    a << "K" << i << " " << 100.0 * i << " " << 50.0 * (i % 4) << "\n";
    b << "K" << i << " " << 5000000 + 100.0 * i + 0.01 * ((i + run) % 3) << " " << 6000000 + 50.0 * (i % 4) - 0.01 * (i % 2)
      << "\n";
    xy1 += a.str();
    xy2 += b.str();
  }
  const int points = run == 0 ? 20 : 3000;
  for (int i = 1; i <= points; ++i)
    xy1 += "P" + std::to_string(i) + " " + std::to_string(i % 1300) + ".5 " + std::to_string(i % 211) + ".25\n";
  xy1 += "K1 1 1\nQ" + std::to_string(run) + " x 2\n";
  return {xy1, xy2};
}

using Set = std::vector<std::string>;

Set setIn(const Folder& f) {
  Set s;
  for (const char* o : kSix) s.push_back(fs::exists(f / o) ? f.file(o) : std::string("<brak>"));
  return s;
}

class InterruptedRun : public testing::Test {
 protected:
  void SetUp() override {
    const auto [a1, a2] = lists(0);
    const auto [b1, b2] = lists(1);
    folder_.put("xy1", a1);
    folder_.put("xy2", a2);
    ASSERT_EQ(run().status, 1);
    old_ = setIn(folder_);
    folder_.put("xy1", b1);
    folder_.put("xy2", b2);
    ASSERT_EQ(run().status, 1);
    new_ = setIn(folder_);
    for (std::size_t k = 0; k < 6; ++k) ASSERT_NE(old_[k], new_[k]) << kSix[k];
    names_ = folder_.names();
  }
  BinaryRun run(Limits limits = {}) { return runBinary({"--run", "--folder", folder_.path().string()}, limits); }
  void putOldSet() {
    for (std::size_t k = 0; k < 6; ++k) folder_.put(kSix[k], old_[k]);
  }
  // After the clean-up: the whole old set or the whole new one, and
  // nothing else in the folder.  Returns 0 for the old set, 1 for the new.
  int settled(bool asTheWindow = false) {
    if (asTheWindow) {
      finishInterruptedWrites(buildWorkFileSet(folder_.path().string()));
    } else {
      finishedByCleanUp_ += cleanUpFolder(folder_.path().string()).setsFinished;
    }
    EXPECT_EQ(folder_.names(), names_) << "a temporary file left behind";
    const Set now = setIn(folder_);
    if (now == old_) return 0;
    if (now == new_) return 1;
    std::string mix;
    for (std::size_t k = 0; k < 6; ++k) mix += std::string(kSix[k]) + (now[k] == old_[k] ? " old " : now[k] == new_[k] ? " new " : " other ");
    ADD_FAILURE() << "a mixed set: " << mix;
    return -1;
  }
  Folder folder_;
  Set old_, new_;
  std::vector<std::string> names_;
  int finishedByCleanUp_ = 0;  // switches a killed run left half done
};

TEST_F(InterruptedRun, KilledAtEveryFsyncAndEveryRename) {
  if (kAddressSanitizer) GTEST_SKIP() << "a preloaded library cannot come before the AddressSanitizer runtime";
  const Folder scratch;
  putOldSet();
  Limits count;
  count.environment = {std::string("LD_PRELOAD=") + TP_IO_FAULTS, "TP_FAULT_COUNTS=" + (scratch / "counts").string()};
  ASSERT_EQ(run(count).status, 1);
  long writes = 0, reads = 0, closes = 0, fsyncs = 0, renames = 0;
  std::istringstream(readFile(scratch / "counts")) >> writes >> reads >> closes >> fsyncs >> renames;
  // The six outputs and the journal each forced to the disk, then the
  // folder with the journal, then the folder after the switch.
  ASSERT_GE(fsyncs, 9);
  ASSERT_EQ(renames, 6);
  for (const char* what : {"FSYNC", "RENAME"}) {
    const long calls = std::string(what) == "FSYNC" ? fsyncs : renames;
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string("killed at ") + what + " " + std::to_string(n));
      putOldSet();
      Limits kill;
      kill.environment = {std::string("LD_PRELOAD=") + TP_IO_FAULTS, std::string("TP_FAULT_KILL_") + what + "=" + std::to_string(n)};
      EXPECT_EQ(run(kill).status, 128 + SIGKILL);
      const int set = settled(n % 2 == 0);
      // Until the journal is written (before its own fsync, the seventh)
      // the old set stays; from then on the new set is finished.
      if (std::string(what) == "FSYNC" && n <= 6) {
        EXPECT_EQ(set, 0);
      } else {
        EXPECT_EQ(set, 1);
      }
    }
  }
}

TEST_F(InterruptedRun, TwoHundredKillsAtRandomMoments) {
  // The time of a whole run, so that the kills fall over all of it and
  // past its end.
  putOldSet();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run().status, 1);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  // Half of the kills anywhere in the run and a little past it, half in
  // its last 40 % (where the outputs are forced to the disk and switched).
  std::mt19937 random(20240601u);
  std::uniform_int_distribution<long long> anywhere(0, whole.count() * 6 / 5), late(whole.count() * 3 / 5, whole.count());
  int outcome[2] = {0, 0};
  for (int k = 0; k < 200; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    putOldSet();
    Limits limits;
    limits.killAfter = std::chrono::microseconds(k % 2 ? late(random) : anywhere(random));
    const BinaryRun r = run(limits);
    EXPECT_TRUE(r.status == 128 + SIGKILL || r.status == 1) << r.status << " " << r.err;
    const int set = settled();
    if (set >= 0) ++outcome[set];
  }
  std::cout << "[ kills    ] whole run " << whole.count() << " us; old set kept " << outcome[0] << ", new set "
            << outcome[1] << " (of them finished by the clean-up " << finishedByCleanUp_ << ")\n";
  EXPECT_EQ(outcome[0] + outcome[1], 200);
}

}  // namespace
}  // namespace tp::faults
