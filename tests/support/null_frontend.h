// Front ends and reports that drop everything: for tests and benchmarks
// that look only at the files or the tables a stage leaves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/frontend.h"
#include "text/report.h"

namespace tp::testsupport {

// The front end of a whole run.
class NullFrontend : public Frontend {
 public:
  void setMonitorLine(int, const std::string&) override {}
  void setErrorPanelVisible(bool) override {}
  void showMessage(MessageKind, const std::string&, const std::string&) override {}
  void markResultPanelsWritten() override {}
};

// The report of a single stage.
class NullReport : public Report {
 public:
  void protocolLine(std::string_view) override {}
  void protocolBlock(std::string_view) override {}
  void errLogLine(std::string_view) override {}
  void showErrorPanel() override {}
  void monitorLine(int, const std::string&) override {}
};

}  // namespace tp::testsupport
