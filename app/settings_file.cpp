#include "app/settings_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "run/cp1250.h"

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

std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  bool sectionSeen = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view lead = trimBlanks(line);
    if (!lead.empty() && lead.front() == '[') {
      if (inSection) return std::nullopt;  // only the first such section counts
      std::size_t close = lead.find(']');
      std::string_view name = trimBlanks(lead.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      bool match = equalsIgnoringCase(name, section);
      inSection = match && !sectionSeen;
      sectionSeen = sectionSeen || match;
      continue;
    }
    if (!inSection) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (equalsIgnoringCase(trimBlanks(line.substr(0, eq)), key)) return std::string(line.substr(eq + 1));
  }
  return std::nullopt;
}

std::string decodeSettingsValue(std::string_view bytes) {
  return isValidUtf8(bytes) ? std::string(bytes) : cp1250ToUtf8(bytes);
}

std::string readWorkingFolder() {
  for (const std::string& folder : settingsSearchFolders()) {
    std::string path = folder + "/promerix.ini";
    if (!isRegularFile(path)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A UTF-8 byte-order mark, as some editors write it, is no part of the
    // first line.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    auto value = iniValue(text, "General", "path");
    return value ? decodeSettingsValue(*value) : std::string(kDefaultWorkingFolder);
  }
  return kDefaultWorkingFolder;
}

}  // namespace tp
