// A failure of the transformation library under the real binary (the
// preloaded library_fault_shim.c makes an entry return VEXFIT_E_NO_MEMORY
// without writing its outputs): the command stops with a Polish message
// and a non-zero status and leaves no output that looks complete, where it
// used to write 0.0000 0.0000 for every point (--apply) or report that
// snooping found no suspect (--snoop).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apply/saved_fit_json.h"
#include "fault_support.h"
#include "shift_fit.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

BinaryRun failingLibrary(const std::vector<std::string>& args, const char* entries) {
  Limits limits;
  limits.environment = {std::string("LD_PRELOAD=") + TP_LIBRARY_FAULTS, std::string("TP_FAULT_VEXFIT=") + entries};
  return runBinary(args, limits);
}

class LibraryFaults : public testing::Test {
 protected:
  void SetUp() override {
    if (kAddressSanitizer) GTEST_SKIP() << "a preloaded library cannot come before the AddressSanitizer runtime";
  }
};

TEST_F(LibraryFaults, ApplyStopsAndWritesNothing) {
  Folder f;
  writeSavedFit(testsupport::shiftFit(), (f / "t.json").string());
  f.put("list.txt", "A 10.000 20.000\nB 30.000 40.000\n");
  f.put("points.geojson",
        R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"n": "A"},)"
        R"( "geometry": {"type": "Point", "coordinates": [20.0, 10.0]}}]})");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"list.txt", "out.txt"}, {"points.geojson", "out.geojson"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::vector<std::string> args{"--apply", (f / "t.json").string(), "--in", (f / c.in).string(),
                                        "--out", (f / c.out).string()};
    // The same command with the library intact writes the output.
    const BinaryRun good = failingLibrary(args, "");
    ASSERT_EQ(good.status, 0) << good.err;
    ASSERT_TRUE(fs::exists(f / c.out));
    fs::remove(f / c.out);

    const BinaryRun r = failingLibrary(args, "transform");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("biblioteka vexfit nie przekształciła punktów (brak pamięci)"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(f / c.out)) << f.file(c.out);
    // Nothing beside the inputs: no temporary left behind either.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(f.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"list.txt", "points.geojson", "t.json"}));
  }
}

// Twelve control points in a 100 m block with a 0.30 m blunder on P7:
// snooping has a suspect to remove, so the run asks the library for it.
TEST_F(LibraryFaults, FailedSnoopingStopsTheRun) {
  Folder f;
  std::string xy1, xy2;
  for (int i = 1; i <= 12; ++i) {
    const double x = 1000 + 30 * (i % 4), y = 2000 + 30 * (i / 4);
    const double e = 0.003 * ((i * 7) % 5 - 2);
    xy1 += "P" + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    xy2 += "P" + std::to_string(i) + " " + std::to_string(5000000 + x + e + (i == 7 ? 0.3 : 0)) + " " +
           std::to_string(6000000 + y - e) + "\n";
  }
  f.put("xy1", xy1);
  f.put("xy2", xy2);
  const std::vector<std::string> args{"--run", "--folder", f.path().string(), "--snoop"};
  const BinaryRun good = failingLibrary(args, "");
  ASSERT_EQ(good.status, 0) << good.err;
  // Snooping removed P7.
  const std::string protocol = f.file("Protokol.tra");
  ASSERT_NE(protocol.find("WYKLUCZONE Z DOSTOSOWANIA (plik wykluczone, opcje --exclude, --snoop): 1\r\n  P7\r\n"),
            std::string::npos)
      << protocol;
  for (const char* o : {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra", "Analiza.tra"})
    f.put(o, std::string("earlier ") + o + "\r\n");

  const BinaryRun r = failingLibrary(args, "snoop");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("Brak pamięci: przebieg transformacji przerwano."), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Brak punktów podejrzanych"), std::string::npos) << r.err;
  for (const char* o : {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra", "Analiza.tra"})
    EXPECT_EQ(f.file(o), std::string("earlier ") + o + "\r\n") << o;
}

}  // namespace
}  // namespace tp::faults
