// The channels through which every stage of a run reports: the protocol
// Protokol.tra, the error log err.tra with the yellow panel, the monitor
// lines and the front end.  Protocol and log lines are Windows-1250 bytes
// without their line end; monitor lines are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/frontend.h"
#include "run/text_files.h"

namespace tp {

class ReportChannels {
 public:
  ReportChannels(Frontend& frontend, OutputFile& protocol, OutputFile& errLog)
      : frontend_(frontend), protocol_(protocol), errLog_(errLog) {}

  void protocolLine(std::string_view bytes) { protocol_.line(bytes); }
  void errLogLine(std::string_view bytes) { errLog_.line(bytes); }
  // The same line to the protocol and to err.tra.
  void protocolAndErrLog(std::string_view bytes) {
    protocol_.line(bytes);
    errLog_.line(bytes);
  }
  void showErrorPanel() { frontend_.setErrorPanelVisible(true); }
  void monitorLine(int line, const std::string& utf8) { frontend_.setMonitorLine(line, utf8); }
  std::int32_t selectedModel() { return frontend_.selectedModel(); }
  OutputFile& protocol() { return protocol_; }
  Frontend& frontend() { return frontend_; }

 private:
  Frontend& frontend_;
  OutputFile& protocol_;
  OutputFile& errLog_;
};

}  // namespace tp
