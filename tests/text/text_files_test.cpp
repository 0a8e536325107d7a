#include "text/text_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tp {
namespace {

namespace fs = std::filesystem;

TEST(TextFiles, ShownPathToFileSystemPath) {
  struct Case {
    const char* shown;
    const char* expected;  // nullptr: names no file
  } cases[] = {
      {"/home/geo\\xy1", "/home/geo/xy1"},
      {"/home/geo/\\xy1", "/home/geo//xy1"},
      {"obiekt\\Protokol.tra", "obiekt/Protokol.tra"},
      {"c:\\\\xy1", nullptr},
      {"D:dane\\xy1", nullptr},
      {"1:\\xy1", "1:/xy1"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto p = fileSystemPath(c.shown);
    if (c.expected) {
      ASSERT_TRUE(p) << c.shown;
      EXPECT_EQ(*p, c.expected);
    } else {
      EXPECT_FALSE(p) << c.shown;
    }
  }
}

TEST(TextFiles, OutputFileWritesCrLfAndReportsFailures) {
  fs::path dir = fs::temp_directory_path() / ("tp-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    OutputFile f;
    f.open(dir.string() + "\\out.tra");
    f.line("a");
    f.line("");
    f.write("b\r\n");
    f.close();
    std::ifstream in(dir / "out.tra", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(s, "a\r\n\r\nb\r\n");
  }
  // A directory in the way: the open fails and names the file as shown.
  fs::create_directories(dir / "busy.tra");
  OutputFile busy;
  try {
    busy.open(dir.string() + "\\busy.tra");
    FAIL() << "opened a directory";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileError::Operation::Open);
    EXPECT_EQ(e.error(), EISDIR);
    EXPECT_NE(e.message().find(dir.string() + "\\busy.tra"), std::string::npos);
  }
  // A full disk: the failure shows at the latest when the file is closed.
  OutputFile full;
  full.open("/dev/full");
  bool failed = false;
  try {
    for (int i = 0; i < 100000; ++i) full.line("0123456789");
    full.close();
  } catch (const FileError& e) {
    failed = true;
    EXPECT_EQ(e.error(), ENOSPC);
    EXPECT_EQ(e.operation(), FileError::Operation::Write);
  }
  EXPECT_TRUE(failed);
  fs::remove_all(dir);
}

TEST(TextFiles, InputFileReadsAndRefusesDirectories) {
  fs::path dir = fs::temp_directory_path() / ("tp-in-" + std::to_string(::getpid()));
  fs::create_directories(dir / "xy1");
  InputFile in;
  EXPECT_THROW(in.open(dir.string() + "\\xy1"), FileError);
  EXPECT_THROW(in.open(dir.string() + "\\missing"), FileError);
  std::ofstream(dir / "xy2", std::ios::binary) << "A 1 2\n";
  in.open(dir.string() + "\\xy2");
  char buf[64];
  std::size_t n = in.read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "A 1 2\n");
  EXPECT_EQ(in.read(buf, sizeof buf), 0u);
  EXPECT_FALSE(shownPathExists(dir.string() + "\\xy1"));  // a directory is no list
  EXPECT_TRUE(shownPathExists(dir.string() + "\\xy2"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tp
