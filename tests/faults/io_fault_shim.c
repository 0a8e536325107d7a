/* Fault injection for the binary under test, loaded with LD_PRELOAD.
 * Wraps read(2), write(2) and close(2) on regular files (descriptors above
 * 2, so the captured stdout and stderr pass untouched; files of /proc,
 * which the program reads to know the machine, neither), driven by the
 * environment:
 *   TP_FAULT_WRITE=N   the N-th write fails with EIO
 *   TP_FAULT_READ=N    the N-th read fails with EIO
 *   TP_FAULT_CLOSE=N   the N-th close of a file open for writing closes it
 *                      and reports EIO (as NFS may)
 *   TP_FAULT_SHORT=1   every write moves at most 7 bytes, every read at
 *                      most 5
 *   TP_FAULT_EINTR=1   every other call fails with EINTR before it starts
 *   TP_FAULT_KILL_FSYNC=N   the process kills itself (SIGKILL) at the N-th
 *                      fsync, before it is made
 *   TP_FAULT_KILL_RENAME=N  the same at the N-th renameat
 *   TP_FAULT_SIGNAL=S  the signal of those two kills instead of SIGKILL
 *   TP_FAULT_NOLOCK=1  flock fails with ENOLCK, as on NFS without its
 *                      lock manager
 *   TP_FAULT_COUNTS=F  at exit, "writes reads closes fsyncs renames" of the
 *                      run go to F
 * Counting starts at 1 and counts the calls that were not interrupted. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <unistd.h>

static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_read)(int, void*, size_t);
static int (*real_close)(int);
static int (*real_fsync)(int);
static int (*real_renameat)(int, const char*, int, const char*);
static long kill_fsync = -1, kill_rename = -1;
static int kill_signal = SIGKILL;
static long fsyncs, renames;
static int nolock;
static long fail_write = -1, fail_read = -1, fail_close = -1;
static int shorten, interrupt;
static long writes, reads, closes;
static const char* counts_file;

static long env_number(const char* name) {
  const char* v = getenv(name);
  return v && *v ? strtol(v, NULL, 10) : -1;
}

__attribute__((constructor)) static void init(void) {
  real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  real_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  real_renameat = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  kill_fsync = env_number("TP_FAULT_KILL_FSYNC");
  kill_rename = env_number("TP_FAULT_KILL_RENAME");
  if (env_number("TP_FAULT_SIGNAL") > 0) kill_signal = (int)env_number("TP_FAULT_SIGNAL");
  nolock = env_number("TP_FAULT_NOLOCK") == 1;
  fail_write = env_number("TP_FAULT_WRITE");
  fail_read = env_number("TP_FAULT_READ");
  fail_close = env_number("TP_FAULT_CLOSE");
  shorten = env_number("TP_FAULT_SHORT") == 1;
  interrupt = env_number("TP_FAULT_EINTR") == 1;
  counts_file = getenv("TP_FAULT_COUNTS");
}

__attribute__((destructor)) static void report(void) {
  if (!counts_file) return;
  char text[160];
  const int n = snprintf(text, sizeof text, "%ld %ld %ld %ld %ld\n", writes, reads, closes, fsyncs, renames);
  const int fd = open(counts_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (n > 0) real_write(fd, text, (size_t)n);
  real_close(fd);
}

static int regular(int fd) {
  struct stat st;
  struct statfs fs;
  const long kProcMagic = 0x9fa0;
  return fd > 2 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(fstatfs(fd, &fs) == 0 && fs.f_type == kProcMagic);
}

static int interrupted(void) {
  static int toggle;
  if (!interrupt) return 0;
  toggle ^= 1;
  if (toggle) errno = EINTR;
  return toggle;
}

ssize_t write(int fd, const void* buf, size_t count) {
  if (!regular(fd)) return real_write(fd, buf, count);
  if (interrupted()) return -1;
  if (++writes == fail_write) {
    errno = EIO;
    return -1;
  }
  if (shorten && count > 7) count = 7;
  return real_write(fd, buf, count);
}

ssize_t read(int fd, void* buf, size_t count) {
  if (!regular(fd)) return real_read(fd, buf, count);
  if (interrupted()) return -1;
  if (++reads == fail_read) {
    errno = EIO;
    return -1;
  }
  if (shorten && count > 5) count = 5;
  return real_read(fd, buf, count);
}

int close(int fd) {
  if (regular(fd)) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ++closes == fail_close) {
      real_close(fd);
      errno = EIO;
      return -1;
    }
  }
  return real_close(fd);
}

int fsync(int fd) {
  if (++fsyncs == kill_fsync) kill(getpid(), kill_signal);
  return real_fsync(fd);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  if (++renames == kill_rename) kill(getpid(), kill_signal);
  return real_renameat(olddirfd, oldpath, newdirfd, newpath);
}

int flock(int fd, int operation) {
  static int (*real_flock)(int, int);
  if (!real_flock) real_flock = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
  if (nolock) {
    errno = ENOLCK;
    return -1;
  }
  return real_flock(fd, operation);
}
