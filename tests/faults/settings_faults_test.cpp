// promerix.ini in the settings folder as something that is no settings
// file: the run takes the default working folder "c:\", which names no
// file here, and is refused for the missing xy1 (status 3) -- it neither
// waits nor aborts.
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fault_support.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

BinaryRun runWithSettings(const Folder& settings, Limits limits = {}) {
  limits.environment.push_back("XDG_CONFIG_HOME=" + settings.path().string());
  limits.environment.push_back("XDG_CONFIG_DIRS=" + settings.path().string());
  return runBinary({"--run"}, limits);
}

TEST(SettingsFileFault, NoSettingsFileGivesTheDefaultFolder) {
  struct Case {
    const char* what;
    bool (*make)(const fs::path&);  // false: not possible here
  } cases[] = {
      {"a directory", [](const fs::path& p) { return fs::create_directory(p); }},
      {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"a dangling link", [](const fs::path& p) {
         fs::create_symlink(p.string() + ".none", p);
         return true;
       }},
      {"a link to a file nobody may read (a write-only sysfs attribute)",
       [](const fs::path& p) {
         for (const char* t : {"/sys/bus/pci/drivers_probe", "/sys/bus/platform/drivers_probe", "/sys/bus/cpu/uevent"}) {
           struct stat st;
           if (::stat(t, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0444) != 0) continue;
           fs::create_symlink(t, p);
           return true;
         }
         return false;
       }},
      {"a file without the section", [](const fs::path& p) {
         writeFile(p, "[Other]\r\npath=/tmp\r\n");
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder settings;
    if (!c.make(settings / "promerix.ini")) {
      std::cout << "[ skipped  ] promerix.ini as " << c.what << ": not available here\n";
      continue;
    }
    Limits limits;
    limits.seconds = 10;
    const BinaryRun r = runWithSettings(settings, limits);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, " *** BRAK PLIKU XY1 \n");
  }
}

TEST(SettingsFileFault, SettingsFileOfAGigabyteAndAHalfOfNulBytes) {
  // A sparse file: no section, no key, so the default folder.  A reader
  // that takes the whole file into memory aborts in a 1 GB address space.
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  Folder settings;
  {
    const int fd = ::open((settings / "promerix.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1536ll << 20), 0);
    ::close(fd);
  }
  Limits limits;
  limits.addressSpace = 1ull << 30;
  const BinaryRun r = runWithSettings(settings, limits);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, " *** BRAK PLIKU XY1 \n");

  // The same limit and a small settings file naming a real folder: the
  // limit alone stops nothing.
  Folder work;
  work.put("xy1", "1 100 200\n2 300 200\n");
  work.put("xy2", "1 5000100 6000200\n2 5000300 6000200\n");
  writeFile(settings / "promerix.ini", "[General]\r\npath=" + work.path().string() + "\r\n");
  const BinaryRun ok = runWithSettings(settings, limits);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(withoutWarnings(ok.err), "");
}

}  // namespace
}  // namespace tp::faults
