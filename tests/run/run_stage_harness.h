// A small harness for the input stages: a temporary folder, a recording
// front end, and the protocol and err.tra written through real files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "run/frontend.h"
#include "run/report_channels.h"
#include "run/text_files.h"

namespace tp::testing {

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
  std::int32_t model = 1;
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tp-run-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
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

// The protocol and err.tra of one stage call, in a temporary folder.
class StageChannels {
 public:
  StageChannels() {
    protocol_.open(folder_.file("Protokol.tra"));
    errLog_.open(folder_.file("err.tra"));
    channels_ = std::make_unique<ReportChannels>(frontend, protocol_, errLog_);
  }
  ReportChannels& channels() { return *channels_; }
  const TempFolder& folder() const { return folder_; }

  // Closes both files (once) and returns their bytes.
  std::string protocolBytes() {
    closeFiles();
    return folder_.read("Protokol.tra");
  }
  std::string errLogBytes() {
    closeFiles();
    return folder_.read("err.tra");
  }

  RecordingFrontend frontend;

 private:
  void closeFiles() {
    if (protocol_.isOpen()) protocol_.close();
    if (errLog_.isOpen()) errLog_.close();
  }
  TempFolder folder_;
  OutputFile protocol_;
  OutputFile errLog_;
  std::unique_ptr<ReportChannels> channels_;
};

// Lines joined, each with CR LF.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace tp::testing
