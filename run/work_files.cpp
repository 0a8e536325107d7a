#include "run/work_files.h"

#include "text/cp1250.h"
#include "text/output_set.h"
#include "text/text_files.h"

namespace tp {

const char* workFileSuffix(WorkFile f) {
  static const char* const kSuffix[kWorkFileCount] = {"/xy1",    "/xy2",      "/Protokol.tra", "/xy.tra",
                                                      "/xy_sk.tra", "/xy_sk1.tra", "/err.tra"};
  return kSuffix[f];
}

std::string withForwardSlashes(std::string_view folder) {
  std::string s(folder);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

namespace {

// The length of the UTF-8 character that begins at i, or 0 when the bytes
// there are not one.
std::size_t utf8CharacterAt(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  const std::size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > bytes.size()) return 0;
  return isValidUtf8(bytes.substr(i, len)) ? len : 0;
}

}  // namespace

std::string shownText(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t len = utf8CharacterAt(bytes, i)) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append(cp1250ToUtf8(bytes.substr(i, 1)));
      ++i;
    }
  }
  return out;
}

WorkFileSet buildWorkFileSet(const std::string& folder) {
  WorkFileSet set;
  const std::string bytes = withForwardSlashes(folder);
  set.folder = shownText(bytes);
  for (int f = 0; f < kWorkFileCount; ++f) set.path[f] = bytes + workFileSuffix(static_cast<WorkFile>(f));
  return set;
}

std::vector<std::string> runFilePaths(const WorkFileSet& set) {
  std::vector<std::string> paths(set.path.begin(), set.path.end());
  const std::string& xy1 = set.path[kXy1];
  const std::string folder = xy1.substr(0, xy1.size() - std::string_view(workFileSuffix(kXy1)).size());
  for (const char* name : {"/wykluczone", "/Analiza.tra", "/.tp~blokada"}) paths.push_back(folder + name);
  return paths;
}

void finishInterruptedWrites(const WorkFileSet& set) {
  const std::optional<std::string> protocol = fileSystemPath(set.path[kProtokol]);
  if (!protocol) return;
  const std::size_t slash = protocol->rfind('/');
  cleanUpFolder(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : protocol->substr(0, slash));
}

void refreshExistsFlags(WorkFileSet& set) {
  for (int f = 0; f < kWorkFileCount; ++f) set.exists[f] = shownPathExists(set.path[f]) ? 1 : 0;
}

}  // namespace tp
