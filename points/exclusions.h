// The control points the surveyor has switched off: the file `wykluczone`
// in the working folder and the names given for one run.
//
// The file is plain text, one point name per line; a line is cut into
// fields as a coordinate list is (field_splitter.h) and its first field is
// the name, cut to 16 bytes as the list reader cuts it.  Empty lines, lines
// of separators only and lines whose first field begins with '#' are
// ignored; CR is dropped, a UTF-8 byte-order mark at the start is skipped.
// The file is Windows-1250 or UTF-8: when the whole text is well-formed
// UTF-8 with a character beyond ASCII it is converted to Windows-1250 (the
// bytes the lists hold), otherwise its bytes are taken as they stand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "points/point_name.h"

namespace tp {

class ExclusionList {
 public:
  // Adds a name (Windows-1250 bytes, cut to 16); a repeated name is kept once.
  void add(std::string_view bytes);
  bool contains(const PointName& name) const { return set_.count(std::string(name.view())) != 0; }
  bool empty() const { return names_.empty(); }
  // In the order first given.
  const std::vector<PointName>& names() const { return names_; }

 private:
  std::vector<PointName> names_;
  std::unordered_set<std::string> set_;
};

// Adds the names of the text of a `wykluczone` file to the list.
void parseExclusions(std::string_view text, ExclusionList& out);

// Adds the names of the file at the shown path; nothing when no file is
// there.  When something else stands under that name (a folder, a link
// that leads in a loop or to nothing) it adds nothing and returns the
// warning that says so (Polish, UTF-8).  Throws FileError when a file is
// there but cannot be read.
std::optional<std::string> readExclusionFile(const std::string& shownPath, ExclusionList& out);

// Adds the names of a UTF-8 argument, separated by commas, blanks,
// semicolons or tabs as the fields of a list ("101,102, P7").
void addExclusionArgument(std::string_view utf8, ExclusionList& out);

}  // namespace tp
