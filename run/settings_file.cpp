#include "run/settings_file.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "text/cp1250.h"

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

std::optional<std::string> valueFromFile(std::ifstream& in) {
  IniScanner scan("General", "path");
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

}  // namespace

std::string readWorkingFolder() {
  for (const std::string& folder : settingsSearchFolders()) {
    std::string path = folder + "/promerix.ini";
    if (!isRegularFile(path)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    auto value = valueFromFile(in);
    return value ? decodeSettingsValue(*value) : std::string(kDefaultWorkingFolder);
  }
  return kDefaultWorkingFolder;
}

}  // namespace tp
