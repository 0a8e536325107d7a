// What a stage of the run needs around it in a test: a temporary folder
// with the protocol and err.tra as real files, a front end that records
// the monitor lines, the error panel and the messages, and the files read
// back as bytes or lines.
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

#include "run/cp1250.h"
#include "run/frontend.h"
#include "run/report_channels.h"
#include "run/text_files.h"

namespace tp::stagetest {

class RecordingFrontend : public Frontend {
 public:
  RecordingFrontend() { monitor.fill(" "); }
  void setMonitorLine(int line, const std::string& text) override { monitor.at(static_cast<std::size_t>(line)) = text; }
  void setErrorPanelVisible(bool visible) override { panelVisible = visible; }
  void showMessage(MessageKind, const std::string&, const std::string& text) override { messages.push_back(text); }
  std::int32_t selectedModel() override { return model; }
  void markResultPanelsWritten() override {}

  std::array<std::string, 14> monitor;
  bool panelVisible = false;
  std::vector<std::string> messages;
  std::int32_t model = 1;  // the model of the "selected" model button
};

// A fresh folder under the system's temporary folder, removed at the end.

class TempFolder {
 public:
  TempFolder() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tp-stage-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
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
    channels_ = std::make_unique<ReportChannels>(frontend, protocol_, errLog_);
  }
  ReportChannels& channels() { return *channels_; }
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

  TempFolder folder;
  RecordingFrontend frontend;

 private:
  static std::vector<std::string> utf8Lines(const std::string& bytes) {
    std::vector<std::string> out;
    for (const std::string& l : splitCrlf(bytes)) out.push_back(cp1250ToUtf8(l));
    return out;
  }
  OutputFile protocol_;
  OutputFile errLog_;
  std::unique_ptr<ReportChannels> channels_;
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
