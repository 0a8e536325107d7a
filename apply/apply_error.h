// A refusal of the apply command: a Polish message and the exit status it
// ends with (2 a wrong call or a saved transformation that does not hold
// together, 3 a file that cannot be read or written).
#pragma once

#include <stdexcept>
#include <string>

#include "text/text_files.h"

namespace tp {

class ApplyError : public std::runtime_error {
 public:
  // A message of several lines (the file layer's "what failed" and
  // "why") becomes one: the terminal shows no escaped line end.
  ApplyError(std::string message, int exitStatus) : std::runtime_error(oneLine(std::move(message))), status_(exitStatus) {}
  int exitStatus() const { return status_; }

 private:
  static std::string oneLine(std::string m) {
    for (std::size_t p = 0; (p = m.find('\n', p)) != std::string::npos;) m.replace(p, 1, ": ");
    return m;
  }
  int status_;
};

// The reason of errno e in Polish whatever the locale, or the system's own
// text for an error outside that table (text/text_files.h, systemReason).
std::string polishReason(int e);

// The file layer's error as one Polish line ("błąd odczytu pliku P: brak
// dostępu"), for the messages of the apply command.
ApplyError applyErrorOf(const FileError& e, int exitStatus = 3);

// A standard exception as a Polish reason: no memory, a system error with
// its reason, anything else as an unexpected internal error (its English
// text is not shown).
std::string polishReasonOf(const std::exception& e);

}  // namespace tp
