/* Fault injection for the binary under test, loaded with LD_PRELOAD.
 * Wraps read(2), write(2) and close(2) on regular files (descriptors above
 * 2, so the captured stdout and stderr pass untouched), driven by the
 * environment:
 *   TP_FAULT_WRITE=N   the N-th write fails with EIO
 *   TP_FAULT_READ=N    the N-th read fails with EIO
 *   TP_FAULT_CLOSE=N   the N-th close of a file open for writing closes it
 *                      and reports EIO (as NFS may)
 *   TP_FAULT_SHORT=1   every write moves at most 7 bytes, every read at
 *                      most 5
 *   TP_FAULT_EINTR=1   every other call fails with EINTR before it starts
 *   TP_FAULT_COUNTS=F  at exit, "writes reads closes" of the run go to F
 * Counting starts at 1 and counts the calls that were not interrupted. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_read)(int, void*, size_t);
static int (*real_close)(int);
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
  fail_write = env_number("TP_FAULT_WRITE");
  fail_read = env_number("TP_FAULT_READ");
  fail_close = env_number("TP_FAULT_CLOSE");
  shorten = env_number("TP_FAULT_SHORT") == 1;
  interrupt = env_number("TP_FAULT_EINTR") == 1;
  counts_file = getenv("TP_FAULT_COUNTS");
}

__attribute__((destructor)) static void report(void) {
  if (!counts_file) return;
  char text[96];
  const int n = snprintf(text, sizeof text, "%ld %ld %ld\n", writes, reads, closes);
  const int fd = open(counts_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (n > 0) real_write(fd, text, (size_t)n);
  real_close(fd);
}

static int regular(int fd) {
  struct stat st;
  return fd > 2 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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
