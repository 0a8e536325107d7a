// Start of the program with its windows.
#pragma once

#include <optional>
#include <string>

namespace tp {

// Sets the application title, creates the main window and runs the event
// loop until it closes; folder replaces the value of promerix.ini for this
// start.  Returns the exit status.
int startWindows(int argc, char** argv, const std::optional<std::string>& folder);

}  // namespace tp
