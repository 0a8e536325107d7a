// The library loads LAPACK when collocation or the thin-plate spline first
// needs it.  Where liblapack.so.3 cannot be had (here: one without LAPACK's
// routines comes first on LD_LIBRARY_PATH), a run asked for the spline
// says so and keeps the Hausbrandt correction, and --apply of a saved
// spline stops with a Polish message before it writes anything.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fault_support.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

BinaryRun withoutLapack(const std::vector<std::string>& args) {
  Limits limits;
  limits.environment = {std::string("LD_LIBRARY_PATH=") + TP_NO_LAPACK_DIR};
  return runBinary(args, limits);
}

// Twelve control points in a 100 m block with centimetre discrepancies.
void putNetwork(const Folder& f) {
  std::string xy1, xy2;
  for (int i = 1; i <= 12; ++i) {
    const double x = 1000 + 30 * (i % 4), y = 2000 + 30 * (i / 4);
    const double e = 0.01 * ((i * 7) % 5 - 2);
    xy1 += "P" + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    xy2 += "P" + std::to_string(i) + " " + std::to_string(5000000 + x + e) + " " + std::to_string(6000000 + y - e) + "\n";
  }
  f.put("xy1", xy1);
  f.put("xy2", xy2);
}

TEST(LapackMissing, TheRunKeepsHausbrandtAndTheApplyStops) {
  Folder f;
  putNetwork(f);
  const std::string folder = f.path().string(), saved = (f / "t.json").string();
  // The default run's files, and a spline saved with LAPACK at hand.
  ASSERT_EQ(runBinary({"--run", "--folder", folder}).status, 0);
  const std::string xy = f.file("xy.tra");
  const BinaryRun good = runBinary({"--run", "--folder", folder, "--correction", "tps", "--save", saved});
  ASSERT_EQ(good.status, 0) << good.err;
  ASSERT_NE(f.file("xy.tra"), xy);  // the spline's figures differ from Hausbrandt's

  const BinaryRun r = withoutLapack({"--run", "--folder", folder, "--correction", "tps"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("nie można wczytać biblioteki LAPACK (liblapack.so.3)): użyto korekty Hausbrandta."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(f.file("xy.tra"), xy);

  f.put("list.txt", "P1 1030.000 2000.000\nQ 1045.000 2050.000\n");
  const BinaryRun a = withoutLapack({"--apply", saved, "--in", (f / "list.txt").string(), "--out", (f / "out.txt").string()});
  EXPECT_EQ(a.status, 2) << a.err;
  EXPECT_NE(a.err.find("zapisanej korekty nie można odtworzyć: nie można wczytać biblioteki LAPACK (liblapack.so.3)"),
            std::string::npos)
      << a.err;
  EXPECT_FALSE(fs::exists(f / "out.txt"));
  // With LAPACK the same command writes the output.
  EXPECT_EQ(runBinary({"--apply", saved, "--in", (f / "list.txt").string(), "--out", (f / "out.txt").string()}).status, 0);
  EXPECT_TRUE(fs::exists(f / "out.txt"));
}

}  // namespace
}  // namespace tp::faults
