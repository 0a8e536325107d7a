// Faults of the file system around a run of the real binary
// (transformacja --run --folder DIR): what it says, its exit status, and
// that the lists -- and every file the run had not reached -- keep their
// bytes.  The messages are the C locale's (runBinary sets LC_ALL=C).
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fault_support.h"

namespace tp::faults {
namespace {

namespace fs = std::filesystem;

const char* const kOutputs[] = {"Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};  // opening order

// Four control points (the second list is the first moved by 5 000 000,
// 6 000 000) and one invalid coordinate: a complete run ends with status 1.
const std::string kXy1 = "1 100.00 200.00\n2 300.00 200.00\n3 300.00 400.00\n4 100.00 400.00\n5 250.5 abc\n";
const std::string kXy2 =
    "1 5000100.00 6000200.00\n2 5000300.00 6000200.00\n3 5000300.00 6000400.00\n4 5000100.00 6000400.00\n";

// Lists whose every output passes the 64 KiB write buffer during the run:
// 3 000 points, and 2 000 invalid coordinates for err.tra.
std::string bigXy1() {
  std::string s = kXy1;
  for (int i = 1; i <= 3000; ++i) s += "P" + std::to_string(i) + " " + std::to_string(i) + ".25 " + std::to_string(2 * i) + ".5\n";
  for (int i = 1; i <= 2000; ++i) s += "Q" + std::to_string(i) + " 1.0 bad\n";
  return s;
}

std::string shown(const Folder& f, const char* name) { return f.path().string() + "\\" + name; }

void putOldOutputs(const Folder& f) {
  for (const char* o : kOutputs) f.put(o, std::string("old ") + o + "\r\n");
}

BinaryRun run(const fs::path& folder) { return runBinary({"--run", "--folder", folder.string()}); }

TEST(RefusedRun, WorkingFolderThatIsNoFolder) {
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
  } cases[] = {
      {"missing", [](const fs::path&) {}},
      {"a regular file", [](const fs::path& p) { writeFile(p, "A 1 2\n"); }},
      {"a dangling symbolic link", [](const fs::path& p) { fs::create_symlink(p.string() + "-nowhere", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder parent;
    const fs::path folder = parent / "obiekt";
    c.make(folder);
    const auto before = parent.names();
    const std::string bytes = fs::is_regular_file(folder) ? readFile(folder) : "";
    const BinaryRun r = run(folder);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, " *** BRAK PLIKU XY1 \n");
    EXPECT_EQ(r.out, blankMonitor());
    EXPECT_EQ(parent.names(), before);  // nothing created beside it
    if (fs::is_regular_file(folder)) {
      EXPECT_EQ(readFile(folder), bytes);
    }
  }
}

TEST(RefusedRun, ListThatIsNoFile) {
  struct Case {
    const char* list;
    const char* what;
    void (*make)(const fs::path&);
    const char* message;
  } cases[] = {
      {"xy1", "a directory", [](const fs::path& p) { fs::create_directory(p); }, " *** BRAK PLIKU XY1 \n"},
      {"xy2", "a directory", [](const fs::path& p) { fs::create_directory(p); }, " *** BRAK PLIKU XY2 \n"},
      {"xy1", "a link to a directory", [](const fs::path& p) { fs::create_directory_symlink("/tmp", p); },
       " *** BRAK PLIKU XY1 \n"},
      {"xy1", "a dangling link", [](const fs::path& p) { fs::create_symlink(p.string() + ".none", p); },
       " *** BRAK PLIKU XY1 \n"},
      {"xy2", "a dangling link", [](const fs::path& p) { fs::create_symlink(p.string() + ".none", p); },
       " *** BRAK PLIKU XY2 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.what);
    Folder f;
    const bool first = std::string(c.list) == "xy1";
    f.put(first ? "xy2" : "xy1", first ? kXy2 : kXy1);
    c.make(f / c.list);
    putOldOutputs(f);
    const BinaryRun r = run(f.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, blankMonitor());
    EXPECT_EQ(f.file(first ? "xy2" : "xy1"), first ? kXy2 : kXy1);
    for (const char* o : kOutputs) EXPECT_EQ(f.file(o), std::string("old ") + o + "\r\n") << o;
  }
}

// A regular file that no process may open for reading, root included: a
// write-only attribute of sysfs (opened here for reading only).
std::string unreadableFile() {
  for (const char* bus : {"pci", "platform", "cpu", "nd", "serial-base"}) {
    for (const char* name : {"drivers_probe", "uevent"}) {
      const std::string p = std::string("/sys/bus/") + bus + "/" + name;
      struct stat st;
      if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0444) != 0) continue;
      const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        continue;
      }
      if (errno == EACCES) return p;
    }
  }
  return {};
}

TEST(FileError, ListThatCannotBeOpened) {
  const std::string target = unreadableFile();
  if (target.empty()) GTEST_SKIP() << "no write-only sysfs attribute here to stand for an unreadable list";
  for (const char* list : {"xy1", "xy2"}) {
    SCOPED_TRACE(list);
    Folder f;
    const bool first = std::string(list) == "xy1";
    f.put(first ? "xy2" : "xy1", first ? kXy2 : kXy1);
    fs::create_symlink(target, f / list);
    putOldOutputs(f);
    const BinaryRun r = run(f.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Nie można otworzyć pliku " + shown(f, list) + "\nPermission denied\n");
    EXPECT_EQ(r.out, blankMonitor());
    EXPECT_EQ(f.file(first ? "xy2" : "xy1"), first ? kXy2 : kXy1);
    // The lists are opened before the outputs: none of these was touched.
    for (const char* o : kOutputs) EXPECT_EQ(f.file(o), std::string("old ") + o + "\r\n") << o;
  }
}

TEST(FileError, ListThatFailsWhileRead) {
  // Reading /proc/self/mem from offset 0 fails with EIO in every process.
  {
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    char c;
    const bool fails = fd >= 0 && ::read(fd, &c, 1) < 0 && errno == EIO;
    if (fd >= 0) ::close(fd);
    if (!fails) GTEST_SKIP() << "/proc/self/mem does not fail a read here";
  }
  for (const char* list : {"xy1", "xy2"}) {
    SCOPED_TRACE(list);
    Folder f;
    const bool first = std::string(list) == "xy1";
    f.put(first ? "xy2" : "xy1", first ? kXy2 : kXy1);
    fs::create_symlink("/proc/self/mem", f / list);
    const BinaryRun r = run(f.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Błąd odczytu pliku " + shown(f, list) + "\nInput/output error\n");
    EXPECT_EQ(r.err.find("Koniec"), std::string::npos);
    EXPECT_EQ(f.file(first ? "xy2" : "xy1"), first ? kXy2 : kXy1);
    EXPECT_EQ(fs::read_symlink(f / list), "/proc/self/mem");
  }
}

TEST(FileError, OutputNameOccupiedByADirectory) {
  for (int blocked = 0; blocked < 5; ++blocked) {
    const char* name = kOutputs[blocked];
    SCOPED_TRACE(name);
    Folder f;
    f.put("xy1", kXy1);
    f.put("xy2", kXy2);
    putOldOutputs(f);
    fs::remove(f / name);
    fs::create_directory(f / name);
    const BinaryRun r = run(f.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Nie można otworzyć pliku " + shown(f, name) + "\nIs a directory\n");
    EXPECT_EQ(r.out, blankMonitor());  // stopped before the protocol head
    EXPECT_EQ(f.file("xy1"), kXy1);
    EXPECT_EQ(f.file("xy2"), kXy2);
    EXPECT_TRUE(fs::is_directory(f / name));
    EXPECT_TRUE(fs::is_empty(f / name));
    // Opened (and so emptied) before the failing one, nothing written to
    // them; the later ones were never opened.
    for (int o = 0; o < 5; ++o) {
      if (o == blocked) continue;
      EXPECT_EQ(f.file(kOutputs[o]), o < blocked ? "" : std::string("old ") + kOutputs[o] + "\r\n") << kOutputs[o];
    }
  }
}

TEST(FileError, OutputNameThatNamesNoCreatableFile) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& output);
    const char* reason;
  } cases[] = {
      {"a link to itself", [](const fs::path& o) { fs::create_symlink(o.filename(), o); },
       "Too many levels of symbolic links"},
      {"a link into a missing folder", [](const fs::path& o) { fs::create_symlink("missing/folder/file", o); },
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (int blocked = 0; blocked < 5; ++blocked) {
      const char* name = kOutputs[blocked];
      SCOPED_TRACE(std::string(name) + " is " + c.what);
      Folder f;
      f.put("xy1", kXy1);
      f.put("xy2", kXy2);
      c.make(f / name);
      const BinaryRun r = run(f.path());
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err, "Nie można otworzyć pliku " + shown(f, name) + "\n" + c.reason + "\n");
      EXPECT_EQ(f.file("xy1"), kXy1);
      EXPECT_EQ(f.file("xy2"), kXy2);
      EXPECT_TRUE(fs::is_symlink(f / name));
      EXPECT_FALSE(fs::exists(f / "missing"));
    }
  }
}

bool isPrefix(const std::string& part, const std::string& whole) { return whole.compare(0, part.size(), part) == 0; }

// An output with the folder's own path (the protocol head names it)
// written as "<folder>", so outputs of two folders compare.
std::string inFolder(const Folder& f, const char* name) {
  std::string text = f.file(name);
  const std::string path = f.path().string();
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
    text.replace(at, path.size(), "<folder>");
  return text;
}

TEST(FileError, FullDiskAtEveryOutput) {
  struct Lists {
    const char* what;
    std::string xy1;
    bool failsMidRun;  // the output passes its buffer before the closing
  } sizes[] = {{"small lists (the write fails when the file is closed)", kXy1, false},
               {"large lists (the write fails during the run)", bigXy1(), true}};
  for (const Lists& lists : sizes) {
    // The same run on a disk with room: what a complete run writes.
    Folder good;
    good.put("xy1", lists.xy1);
    good.put("xy2", kXy2);
    const BinaryRun complete = run(good.path());
    ASSERT_EQ(complete.status, 1) << complete.err;  // the invalid coordinate shows the panel
    ASSERT_EQ(complete.err, "Koniec\n");
    for (const char* o : kOutputs) ASSERT_FALSE(good.file(o).empty()) << o;
    if (lists.failsMidRun) {
      for (const char* o : kOutputs) ASSERT_GT(good.file(o).size(), 65536u) << o;
    }

    for (const char* full : kOutputs) {
      SCOPED_TRACE(std::string(lists.what) + ", " + full + " -> /dev/full");
      Folder f;
      f.put("xy1", lists.xy1);
      f.put("xy2", kXy2);
      fs::create_symlink("/dev/full", f / full);
      const BinaryRun r = run(f.path());
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err, "Błąd zapisu pliku " + shown(f, full) + "\nNo space left on device\n");
      EXPECT_EQ(f.file("xy1"), lists.xy1);
      EXPECT_EQ(f.file("xy2"), kXy2);
      EXPECT_TRUE(fs::is_symlink(f / full));
      EXPECT_TRUE(fs::is_character_file(f / full));
      // Nothing is written after the failure: every other output holds at
      // most the beginning of what a complete run writes there.
      for (const char* o : kOutputs) {
        if (o == full) continue;
        EXPECT_TRUE(isPrefix(inFolder(f, o), inFolder(good, o))) << o;
      }
      if (lists.failsMidRun && std::string(full) != "Protokol.tra") {
        EXPECT_LT(f.file("Protokol.tra").size(), good.file("Protokol.tra").size());
      }
    }
  }
}

TEST(FileError, ReadOnlyFolder) {
  // Root writes past permission bits, but not past the immutable attribute
  // (ext2/3/4, XFS, Btrfs ...).  Permission bits stop an ordinary user: as
  // root the binary is run as "nobody" (65534) for that case.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    bool immutable;  // else permission bits
    bool oldOutputs;
  } cases[] = {{"immutable folder", true, false},
               {"immutable folder and outputs of an earlier run", true, true},
               {"folder without write permission, an ordinary user", false, false},
               {"folder and old outputs without write permission, an ordinary user", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    f.put("xy1", kXy1);
    f.put("xy2", kXy2);
    if (c.oldOutputs) putOldOutputs(f);
    std::vector<fs::path> locked{f.path()};
    if (c.oldOutputs)
      for (const char* o : kOutputs) locked.push_back(f / o);
    Limits limits;
    bool skipped = false;
    for (const fs::path& p : locked) {
      if (c.immutable) {
        const std::string why = makeImmutable(p);
        if (!why.empty()) {
          std::cout << "[ skipped  ] " << c.what << ": the immutable attribute is refused for " << p << " (" << why
                    << ")\n";
          skipped = true;
          break;
        }
      } else {
        fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        if (root) limits.user = 65534;
      }
    }
    if (skipped) continue;
    const auto before = f.names();
    const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, limits);
    for (const fs::path& p : locked) {
      if (c.immutable) {
        clearImmutable(p);
      } else {
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
      }
    }
    if (limits.user >= 0 && (r.status == 126 || r.status == 127)) {
      std::cout << "[ skipped  ] " << c.what << ": user 65534 cannot run " << TP_BINARY << "\n";
      continue;
    }
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Nie można otworzyć pliku " + shown(f, "Protokol.tra") + "\n" +
                         (c.immutable ? "Operation not permitted" : "Permission denied") + "\n");
    EXPECT_EQ(r.out, blankMonitor());
    EXPECT_EQ(f.names(), before);
    EXPECT_EQ(f.file("xy1"), kXy1);
    EXPECT_EQ(f.file("xy2"), kXy2);
    if (c.oldOutputs) {
      for (const char* o : kOutputs) EXPECT_EQ(f.file(o), std::string("old ") + o + "\r\n") << o;
    }
  }
}

TEST(FileError, FifoInsteadOfAFileDoesNotHang) {
  // A FIFO with nobody at its other end: opening it waits for a partner
  // unless the open does not block.  The run must end, with status 3.
  const char* const names[] = {"xy1", "xy2", "Protokol.tra", "xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Folder f;
    f.put("xy1", kXy1);
    f.put("xy2", kXy2);
    fs::remove(f / name);
    ASSERT_EQ(::mkfifo((f / name).c_str(), 0644), 0);
    const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, [] {
      Limits l;
      l.seconds = 10;
      return l;
    }());
    EXPECT_FALSE(r.timedOut) << "the run waited for a partner of the FIFO " << name;
    EXPECT_EQ(r.status, 3);
    const bool list = std::string(name) == "xy1" || std::string(name) == "xy2";
    const std::string refused = std::string(" *** BRAK PLIKU ") + (std::string(name) == "xy1" ? "XY1" : "XY2") + " \n";
    const std::string cannotOpen = "Nie można otworzyć pliku " + shown(f, name) + "\n";
    EXPECT_TRUE((list && r.err == refused) || r.err.rfind(cannotOpen, 0) == 0) << r.err;
    EXPECT_EQ(r.err.find("Koniec"), std::string::npos);
    if (std::string(name) != "xy1") {
      EXPECT_EQ(f.file("xy1"), kXy1);
    }
    if (std::string(name) != "xy2") {
      EXPECT_EQ(f.file("xy2"), kXy2);
    }
  }
}

TEST(FileError, OutputThatIsTheFileOfAList) {
  // An output name that is another name of xy1 or xy2 (a hard link or a
  // symbolic link): emptying it would destroy the list being read.  The
  // run must refuse that output as a file error and leave both lists.
  struct Link {
    const char* what;
    const char* list;
    bool hard;
  } links[] = {{"a hard link to xy1", "xy1", true},
               {"a hard link to xy2", "xy2", true},
               {"a symbolic link to xy1", "xy1", false}};
  for (const Link& link : links) {
    for (const char* name : kOutputs) {
      SCOPED_TRACE(std::string(name) + " is " + link.what);
      Folder f;
      f.put("xy1", kXy1);
      f.put("xy2", kXy2);
      if (link.hard) {
        fs::create_hard_link(f / link.list, f / name);
      } else {
        fs::create_symlink(link.list, f / name);
      }
      const BinaryRun r = run(f.path());
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err.rfind("Nie można otworzyć pliku " + shown(f, name) + "\n", 0), 0u) << r.err;
      EXPECT_TRUE(f.file("xy1") == kXy1) << "xy1 overwritten (" << f.file("xy1").size() << " bytes now)";
      EXPECT_TRUE(f.file("xy2") == kXy2) << "xy2 overwritten (" << f.file("xy2").size() << " bytes now)";
    }
  }
}

TEST(BadInputUnderMemoryLimit, ListOfAGigabyteAndAHalfOfNulBytes) {
  // 1.5 GB of NUL bytes (a sparse file: no disk space used) is one line
  // holding only separators: no field, no point.  A reader that keeps the
  // whole line in memory runs out of a 1 GB address space and aborts.
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  Limits limits;
  limits.addressSpace = 1ull << 30;

  Folder control;  // the same limit leaves an ordinary run alone
  control.put("xy1", kXy1);
  control.put("xy2", kXy2);
  const BinaryRun ordinary = runBinary({"--run", "--folder", control.path().string()}, limits);
  ASSERT_EQ(ordinary.status, 1) << ordinary.err;
  ASSERT_EQ(ordinary.err, "Koniec\n");

  Folder f;
  f.put("xy2", kXy2);
  {
    const int fd = ::open((f / "xy1").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1536ll << 20), 0);
    ::close(fd);
  }
  const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, limits);
  EXPECT_FALSE(r.timedOut);
  // Read to its end: no point, so no common point, the first defect and
  // status 1.  (A refusal with a message naming the list, status 3, would
  // at least not be a crash.)
  EXPECT_TRUE(r.status == 1 || (r.status == 3 && r.err.find(shown(f, "xy1")) != std::string::npos))
      << "status " << r.status << ": " << r.err;
  if (r.status == 1) {
    EXPECT_EQ(r.err, "Koniec\n");
    EXPECT_NE(f.file("Protokol.tra").find("(xy1) = 0\r\n"), std::string::npos);
  }
  EXPECT_EQ(fs::file_size(f / "xy1"), 1536ull << 20);
  EXPECT_EQ(f.file("xy2"), kXy2);
}

}  // namespace
}  // namespace tp::faults
