#include "run/settings_file.h"

#include <algorithm>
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

// The windows open on the home folder when the settings name no folder
// of this system, and say why.
TEST_F(SettingsLookup, WindowsFallBackToTheHomeFolder) {
  const std::string work = (root_ / "obiekt").string();
  fs::create_directories(work);
  struct Case {
    const char* ini;  // nullptr: no file
    std::string folder;
    bool note;
  } cases[] = {
      {nullptr, "HOME", true},
      {"[General]\npath=c:\\\n", "HOME", true},
      {"[General]\nother=1\n", "HOME", true},
      {"[General]\npath=/nie/ma/takiego\n", "HOME", true},
      {"[General]\npath=WORK\n", work, false},
  };
  saveEnv("HOME");
  ::setenv("HOME", (root_ / "dom").c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "(no file)");
    fs::remove(root_ / "home" / "promerix.ini");
    if (c.ini) {
      std::string text = c.ini;
      if (auto at = text.find("WORK"); at != std::string::npos) text.replace(at, 4, work);
      write(root_ / "home" / "promerix.ini", text);
    }
    const WindowsFolder w = windowsWorkingFolder();
    EXPECT_EQ(w.folder, c.folder == "HOME" ? (root_ / "dom").string() : c.folder);
    EXPECT_EQ(w.note.empty(), !c.note);
  }
  EXPECT_EQ(readWorkingFolder(), work);  // the headless command reads the file as before
}

TEST(SettingsFile, TextWithFolderKeepsTheOtherLines) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", "[General]\npath=/n\nrecent1=/n\nrecent2=/o\nrecent3=\nrecent4=\nrecent5=\n"},
      {"[Other]\r\nx=1\r\n",
       "[Other]\r\nx=1\r\n[General]\r\npath=/n\r\nrecent1=/n\r\nrecent2=/o\r\nrecent3=\r\nrecent4=\r\nrecent5=\r\n"},
      {"; notatka\n[general]\nPATH = c:\\\nkolor=2\nrecent2=/stary\n[Inne]\npath=/zostaje\n",
       "; notatka\n[general]\npath=/n\nkolor=2\nrecent2=/o\nrecent1=/n\nrecent3=\nrecent4=\nrecent5=\n[Inne]\npath=/zostaje\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(settingsTextWithFolder(c.text, "/n", {"/n", "/o"}), c.expected);
  }
  // The recent list alone: the folder's line as it was.
  EXPECT_EQ(settingsTextWithRecent("[General]\npath=/p\nrecent1=/gone\nrecent2=/o\n", {"/o"}),
            "[General]\npath=/p\nrecent1=/o\nrecent2=\nrecent3=\nrecent4=\nrecent5=\n");
}

TEST(SettingsFile, RecentListNewestFirstWithoutRepeats) {
  EXPECT_EQ(withRecentFolder({}, "/a"), std::vector<std::string>({"/a"}));
  EXPECT_EQ(withRecentFolder({"/b", "/a", "/c"}, "/a"), std::vector<std::string>({"/a", "/b", "/c"}));
  EXPECT_EQ(withRecentFolder({"/1", "/2", "/3", "/4", "/5"}, "/6"),
            std::vector<std::string>({"/6", "/1", "/2", "/3", "/4"}));
}

// A chosen folder is written into the user's promerix.ini, which then
// gives it back; a folder whose name is not UTF-8 keeps its bytes; the
// lines of a file found further down the search keep their place.
TEST_F(SettingsLookup, SavedFolderIsReadBack) {
  write(root_ / "dir1" / "promerix.ini", "[General]\npath=/stary\nkolor=2\n");
  const std::string odd = (root_ / "\xA3\xF3\x64\x9F").string();
  fs::create_directories(odd);
  ASSERT_EQ(saveWorkingFolder(odd, {odd, "/stary"}), "");
  EXPECT_EQ(readWorkingFolder(), odd);
  EXPECT_EQ(readRecentFolders(), std::vector<std::string>({odd, "/stary"}));
  std::ifstream in(root_ / "home" / "promerix.ini", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("kolor=2\n"), std::string::npos);
  std::size_t leftovers = 0;
  for (const auto& e : fs::directory_iterator(root_ / "home")) leftovers += e.path().filename() != "promerix.ini";
  EXPECT_EQ(leftovers, 0u);

  // A file that cannot be replaced stays as it was.
  fs::remove(root_ / "home" / "promerix.ini");
  fs::create_directories(root_ / "home" / "promerix.ini" / "x");
  EXPECT_NE(saveWorkingFolder("/nowy", {"/nowy"}), "");
  EXPECT_TRUE(fs::is_directory(root_ / "home" / "promerix.ini" / "x"));
}

// A promerix.ini kept in a folder of settings files and linked into the
// settings folder stays a link: the chosen folder is written where the
// link leads (through a chain, and also where it leads to no file yet),
// and a target that may not be written is refused as it stands.
TEST_F(SettingsLookup, LinkedSettingsFileIsWrittenWhereTheLinkLeads) {
  const fs::path ini = root_ / "home" / "promerix.ini";
  const fs::path dotfiles = root_ / "dotfiles";
  fs::create_directories(dotfiles);
  const auto text = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto names = [](const fs::path& dir) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in home -> its target, the first is promerix.ini
    const char* target;                                       // the file in dotfiles, or nullptr: none yet
  } cases[] = {
      {"a relative link", {{"promerix.ini", "../dotfiles/promerix.ini"}}, "promerix.ini"},
      {"a chain of links", {{"promerix.ini", "drugie"}, {"drugie", (dotfiles / "promerix.ini").string()}}, "promerix.ini"},
      {"a link to no file yet", {{"promerix.ini", "../dotfiles/nowy.ini"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(root_ / "home")) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(dotfiles)) fs::remove(e.path());
    if (c.target) write(dotfiles / c.target, "[General]\npath=/stary\nkolor=2\n");
    for (const auto& [name, to] : c.links) fs::create_symlink(to, root_ / "home" / name);
    const std::vector<std::string> homeBefore = names(root_ / "home");
    ASSERT_EQ(saveWorkingFolder("/nowy", {"/nowy", "/stary"}), "");
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(fs::read_symlink(ini), c.links.front().second);
    const fs::path written = dotfiles / (c.target ? c.target : "nowy.ini");
    EXPECT_FALSE(fs::is_symlink(written));
    EXPECT_NE(text(written).find("path=/nowy\n"), std::string::npos) << text(written);
    if (c.target) {
      EXPECT_NE(text(written).find("kolor=2\n"), std::string::npos);
    }
    EXPECT_EQ(readWorkingFolder(), "/nowy");
    EXPECT_EQ(names(root_ / "home"), homeBefore);
    EXPECT_EQ(names(dotfiles), std::vector<std::string>({written.filename().string()}));
  }

  // Refused, and nothing changes: a target nobody may write, a loop.
  write(dotfiles / "promerix.ini", "[General]\npath=/stary\n");
  fs::permissions(dotfiles / "promerix.ini", fs::perms::owner_read);
  fs::remove(ini);
  fs::create_symlink("../dotfiles/promerix.ini", ini);
  EXPECT_NE(saveWorkingFolder("/nowy", {"/nowy"}).find("dotfiles/promerix.ini"), std::string::npos);
  EXPECT_EQ(text(dotfiles / "promerix.ini"), "[General]\npath=/stary\n");
  fs::remove(ini);
  fs::create_symlink("promerix.ini", ini);
  EXPECT_NE(saveWorkingFolder("/nowy", {"/nowy"}), "");
  EXPECT_EQ(fs::read_symlink(ini), "promerix.ini");
  EXPECT_EQ(names(root_ / "home"), std::vector<std::string>({"promerix.ini"}));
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
