// --save on --run: the file appears only after a run without errors, the
// specified files are byte for byte those of a run without it, the saved
// digests are those of xy1 and xy2, and a save over a working file is
// refused before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apply/file_digest.h"
#include "apply/saved_fit_json.h"
#include "cli/apply_command.h"
#include "cli/command_line.h"
#include "cli/headless_run.h"
#include "temp_folder.h"

namespace tp {
namespace {

using testsupport::TempFolder;

void copyExample(const char* name, const TempFolder& f) {
  for (const char* file : {"xy1", "xy2"})
    std::filesystem::copy_file(std::string(TP_EXAMPLES_DIR) + "/" + name + "/" + file, f / file);
}

int run(const TempFolder& f, const SaveRequest& save, std::string& err) {
  std::ostringstream out, messages;
  const int status = runHeadless(f.path().string(), RunSettings{1, 2, 4}, 2, out, messages, save);
  err = messages.str();
  return status;
}

TEST(SaveCommand, SavesAfterAGoodRunOnlyAndChangesNoSpecifiedFile) {
  // The same folder both times: the protocol names it.
  TempFolder saved("save-with");
  copyExample("powiat", saved);
  std::string err;
  const char* const outputs[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};
  ASSERT_EQ(run(saved, {}, err), 0) << err;
  std::vector<std::string> plain;
  for (const char* file : outputs) plain.push_back(saved.read(file));
  ASSERT_EQ(run(saved, {saved.file("t.json"), "EPSG:2176", "EPSG:2177"}, err), 0) << err;
  for (std::size_t i = 0; i < std::size(outputs); ++i)
    EXPECT_TRUE(plain[i] == saved.read(outputs[i])) << outputs[i] << " differs";
  const SavedFit fit = loadSavedFit(saved.file("t.json"));
  EXPECT_EQ(fit.xy1Sha256, fileSha256(saved.file("xy1")));
  EXPECT_EQ(fit.xy2Sha256, fileSha256(saved.file("xy2")));
  EXPECT_EQ(fit.degree, 2);
  EXPECT_EQ(fit.sourceCrs, "EPSG:2176");
  EXPECT_EQ(fit.targetCrs, "EPSG:2177");
}

TEST(SaveCommand, ARunWithErrorsSavesNothing) {
  TempFolder f("save-errors");
  copyExample("bledy", f);
  std::string err;
  EXPECT_EQ(run(f, {f.file("t.json"), "", ""}, err), 1);
  EXPECT_FALSE(std::filesystem::exists(f / "t.json"));
  EXPECT_NE(err.find("nie zapisano transformacji"), std::string::npos) << err;
}

TEST(SaveCommand, RefusesAWorkingFileAndAnUnknownSystemBeforeTheRun) {
  TempFolder f("save-refused");
  copyExample("powiat", f);
  std::string err;
  // Every file the run reads or writes, whether it exists or not.
  for (const char* name : {"xy2", "Protokol.tra", "wykluczone", "Analiza.tra"}) {
    EXPECT_EQ(run(f, {f.file(name), "", ""}, err), 2) << name;
    EXPECT_NE(err.find("nie nadpisuję"), std::string::npos) << err;
  }
  EXPECT_EQ(run(f, {f.file("t.json"), "", "EPSG:nonsense"}, err), 2);
  EXPECT_NE(err.find("--t_srs"), std::string::npos) << err;
  EXPECT_EQ(f.names(), (std::vector<std::string>{"xy1", "xy2"}));
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

TEST(ApplyCommand, ExitStatusesAndMessages) {
  TempFolder f("apply-command");
  copyExample("powiat", f);
  std::string err;
  ASSERT_EQ(run(f, {f.file("t.json"), "", ""}, err), 0) << err;
  f.write("good.txt", "A 1000 2000\n");
  f.write("mixed.txt", "A 1000 2000\nB x 2000\n");
  f.write("broken.json", "{\"format\": ");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // a piece of stderr ("" for none)
  } cases[] = {
      {{"--apply", f.file("t.json"), "--in", f.file("good.txt"), "--out", f.file("o1.txt")}, 0, ""},
      {{"--apply", f.file("t.json"), "--in", f.file("mixed.txt"), "--out", f.file("o2.txt"), "--quiet"}, 1,
       "wiersz 2: błąd współrzędnej punktu B"},
      {{"--apply", f.file("broken.json"), "--in", f.file("good.txt"), "--out", f.file("o3.txt")}, 2, "JSON"},
      {{"--apply", f.file("brak.json"), "--in", f.file("good.txt"), "--out", f.file("o4.txt")}, 3, "brak.json"},
      {{"--apply", f.file("t.json"), "--in", f.file("brak.txt"), "--out", f.file("o5.txt")}, 3, "brak.txt"},
      {{"--apply", f.file("t.json"), "--in", f.file("good.txt"), "--out", f.file("t.json")}, 2, "nie nadpisuję"},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parseCommandLine(c.args);
    ASSERT_EQ(cl.action, CommandLine::Action::Apply) << cl.error;
    std::ostringstream out, messages;
    EXPECT_EQ(runApply(cl, out, messages), c.status) << messages.str();
    EXPECT_NE(messages.str().find(c.message), std::string::npos) << messages.str();
  }
  EXPECT_TRUE(std::filesystem::exists(f / "o1.txt"));
  EXPECT_TRUE(std::filesystem::exists(f / "o2.txt"));
  for (const char* none : {"o3.txt", "o4.txt", "o5.txt"}) EXPECT_FALSE(std::filesystem::exists(f / none)) << none;
  EXPECT_EQ(loadSavedFit(f.file("t.json")).degree, 2);
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

// The systems of --save against the control points: the example's grid
// coordinates (x 5 746 000, y 7 446 000) lie in zone 7 of the 2000 system
// (EPSG:2178); saved as zone 6 (EPSG:2177) the file is written with a
// warning naming the system and the points, as a correct label is not.
TEST(SaveCommand, ASystemWhoseAreaHoldsNoControlPointIsWarnedOf) {
  TempFolder f("save-area");
  copyExample("powiat", f);
  std::string err;
  ASSERT_EQ(run(f, {f.file("zone6.json"), "", "EPSG:2177"}, err), 0) << err;
  EXPECT_TRUE(std::filesystem::exists(f / "zone6.json"));
  const SavedFit fit = loadSavedFit(f.file("zone6.json"));
  const std::string expected = "Ostrzeżenie: " + std::to_string(fit.points.size()) + " z " +
                               std::to_string(fit.points.size()) +
                               " punktów dostosowania leży poza obszarem stosowania układu --t_srs EPSG:2177";
  EXPECT_NE(err.find(expected), std::string::npos) << err;
  EXPECT_NE(err.find("np. " + fit.points[0].name + " (x = "), std::string::npos) << err;
  ASSERT_EQ(run(f, {f.file("zone7.json"), "", "EPSG:2178"}, err), 0) << err;
  EXPECT_EQ(err.find("obszarem stosowania"), std::string::npos) << err;
  // The local primary coordinates are no 2000 zone either.
  ASSERT_EQ(run(f, {f.file("local.json"), "EPSG:2178", ""}, err), 0) << err;
  EXPECT_NE(err.find("poza obszarem stosowania układu --s_srs EPSG:2178"), std::string::npos) << err;
  EXPECT_EQ(err.find("układu --t_srs"), std::string::npos) << err;
}

}  // namespace
}  // namespace tp
