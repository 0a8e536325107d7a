#include "points/exclusions.h"

#include <cerrno>
#include <sys/stat.h>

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

namespace {

// The system's reason of a failure, as a file error words it.
std::string systemReasonOf(const std::string& shownPath, int error) {
  const std::string m = FileError(FileError::Operation::Open, shownPath, error).message();
  return m.substr(m.find('\n') + 1);
}

}  // namespace

std::optional<std::string> readExclusionFile(const std::string& shownPath, ExclusionList& out) {
  const std::optional<std::string> path = fileSystemPath(shownPath);
  if (!path) return std::nullopt;
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) {
    const int error = errno;
    struct stat link;
    if (error == ENOENT && ::lstat(path->c_str(), &link) != 0) return std::nullopt;  // no file: nothing excluded
    return "Plik " + *path +
           (error == ELOOP || error == ENOENT
                ? " jest dowiązaniem, które prowadzi w pętlę albo do nieistniejącego pliku"
                : " jest niedostępny (" + systemReasonOf(shownPath, error) + ")") +
           ": pominięto go, żaden punkt nie został z jego powodu wykluczony.";
  }
  if (S_ISDIR(st.st_mode))
    return "Plik " + *path + " jest folderem, nie listą numerów punktów: pominięto go, żaden punkt nie został z "
                                 "jego powodu wykluczony.";
  InputFile file;
  file.open(shownPath);
  std::string text;
  char buffer[1 << 16];
  for (std::size_t got; (got = file.read(buffer, sizeof buffer)) != 0;) text.append(buffer, got);
  file.close();
  parseExclusions(text, out);
  return std::nullopt;
}

void addExclusionArgument(std::string_view utf8, ExclusionList& out) {
  const std::string bytes = utf8ToCp1250(utf8);
  std::string_view rest = bytes;
  // Names are separated as the fields of a list are ("7577, G3050" is
  // 7577 and G3050): a list cannot hold a name with a blank or a comma.
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && isFieldByte(static_cast<unsigned char>(rest[end]))) ++end;
    if (end > 0) out.add(rest.substr(0, end));
    rest.remove_prefix(end < rest.size() ? end + 1 : rest.size());
  }
}

}  // namespace tp
