// Progress of an application: the share done, the rate and the time left,
// on one line of stderr rewritten in place, only when stderr is a terminal.
// Also the interface a window uses to show it and to cancel the work.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace tp {

class Progress {
 public:
  virtual ~Progress() = default;
  // The application starts; unit names what update's items count
  // ("pkt" for a list, "wierzch." for the vertices of a dataset).
  virtual void begin(const char* /*unit*/) {}
  // done of total units (bytes of a list, features of a layer), items the
  // points or vertices so far; called from one thread at a time.
  virtual void update(std::uint64_t done, std::uint64_t total, std::uint64_t items) = 0;
  // Every feature or point has been read, transformed and written; what
  // remains is completing the output (closing the dataset, moving it into
  // place).  The share done stays below one until the work has ended.
  virtual void finishing() {}
  // True once the user asked to stop: the work ends without any output.
  // Asked from any thread, also while a geometry is being transformed.
  virtual bool cancelled() const { return false; }
};

// The terminal line.  Silent when stderr is not a terminal or quiet is set.
class TerminalProgress : public Progress {
 public:
  explicit TerminalProgress(bool quiet);
  ~TerminalProgress() override;
  void begin(const char* unit) override { unit_ = unit; }
  void update(std::uint64_t done, std::uint64_t total, std::uint64_t items) override;
  // Clears the line (before the summary).
  void finish();

 private:
  const char* unit_ = "";
  bool active_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

// "1 234 567": thousands separated by blanks, as Polish text has them.
std::string groupedNumber(std::uint64_t v);

}  // namespace tp
