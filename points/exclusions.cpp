#include "points/exclusions.h"

#include "text/cp1250.h"
#include "text/field_splitter.h"
#include "text/text_files.h"

namespace tp {

void ExclusionList::add(std::string_view bytes) {
  const PointName name = PointName::fromToken(bytes);
  if (name.length == 0) return;
  if (set_.insert(std::string(name.view())).second) names_.push_back(name);
}

void parseExclusions(std::string_view text, ExclusionList& out) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool beyondAscii = false;
  for (unsigned char c : text) beyondAscii |= c >= 0x80;
  std::string converted;
  if (beyondAscii && isValidUtf8(text)) {
    converted = utf8ToCp1250(text);
    text = converted;
  }
  LineFields fields;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    fields.clear();
    fields.feed(line);
    const std::string_view name = fields.field(1);
    if (name.empty() || name.front() == '#') continue;
    out.add(name);
  }
}

void readExclusionFile(const std::string& shownPath, ExclusionList& out) {
  if (!shownPathExists(shownPath)) return;
  InputFile file;
  file.open(shownPath);
  std::string text;
  char buffer[1 << 16];
  for (std::size_t got; (got = file.read(buffer, sizeof buffer)) != 0;) text.append(buffer, got);
  file.close();
  parseExclusions(text, out);
}

void addExclusionArgument(std::string_view utf8, ExclusionList& out) {
  const std::string bytes = utf8ToCp1250(utf8);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    out.add(rest.substr(0, comma));
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  }
}

}  // namespace tp
