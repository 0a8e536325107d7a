// A Report whose protocol and error-log lines go to two open output files;
// what the run shows on the screen is left to the derived class.
#pragma once

#include <string_view>

#include "text/report.h"
#include "text/output_file.h"

namespace tp {

class FileReport : public Report {
 public:
  FileReport(OutputFile& protocol, OutputFile& errLog) : protocol_(protocol), errLog_(errLog) {}

  void protocolLine(std::string_view bytes) override { protocol_.line(bytes); }
  void protocolBlock(std::string_view linesWithEnds) override { protocol_.write(linesWithEnds); }
  void errLogLine(std::string_view bytes) override { errLog_.line(bytes); }

 private:
  OutputFile& protocol_;
  OutputFile& errLog_;
};

}  // namespace tp
