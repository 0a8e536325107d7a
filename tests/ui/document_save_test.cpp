// Saving a document over a file, as a user who is not root (the child
// process drops to "nobody"): atomic where the folder allows a new file,
// in place where only the file may be written or where it has further
// hard links, and never losing the old text.
#include "ui/document_save.h"

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text/text_files.h"

namespace tp {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ino_t inodeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs the save as "nobody" in a child process; true when it succeeded.
// fileLimit: the largest file the child may write (0: no limit).
bool saveAsNobody(const fs::path& file, const std::string& text, rlim_t fileLimit = 0) {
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
      saveDocumentFile(file.string(), text, file.string());
    } catch (const FileError&) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class DocumentSave : public testing::Test {
 protected:
  void SetUp() override {
    if (::getuid() != 0) GTEST_SKIP() << "the cases are set up as root for the user nobody";
    root_ = fs::temp_directory_path() / ("tp-save-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    ::chmod(root_.c_str(), 0755);
  }
  void TearDown() override {
    if (!root_.empty()) {
      ::chmod((root_ / "shared").c_str(), 0755);
      fs::remove_all(root_);
    }
  }
  // A folder and a file in it, both nobody's unless told otherwise.
  fs::path make(const char* folder, mode_t folderMode, mode_t fileMode, uid_t fileOwner = kNobody) {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    const fs::path file = dir / "xy1";
    std::ofstream(file, std::ios::binary) << "stare\r\n";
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
  fs::path root_;
};

TEST_F(DocumentSave, WritableFolderReplacesTheFileAtomically) {
  const fs::path file = make("own", 0755, 0640);
  const ino_t before = inodeOf(file);
  ASSERT_TRUE(saveAsNobody(file, "nowe\r\n"));
  EXPECT_EQ(readAll(file), "nowe\r\n");
  EXPECT_NE(inodeOf(file), before);  // a new file took the name
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // with the old file's mode
  EXPECT_EQ(entries(file.parent_path()), 1u);
}

TEST_F(DocumentSave, ReadOnlyFolderWritesTheFileInPlace) {
  const fs::path file = make("shared", 0555, 0644);
  const ino_t before = inodeOf(file);
  ASSERT_TRUE(saveAsNobody(file, "dłuższy nowy tekst\r\n"));
  EXPECT_EQ(readAll(file), "dłuższy nowy tekst\r\n");
  EXPECT_EQ(inodeOf(file), before);
  ASSERT_TRUE(saveAsNobody(file, "x\r\n"));  // shorter: the rest is cut
  EXPECT_EQ(readAll(file), "x\r\n");
  EXPECT_EQ(entries(file.parent_path()), 1u);
}

// In place, a text the file may not grow to fails before anything of
// the old text is overwritten.
TEST_F(DocumentSave, FailedSaveInPlaceKeepsTheOldText) {
  const fs::path file = make("shared", 0555, 0644);
  EXPECT_FALSE(saveAsNobody(file, std::string(100000, 'x'), 4096));
  EXPECT_EQ(readAll(file), "stare\r\n");
}

TEST_F(DocumentSave, HardLinkKeepsItsInode) {
  const fs::path file = make("links", 0755, 0644);
  const fs::path other = root_ / "links" / "kopia";
  fs::create_hard_link(file, other);
  const ino_t before = inodeOf(file);
  ASSERT_TRUE(saveAsNobody(file, "nowe\r\n"));
  EXPECT_EQ(inodeOf(file), before);
  EXPECT_EQ(readAll(other), "nowe\r\n");
}

TEST_F(DocumentSave, NothingWritableLeavesTheFileWhole) {
  const fs::path file = make("closed", 0555, 0444);
  EXPECT_FALSE(saveAsNobody(file, "nowe\r\n"));
  EXPECT_EQ(readAll(file), "stare\r\n");
  // Another user's file in a folder nobody may write: written in place
  // (it stays that user's file), or refused when its mode forbids.
  const fs::path foreign = make("foreign", 0777, 0644, 0);
  EXPECT_FALSE(saveAsNobody(foreign, "nowe\r\n"));
  EXPECT_EQ(readAll(foreign), "stare\r\n");
  ::chmod(foreign.c_str(), 0666);
  EXPECT_TRUE(saveAsNobody(foreign, "nowe\r\n"));
  struct stat st;
  ASSERT_EQ(::stat(foreign.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(readAll(foreign), "nowe\r\n");
}

}  // namespace
}  // namespace tp
