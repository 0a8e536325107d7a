#include "text/output_file.h"
#include "text/text_files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

// The reasons of the errors a file meets are Polish in every locale (the
// program's own table: a service or a script starts in the C locale), as
// a sentence on the message's second line; a reason outside the table is
// the system's in the user's language, letters included (a Polish locale
// built for the test with localedef into a private LOCPATH).
TEST(TextFiles, SystemReasonsArePolishInEveryLocale) {
  struct Case {
    int error;
    const char* line;  // the message's second line
  } cases[] = {
      {EACCES, "Brak dostępu"},
      {ENOENT, "Nie ma takiego pliku ani folderu"},
      {ENOSPC, "Brak miejsca na urządzeniu"},
      {EMFILE, "Za dużo otwartych plików"},
      {EROFS, "System plików tylko do odczytu"},
      {EDQUOT, "Przekroczony przydział miejsca na dysku"},
      {EFBIG, "Plik przekroczyłby największy dozwolony rozmiar (limit rozmiaru plików procesu, ulimit -f, albo "
              "systemu plików)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FileError(FileError::Operation::Write, "/dane/xy.tra", c.error).message(),
              std::string("Błąd zapisu pliku /dane/xy.tra\n") + c.line);
  }
  // Lower case where the reason continues a sentence.
  EXPECT_EQ(systemReason(EMFILE), "za dużo otwartych plików");
  // A reason the table lacks, in the C locale: the system's own.
  EXPECT_EQ(systemReason(EHOSTUNREACH), "No route to host");

  const fs::path dir = fs::temp_directory_path() / ("tp-locale-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string build = "localedef -i pl_PL -f UTF-8 " + (dir / "pl_PL.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0 || !fs::exists("/usr/share/locale/pl/LC_MESSAGES/libc.mo")) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no Polish locale can be built here (locales, libc-l10n)";
  }
  const char* oldPath = std::getenv("LOCPATH");
  const char* oldAll = std::getenv("LC_ALL");
  const std::string keepPath = oldPath ? oldPath : "", keepAll = oldAll ? oldAll : "";
  ::setenv("LOCPATH", dir.c_str(), 1);
  ::setenv("LC_ALL", "pl_PL.UTF-8", 1);
#if defined(__SANITIZE_ADDRESS__)
  // glibc keeps (and never frees) its copy of a LOCPATH it has seen.
  __lsan_disable();
#endif
  const std::string tabled = FileError(FileError::Operation::Open, "/dane/xy1", EACCES).message();
  const std::string outside = systemReason(EHOSTUNREACH);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  oldPath ? ::setenv("LOCPATH", keepPath.c_str(), 1) : ::unsetenv("LOCPATH");
  oldAll ? ::setenv("LC_ALL", keepAll.c_str(), 1) : ::unsetenv("LC_ALL");
  fs::remove_all(dir);
  EXPECT_EQ(tabled, "Nie można otworzyć pliku /dane/xy1\nBrak dostępu");
  EXPECT_NE(outside, "No route to host");
  EXPECT_FALSE(outside.empty());
  EXPECT_EQ(outside.find('?'), std::string::npos) << outside;
}

}  // namespace
}  // namespace tp
