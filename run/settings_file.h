// The settings file promerix.ini: one value, the working folder, read from
// key "path" of section "General".  It is looked up in $XDG_CONFIG_HOME
// (default ~/.config), then in each folder of $XDG_CONFIG_DIRS (default
// /etc/xdg); the first file found is read.  The windows also write it (the
// folder the user chooses and the last few chosen), in the first of those
// folders, keeping every other line of the file.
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
// counts (no folder name is that long).  A value that is not UTF-8 is
// read as Windows-1250, unless its own bytes name an existing folder.
std::string readWorkingFolder();

// Another key of section General of the first promerix.ini found, as
// UTF-8 (Windows-1250 when not UTF-8); nothing when there is no such key.
// The author of the report: key "wykonawca".
std::optional<std::string> readGeneralSetting(std::string_view key);

// True when the folder text (backslashes read as "/") names an existing
// folder of this system.
bool folderExists(const std::string& folder);

// The working folder of the windows: the folder of promerix.ini when it
// exists on this system; otherwise (no file, no key, or a folder such as
// the default "c:\" that cannot exist here) the user's home folder, with
// a note that says why.
struct WindowsFolder {
  std::string folder;
  std::string note;  // empty when the folder is the one of the settings file
};
WindowsFolder windowsWorkingFolder();

// The folders chosen last, newest first (keys recent1 ... recent5 of
// section General of the first promerix.ini found).
inline constexpr int kRecentFolders = 5;
std::vector<std::string> readRecentFolders();

// The recent list after choosing a folder: it first, then the others in
// their order without it, at most kRecentFolders.
std::vector<std::string> withRecentFolder(std::vector<std::string> recent, const std::string& chosen);

// The text of promerix.ini with key path and keys recent1..recentN of the
// first section General set (added where they are missing, the section
// added when there is none); every other line stays as it was, and the
// line ends follow the file's own (CR LF when its first line has one).
std::string settingsTextWithFolder(std::string_view text, const std::string& folder,
                                   const std::vector<std::string>& recent);

// The same with only the recent list set; key path stays as it is.
std::string settingsTextWithRecent(std::string_view text, const std::vector<std::string>& recent);

// A key of section General and its new value; no value: the key is removed.
struct SettingsValue {
  std::string key;  // lower case, as keys are compared
  std::optional<std::string> value;
};

// The text of promerix.ini with the keys of the first section General set
// (added where missing, in their order; the section added only when a key
// has a value) or removed; every other line stays as it was, with the
// file's own line ends.
std::string settingsTextWithValues(std::string_view text, const std::vector<SettingsValue>& keys);

// Writes the working folder and the recent list into promerix.ini in the
// first search folder (created when missing) by the rules of every file
// the program writes (text/output_file.h): on any failure the old file
// stays whole, and a link at the name is replaced by the file, not
// followed.  Returns an empty text on success, otherwise the reason
// (Polish).
std::string saveWorkingFolder(const std::string& folder, const std::vector<std::string>& recent);
// The same for the recent list alone (a folder dropped from it).
std::string saveRecentFolders(const std::vector<std::string>& recent);
// The same for other keys of section General (the settings of a job).
std::string saveGeneralSettings(const std::vector<SettingsValue>& keys);

}  // namespace tp
