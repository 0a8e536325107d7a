// A working folder in a temporary directory and a headless run in it.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "app/headless_run.h"

namespace tp::testing_support {

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  const std::filesystem::path& path() const { return dir_; }
  std::string file(const char* name) const { return readFile(dir_ / name); }
  void put(const char* name, const std::string& bytes) const { writeFile(dir_ / name, bytes); }

  struct Outcome {
    int status = -1;
    std::string monitor;   // the 14 lines as printed by --run
    std::string messages;  // the message texts
  };
  // The run of transformacja --run --folder <this folder>.
  Outcome run(RunSettings settings = {}, int threads = 1) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace tp::testing_support
