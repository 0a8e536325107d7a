// The report of a run over its open protocol and err.tra and its front end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/frontend.h"
#include "text/report.h"
#include "text/text_files.h"

namespace tp {

class ReportChannels final : public Report {
 public:
  ReportChannels(Frontend& frontend, OutputFile& protocol, OutputFile& errLog)
      : frontend_(frontend), protocol_(protocol), errLog_(errLog) {}

  void protocolLine(std::string_view bytes) override { protocol_.line(bytes); }
  void protocolBlock(std::string_view linesWithEnds) override { protocol_.write(linesWithEnds); }
  void errLogLine(std::string_view bytes) override { errLog_.line(bytes); }
  void showErrorPanel() override { frontend_.setErrorPanelVisible(true); }
  void monitorLine(int line, const std::string& utf8) override { frontend_.setMonitorLine(line, utf8); }
  std::int32_t selectedModel() override { return frontend_.selectedModel(); }

 private:
  Frontend& frontend_;
  OutputFile& protocol_;
  OutputFile& errLog_;
};

}  // namespace tp
