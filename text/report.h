// Where the stages of a run write: the protocol Protokol.tra, the error
// log err.tra with its yellow panel, and the numbered monitor lines.
// Protocol and log lines are Windows-1250 bytes without their line end;
// monitor lines are UTF-8.  The run implements this over its open files and
// its front end; tests and benchmarks record or drop the lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tp {

class Report {
 public:
  virtual ~Report() = default;

  virtual void protocolLine(std::string_view bytes) = 0;
  // Several protocol lines at once, each already ended by CR LF: the
  // results stage writes its listing in blocks.
  virtual void protocolBlock(std::string_view linesWithEnds) = 0;
  virtual void errLogLine(std::string_view bytes) = 0;
  // The same line to the protocol and to err.tra.
  void protocolAndErrLog(std::string_view bytes) {
    protocolLine(bytes);
    errLogLine(bytes);
  }
  virtual void showErrorPanel() = 0;
  // Replaces monitor line 0..13.
  virtual void monitorLine(int line, const std::string& utf8) = 0;
};

}  // namespace tp
