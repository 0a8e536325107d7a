#include "fault_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tp::faults {

namespace fs = std::filesystem;

Folder::~Folder() {
  std::error_code ec;
  clearImmutable(path());
  for (auto it = fs::recursive_directory_iterator(path(), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_symlink()) clearImmutable(it->path());
}

namespace {

int openForFlags(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW); }

}  // namespace

std::string makeImmutable(const fs::path& p) {
  const int fd = openForFlags(p);
  if (fd < 0) return std::string("open: ") + std::strerror(errno);
  int flags = 0;
  std::string why;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    why = std::string("FS_IOC_GETFLAGS: ") + std::strerror(errno);
  } else {
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) why = std::string("FS_IOC_SETFLAGS: ") + std::strerror(errno);
  }
  ::close(fd);
  return why;
}

void clearImmutable(const fs::path& p) noexcept {
  const int fd = openForFlags(p);
  if (fd < 0) return;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  ::close(fd);
}

BinaryRun runBinary(const std::vector<std::string>& args, Limits limits) {
  // An empty settings folder, removed when the tests end.
  static const Folder settingsFolder;
  const fs::path& settings = settingsFolder.path();
  const Folder capture;
  const fs::path outPath = capture / "stdout", errPath = capture / "stderr";

  std::vector<std::string> argStore{TP_BINARY};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The caller's entries first: the first entry of a name is the one a
  // program sees.
  std::vector<std::string> envStore = limits.environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.rfind("LC_", 0) == 0 || v.rfind("LANG", 0) == 0 || v.rfind("XDG_CONFIG_", 0) == 0) continue;
    envStore.emplace_back(v);
  }
  envStore.push_back("LC_ALL=C");
  envStore.push_back("XDG_CONFIG_HOME=" + settings.string());
  envStore.push_back("XDG_CONFIG_DIRS=" + settings.string());
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  BinaryRun run;
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (limits.user >= 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(limits.user)) != 0 ||
          ::setuid(static_cast<uid_t>(limits.user)) != 0)
        ::_exit(126);
    }
    if (limits.processes != 0) {
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(limits.processes);
      ::setrlimit(RLIMIT_NPROC, &rl);
    }
    if (limits.fileSize != 0) {
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(limits.fileSize);
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (limits.files != 0) {
      // Descriptors the test's runner left open (without close-on-exec)
      // would take numbers under the limit: the limit counts 0, 1, 2 and
      // the program's own.
      ::close_range(3, ~0u, 0);
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(limits.files);
      ::setrlimit(RLIMIT_NOFILE, &rl);
    }
    if (limits.addressSpace != 0) {
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(limits.addressSpace);
      ::setrlimit(RLIMIT_AS, &rl);
    }
    ::execve(TP_BINARY, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
  if (pid < 0) {
    run.err = std::string("fork: ") + std::strerror(errno);
    return run;
  }
  int status = 0;
  if (limits.during) limits.during(pid);
  if (limits.killAfter.count() > 0) {
    std::this_thread::sleep_for(limits.killAfter);
    ::kill(pid, SIGKILL);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.timedOut = true;
      break;
    }
    ::usleep(2000);
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

std::string blankMonitor() {
  std::string s;
  for (int i = 0; i < 14; ++i) s += " \n";
  return s;
}

}  // namespace tp::faults
