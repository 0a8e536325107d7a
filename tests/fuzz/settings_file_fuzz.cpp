#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/settings_file.h"
#include "fuzz_check.h"
#include "harnesses.h"
#include "reference_reader.h"
#include "run/work_files.h"
#include "text/text_files.h"

namespace tp::fuzz {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The INI rules written another way: first collect the sections and
// their entries, then look up the first section of the name and the first
// entry of the key in it.
std::optional<std::string> referenceIniValue(std::string_view text, std::string_view section, std::string_view key) {
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  std::vector<Section> sections;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view t = trim(line);
    if (!t.empty() && t[0] == '[') {
      const std::size_t close = t.find(']');
      sections.push_back({lower(trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1))), {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (sections.empty() || eq == std::string_view::npos) continue;
    sections.back().entries.emplace_back(lower(trim(line.substr(0, eq))), std::string(line.substr(eq + 1)));
  }
  for (const Section& s : sections) {
    if (s.name != lower(section)) continue;
    for (const auto& [k, v] : s.entries)
      if (k == lower(key)) return v;
    return std::nullopt;
  }
  return std::nullopt;
}

void checkFileSet(const std::string& folder) {
  const WorkFileSet set = buildWorkFileSet(folder);
  std::string slashed = folder;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  TP_FUZZ_CHECK(reference::validUtf8(set.folder), "the shown folder is UTF-8");
  if (reference::validUtf8(slashed)) TP_FUZZ_CHECK(set.folder == slashed, "a UTF-8 folder is shown as it stands");
  for (int f = 0; f < kWorkFileCount; ++f) {
    const std::string& path = set.path[f];
    TP_FUZZ_CHECK(path == slashed + workFileSuffix(static_cast<WorkFile>(f)), "path by concatenation");
    TP_FUZZ_CHECK(path.find('\\') == std::string::npos, "no backslash in a path");
    TP_FUZZ_CHECK(set.exists[f] == 0, "exists flag before the file-system look");
    const std::optional<std::string> p = fileSystemPath(path);
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const bool nul = path.find('\0') != std::string::npos;
    TP_FUZZ_CHECK(p.has_value() == (!drive && !nul), "a path names a file unless drive letter or NUL");
    if (p) TP_FUZZ_CHECK(*p == path, "the path is opened as it stands");
  }
}

}  // namespace

int settingsFile(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string> value = iniValue(text, "General", "path");
  const std::optional<std::string> expected = referenceIniValue(text, "General", "path");
  TP_FUZZ_CHECK(value.has_value() == expected.has_value(), "key found");
  if (value) {
    TP_FUZZ_CHECK(*value == *expected, "value");
    TP_FUZZ_CHECK(value->find('\n') == std::string::npos, "a value is one line");
  }

  for (std::string_view raw : {value ? std::string_view(*value) : std::string_view(), text}) {
    const std::string folder = decodeSettingsValue(raw);
    TP_FUZZ_CHECK(reference::validUtf8(folder), "the decoded folder is UTF-8");
    if (reference::validUtf8(raw)) TP_FUZZ_CHECK(folder == raw, "UTF-8 is taken as it stands");
    checkFileSet(folder);
  }
  return 0;
}

}  // namespace tp::fuzz
