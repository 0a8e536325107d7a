// What a stage of the run needs around it in a test: a temporary folder
// with the protocol and err.tra as real files, a report that records the
// monitor lines and the error panel, and the files read back as bytes or
// lines.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "temp_folder.h"
#include "text/cp1250.h"
#include "text/file_report.h"
#include "text/output_file.h"
#include "text/text_files.h"

namespace tp::stagetest {

// What the window would show: the monitor lines and the error panel.
struct RecordedScreen {
  RecordedScreen() { monitor.fill(" "); }
  std::array<std::string, 14> monitor;
  bool panelVisible = false;
};

// The bytes of a file split at CR LF; a failure when the file does not end
// with CR LF or holds a bare LF or CR.
inline std::vector<std::string> splitCrlf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF";
      lines.push_back(bytes.substr(start));
      break;
    }
    std::string l = bytes.substr(start, end - start);
    EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << "stray line end in: " << l;
    lines.push_back(l);
    start = end + 2;
  }
  return lines;
}

// The protocol and err.tra of a stage, with the channels over them.
class StageChannels {
 public:
  StageChannels() {
    protocol_.open(folder.file("Protokol.tra"));
    errLog_.open(folder.file("err.tra"));
    report_ = std::make_unique<RecordingReport>(frontend, protocol_, errLog_);
  }
  Report& channels() { return *report_; }
  OutputFile& protocolFile() { return protocol_; }

  void close() {
    if (protocol_.isOpen()) protocol_.close();
    if (errLog_.isOpen()) errLog_.close();
  }
  // Closes both files (once) and returns their bytes.
  std::string protocolBytes() {
    close();
    return folder.read("Protokol.tra");
  }
  std::string errLogBytes() {
    close();
    return folder.read("err.tra");
  }
  // Protocol lines converted from Windows-1250 to UTF-8.
  std::vector<std::string> protocolLines() { return utf8Lines(protocolBytes()); }
  std::vector<std::string> errLogLines() { return utf8Lines(errLogBytes()); }

  testsupport::TempFolder folder{"stage"};
  RecordedScreen frontend;

 private:
  // The files as the run writes them, the screen recorded.
  class RecordingReport final : public FileReport {
   public:
    RecordingReport(RecordedScreen& screen, OutputFile& protocol, OutputFile& errLog)
        : FileReport(protocol, errLog), screen_(screen) {}
    void showErrorPanel() override { screen_.panelVisible = true; }
    void monitorLine(int line, const std::string& utf8) override {
      screen_.monitor.at(static_cast<std::size_t>(line)) = utf8;
    }

   private:
    RecordedScreen& screen_;
  };

  static std::vector<std::string> utf8Lines(const std::string& bytes) {
    std::vector<std::string> out;
    for (const std::string& l : splitCrlf(bytes)) out.push_back(cp1250ToUtf8(l));
    return out;
  }
  OutputFile protocol_;
  OutputFile errLog_;
  std::unique_ptr<RecordingReport> report_;
};

// Compares line by line, so a failure names the first line that differs.
inline void expectLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(got.size(), want.size());
}

// Lines joined, each with CR LF.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace tp::stagetest
