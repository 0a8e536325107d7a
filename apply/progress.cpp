#include "apply/progress.h"

#include <unistd.h>

#include <cstdio>

namespace tp {

std::string groupedNumber(std::uint64_t v) {
  std::string digits = std::to_string(v), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

TerminalProgress::TerminalProgress(bool quiet)
    : active_(!quiet && ::isatty(2) == 1), start_(std::chrono::steady_clock::now()), last_(start_) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::update(std::uint64_t done, std::uint64_t total, std::uint64_t items) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
  const double rate = seconds > 0 ? static_cast<double>(items) / seconds : 0.0;
  const double left = share > 0 ? seconds * (1.0 - share) / share : 0.0;
  const long long l = static_cast<long long>(left + 0.5);
  std::fprintf(stderr, "\r  %5.1f%%  %s %s  %s %s/s  pozostało %lld:%02lld   ", 100.0 * share,
               groupedNumber(items).c_str(), unit_, groupedNumber(static_cast<std::uint64_t>(rate)).c_str(), unit_,
               l / 60, l % 60);
  std::fflush(stderr);
  shown_ = true;
}

void TerminalProgress::finish() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%78s\r", "");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace tp
