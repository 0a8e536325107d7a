#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "harnesses.h"
#include "memory_file.h"
#include "points/exclusions.h"
#include "text/cp1250.h"
#include "text/field_splitter.h"

namespace tp::fuzz {

int exclusions(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ExclusionList parsed;
  parseExclusions(text, parsed);

  // Read from a file, the same names.
  static const MemoryFile file("wykluczone");
  file.put(text);
  ExclusionList read;
  readExclusionFile(file.path, read);
  TP_FUZZ_CHECK(read.names().size() == parsed.names().size(), "file and text give different counts");

  // The bytes the names come from: the text as given, or converted from
  // UTF-8 (the converted text is never longer), without its CRs (the
  // splitter drops a CR wherever it stands, as the list reader does).
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  std::string source = plain;
  if (isValidUtf8(plain)) source = utf8ToCp1250(plain);
  std::vector<std::string> seen;
  for (std::size_t k = 0; k < parsed.names().size(); ++k) {
    const PointName& n = parsed.names()[k];
    const std::string_view v = n.view();
    TP_FUZZ_CHECK(read.names()[k] == n, "file and text give different names");
    TP_FUZZ_CHECK(!v.empty() && v.size() <= 16, "name length " + std::to_string(v.size()));
    TP_FUZZ_CHECK(v.front() != '#', "a comment line taken as a name");
    for (char c : v) TP_FUZZ_CHECK(IsFieldChar(static_cast<unsigned char>(c)) && c != '\r' && c != '\n',
                                   "a separator or line end inside a name");
    TP_FUZZ_CHECK(source.find(v) != std::string::npos || plain.find(v) != std::string::npos,
                  "a name that is not in the text");
    TP_FUZZ_CHECK(parsed.contains(n), "a name not found by contains()");
    for (const std::string& s : seen) TP_FUZZ_CHECK(s != v, "a name kept twice");
    seen.emplace_back(v);
  }
  // Adding the names again changes nothing.
  ExclusionList twice = parsed;
  parseExclusions(text, twice);
  TP_FUZZ_CHECK(twice.names().size() == parsed.names().size(), "repeated names kept");
  return 0;
}

}  // namespace tp::fuzz
