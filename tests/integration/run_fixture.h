// A working folder in a temporary directory and a headless run in it.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "cli/headless_run.h"
#include "temp_folder.h"

namespace tp::testing_support {

using testsupport::readFile;
using testsupport::writeFile;

class WorkFolder : public testsupport::TempFolder {
 public:
  WorkFolder() : TempFolder("run") {}
  std::string file(const char* name) const { return read(name); }
  void put(const char* name, const std::string& bytes) const { write(name, bytes); }

  struct Outcome {
    int status = -1;
    std::string monitor;   // the 14 lines as printed by --run
    std::string messages;  // the message texts
  };
  // The run of transformacja --run --folder <this folder>.
  Outcome run(RunSettings settings = {}, int threads = 1) const;
};

}  // namespace tp::testing_support
