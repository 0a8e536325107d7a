#include "run_fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tp::testing_support {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

WorkFolder::WorkFolder() {
  static std::atomic<int> serial{0};
  dir_ = fs::temp_directory_path() /
         ("tp-run-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

WorkFolder::~WorkFolder() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

WorkFolder::Outcome WorkFolder::run(RunSettings settings, int threads) const {
  std::ostringstream out, err;
  Outcome o;
  o.status = runHeadless(dir_.string(), settings, threads, out, err);
  o.monitor = out.str();
  o.messages = err.str();
  return o;
}

}  // namespace tp::testing_support
