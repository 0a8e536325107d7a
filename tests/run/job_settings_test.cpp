#include "run/job_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tp {
namespace {

namespace fs = std::filesystem;

TEST(JobSettings, ReadFromTheKeysWithWhatIsLeftOutSaid) {
  using O = std::optional<std::string>;
  // Both systems or neither; blanks around a value do not count.
  JobSettingsRead r = jobSettingsFromValues(O(" EPSG:2173 "), O("EPSG:2177\r"), O("m0=0.03,check=0.1"), O("Jan Nowak"));
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.settings.sourceCrs, "EPSG:2173");
  EXPECT_EQ(r.settings.targetCrs, "EPSG:2177");
  ASSERT_TRUE(r.settings.tolerances.m0 && r.settings.tolerances.check);
  EXPECT_FALSE(r.settings.tolerances.smax);
  EXPECT_EQ(r.settings.tolerances.check->text, "0.1");
  EXPECT_EQ(r.settings.author, "Jan Nowak");
  EXPECT_EQ(jobSettingsSummary(r.settings), "PROJ: EPSG:2173 -> EPSG:2177;  tolerancje: m0=0.03,check=0.1");

  // No key at all: today's run, nothing to say.
  r = jobSettingsFromValues({}, {}, {}, {});
  EXPECT_TRUE(r.problems.empty());
  EXPECT_TRUE(r.settings == JobSettings{});
  EXPECT_EQ(jobSettingsSummary(r.settings), "");

  // One system alone converts nothing; a tolerance that is none is left
  // out; each is said.
  r = jobSettingsFromValues(O("EPSG:2173"), O("  "), O("m0=-1"), {});
  EXPECT_FALSE(r.settings.converts());
  EXPECT_FALSE(r.settings.tolerances.any());
  ASSERT_EQ(r.problems.size(), 2u);
  EXPECT_NE(r.problems[0].find("s_srs i t_srs"), std::string::npos) << r.problems[0];
  EXPECT_NE(r.problems[1].find("tolerancje"), std::string::npos) << r.problems[1];
}

TEST(JobSettings, TheDialogsTextsAreCheckedAndComeBack) {
  JobSettingsTexts t;
  t.sourceCrs = "EPSG:2173";
  JobSettings s;
  s.author = "zostaje";
  std::string why = jobSettingsFromTexts(t, s);
  EXPECT_NE(why.find("układ wtórny"), std::string::npos) << why;
  EXPECT_EQ(s.author, "zostaje");  // a refusal changes nothing
  t.sourceCrs.clear();
  t.targetCrs = "EPSG:2177";
  EXPECT_NE(jobSettingsFromTexts(t, s).find("układ pierwotny"), std::string::npos);

  // Each limit by the rules of --tolerance, named by its key.
  t.sourceCrs = "EPSG:2173";
  for (const char* bad : {"0", "-0.1", "0,03", "abc", "1001"}) {
    t.smax = bad;
    why = jobSettingsFromTexts(t, s);
    EXPECT_EQ(why.rfind("Tolerancja smax: ", 0), 0u) << bad << ": " << why;
  }
  t.m0 = " 0.030 ";
  t.smax = "";
  t.check = "0.12";
  t.author = " Anna Wiśniewska ";
  ASSERT_EQ(jobSettingsFromTexts(t, s), "");
  ASSERT_TRUE(s.tolerances.m0 && s.tolerances.check);
  EXPECT_FALSE(s.tolerances.smax);
  EXPECT_EQ(s.tolerances.m0->value, 0.03L);
  EXPECT_EQ(s.author, "Anna Wiśniewska");
  const JobSettingsTexts back = jobSettingsTexts(s);
  EXPECT_EQ(back.m0, "0.030");
  EXPECT_EQ(back.smax, "");
  EXPECT_EQ(back.check, "0.12");
  JobSettings again;
  ASSERT_EQ(jobSettingsFromTexts(back, again), "");
  EXPECT_TRUE(again == s);
}

// promerix.ini in a folder of its own, as the program looks for it.
class JobSettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tp-job-settings-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "home");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("XDG_CONFIG_HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root_ / "none").c_str(), 1);
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }
  fs::path ini() const { return root_ / "home" / "promerix.ini"; }
  void write(const std::string& text) { std::ofstream(ini(), std::ios::binary) << text; }
  std::string text() const {
    std::ifstream in(ini(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(JobSettingsFile, OnlyTheChangedKeysAreWrittenAndAnEmptySettingRemovesItsKey) {
  // Nothing set and nothing changed: no file comes into being.
  JobSettings none;
  ASSERT_EQ(saveJobSettings(none, none), "");
  EXPECT_FALSE(fs::exists(ini()));

  const std::string before = "; notatka\r\n[General]\r\npath=/praca\r\nwykonawca=Jan Nowak\r\n[Inne]\r\nt_srs=zostaje\r\n";
  write(before);
  JobSettings read = readJobSettings().settings;
  EXPECT_EQ(read.author, "Jan Nowak");
  EXPECT_FALSE(read.converts());  // the key of another section is not ours
  ASSERT_EQ(saveJobSettings(read, read), "");
  EXPECT_EQ(text(), before);  // unchanged settings: the file as it was, byte for byte

  JobSettings now = read;
  now.sourceCrs = "EPSG:2173";
  now.targetCrs = "EPSG:2177";
  std::string why;
  ASSERT_TRUE(parseTolerances("m0=0.03,smax=0.08", now.tolerances, why)) << why;
  ASSERT_EQ(saveJobSettings(read, now), "");
  EXPECT_EQ(text(),
            "; notatka\r\n[General]\r\npath=/praca\r\nwykonawca=Jan Nowak\r\ns_srs=EPSG:2173\r\nt_srs=EPSG:2177\r\n"
            "tolerancje=m0=0.03,smax=0.08\r\n[Inne]\r\nt_srs=zostaje\r\n");
  EXPECT_TRUE(readJobSettings().settings == now);

  // Settings made empty again: their keys go, every other line stays.
  ASSERT_EQ(saveJobSettings(now, none), "");
  EXPECT_EQ(text(), "; notatka\r\n[General]\r\npath=/praca\r\n[Inne]\r\nt_srs=zostaje\r\n");
}

TEST(JobSettings, RemovingKeysAddsNoSection) {
  EXPECT_EQ(settingsTextWithValues("[Inne]\nx=1\n", {{"s_srs", std::nullopt}}), "[Inne]\nx=1\n");
  EXPECT_EQ(settingsTextWithValues("[Inne]\nx=1\n", {{"s_srs", "EPSG:2173"}}), "[Inne]\nx=1\n[General]\ns_srs=EPSG:2173\n");
  // A repeated key goes with the first (only the first is read).
  EXPECT_EQ(settingsTextWithValues("[General]\ns_srs=a\nS_SRS=b\n", {{"s_srs", "c"}}), "[General]\ns_srs=c\n");
}

}  // namespace
}  // namespace tp
