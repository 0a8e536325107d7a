// A refusal of the apply command: a Polish message and the exit status it
// ends with (2 a wrong call or a saved transformation that does not hold
// together, 3 a file that cannot be read or written).
#pragma once

#include <stdexcept>
#include <string>

namespace tp {

class ApplyError : public std::runtime_error {
 public:
  ApplyError(std::string message, int exitStatus) : std::runtime_error(std::move(message)), status_(exitStatus) {}
  int exitStatus() const { return status_; }

 private:
  int status_;
};

// "reason" of errno e in the user's language, as strerror gives it.
std::string systemReason(int e);

}  // namespace tp
