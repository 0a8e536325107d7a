// Runs that are refused or stopped by a file error: what they leave behind.
#include <filesystem>
#include <gtest/gtest.h>

#include "run_messages.h"
#include "run/run_driver.h"

#include "run_fixture.h"

namespace tp {
namespace {

using testing_support::WorkFolder;
namespace fs = std::filesystem;

const std::string kBlankMonitor = std::string(" \n") + " \n" + " \n" + " \n" + " \n" + " \n" + " \n" + " \n" +
                                  " \n" + " \n" + " \n" + " \n" + " \n" + " \n";

const char* const kOutputs[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};

TEST(RunRefusal, MissingListsOpenNothingAndKeepOldOutputs) {
  struct Case {
    bool xy1, xy2;
    const char* message;
  } cases[] = {
      {false, false, " *** BRAK PLIKU XY1 \n"},
      {false, true, " *** BRAK PLIKU XY1 \n"},
      {true, false, " *** BRAK PLIKU XY2 \n"},
  };
  for (const Case& c : cases) {
    WorkFolder w;
    if (c.xy1) w.put("xy1", "A 1 2\n");
    if (c.xy2) w.put("xy2", "A 1 2\n");
    for (const char* f : kOutputs) w.put(f, std::string("old ") + f);
    auto o = w.run();
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.messages, c.message);  // only the first missing list is named
    EXPECT_EQ(o.monitor, kBlankMonitor);
    for (const char* f : kOutputs) EXPECT_EQ(w.file(f), std::string("old ") + f) << f;
  }
}

TEST(RunRefusal, FolderThatNamesNoFileHereIsRefused) {
  std::ostringstream out, err;
  EXPECT_EQ(runHeadless("c:\\", RunSettings{}, 1, out, err), 3);
  EXPECT_EQ(err.str(), " *** BRAK PLIKU XY1 \n");
}

TEST(RunFileError, OutputOccupiedByADirectoryStopsTheRun) {
  for (const char* blocked : kOutputs) {
    WorkFolder w;
    const std::string xy1 = "1 100.00 200.00\n2 300.00 200.00\n3 300.00 400.00\n";
    const std::string xy2 = "1 1100.00 2200.00\n2 1300.00 2200.00\n3 1300.00 2400.00\n";
    w.put("xy1", xy1);
    w.put("xy2", xy2);
    fs::create_directory(w.path() / blocked);
    auto o = w.run();
    SCOPED_TRACE(blocked);
    EXPECT_EQ(o.status, 3);
    // The message names the file as the user sees it, and the reason.
    EXPECT_NE(o.messages.find(w.path().string() + "/" + blocked), std::string::npos) << o.messages;
    EXPECT_EQ(w.file("xy1"), xy1);
    EXPECT_EQ(w.file("xy2"), xy2);
  }
}

TEST(RunFileError, ListThatIsADirectoryStopsTheRun) {
  WorkFolder w;
  fs::create_directory(w.path() / "xy1");
  w.put("xy2", "A 1 2\n");
  w.put("Protokol.tra", "old");
  auto o = w.run();
  EXPECT_EQ(o.status, 3);  // the existence test sees no list
  EXPECT_EQ(w.file("Protokol.tra"), "old");
}

// A link at an output name is replaced by the run's own file, never
// written through: a link to /dev/full does not make the run fail, and the
// run's files are those of a folder without the link.
TEST(RunOutputs, LinkToAFullDeviceIsReplacedNotWritten) {
  std::string xy1, xy2;
  for (int i = 1; i <= 3000; ++i) {
    xy1 += std::to_string(i) + " " + std::to_string(1000 + i) + ".125 " + std::to_string(2000 + 2 * i) + ".5\n";
    xy2 += std::to_string(i) + " " + std::to_string(5001000 + i) + ".125 " + std::to_string(7002000 + 2 * i) +
           ".5\n";
  }
  xy1 += "X 1 1\nX 2 2\n";  // a repeat: err.tra gets a line
  WorkFolder plain;
  plain.put("xy1", xy1);
  plain.put("xy2", xy2);
  ASSERT_EQ(plain.run().status, 0);
  for (const char* target : {"Protokol.tra", "xy.tra", "err.tra"}) {
    WorkFolder w;
    w.put("xy1", xy1);
    w.put("xy2", xy2);
    fs::create_symlink("/dev/full", w.path() / target);
    auto o = w.run();
    SCOPED_TRACE(target);
    EXPECT_EQ(o.status, 0) << o.messages;
    EXPECT_EQ(testsupport::withoutWarnings(o.messages), "");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(w.path() / target)));
    EXPECT_EQ(w.file("xy.tra"), plain.file("xy.tra"));
    EXPECT_EQ(w.file("err.tra"), plain.file("err.tra"));
    EXPECT_EQ(w.file("xy1"), xy1);
    EXPECT_EQ(w.file("xy2"), xy2);
  }
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

TEST(RunFileError, DeviceInPlaceOfAListIsRefusedNotReadForever) {
  WorkFolder w;
  fs::create_symlink("/dev/zero", w.path() / "xy1");
  w.put("xy2", "A 1 2\n");
  auto o = w.run();
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.messages.rfind("Nie można otworzyć pliku " + w.path().string() + "/xy1\n", 0), 0u) << o.messages;
}

// A front end that removes the working folder, with everything in it, when
// the run reports the verified count of xy2 (the outputs are open then).
class RemovingFrontend : public Frontend {
 public:
  explicit RemovingFrontend(fs::path folder) : folder_(std::move(folder)) {}
  void setMonitorLine(int line, const std::string& text) override {
    if (line == 5 && text != " ") fs::remove_all(folder_);
  }
  void setErrorPanelVisible(bool) override {}
  void showMessage(MessageKind kind, const std::string&, const std::string& text) override {
    messages += (kind == MessageKind::Error ? "error: " : "") + text + "\n";
  }
  void markResultPanelsWritten() override { marked = true; }
  std::string messages;
  bool marked = false;

 private:
  fs::path folder_;
};

TEST(RunFileError, FolderRemovedDuringTheRunIsNoSuccess) {
  WorkFolder parent;
  const fs::path folder = parent.path() / "obiekt";
  fs::create_directory(folder);
  testing_support::writeFile(folder / "xy1", "1 100 200\n2 300 200\n3 300 400\n");
  testing_support::writeFile(folder / "xy2", "1 1100 2200\n2 1300 2200\n3 1300 2400\n");
  WorkFileSet files = buildWorkFileSet(folder.string());
  refreshExistsFlags(files);
  RemovingFrontend frontend(folder);
  RunSettings settings;
  RunWorkspace workspace(16);
  EXPECT_EQ(runTransformation(settleSettings(settings), files, frontend, workspace), RunOutcome::FileError);
  EXPECT_EQ(frontend.messages.rfind("error: Błąd zapisu pliku " + folder.string(), 0), 0u) << frontend.messages;
  EXPECT_NE(frontend.messages.find("Protokol.tra\n"), std::string::npos) << frontend.messages;
  EXPECT_NE(frontend.messages.find("usunięto w trakcie zapisu"), std::string::npos) << frontend.messages;
  EXPECT_EQ(frontend.messages.find("Koniec"), std::string::npos);
  EXPECT_FALSE(frontend.marked);
  EXPECT_FALSE(fs::exists(folder));  // nothing created again
  EXPECT_TRUE(parent.names().empty());
}

}  // namespace
}  // namespace tp
