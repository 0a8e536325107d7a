// The command line of transformacja.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/run_settings.h"

namespace tp {

struct CommandLine {
  enum class Action { Windows, Run, Help, Version, UsageError };
  Action action = Action::Windows;
  std::optional<std::string> folder;  // --folder DIR: instead of promerix.ini
  RunSettings settings;               // --model, --degree, --decimals (with --run)
  int threads = 0;                    // --threads N (with --run); 0 = all cores
  std::string error;                  // what was wrong, for UsageError
};

// Parses the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage text (UTF-8).
std::string usageText();

}  // namespace tp
