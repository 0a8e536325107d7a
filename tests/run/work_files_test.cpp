#include "run/work_files.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "null_frontend.h"
#include "run/run_driver.h"
#include "text/cp1250.h"

namespace tp {
namespace {

TEST(WorkFiles, PathsUseForwardSlashes) {
  struct Case {
    const char* folder;
    const char* shown;
    const char* xy1;
    const char* err;
  } cases[] = {
      {"/home/geo/obiekt", "/home/geo/obiekt", "/home/geo/obiekt/xy1", "/home/geo/obiekt/err.tra"},
      {"/home/geo/obiekt/", "/home/geo/obiekt/", "/home/geo/obiekt//xy1", "/home/geo/obiekt//err.tra"},
      {"/home/geo\\gui", "/home/geo/gui", "/home/geo/gui/xy1", "/home/geo/gui/err.tra"},
      {"c:\\", "c:/", "c://xy1", "c://err.tra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const WorkFileSet set = buildWorkFileSet(c.folder);
    EXPECT_EQ(set.folder, c.shown);
    EXPECT_EQ(set.path[kXy1], c.xy1);
    EXPECT_EQ(set.path[kErrTra], c.err);
    EXPECT_EQ(set.path[kProtokol], std::string(c.shown) + "/Protokol.tra");
  }
}

// A folder whose name is not UTF-8 (here "Łódź" in Windows-1250 between
// UTF-8 parts): the paths keep its bytes, the shown text gives every such
// byte as its character, and the protocol's conversion of the shown text
// to Windows-1250 gives the bytes back.
TEST(WorkFiles, FolderNotInUtf8KeepsItsBytes) {
  const std::string folder = "/dane/żółw/\xA3\xF3\x64\x9F";
  const WorkFileSet set = buildWorkFileSet(folder);
  EXPECT_EQ(set.path[kXy2], folder + "/xy2");
  EXPECT_EQ(set.folder, "/dane/żółw/Łódź");
  EXPECT_EQ(utf8ToCp1250(set.folder), utf8ToCp1250("/dane/żółw/") + "\xA3\xF3\x64\x9F");
  EXPECT_EQ(shownText("\xC5"), "Ĺ");           // a cut UTF-8 character
  EXPECT_EQ(shownText("a\xE2\x82"), "a\xC3\xA2\xE2\x80\x9A");  // "aâ‚"
}

// The protocol names the working folder with "/" and by its own bytes,
// also when its name is not UTF-8 and the settings wrote it with a
// backslash.
TEST(WorkFiles, ProtocolShowsTheFolderAsItIsOpened) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("tp-work-" + std::to_string(::getpid()));
  const std::string odd = "\xA3\xF3\x64\x9F";
  fs::create_directories(root / odd);
  std::ofstream(root / odd / "xy1", std::ios::binary) << "1 100 100\r\n2 300 100\r\n3 300 400\r\n";
  std::ofstream(root / odd / "xy2", std::ios::binary) << "1 1100 2100\r\n2 1300 2100\r\n3 1300 2400\r\n";
  WorkFileSet files = buildWorkFileSet(root.string() + "\\" + odd);
  refreshExistsFlags(files);
  RunSettings settings;
  testsupport::NullFrontend frontend;
  runTransformation(settleSettings(settings), files, frontend, RunOptions{1});
  std::ifstream in(root / odd / "Protokol.tra", std::ios::binary);
  const std::string protocol((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(root);
  EXPECT_NE(protocol.find("\r\n OBIEKT ROBOCZY: " + root.string() + "/" + odd + "\r\n"), std::string::npos) << protocol.substr(0, 600);
}

}  // namespace
}  // namespace tp
