#include "temp_folder.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tp::testsupport {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempFolder::TempFolder(const std::string& prefix) {
  static std::atomic<int> serial{0};
  dir_ = fs::temp_directory_path() /
         ("tp-" + prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::vector<std::string> TempFolder::names() const {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir_)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace tp::testsupport
