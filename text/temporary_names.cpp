#include "text/temporary_names.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace tp {

namespace {

constexpr std::string_view kMark = ".tp~";
// The longest part of the own name kept in a temporary name: with the
// mark and its fields (at most 40 bytes) it stays below 255.
constexpr std::size_t kNameKept = 200;

std::uint32_t fnv1a(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::string hex8(std::uint32_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s(8, '0');
  for (int k = 7; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = kDigits[v & 15];
  return s;
}

std::string readSmallFile(const char* path) {
  std::string text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[128];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buf, static_cast<std::size_t>(got));
    if (text.size() > 4096) break;
  }
  ::close(fd);
  return text;
}

const std::string& hostTag() {
  static const std::string tag = [] {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return hex8(fnv1a(host));
  }();
  return tag;
}

const std::string& bootTag() {
  static const std::string tag = [] {
    const std::string id = readSmallFile("/proc/sys/kernel/random/boot_id");
    return id.empty() ? std::string(8, '0') : hex8(fnv1a(id));
  }();
  return tag;
}

std::string randomPart() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet (early boot): a counter makes the names differ within
    // the process, and the creation with O_EXCL retries a taken one.
    static std::atomic<unsigned> counter{0};
    const unsigned long long v =
        static_cast<unsigned long long>(::getpid()) * 7919u + counter.fetch_add(1) * 104729u + ::time(nullptr);
    for (std::size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<unsigned char>(v >> (7 * k));
  }
  std::string s;
  for (unsigned char b : bytes) s.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return s;
}

bool isHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isAlnum(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The fields of a temporary name, or false when entry is none.
struct Fields {
  std::string_view host, boot;
  long long pid = 0;
};

bool parse(std::string_view entry, Fields& f) {
  if (entry.size() < 2 || entry[0] != '.') return false;
  const std::size_t mark = entry.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  std::string_view rest = entry.substr(mark + kMark.size());
  std::string_view part[4];
  for (int k = 0; k < 4; ++k) {
    const std::size_t tilde = rest.find('~');
    if ((k < 3) != (tilde != std::string_view::npos)) return false;
    part[k] = rest.substr(0, tilde);
    if (k < 3) rest.remove_prefix(tilde + 1);
  }
  if (part[0].size() != 8 || !isHex(part[0]) || part[1].size() != 8 || !isHex(part[1])) return false;
  if (part[2].empty() || part[2].size() > 10 || part[2][0] == '0') return false;
  for (char c : part[2])
    if (c < '0' || c > '9') return false;
  if (part[3].size() != 6 || !isAlnum(part[3])) return false;
  f.host = part[0];
  f.boot = part[1];
  f.pid = std::stoll(std::string(part[2]));
  return true;
}

bool processRuns(long long pid) {
  if (pid <= 0 || pid > 0x3fffffff) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the folder name of parent and everything in it, without
// following a link; depth bounds the descent (and the descriptors held).
void removeTree(int parent, const char* name, int depth) noexcept {
  if (depth > 64) return;
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> files, folders;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    (S_ISDIR(st.st_mode) ? folders : files).emplace_back(n);
  }
  for (const std::string& f : files) ::unlinkat(fd, f.c_str(), 0);
  for (const std::string& f : folders) removeTree(fd, f.c_str(), depth + 1);
  ::closedir(dir);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

std::string temporaryName(std::string_view name) {
  const std::string_view kept = name.substr(0, std::min(name.size(), kNameKept));
  std::string t;
  t.reserve(kept.size() + 48);
  t += '.';
  t += kept;
  t += kMark;
  t += hostTag();
  t += '~';
  t += bootTag();
  t += '~';
  t += std::to_string(::getpid());
  t += '~';
  t += randomPart();
  return t;
}

void removeTemporaryTree(int folderFd, const std::string& name) noexcept {
  struct stat st;
  if (folderFd < 0 || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    removeTree(folderFd, name.c_str(), 0);
  } else {
    ::unlinkat(folderFd, name.c_str(), 0);
  }
}

bool isTemporaryName(std::string_view entry) {
  Fields f;
  return parse(entry, f);
}

bool isStaleTemporaryName(std::string_view entry) {
  Fields f;
  if (!parse(entry, f) || f.host != hostTag()) return false;
  return f.boot != bootTag() || !processRuns(f.pid);
}

void removeStaleTemporaries(int folderFd, const std::vector<std::string>& keep) noexcept {
  if (folderFd < 0) return;
  try {
    const int copy = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
      ::close(copy);
      return;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view n = e->d_name;
      if (n.empty() || n[0] != '.' || n.find(kMark) == std::string_view::npos) continue;
      if (!isStaleTemporaryName(n) || std::find(keep.begin(), keep.end(), n) != keep.end()) continue;
      stale.emplace_back(n);
    }
    ::closedir(dir);
    const uid_t self = ::geteuid();
    for (const std::string& s : stale) {
      struct stat st;
      if (::fstatat(folderFd, s.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != self) continue;
      if (S_ISDIR(st.st_mode)) {
        removeTree(folderFd, s.c_str(), 0);
      } else {
        ::unlinkat(folderFd, s.c_str(), 0);
      }
    }
  } catch (...) {
    // No memory for the names: the leftovers wait for the next writer.
  }
}

}  // namespace tp
