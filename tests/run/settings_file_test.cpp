#include "run/settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tp {
namespace {

namespace fs = std::filesystem;

TEST(SettingsFile, IniValueAsTheWindowsReaderMatchesIt) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: no value
  } cases[] = {
      {"[General]\npath=/home/geo/obiekt\n", "/home/geo/obiekt"},
      {"[general]\r\nPATH=c:\\robocze\\\r\n", "c:\\robocze\\"},          // case-insensitive, CR removed
      {"[General]\npath = /a b \n", " /a b "},                            // after the first "=", untrimmed
      {"[General]\npath=a=b\n", "a=b"},
      {"[Other]\npath=/x\n[General]\npath=/y", "/y"},                     // last line without its end
      {"[General]\nkey=1\n[Other]\npath=/x\n", nullptr},
      {"path=/x\n[General]\n", nullptr},
      {"[General]\n", nullptr},
      {"", nullptr},
      {"[General]\npath=\n", ""},
      {"[General]\nname=1\n[General]\npath=/second\n", nullptr},          // only the first section counts
      {"  [ General ]  \n  path=/z\n", "/z"},
  };
  for (const Case& c : cases) {
    auto v = iniValue(c.text, "General", "path");
    SCOPED_TRACE(c.text);
    if (c.expected) {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, c.expected);
    } else {
      EXPECT_FALSE(v.has_value());
    }
  }
}

TEST(SettingsFile, LongValuesAreReadWhole) {
  std::string folder = "/" + std::string(5000, 'k');
  auto v = iniValue("[General]\npath=" + folder + "\n", "General", "path");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, folder);
}

TEST(SettingsFile, DecodesUtf8OrWindows1250) {
  EXPECT_EQ(decodeSettingsValue("/dane/Łódź"), "/dane/Łódź");
  EXPECT_EQ(decodeSettingsValue("/dane/\xA3\xF3\x64\x9F"), "/dane/Łódź");  // the same in Windows-1250
}

class SettingsLookup : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tp-settings-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "dir1");
    fs::create_directories(root_ / "dir2");
    saveEnv("XDG_CONFIG_HOME");
    saveEnv("XDG_CONFIG_DIRS");
    ::setenv("XDG_CONFIG_HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", ((root_ / "dir1").string() + ":" + (root_ / "dir2").string()).c_str(), 1);
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }
  void saveEnv(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SettingsLookup, FirstFileFoundInSearchOrderIsRead) {
  EXPECT_EQ(readWorkingFolder(), "c:\\");
  write(root_ / "dir2" / "promerix.ini", "[General]\npath=/from/dir2\n");
  EXPECT_EQ(readWorkingFolder(), "/from/dir2");
  write(root_ / "dir1" / "promerix.ini", "[General]\npath=/from/dir1\n");
  EXPECT_EQ(readWorkingFolder(), "/from/dir1");
  write(root_ / "home" / "promerix.ini", "[General]\nother=1\n");
  EXPECT_EQ(readWorkingFolder(), "c:\\");  // the first file found is read, even without the key
  write(root_ / "home" / "promerix.ini", "\xEF\xBB\xBF[General]\r\npath=/z BOM\r\n");
  EXPECT_EQ(readWorkingFolder(), "/z BOM");
}

TEST_F(SettingsLookup, DefaultsWhenVariablesAreUnset) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
  auto folders = settingsSearchFolders();
  ASSERT_GE(folders.size(), 1u);
  EXPECT_EQ(folders.back(), "/etc/xdg");
  if (const char* home = std::getenv("HOME")) {
    EXPECT_EQ(folders.front(), std::string(home) + "/.config");
  }
}

}  // namespace
}  // namespace tp
