#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harnesses.h"
#include "text/set_journal.h"
#include "text/temporary_names.h"

namespace tp::fuzz {

namespace {

bool same(const SetJournal& a, const SetJournal& b) {
  if (a.renames.size() != b.renames.size() || a.removals.size() != b.removals.size()) return false;
  for (std::size_t k = 0; k < a.renames.size(); ++k)
    if (a.renames[k].from != b.renames[k].from || a.renames[k].name != b.renames[k].name ||
        !(a.renames[k].file == b.renames[k].file))
      return false;
  for (std::size_t k = 0; k < a.removals.size(); ++k)
    if (a.removals[k].name != b.removals[k].name || !(a.removals[k].file == b.removals[k].file)) return false;
  return true;
}

// A plain name a journal can hold.
bool plainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

}  // namespace

int setJournal(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Any text: what is read holds only names a folder can have, and is
  // written back to a text that reads the same.
  SetJournal read;
  if (parseJournal(text, read) == JournalText::Complete) {
    for (const SetJournal::Rename& r : read.renames) {
      TP_FUZZ_CHECK(plainName(r.name), "a member's name with a folder in it");
      const std::size_t slash = r.from.find('/');
      TP_FUZZ_CHECK(isTemporaryName(r.from.substr(0, slash)), "a member that waits under no temporary name");
      if (slash != std::string::npos) TP_FUZZ_CHECK(plainName(r.from.substr(slash + 1)), "a waiting entry with a folder");
    }
    for (const SetJournal::Removal& d : read.removals) TP_FUZZ_CHECK(plainName(d.name), "a removal with a folder");
    SetJournal again;
    TP_FUZZ_CHECK(parseJournal(journalText(read), again) == JournalText::Complete, "its own text is no journal");
    TP_FUZZ_CHECK(same(read, again), "its own text reads differently");
  }

  // The input's pieces (split at 0x1D) as names of a journal: its text
  // reads back to the same names, and cut anywhere it is incomplete.
  SetJournal made;
  std::size_t k = 0;
  for (std::string_view rest = text; !rest.empty(); ++k) {
    const std::size_t cut = rest.find('\x1D');
    const std::string piece(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (!plainName(piece)) continue;
    if (k % 2) {
      made.removals.push_back({piece, {k, size}});
    } else {
      made.renames.push_back({temporaryName(piece) + (k % 4 ? "/" + piece : std::string()), piece, {size, k}});
    }
  }
  const std::string written = journalText(made);
  SetJournal back;
  TP_FUZZ_CHECK(parseJournal(written, back) == JournalText::Complete, "a written journal is not read as complete");
  TP_FUZZ_CHECK(same(made, back), "a written journal reads back differently");
  for (std::size_t at = 0; at < written.size(); at += 1 + written.size() / 16) {
    SetJournal cutShort;
    TP_FUZZ_CHECK(parseJournal(written.substr(0, at), cutShort) != JournalText::Complete,
                  "a journal cut after " + std::to_string(at) + " bytes is read as complete");
  }
  return 0;
}

}  // namespace tp::fuzz
