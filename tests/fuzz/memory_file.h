// A file in memory (memfd) that the program opens by a path of
// /proc/self/fd: the harnesses run the real file code without touching the
// disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_check.h"

namespace tp::fuzz {

struct MemoryFile {
  explicit MemoryFile(const char* name) : fd(::memfd_create(name, 0)) {
    if (fd < 0) fail("memfd_create", __FILE__, __LINE__);
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  // Replaces the whole content by bytes.
  void put(std::string_view bytes) const {
    if (::ftruncate(fd, 0) != 0) fail("ftruncate", __FILE__, __LINE__);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) fail("pwrite", __FILE__, __LINE__);
      done += static_cast<std::size_t>(n);
    }
  }
  std::string get() const {
    std::string s;
    char buf[65536];
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, buf, sizeof buf, at);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return s;
  }
  int fd;
  std::string path;
};

}  // namespace tp::fuzz
