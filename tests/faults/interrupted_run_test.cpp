// A run killed (SIGKILL) at any moment: once the folder is cleaned up as
// the next run or the main window cleans it up, the six
// outputs are the whole set of the earlier run or the whole set of the
// killed one, and no temporary file is left.  First at every fsync and
// every rename of the run (the preloaded io_fault_shim.c kills the
// process there), then at random moments.  Then a run stopped by Ctrl-C,
// SIGTERM or SIGHUP, which ends it by itself with the same guarantee.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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

// SIGINT at every fsync and every rename of the run: while the outputs
// are forced to the disk the run ends at once, its temporaries removed and
// the old set whole; from the journal on the signal waits for the switch,
// and the message says that the new set is written.
TEST_F(InterruptedRun, StopSignalAtEveryFsyncAndEveryRename) {
  if (kAddressSanitizer) GTEST_SKIP() << "a preloaded library cannot come before the AddressSanitizer runtime";
  const Folder scratch;
  putOldSet();
  Limits count;
  count.environment = {std::string("LD_PRELOAD=") + TP_IO_FAULTS, "TP_FAULT_COUNTS=" + (scratch / "counts").string()};
  ASSERT_EQ(run(count).status, 1);
  long writes = 0, reads = 0, closes = 0, fsyncs = 0, renames = 0;
  std::istringstream(readFile(scratch / "counts")) >> writes >> reads >> closes >> fsyncs >> renames;
  ASSERT_GE(fsyncs, 9);
  ASSERT_EQ(renames, 6);
  const std::string heading = "Przebieg transformacji przerwano (SIGINT, Ctrl-C).\n";
  for (const char* what : {"FSYNC", "RENAME"}) {
    const long calls = std::string(what) == "FSYNC" ? fsyncs : renames;
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string("SIGINT at ") + what + " " + std::to_string(n));
      putOldSet();
      Limits stop;
      stop.environment = {std::string("LD_PRELOAD=") + TP_IO_FAULTS,
                          std::string("TP_FAULT_KILL_") + what + "=" + std::to_string(n),
                          "TP_FAULT_SIGNAL=" + std::to_string(SIGINT)};
      const BinaryRun r = run(stop);
      EXPECT_EQ(r.status, 128 + SIGINT);
      EXPECT_EQ(folder_.names(), names_) << "a temporary file left behind";
      const bool before = std::string(what) == "FSYNC" && n <= 6;
      EXPECT_EQ(setIn(folder_), before ? old_ : new_);
      EXPECT_EQ(withoutWarnings(r.err),
                heading + (before ? "Pliki wynikowe poprzedniego przebiegu pozostały bez zmian.\n"
                                  : "Pliki wynikowe tego przebiegu zostały zapisane w całości.\n"));
    }
  }
}

// Ctrl-C, SIGTERM and SIGHUP at random moments, every other time followed
// within a millisecond by a signal of another kind (which may break into
// the ending of the first): the run ends by one of them with the message,
// having removed its temporaries itself (no clean-up by a later writer),
// never hangs, and the six outputs are the whole old set, or the whole new
// one when the signal came during or after the switch, as the message
// says.
TEST_F(InterruptedRun, StopSignalsEndTheRunCleanly) {
  putOldSet();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run().status, 1);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(20240602u);
  std::uniform_int_distribution<long long> moment(0, whole.count());
  std::uniform_int_distribution<long long> gap(0, 1000);
  const std::string kept = "Pliki wynikowe poprzedniego przebiegu pozostały bez zmian.\n";
  const std::string written = "Pliki wynikowe tego przebiegu zostały zapisane w całości.\n";
  const std::pair<int, const char*> kinds[] = {{SIGINT, "SIGINT, Ctrl-C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  int outcome[2] = {0, 0}, completed = 0, early = 0, late = 0, twice = 0;
  for (std::size_t kind = 0; kind < 3; ++kind) {
    // Half of them in the sanitizer build, where a run takes three times
    // as long.
    for (int k = 0; k < (kAddressSanitizer ? 6 : 12); ++k) {
      const int signal = kinds[kind].first;
      const int second = k % 2 == 1 ? kinds[(kind + 1 + k / 2 % 2) % 3].first : 0;
      SCOPED_TRACE(std::string(kinds[kind].second) + " " + std::to_string(k) + (second ? " and another" : ""));
      putOldSet();
      Limits limits;
      limits.seconds = 20;
      const std::chrono::microseconds after(moment(random)), then(gap(random));
      limits.during = [&](int pid) {
        std::this_thread::sleep_for(after);
        ::kill(pid, signal);
        if (second == 0) return;
        std::this_thread::sleep_for(then);
        ::kill(pid, second);
      };
      const BinaryRun r = run(limits);
      ASSERT_FALSE(r.timedOut) << "the run hung after the signal";
      EXPECT_EQ(folder_.names(), names_) << "a temporary file left behind";
      const Set now = setIn(folder_);
      EXPECT_TRUE(now == old_ || now == new_) << "a mixed set";
      if (r.status == 1) {
        ++completed;
        EXPECT_EQ(now, new_);
        continue;
      }
      // Ended by the first signal, or by the second one that came while
      // the first waited for the end of a switch.
      const char* name = nullptr;
      for (const auto& [s, n] : kinds)
        if (r.status == 128 + s && (s == signal || s == second)) name = n;
      ASSERT_NE(name, nullptr) << r.status << "\n" << r.err;
      twice += second != 0 && r.status == 128 + second;
      const std::string heading = std::string("Przebieg transformacji przerwano (") + name + ").\n";
      const std::size_t at = r.err.find(heading);
      if (at == std::string::npos) {
        // Before the program had started (the loading of its libraries):
        // nothing was written; or after the command had ended, on its way
        // out: the run is complete and has said so.
        EXPECT_TRUE(now == old_ ? r.err.empty() : r.out.find(" Koniec") != std::string::npos) << r.err;
        ++(now == old_ ? early : late);
        continue;
      }
      const std::string rest = r.err.substr(at + heading.size());
      if (now == old_) {
        ++outcome[0];
        EXPECT_TRUE(rest == kept || rest.empty()) << rest;
        EXPECT_EQ(r.out, "") << "the monitor lines of a run that did not end";
      } else {
        ++outcome[1];
        EXPECT_EQ(rest, written);
      }
    }
  }
  std::cout << "[ signals  ] whole run " << whole.count() << " us; old set kept " << outcome[0] << ", new set "
            << outcome[1] << ", completed before the signal " << completed << ", signalled before the start " << early
            << ", after the end " << late << ", ended by the second signal " << twice << "\n";
  EXPECT_GT(outcome[0], 0);
}

}  // namespace
}  // namespace tp::faults
