// The messages of a run without its warnings on suspicious input (lines
// "Ostrzeżenie: ..."), which input with invalid coordinates, cut names and
// the like is meant to produce.
#pragma once

#include <string>

namespace tp::testsupport {

inline std::string withoutWarnings(const std::string& messages) {
  std::string out;
  for (std::size_t at = 0; at < messages.size();) {
    std::size_t end = messages.find('\n', at);
    end = end == std::string::npos ? messages.size() : end + 1;
    if (messages.compare(at, 14, "Ostrze\xC5\xBC" "enie: ") != 0) out.append(messages, at, end - at);
    at = end;
  }
  return out;
}

}  // namespace tp::testsupport
