// The report of a run over its open protocol and err.tra and its front end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/frontend.h"
#include "text/file_report.h"
#include "text/output_file.h"

namespace tp {

class ReportChannels final : public FileReport {
 public:
  ReportChannels(Frontend& frontend, OutputFile& protocol, OutputFile& errLog)
      : FileReport(protocol, errLog), frontend_(frontend) {}

  void showErrorPanel() override { frontend_.setErrorPanelVisible(true); }
  void monitorLine(int line, const std::string& utf8) override { frontend_.setMonitorLine(line, utf8); }

 private:
  Frontend& frontend_;
};

}  // namespace tp
