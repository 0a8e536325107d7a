// Front ends and reports that drop everything: for tests and benchmarks
// that look only at the files or the tables a stage leaves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/frontend.h"
#include "text/report.h"

namespace tp::testsupport {

// The front end of a whole run; the model button says `model`.
class NullFrontend : public Frontend {
 public:
  explicit NullFrontend(std::int32_t model = 1) : model_(model) {}
  void setMonitorLine(int, const std::string&) override {}
  void setErrorPanelVisible(bool) override {}
  void showMessage(MessageKind, const std::string&, const std::string&) override {}
  std::int32_t selectedModel() override { return model_; }
  void markResultPanelsWritten() override {}

 private:
  std::int32_t model_;
};

// The report of a single stage.
class NullReport : public Report {
 public:
  explicit NullReport(std::int32_t model = 1) : model_(model) {}
  void protocolLine(std::string_view) override {}
  void protocolBlock(std::string_view) override {}
  void errLogLine(std::string_view) override {}
  void showErrorPanel() override {}
  void monitorLine(int, const std::string&) override {}
  std::int32_t selectedModel() override { return model_; }

 private:
  std::int32_t model_;
};

}  // namespace tp::testsupport
