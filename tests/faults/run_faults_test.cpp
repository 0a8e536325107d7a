// Faults of the file system around a run of the real binary
// (transformacja --run --folder DIR): what it says, its exit status, and
// that the lists -- and every file the run had not reached -- keep their
// bytes.  The messages are the C locale's (runBinary sets LC_ALL=C).
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <regex>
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

std::string shown(const Folder& f, const char* name) { return f.path().string() + "/" + name; }

// The last line of the message of every failed run that had not yet
// replaced an output.
const std::string kUntouched = "Pliki wynikowe poprzedniego przebiegu pozosta\xC5\x82y bez zmian.\n";

// The names a folder holds when a run left exactly its own files there
// (no temporary file behind).
// Analiza.tra is left aside: a run writes it after the five outputs, and
// not at all after a defect.
std::vector<std::string> withoutAnalysis(std::vector<std::string> names) {
  std::erase(names, "Analiza.tra");
  return names;
}

std::vector<std::string> withOutputs(std::vector<std::string> names) {
  for (const char* o : kOutputs) names.push_back(o);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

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
    EXPECT_EQ(r.err, "Nie można otworzyć pliku " + shown(f, list) + "\nBrak dostępu\n" + kUntouched);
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
    EXPECT_EQ(r.err, "Błąd odczytu pliku " + shown(f, list) + "\nBłąd wejścia-wyjścia\n" + kUntouched);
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
    const auto before = f.names();
    const BinaryRun r = run(f.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Nie można otworzyć pliku " + shown(f, name) + "\nTo jest folder\n" + kUntouched);
    EXPECT_EQ(r.out, blankMonitor());  // stopped before the protocol head
    EXPECT_EQ(f.file("xy1"), kXy1);
    EXPECT_EQ(f.file("xy2"), kXy2);
    EXPECT_TRUE(fs::is_directory(f / name));
    EXPECT_TRUE(fs::is_empty(f / name));
    EXPECT_EQ(f.names(), before);  // no temporary file left
    for (int o = 0; o < 5; ++o) {
      if (o == blocked) continue;
      EXPECT_EQ(f.file(kOutputs[o]), std::string("old ") + kOutputs[o] + "\r\n") << kOutputs[o];
    }
  }
}


// An output with the folder's own path (the protocol head names it)
// written as "<folder>", so outputs of two folders compare.
std::string inFolder(const Folder& f, const char* name) {
  std::string text = f.file(name);
  const std::string path = f.path().string();
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
    text.replace(at, path.size(), "<folder>");
  return text;
}

bool isRegularWithOneName(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whatever stands at an output name -- a link out of the folder, a
// dangling link, a link to a device, a hard link shared with a snapshot, a
// FIFO -- is replaced by the run's own regular file, never followed or
// written through.
TEST(OutputFiles, WhateverStandsAtAnOutputNameIsReplacedNotFollowed) {
  Folder good;  // what a run writes into a folder with nothing in the way
  good.put("xy1", kXy1);
  good.put("xy2", kXy2);
  const BinaryRun complete = run(good.path());
  ASSERT_EQ(complete.status, 1) << complete.err;
  struct Case {
    const char* what;
    // Plants the thing at output name o of folder f (whose parent is the
    // outside).
    void (*plant)(const fs::path& f, const char* o);
  } cases[] = {
      {"a link to a file outside the folder",
       [](const fs::path& f, const char* o) {
         writeFile(f.parent_path() / "victim.txt", "victim\n");
         fs::create_symlink("../victim.txt", f / o);
       }},
      {"a dangling link out of the folder",
       [](const fs::path& f, const char* o) { fs::create_symlink("../created.txt", f / o); }},
      {"a link to itself", [](const fs::path& f, const char* o) { fs::create_symlink(o, f / o); }},
      {"a link into a missing folder",
       [](const fs::path& f, const char* o) { fs::create_symlink("missing/folder/file", f / o); }},
      {"a link to /dev/full", [](const fs::path& f, const char* o) { fs::create_symlink("/dev/full", f / o); }},
      {"a FIFO", [](const fs::path& f, const char* o) { ::mkfifo((f / o).c_str(), 0644); }},
      {"a hard link into a snapshot of the folder",
       [](const fs::path& f, const char* o) {
         writeFile(f / o, "old output\r\n");
         fs::create_directory(f.parent_path() / "snapshot");
         fs::create_hard_link(f / o, f.parent_path() / "snapshot" / o);
       }},
  };
  for (const Case& c : cases) {
    for (const char* o : kOutputs) {
      SCOPED_TRACE(std::string(o) + " is " + c.what);
      Folder outside;
      const fs::path f = outside / "obiekt";
      fs::create_directory(f);
      writeFile(f / "xy1", kXy1);
      writeFile(f / "xy2", kXy2);
      c.plant(f, o);
      std::vector<std::pair<fs::path, std::string>> kept;
      for (const auto& e : fs::recursive_directory_iterator(outside.path()))
        if (fs::is_regular_file(e.symlink_status()) && e.path().parent_path() != f)
          kept.emplace_back(e.path(), readFile(e.path()));
      const auto outsideBefore = outside.names();

      const BinaryRun r = run(f);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(withoutWarnings(r.err), "");
      EXPECT_EQ(readFile(f / "xy1"), kXy1);
      EXPECT_EQ(readFile(f / "xy2"), kXy2);
      EXPECT_EQ(outside.names(), outsideBefore);  // nothing created outside the folder
      for (const auto& [p, bytes] : kept) EXPECT_EQ(readFile(p), bytes) << p;
      EXPECT_EQ(withoutAnalysis(namesIn(f)), withOutputs({"xy1", "xy2"}));
      for (const char* out : kOutputs) {
        EXPECT_TRUE(isRegularWithOneName(f / out)) << out;
        std::string text = readFile(f / out);
        for (std::size_t at = text.find(f.string()); at != std::string::npos; at = text.find(f.string(), at))
          text.replace(at, f.string().size(), good.path().string());
        EXPECT_TRUE(text == good.file(out)) << out << " differs from a run with nothing in the way";
      }
    }
  }
}

TEST(OutputFiles, TwoOutputsThatAreOneFileDoNotMix) {
  Folder good;
  good.put("xy1", kXy1);
  good.put("xy2", kXy2);
  ASSERT_EQ(run(good.path()).status, 1);
  Folder f;
  f.put("xy1", kXy1);
  f.put("xy2", kXy2);
  putOldOutputs(f);
  for (const char* o : {"xy.tra", "xy_sk.tra", "err.tra"}) {
    fs::remove(f / o);
    fs::create_hard_link(f / "Protokol.tra", f / o);
  }
  const BinaryRun r = run(f.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(withoutAnalysis(f.names()), withOutputs({"xy1", "xy2"}));
  for (const char* o : {"xy.tra", "xy_sk.tra", "xy_sk1.tra", "err.tra"}) {
    EXPECT_TRUE(isRegularWithOneName(f / o)) << o;
    EXPECT_EQ(f.file(o), good.file(o)) << o;
  }
}

// A file system that is really full: a small tmpfs mounted for the test
// (as root) and filled up to a given room.  Each run either completes with
// a whole set or stops with the message, leaving the earlier set and no
// temporary file.
TEST(FileError, FullDiskLeavesThePreviousSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string xy1 = bigXy1();
  Folder good;
  good.put("xy1", xy1);
  good.put("xy2", kXy2);
  ASSERT_EQ(run(good.path()).status, 1);
  std::uintmax_t total = 0;
  for (const char* o : kOutputs) total += fs::file_size(good / o);

  Folder mountPoint;
  const std::string size = "size=" + std::to_string((2 * total + xy1.size()) / 1024 + 512) + "k";
  if (::system(("mount -t tmpfs -o " + size + " tp-full " + mountPoint.path().string() + " 2>/dev/null").c_str()) !=
      0)
    GTEST_SKIP() << "a tmpfs cannot be mounted here";
  struct Unmount {
    fs::path p;
    ~Unmount() {
      if (::system(("umount " + p.string()).c_str()) != 0) std::cerr << "umount " << p << " failed\n";
    }
  } unmount{mountPoint.path()};
  const fs::path f = mountPoint / "obiekt";
  fs::create_directory(f);
  writeFile(f / "xy1", xy1);
  writeFile(f / "xy2", kXy2);
  for (const char* o : kOutputs) writeFile(f / o, std::string("old ") + o + "\r\n");
  int failed = 0, completed = 0;
  // Room left from none to more than the whole set, in steps that move the
  // failure through the outputs.
  for (std::uintmax_t room = 0; room <= total + total / 4; room += total / 10) {
    SCOPED_TRACE("room " + std::to_string(room));
    fs::remove(f / "filler");
    const std::uintmax_t space = fs::space(f).available;
    if (space > room) {
      const int fd = ::open((f / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(space - room)), 0);
      ::close(fd);
    }
    const BinaryRun r = run(f);
    EXPECT_EQ(readFile(f / "xy1"), xy1);
    EXPECT_EQ(readFile(f / "xy2"), kXy2);
    EXPECT_EQ(withoutAnalysis(namesIn(f)), withOutputs({"filler", "xy1", "xy2"})) << "a temporary file left behind";
    if (r.status == 3) {
      ++failed;
      EXPECT_TRUE(std::regex_match(r.err, std::regex("(Błąd zapisu|Nie można otworzyć) pliku [^\\n]*\\n"
                                                     "Brak miejsca na urządzeniu\\n.*\\n")))
          << r.err;
      EXPECT_TRUE(endsWith(r.err, kUntouched)) << r.err;
      for (const char* o : kOutputs) EXPECT_EQ(readFile(f / o), std::string("old ") + o + "\r\n") << o;
    } else {
      ++completed;
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(readFile(f / "xy.tra"), good.file("xy.tra"));
      EXPECT_EQ(readFile(f / "xy_sk1.tra"), good.file("xy_sk1.tra"));
      for (const char* o : kOutputs) writeFile(f / o, std::string("old ") + o + "\r\n");
    }
  }
  EXPECT_GE(failed, 5);
  EXPECT_GE(completed, 1);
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
                         (c.immutable ? "Operacja niedozwolona" : "Brak dostępu") + "\n" + kUntouched);
    EXPECT_EQ(r.out, blankMonitor());
    EXPECT_EQ(f.names(), before);
    EXPECT_EQ(f.file("xy1"), kXy1);
    EXPECT_EQ(f.file("xy2"), kXy2);
    if (c.oldOutputs) {
      for (const char* o : kOutputs) EXPECT_EQ(f.file(o), std::string("old ") + o + "\r\n") << o;
    }
  }
}

// A shared folder: nobody may add files to it, but the outputs of an
// earlier run may be written.  They are rewritten in place, opened without
// following a link; an output there that is another name of a list or a
// link is a file error that leaves every file as it was.
TEST(OutputFiles, SharedFolderRewritesTheOldOutputsInPlace) {
  const bool root = ::geteuid() == 0;
  Folder good;
  good.put("xy1", kXy1);
  good.put("xy2", kXy2);
  ASSERT_EQ(run(good.path()).status, 1);
  struct Case {
    const char* what;
    void (*plant)(const Folder& f);
    const char* reason;  // nullptr: the run completes
  } cases[] = {
      {"regular old outputs", [](const Folder&) {}, nullptr},
      {"Protokol.tra a hard link to xy1",
       [](const Folder& f) {
         fs::remove(f / "Protokol.tra");
         fs::create_hard_link(f / "xy1", f / "Protokol.tra");
       },
       "to ten sam plik co wykaz xy1 (nie zostanie nadpisany)"},
      {"err.tra a hard link to Protokol.tra",
       [](const Folder& f) {
         fs::remove(f / "err.tra");
         fs::create_hard_link(f / "Protokol.tra", f / "err.tra");
       },
       "to ten sam plik co plik Protokol.tra (nie zostanie nadpisany)"},
      {"xy.tra a symbolic link",
       [](const Folder& f) {
         fs::remove(f / "xy.tra");
         fs::create_symlink("xy_sk.tra", f / "xy.tra");
       },
       "Za dużo poziomów dowiązań symbolicznych"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    f.put("xy1", kXy1);
    f.put("xy2", kXy2);
    putOldOutputs(f);
    c.plant(f);
    for (const char* o : kOutputs)
      if (!fs::is_symlink(f / o)) fs::permissions(f / o, fs::perms::all, fs::perm_options::add);
    std::vector<std::string> before;
    for (const char* o : kOutputs) before.push_back(fs::is_symlink(f / o) ? "link" : f.file(o));
    fs::permissions(f.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto names = f.names();
    Limits limits;
    if (root) limits.user = 65534;
    const BinaryRun r = runBinary({"--run", "--folder", f.path().string()}, limits);
    fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add);
    if (limits.user >= 0 && (r.status == 126 || r.status == 127)) GTEST_SKIP() << "user 65534 cannot run the binary";
    EXPECT_EQ(f.names(), names);  // nothing created, nothing replaced
    EXPECT_EQ(f.file("xy1"), kXy1);
    EXPECT_EQ(f.file("xy2"), kXy2);
    if (!c.reason) {
      EXPECT_EQ(r.status, 1) << r.err;
      for (const char* o : kOutputs) EXPECT_TRUE(inFolder(f, o) == inFolder(good, o)) << o;
    } else {
      EXPECT_EQ(r.status, 3);
      EXPECT_TRUE(r.err.find(std::string("\n") + c.reason + "\n" + kUntouched) != std::string::npos) << r.err;
      for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(fs::is_symlink(f / kOutputs[k]) ? "link" : f.file(kOutputs[k]), before[k]) << kOutputs[k];
    }
  }
}

TEST(FileError, FifoInsteadOfAFileDoesNotHang) {
  // A FIFO with nobody at its other end: opening it waits for a partner
  // unless the open does not block.  A list that is a FIFO is refused; an
  // output that is one is replaced by the run's file.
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
    const bool list = std::string(name) == "xy1" || std::string(name) == "xy2";
    if (list) {
      EXPECT_EQ(r.status, 3);
      const std::string refused = std::string(" *** BRAK PLIKU ") + (std::string(name) == "xy1" ? "XY1" : "XY2") + " \n";
      const std::string cannotOpen = "Nie można otworzyć pliku " + shown(f, name) + "\n";
      EXPECT_TRUE(r.err == refused || r.err.rfind(cannotOpen, 0) == 0) << r.err;
    } else {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f / name)));
    }
    if (std::string(name) != "xy1") {
      EXPECT_EQ(f.file("xy1"), kXy1);
    }
    if (std::string(name) != "xy2") {
      EXPECT_EQ(f.file("xy2"), kXy2);
    }
  }
}

TEST(OutputFiles, OutputThatIsAnotherNameOfAListLeavesTheList) {
  // An output name that is another name of xy1 or xy2 (a hard link or a
  // symbolic link): the run replaces the name by its own file and the list
  // keeps every byte.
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
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_TRUE(f.file("xy1") == kXy1) << "xy1 overwritten (" << f.file("xy1").size() << " bytes now)";
      EXPECT_TRUE(f.file("xy2") == kXy2) << "xy2 overwritten (" << f.file("xy2").size() << " bytes now)";
      EXPECT_TRUE(isRegularWithOneName(f / name));
      EXPECT_TRUE(isRegularWithOneName(f / link.list));
    }
  }
}

// Analiza.tra follows the rules of the five outputs: one the user made
// read-only (for everybody: root writes past the bits of its owner) stops
// the run before anything is written, and every output stays as it was.
TEST(OutputFiles, ReadOnlyAnalysisStopsTheRunLikeAReadOnlyOutput) {
  for (const char* name : {"Analiza.tra", "xy.tra"}) {
    SCOPED_TRACE(name);
    Folder f;
    f.put("xy1", kXy1);
    f.put("xy2", kXy2);
    putOldOutputs(f);
    f.put("Analiza.tra", "old Analiza.tra\r\n");
    fs::permissions(f / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = f.names();
    const BinaryRun r = run(f.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Nie można otworzyć pliku " + shown(f, name) + "\nBrak dostępu\n" + kUntouched);
    EXPECT_EQ(f.names(), before);
    EXPECT_EQ(f.file("Analiza.tra"), "old Analiza.tra\r\n");
    for (const char* o : kOutputs) EXPECT_EQ(f.file(o), std::string("old ") + o + "\r\n") << o;
  }
}

// The user's own hidden files beside the outputs are no leftovers of a
// killed run, whatever their names look like.
TEST(OutputFiles, TheUsersHiddenFilesBesideTheOutputsStay) {
  Folder f;
  f.put("xy1", kXy1);
  f.put("xy2", kXy2);
  const std::vector<std::string> hidden{".xy.tra.backup", ".Protokol.tra.wersja", ".err.tra.stare1",
                                        ".xy_sk.tra.Ab12Cd", ".Analiza.tra.XyZ123", "Analiza.tra.kopia1"};
  for (const std::string& h : hidden) f.put(h.c_str(), "moje\n");
  EXPECT_EQ(run(f.path()).status, 1);
  EXPECT_EQ(run(f.path()).status, 1);
  for (const std::string& h : hidden) EXPECT_EQ(f.file(h.c_str()), "moje\n") << h;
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
  ASSERT_EQ(withoutWarnings(ordinary.err), "");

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
    EXPECT_EQ(withoutWarnings(r.err), "");
    EXPECT_NE(f.file("Protokol.tra").find("(xy1) = 0\r\n"), std::string::npos);
  }
  EXPECT_EQ(fs::file_size(f / "xy1"), 1536ull << 20);
  EXPECT_EQ(f.file("xy2"), kXy2);
}

}  // namespace
}  // namespace tp::faults
