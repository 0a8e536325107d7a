// The one way the program writes a file (text/output_file.h): what stands
// at the name (a link, a hard link, a device, a FIFO, a read-only file)
// and what becomes of it, permissions kept, the folder where no new file
// can be made, and the temporaries a killed writer leaves behind.  The
// cases of another user are set up as root and run as "nobody" in a child
// process.
#include "text/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "temp_folder.h"
#include "text/output_set.h"
#include "text/temporary_names.h"

namespace tp {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

constexpr uid_t kNobody = 65534;

struct stat lstatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// Writes text to file by the rules as a path the user named, in a child
// process that drops to "nobody" when run as root; true when it succeeded.
// fileLimit: the largest file the child may write (0: no limit).
bool writeAsNobody(const fs::path& file, const std::string& text, rlim_t fileLimit = 0) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (fileLimit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{fileLimit, fileLimit};
      if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(2);
    }
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(2);
    try {
      writeWholeFile(file.string(), file.string(), text, Naming::User);
    } catch (const FileError&) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class AsNobody : public testing::Test {
 protected:
  void SetUp() override {
    if (::getuid() != 0) GTEST_SKIP() << "the cases are set up as root for the user nobody";
    ::chmod(root_.path().c_str(), 0755);
  }
  void TearDown() override {
    for (const char* f : {"shared", "closed", "sticky"}) ::chmod((root_ / f).c_str(), 0755);
  }
  // A folder and a file in it, both nobody's unless told otherwise.
  fs::path make(const char* folder, mode_t folderMode, mode_t fileMode, uid_t fileOwner = kNobody) {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    const fs::path file = dir / "xy1";
    writeFile(file, "stare\r\n");
    EXPECT_EQ(::chown(file.c_str(), fileOwner, kNobody), 0);
    ::chmod(file.c_str(), fileMode);
    EXPECT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    ::chmod(dir.c_str(), folderMode);
    return file;
  }
  std::size_t entries(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
    return n;
  }
  TempFolder root_{"writer"};
};

TEST_F(AsNobody, WritableFolderGetsANewFileWithTheOldPermissions) {
  const fs::path file = make("own", 0755, 0640);
  const ino_t before = lstatOf(file).st_ino;
  ASSERT_TRUE(writeAsNobody(file, "nowe\r\n"));
  EXPECT_EQ(readFile(file), "nowe\r\n");
  EXPECT_NE(lstatOf(file).st_ino, before);  // a new file took the name
  EXPECT_EQ(lstatOf(file).st_mode & 0777, 0640u);
  EXPECT_EQ(entries(file.parent_path()), 1u);  // no temporary left
}

TEST_F(AsNobody, FolderWithoutRoomForANewFileWritesTheFileInPlace) {
  const fs::path file = make("shared", 0555, 0644);
  const ino_t before = lstatOf(file).st_ino;
  ASSERT_TRUE(writeAsNobody(file, "dłuższy nowy tekst\r\n"));
  EXPECT_EQ(readFile(file), "dłuższy nowy tekst\r\n");
  EXPECT_EQ(lstatOf(file).st_ino, before);
  ASSERT_TRUE(writeAsNobody(file, "x\r\n"));  // shorter: the rest is cut
  EXPECT_EQ(readFile(file), "x\r\n");
  EXPECT_EQ(entries(file.parent_path()), 1u);
  // In place, a text the file may not grow to fails before anything of
  // the old text is overwritten.
  EXPECT_FALSE(writeAsNobody(file, std::string(100000, 'x'), 4096));
  EXPECT_EQ(readFile(file), "x\r\n");
}

TEST_F(AsNobody, ReadOnlyFilesAndOtherUsersFiles) {
  // Nothing writable: refused, the file whole.
  const fs::path closed = make("closed", 0555, 0444);
  EXPECT_FALSE(writeAsNobody(closed, "nowe\r\n"));
  EXPECT_EQ(readFile(closed), "stare\r\n");
  // Another user's file nobody may write: refused though the folder is
  // writable.
  const fs::path foreign = make("foreign", 0777, 0644, 0);
  EXPECT_FALSE(writeAsNobody(foreign, "nowe\r\n"));
  EXPECT_EQ(readFile(foreign), "stare\r\n");
  // Writable by all: replaced by nobody's own file, with its permissions.
  ::chmod(foreign.c_str(), 0666);
  ASSERT_TRUE(writeAsNobody(foreign, "nowe\r\n"));
  EXPECT_EQ(readFile(foreign), "nowe\r\n");
  EXPECT_EQ(lstatOf(foreign).st_uid, kNobody);
  EXPECT_EQ(lstatOf(foreign).st_mode & 0777, 0666u);
  // In a sticky folder only its owner may replace it: written in place, it
  // stays root's.
  const fs::path sticky = make("sticky", 01777, 0666, 0);
  ASSERT_EQ(::chown(sticky.parent_path().c_str(), 0, 0), 0);
  const ino_t before = lstatOf(sticky).st_ino;
  ASSERT_TRUE(writeAsNobody(sticky, "nowe\r\n"));
  EXPECT_EQ(readFile(sticky), "nowe\r\n");
  EXPECT_EQ(lstatOf(sticky).st_ino, before);
  EXPECT_EQ(lstatOf(sticky).st_uid, 0u);
}

// A file with no write permission for anybody is refused for root too,
// before anything is written; a hard link's other name keeps the old
// bytes; a link is replaced, never written through.
TEST(OutputFileRules, ReadOnlyHardLinkAndLink) {
  TempFolder f("writer");
  const fs::path ro = f / "ro.tra";
  writeFile(ro, "stare\r\n");
  ::chmod(ro.c_str(), 0444);
  EXPECT_THROW(writeWholeFile(ro.string(), ro.string(), "nowe\r\n", Naming::Program), FileError);
  EXPECT_EQ(readFile(ro), "stare\r\n");
  EXPECT_EQ(f.names(), std::vector<std::string>({"ro.tra"}));

  const fs::path linked = f / "a.tra", snapshot = f / "snapshot";
  writeFile(linked, "stare\r\n");
  fs::create_hard_link(linked, snapshot);
  writeWholeFile(linked.string(), linked.string(), "nowe\r\n", Naming::User);
  EXPECT_EQ(readFile(linked), "nowe\r\n");
  EXPECT_EQ(readFile(snapshot), "stare\r\n");

  const fs::path victim = f / "victim", link = f / "link.tra";
  writeFile(victim, "ofiara\n");
  fs::create_symlink("victim", link);
  for (Naming n : {Naming::Program, Naming::User}) {
    writeWholeFile(link.string(), link.string(), "nowe\r\n", n);
    EXPECT_EQ(readFile(victim), "ofiara\n");
    EXPECT_TRUE(S_ISREG(lstatOf(link).st_mode));
    fs::remove(link);
    fs::create_symlink("victim", link);
  }
}

// A character device or FIFO the user named is what the user asked to
// write to: written directly, also through a link, and left what it is;
// under a name of the program's own it is replaced.
TEST(OutputFileRules, DevicesAndFifos) {
  TempFolder f("writer");
  const fs::path null = f / "null";
  fs::create_symlink("/dev/null", null);
  const struct stat devBefore = lstatOf("/dev/null");
  writeWholeFile("/dev/null", "/dev/null", "nic\n", Naming::User);
  writeWholeFile(null.string(), null.string(), "nic\n", Naming::User);
  const struct stat devAfter = lstatOf("/dev/null");
  EXPECT_TRUE(S_ISCHR(devAfter.st_mode));
  EXPECT_EQ(devAfter.st_rdev, devBefore.st_rdev);
  EXPECT_EQ(devAfter.st_ino, devBefore.st_ino);
  EXPECT_TRUE(fs::is_symlink(null));

  const fs::path fifo = f / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Nobody reads: an error at once, not a wait.
  try {
    writeWholeFile(fifo.string(), fifo.string(), "x", Naming::User);
    ADD_FAILURE() << "wrote into a FIFO without a reader";
  } catch (const FileError& e) {
    EXPECT_EQ(e.error(), ENXIO);
  }
  std::string got;
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::thread drain([&] {
    char buf[256];
    for (int idle = 0; idle < 400 && got.size() < 6; ++idle) {
      const ssize_t n = ::read(reader, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  writeWholeFile(fifo.string(), fifo.string(), "potok\n", Naming::User);
  drain.join();
  ::close(reader);
  EXPECT_EQ(got, "potok\n");
  EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));

  writeWholeFile(fifo.string(), fifo.string(), "plik\r\n", Naming::Program);
  EXPECT_TRUE(S_ISREG(lstatOf(fifo).st_mode));
  EXPECT_EQ(readFile(fifo), "plik\r\n");

  // A socket is nothing to write a text to.
  const fs::path sock = f / "sock";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_THROW(writeWholeFile(sock.string(), sock.string(), "x", Naming::User), FileError);
  ::close(s);
  EXPECT_TRUE(S_ISSOCK(lstatOf(sock).st_mode));
}

// The process id of a process that has ended.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A temporary name as another process would have made it.
std::string temporaryOf(const std::string& name, pid_t pid, const char* host = nullptr) {
  std::string t = temporaryName(name);
  const std::size_t mark = t.rfind(".tp~");
  const std::size_t hostEnd = t.find('~', mark + 4), bootEnd = t.find('~', hostEnd + 1), pidEnd = t.find('~', bootEnd + 1);
  t.replace(bootEnd + 1, pidEnd - bootEnd - 1, std::to_string(pid));
  if (host) t.replace(mark + 4, hostEnd - mark - 4, host);
  return t;
}

TEST(OutputFileRules, OnlyTheTemporariesOfEndedProcessesAreRemoved) {
  TempFolder f("writer");
  const pid_t ended = endedProcess();
  const std::string stale = temporaryOf("xy.tra", ended);
  const std::string staleFolder = temporaryOf("mapa.shp", ended);
  const std::string live = temporaryOf("xy.tra", ::getpid());
  const std::string elsewhere = temporaryOf("xy.tra", ended, "0badc0de");
  // The user's own hidden files, and names of the form earlier versions
  // of the program used.
  const std::vector<std::string> users{".xy.tra.backup", ".Protokol.tra.wersja", ".err.tra.stare1", ".xy.tra.Ab12Cd",
                                       ".mapa.shp.tmp-Ab12Cd"};
  for (const std::string& n : users) writeFile(f / n, "moje\n");
  writeFile(f / stale, "stary\n");
  writeFile(f / live, "w toku\n");
  writeFile(f / elsewhere, "inny komputer\n");
  fs::create_directories(f / staleFolder / "warstwa");
  writeFile(f / staleFolder / "warstwa" / "a.shp", "x");
  writeFile(f / "poza", "nie ruszać\n");
  fs::create_symlink("../../poza", f / staleFolder / "warstwa" / "link");

  writeWholeFile((f / "xy.tra").string(), (f / "xy.tra").string(), "nowe\r\n", Naming::Program);

  EXPECT_FALSE(fs::exists(fs::symlink_status(f / stale)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(f / staleFolder)));
  EXPECT_EQ(readFile(f / "poza"), "nie ruszać\n");
  EXPECT_EQ(readFile(f / live), "w toku\n");
  EXPECT_EQ(readFile(f / elsewhere), "inny komputer\n");
  for (const std::string& n : users) EXPECT_EQ(readFile(f / n), "moje\n") << n;
  EXPECT_EQ(readFile(f / "xy.tra"), "nowe\r\n");
}

}  // namespace
}  // namespace tp
