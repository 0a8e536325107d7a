#include "text/output_set.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "text/set_journal.h"
#include "text/stop_signals.h"
#include "text/temporary_names.h"

namespace tp {

namespace {

// The journal of a set: a temporary name of its process (so that only a
// journal whose process has ended is followed by another) with its own
// part, and a text that says in its last line that it is complete.
constexpr std::string_view kJournalPart = "tp~zestaw";
constexpr std::size_t kJournalMax = 1 << 20;

bool isJournalName(std::string_view entry) {
  return entry.size() > kJournalPart.size() + 1 && entry[0] == '.' &&
         entry.substr(1, kJournalPart.size()) == kJournalPart &&
         entry.substr(1 + kJournalPart.size(), 4) == ".tp~" && isTemporaryName(entry);
}

std::optional<FileIdentity> identityAt(int folderFd, const std::string& name) {
  struct stat st;
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

bool readJournal(int folderFd, const std::string& name, std::string& text) {
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > kJournalMax) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

enum class Followed { Finished, Abandoned, Unfinished };

// Follows the journal of a killed process to its end.  The temporaries
// that could not be put in place yet are added to needed.
Followed followJournal(int folderFd, const std::string& journal, std::vector<std::string>& needed) {
  std::string text;
  if (!readJournal(folderFd, journal, text)) return Followed::Unfinished;
  SetJournal j;
  switch (parseJournal(text, j)) {
    case JournalText::Incomplete:
      // Written only in part (the process was killed while writing it):
      // the switch never began, the old set is whole.
      ::unlinkat(folderFd, journal.c_str(), 0);
      return Followed::Abandoned;
    case JournalText::Foreign: return Followed::Unfinished;  // not ours to follow
    case JournalText::Complete: break;
  }
  bool complete = true;
  for (const SetJournal::Rename& r : j.renames) {
    // Still under its temporary name: put it in place.  Already renamed,
    // or gone (someone removed it): nothing to do.
    if (identityAt(folderFd, r.from) == r.file &&
        ::renameat(folderFd, r.from.c_str(), folderFd, r.name.c_str()) != 0) {
      complete = false;
      needed.push_back(r.from.substr(0, r.from.find('/')));
    }
  }
  for (const SetJournal::Removal& d : j.removals)
    if (identityAt(folderFd, d.name) == d.file) ::unlinkat(folderFd, d.name.c_str(), 0);
  ::fsync(folderFd);
  if (!complete) return Followed::Unfinished;
  ::unlinkat(folderFd, journal.c_str(), 0);
  ::fsync(folderFd);
  return Followed::Finished;
}

}  // namespace

OutputSet::~OutputSet() {
  if (!journal_.empty()) {
    ::unlinkat(folderFd_, journal_.c_str(), 0);
    stopping::dropTemporary(folderFd_, journal_);
  }
}

void OutputSet::commit() {
  // 1. Every member complete and on the disk.
  for (Member& m : members_)
    if (m.file) m.file->finish();

  // From here a stop signal waits until the set is switched, or has failed
  // to be.
  const stopping::Section section;

  bool journaled = members_.size() + removed_.size() > 1;
  for (const Member& m : members_) journaled = journaled && (!m.file || !m.file->temporaryName().empty());
  if (!journaled) {
    // Written in place (a folder without room for new files) there is
    // nothing to switch; a single file is switched by its rename alone.
    for (Member& m : members_) {
      if (m.file) {
        m.file->commit(false);
      } else if (::renameat(folderFd_, m.from.c_str(), folderFd_, m.name.c_str()) != 0) {
        throw FileError(FileError::Operation::Replace, shownFolder_ + "/" + m.name, errno);
      }
    }
    for (const std::string& name : removed_) ::unlinkat(folderFd_, name.c_str(), 0);
    ::fsync(folderFd_);
    return;
  }

  // 2. The journal of the complete set, on the disk with its entry.
  SetJournal j;
  for (const Member& m : members_) {
    const std::string from = m.file ? m.file->temporaryName() : m.from;
    const std::string name = m.file ? m.file->name() : m.name;
    const std::optional<FileIdentity> id =
        m.file ? std::optional<FileIdentity>(m.file->identity()) : identityAt(folderFd_, from);
    if (!id) throw FileError(FileError::Operation::Replace, shownFolder_ + "/" + name, errno);
    j.renames.push_back({from, name, *id});
  }
  for (const std::string& name : removed_)
    if (const auto id = identityAt(folderFd_, name)) j.removals.push_back({name, *id});
  const std::string text = journalText(j);
  const std::string journal = temporaryName(kJournalPart);
  const std::string shown = shownFolder_ + "/" + journal;
  // A stop signal before the switch removes it with the temporaries.
  stopping::addTemporary(folderFd_, journal);
  const int fd = ::openat(folderFd_, journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int e = errno;
    stopping::dropTemporary(folderFd_, journal);
    throw FileError(FileError::Operation::Open, shown, e);
  }
  journal_ = journal;
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      const int e = errno;
      ::close(fd);
      throw FileError(FileError::Operation::Write, shown, e);
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int e = errno;
    ::close(fd);
    throw FileError(FileError::Operation::Write, shown, e);
  }
  if (::close(fd) != 0 && errno != EINTR) throw FileError(FileError::Operation::Close, shown, errno);
  ::fsync(folderFd_);

  // 3. The switch.  A rename that fails does not stop the others: the
  // names hold as much of the new set as the system lets them.
  switching_ = true;
  std::optional<FileError> first;
  for (Member& m : members_) {
    try {
      if (m.file) {
        m.file->commit(false);
      } else if (::renameat(folderFd_, m.from.c_str(), folderFd_, m.name.c_str()) != 0) {
        throw FileError(FileError::Operation::Replace, shownFolder_ + "/" + m.name, errno);
      }
    } catch (const FileError& e) {
      if (!first) first = e;
    }
  }
  for (const SetJournal::Removal& d : j.removals)
    if (identityAt(folderFd_, d.name) == d.file) ::unlinkat(folderFd_, d.name.c_str(), 0);
  ::fsync(folderFd_);

  // 4. Done: the journal goes (it would name temporaries that no longer
  // exist, also after a failed rename, whose temporary the caller removes).
  ::unlinkat(folderFd_, journal_.c_str(), 0);
  stopping::dropTemporary(folderFd_, journal_);
  journal_.clear();
  if (first) throw *first;
}

void syncTree(int folderFd, const std::string& name, const std::string& shownPath, int depth) {
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return;  // a link: nothing of its own to force
    throw FileError(FileError::Operation::Write, shownPath, errno);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw FileError(FileError::Operation::Write, shownPath, e);
  }
  if (S_ISDIR(st.st_mode) && depth < 16) {
    std::vector<std::string> entries;
    const int copy = ::dup(fd);
    if (DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr) {
      while (const dirent* e = ::readdir(dir))
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") entries.emplace_back(e->d_name);
      ::closedir(dir);
    } else if (copy >= 0) {
      ::close(copy);
    }
    try {
      for (const std::string& e : entries) syncTree(fd, e, shownPath + "/" + e, depth + 1);
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int e = errno;
    ::close(fd);
    throw FileError(FileError::Operation::Write, shownPath, e);
  }
  ::close(fd);
}

Leftovers cleanUpFolder(int folderFd) noexcept {
  Leftovers left;
  if (folderFd < 0) return left;
  std::vector<std::string> needed;
  try {
    std::vector<std::string> journals;
    const int copy = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return left;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
      ::close(copy);
      return left;
    }
    while (const dirent* e = ::readdir(dir))
      if (isJournalName(e->d_name) && isStaleTemporaryName(e->d_name)) journals.emplace_back(e->d_name);
    ::closedir(dir);
    const uid_t self = ::geteuid();
    for (const std::string& j : journals) {
      struct stat st;
      if (::fstatat(folderFd, j.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != self)
        continue;
      switch (followJournal(folderFd, j, needed)) {
        case Followed::Finished: ++left.setsFinished; break;
        case Followed::Abandoned: ++left.setsAbandoned; break;
        case Followed::Unfinished: needed.push_back(j); break;
      }
    }
  } catch (...) {
    // No memory for the names: the leftovers wait for a later writer.
    return left;
  }
  removeStaleTemporaries(folderFd, needed);
  return left;
}

Leftovers cleanUpFolder(const std::string& folder) noexcept {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  const Leftovers left = cleanUpFolder(fd);
  ::close(fd);
  return left;
}

}  // namespace tp
