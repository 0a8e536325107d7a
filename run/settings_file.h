// The settings file promerix.ini: one value, the working folder, read from
// key "path" of section "General".  It is looked up in $XDG_CONFIG_HOME
// (default ~/.config), then in each folder of $XDG_CONFIG_DIRS (default
// /etc/xdg); the first file found is read, never written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tp {

inline constexpr const char* kDefaultWorkingFolder = "c:\\";

// The folders searched for promerix.ini, in order.
std::vector<std::string> settingsSearchFolders();

// The value of key in section of an INI text, as the Windows reader
// matches them: section and key without regard to letter case (ASCII),
// blanks around the key name ignored, the first such section and key
// taken.  The value is everything after the first "=" to the end of the
// line, a CR before the line end removed, not trimmed, not cut.
std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key);

// A value that is valid UTF-8 is taken as UTF-8, otherwise as
// Windows-1250; the result is UTF-8.
std::string decodeSettingsValue(std::string_view bytes);

// Reads the working folder: the value from the first promerix.ini found,
// or "c:\" when there is no file, section or key.  The file is read line by
// line in bounded memory: of a line longer than 1 MiB only the first MiB
// counts (no folder name is that long).
std::string readWorkingFolder();

}  // namespace tp
