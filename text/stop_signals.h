// A process stopped by Ctrl-C, SIGTERM or SIGHUP while it writes files:
// its temporary files removed, a Polish message, and the signal's own end
// (exit status 128 + its number, as a shell and a calling script expect).
//
// The writer (text/output_file.h) records here every temporary file it
// makes, in a fixed table that a signal handler can read.  Where a
// temporary is made, renamed or removed, and while a set of files is
// switched (text/output_set.h), the writer holds a section: a stop signal
// that arrives meanwhile takes effect when the section ends, so that it
// never removes a temporary a switch has begun to put in place, and a set
// is switched whole or not at all.  Without a StopSignals object (below)
// nothing of this has any effect.
#pragma once

#include <string_view>

namespace tp::stopping {

// A stretch of the writer's work that a stop signal waits for.  Nested
// sections, also on several threads, end when the last one ends.
class Section {
 public:
  Section() noexcept;
  ~Section();
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
};

// A temporary file name in the folder open as folderFd, to be removed when
// a stop signal ends the process.  The folder must stay open until the
// name is dropped.  A table that is full records nothing (what is not
// removed then is removed by the next writer in that folder).
void addTemporary(int folderFd, std::string_view name) noexcept;
void dropTemporary(int folderFd, std::string_view name) noexcept;

// What the files are if the process is stopped now (a line of the message:
// "Pliki wynikowe poprzedniego przebiegu pozostały bez zmian."), or
// nullptr.  The text must live as long as the process.
void setStopOutcome(const char* text) noexcept;

// Catches SIGINT, SIGTERM and SIGHUP until the object ends.  On the first
// of them (once the writer's section has ended): the recorded temporaries
// are removed, "<what> (<signal>).\n<outcome>\n" is written to stderr and
// the process ends by the signal.  A second signal of the same kind ends
// the process at once.  what must live as long as the object.
class StopSignals {
 public:
  explicit StopSignals(const char* what);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

}  // namespace tp::stopping
