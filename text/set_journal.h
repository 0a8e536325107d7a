// The journal of a set of files being put in place (text/output_set.h):
// its text and its reading.
//
//   zestaw plikow transformacji 1
//   R <waiting> <name> <device> <inode>     a member: renamed from waiting to name
//   D <name> <device> <inode>               an old file the new set lacks: removed
//   koniec
//
// Fields are separated by TAB, lines end with LF; in a name every byte
// below 0x21, 0x7F and "%" is written as %XX.  <waiting> is a temporary
// name (text/temporary_names.h) or "<temporary folder>/<entry>".  The last
// line says that the journal was written to its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text_files.h"

namespace tp {

struct SetJournal {
  struct Rename {
    std::string from, name;
    FileIdentity file;
  };
  struct Removal {
    std::string name;
    FileIdentity file;
  };
  std::vector<Rename> renames;
  std::vector<Removal> removals;
};

// The text of a journal.  Names are plain names (no "/"), from a waiting
// path as above.
std::string journalText(const SetJournal& journal);

enum class JournalText {
  Complete,    // read into the journal
  Incomplete,  // its writing was cut short: the switch never began
  Foreign,     // complete, but not a journal this program writes: left alone
};
JournalText parseJournal(std::string_view text, SetJournal& journal);

}  // namespace tp
