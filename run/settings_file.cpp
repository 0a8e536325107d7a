#include "run/settings_file.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "text/cp1250.h"
#include "text/output_file.h"

namespace tp {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> settingsSearchFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("XDG_CONFIG_HOME");
  if (home && *home) {
    folders.emplace_back(home);
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    folders.push_back(std::string(h) + "/.config");
  }
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string_view list = (dirs && *dirs) ? std::string_view(dirs) : std::string_view("/etc/xdg");
  while (!list.empty()) {
    std::size_t colon = list.find(':');
    std::string_view one = list.substr(0, colon);
    if (!one.empty()) folders.emplace_back(one);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

namespace {

// The matching of one INI text, fed line by line (lines without their LF).
class IniScanner {
 public:
  IniScanner(std::string_view section, std::string_view key) : section_(section), key_(key) {}

  // False once the answer is known (found, or the first matching section
  // has ended without the key).
  bool feed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view lead = trimBlanks(line);
    if (!lead.empty() && lead.front() == '[') {
      if (inSection_) return false;  // only the first such section counts
      std::size_t close = lead.find(']');
      std::string_view name =
          trimBlanks(lead.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      bool match = equalsIgnoringCase(name, section_);
      inSection_ = match && !sectionSeen_;
      sectionSeen_ = sectionSeen_ || match;
      return true;
    }
    if (!inSection_) return true;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    if (!equalsIgnoringCase(trimBlanks(line.substr(0, eq)), key_)) return true;
    value_ = std::string(line.substr(eq + 1));
    return false;
  }
  const std::optional<std::string>& value() const { return value_; }

 private:
  std::string_view section_, key_;
  bool inSection_ = false;
  bool sectionSeen_ = false;
  std::optional<std::string> value_;
};

}  // namespace

std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key) {
  IniScanner scan(section, key);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (!scan.feed(text.substr(0, end))) break;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return scan.value();
}

std::string decodeSettingsValue(std::string_view bytes) {
  return isValidUtf8(bytes) ? std::string(bytes) : cp1250ToUtf8(bytes);
}

namespace {

// No line of a settings file worth reading is longer than this (a path
// here has at most 4096 bytes); the rest of a longer line is dropped as it
// is read, so a file of any size is read in bounded memory.
constexpr std::size_t kMaxLine = 1 << 20;

std::optional<std::string> valueFromFile(std::ifstream& in, std::string_view key = "path") {
  IniScanner scan("General", key);
  std::string line;
  bool first = true;
  char chunk[1 << 16];
  for (;;) {
    in.read(chunk, sizeof chunk);
    std::string_view got(chunk, static_cast<std::size_t>(in.gcount()));
    if (got.empty()) break;
    // A UTF-8 byte-order mark, as some editors write it, is no part of the
    // first line (a regular file delivers its first 3 bytes in one read).
    if (first && got.rfind("\xEF\xBB\xBF", 0) == 0) got.remove_prefix(3);
    first = false;
    while (!got.empty()) {
      std::size_t lf = got.find('\n');
      std::string_view piece = got.substr(0, lf);
      if (line.size() < kMaxLine) line.append(piece.substr(0, kMaxLine - line.size()));
      if (lf == std::string_view::npos) break;
      got.remove_prefix(lf + 1);
      if (!scan.feed(line)) return scan.value();
      line.clear();
    }
  }
  if (!line.empty()) scan.feed(line);
  return scan.value();
}

// The first promerix.ini of the search folders that is a regular file.
std::optional<std::string> foundSettingsFile() {
  for (const std::string& folder : settingsSearchFolders()) {
    std::string path = folder + "/promerix.ini";
    if (isRegularFile(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> settingsValue(std::string_view key) {
  const std::optional<std::string> path = foundSettingsFile();
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  return valueFromFile(in, key);
}

// A value as a folder text: UTF-8 as it stands; otherwise its own bytes
// when they name a folder (as the program itself writes a chosen folder),
// else read as Windows-1250.
std::string folderFromValue(const std::string& value) {
  if (!isValidUtf8(value) && folderExists(value)) return value;
  return decodeSettingsValue(value);
}

}  // namespace

bool folderExists(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':') return false;  // a drive letter names nothing here
  std::string p = folder;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || p.find('\0') != std::string::npos) return false;
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readGeneralSetting(std::string_view key) {
  const std::optional<std::string> value = settingsValue(key);
  if (!value) return std::nullopt;
  return decodeSettingsValue(*value);
}

std::string readWorkingFolder() {
  const std::optional<std::string> value = settingsValue("path");
  return value ? folderFromValue(*value) : std::string(kDefaultWorkingFolder);
}

WindowsFolder windowsWorkingFolder() {
  const std::optional<std::string> value = settingsValue("path");
  WindowsFolder w;
  if (value) {
    w.folder = folderFromValue(*value);
    if (folderExists(w.folder)) return w;
  }
  const char* home = std::getenv("HOME");
  const std::string homeFolder = home && *home ? home : "/";
  w.note = value ? "folder „" + decodeSettingsValue(*value) + "” z promerix.ini nie istnieje, użyto folderu domowego"
                 : "brak ustawienia w promerix.ini, użyto folderu domowego";
  w.folder = homeFolder;
  return w;
}

std::vector<std::string> readRecentFolders() {
  std::vector<std::string> recent;
  for (int i = 1; i <= kRecentFolders; ++i) {
    const std::optional<std::string> v = settingsValue("recent" + std::to_string(i));
    if (v && !v->empty()) recent.push_back(folderFromValue(*v));
  }
  return recent;
}

std::vector<std::string> withRecentFolder(std::vector<std::string> recent, const std::string& chosen) {
  std::vector<std::string> out{chosen};
  for (std::string& r : recent)
    if (r != chosen && static_cast<int>(out.size()) < kRecentFolders) out.push_back(std::move(r));
  return out;
}

namespace {

std::string keyOf(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  std::string k(trimBlanks(line.substr(0, eq)));
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

}  // namespace

namespace {

// The keys of the recent list (recent1..N), path first when folder is given.
std::vector<SettingsValue> folderKeys(const std::string* folder, const std::vector<std::string>& recent) {
  std::vector<SettingsValue> keys;
  if (folder) keys.push_back({"path", *folder});
  for (int i = 0; i < kRecentFolders; ++i)
    keys.push_back({"recent" + std::to_string(i + 1), i < static_cast<int>(recent.size()) ? recent[i] : ""});
  return keys;
}

}  // namespace

std::string settingsTextWithFolder(std::string_view text, const std::string& folder,
                                   const std::vector<std::string>& recent) {
  return settingsTextWithValues(text, folderKeys(&folder, recent));
}

std::string settingsTextWithRecent(std::string_view text, const std::vector<std::string>& recent) {
  return settingsTextWithValues(text, folderKeys(nullptr, recent));
}

std::string settingsTextWithValues(std::string_view text, const std::vector<SettingsValue>& keys) {
  // The lines without their ends.
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    std::size_t lf = rest.find('\n');
    std::string_view l = rest.substr(0, lf);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  }
  const std::size_t firstLf = text.find('\n');
  const std::string eol = firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r' ? "\r\n" : "\n";

  // The keys are set in their order; a key without a value is removed.
  std::string out;
  std::vector<bool> written(keys.size(), false);
  bool inSection = false, sectionSeen = false;
  auto addMissing = [&] {
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (!written[k] && keys[k].value) out += keys[k].key + "=" + *keys[k].value + eol;
    std::fill(written.begin(), written.end(), true);
  };
  for (std::string_view line : lines) {
    const std::string_view lead = trimBlanks(line);
    if (!lead.empty() && lead.front() == '[') {
      if (inSection) addMissing();
      const std::size_t close = lead.find(']');
      const bool match = equalsIgnoringCase(
          trimBlanks(lead.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)), "General");
      inSection = match && !sectionSeen;
      sectionSeen = sectionSeen || match;
    } else if (inSection) {
      const std::string k = keyOf(line);
      bool replaced = false;
      for (std::size_t i = 0; i < keys.size() && !k.empty(); ++i) {
        if (k != keys[i].key) continue;
        if (!written[i] && keys[i].value) out += keys[i].key + "=" + *keys[i].value + eol;
        written[i] = true;  // a repeated key is dropped: only the first counts when read
        replaced = true;
      }
      if (replaced) continue;
    }
    out.append(line);
    out += eol;
  }
  if (!sectionSeen && std::any_of(keys.begin(), keys.end(), [](const SettingsValue& k) { return k.value.has_value(); }))
    out += "[General]" + eol;
  addMissing();
  return out;
}

namespace {

std::string reasonOf(int error) { return systemReason(error); }

// The whole text of a settings file that is to be rewritten (a settings
// file worth keeping is small).
constexpr std::size_t kMaxSettingsFile = 1 << 20;

bool readWhole(const std::string& path, std::string& text, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "nie można odczytać pliku " + path;
    return false;
  }
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxSettingsFile) {
      reason = "plik " + path + " jest zbyt duży (ponad 1 MiB), nie został zmieniony";
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// Rewrites promerix.ini in the first search folder with the keys set as
// edit sets them in its text; the reason of a failure or "".
std::string saveSettings(const std::function<std::string(std::string_view)>& edit) {
  const std::vector<std::string> folders = settingsSearchFolders();
  if (folders.empty()) return "nie wiadomo, gdzie zapisać promerix.ini (brak zmiennej HOME)";
  const std::string& dir = folders.front();
  const std::string target = dir + "/promerix.ini";

  // Start from the file that is read now, so that its other lines stay.
  std::string text, reason;
  if (isRegularFile(target)) {
    if (!readWhole(target, text, reason)) return reason;
  } else if (const std::optional<std::string> found = foundSettingsFile()) {
    if (!readWhole(*found, text, reason)) return reason;
  }
  const std::string bytes = edit(text);

  // The folder of the file, created as needed.
  for (std::size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return "folder " + part + ": " + reasonOf(errno);
  }
  // A promerix.ini that is a link (kept in a folder of settings files) is
  // written where the link leads, by the writer's rules, and stays a link;
  // what it leads to is the user's choice (a device there is written to).
  try {
    const std::string file = pathThroughLinks(target);
    writeWholeFile(file, file, bytes, file == target ? Naming::Program : Naming::User);
  } catch (const FileError& e) {
    return e.message();
  }
  return {};
}

}  // namespace

std::string saveWorkingFolder(const std::string& folder, const std::vector<std::string>& recent) {
  return saveSettings([&](std::string_view text) { return settingsTextWithFolder(text, folder, recent); });
}

std::string saveRecentFolders(const std::vector<std::string>& recent) {
  return saveSettings([&](std::string_view text) { return settingsTextWithRecent(text, recent); });
}

std::string saveGeneralSettings(const std::vector<SettingsValue>& keys) {
  return saveSettings([&](std::string_view text) { return settingsTextWithValues(text, keys); });
}

}  // namespace tp
