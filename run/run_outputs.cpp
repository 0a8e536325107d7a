#include "run/run_outputs.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

#include "text/stop_signals.h"

namespace tp {

namespace {

// How long a run waits for another run in the same folder to end.
constexpr std::chrono::milliseconds kLockWait{2000};

constexpr WorkFile kSpecified[] = {kProtokol, kXyTra, kXySkTra, kXySk1Tra, kErrTra};
constexpr const char* kAnalysis = "Analiza.tra";

// Where a failure, or a stop signal (text/stop_signals.h), leaves the
// results.
constexpr const char* kKept = "Pliki wynikowe poprzedniego przebiegu pozostały bez zmian.";
constexpr const char* kIncomplete = "Pliki wynikowe (zapisywane w miejscu starych) są niekompletne.";
constexpr const char* kMixed = "Część plików wynikowych pochodzi z tego przebiegu, część z poprzedniego.";
constexpr const char* kWritten = "Pliki wynikowe tego przebiegu zostały zapisane w całości.";

}  // namespace

RunOutputs::Locked RunOutputs::lock(const WorkFileSet& files) {
  stopping::setStopOutcome(kKept);
  // The outputs all live in the folder of Protokol.tra (the paths are the
  // folder text and fixed suffixes), held open for the whole run.
  const std::string& protocolPath = files.path[kProtokol];
  const std::optional<std::string> path = fileSystemPath(protocolPath);
  if (!path) throw FileError(FileError::Operation::Open, protocolPath, ENOENT);
  folder_.open(*path, files.folder);
  folderShown_ = protocolPath.substr(0, protocolPath.size() - std::string_view("/Protokol.tra").size());
  switch (folder_.lock(kLockWait)) {
    case WorkingFolder::Lock::Busy:
      folder_.close();
      return Locked::Busy;
    case WorkingFolder::Lock::Unavailable:
      warnings_.push_back("Folderu " + files.folder +
                          " nie można zablokować (system plików nie ma blokad, a pliku blokady nie da się w nim "
                          "utworzyć): drugi przebieg uruchomiony w nim w tym samym czasie mógłby wymieszać pliki "
                          "wynikowe.");
      break;
    case WorkingFolder::Lock::Taken: break;
  }
  cleanUpFolder(folder_.fd());
  return Locked::Taken;
}

void RunOutputs::create(const WorkFileSet& files, const InputFile& xy1, const InputFile& xy2, bool analysis) {
  // An output rewritten in place (a folder without room for new files)
  // must not be another name of a list or of an earlier output.
  std::vector<OutputFile::Protected> keep{{xy1.identity(), "wykaz xy1"}, {xy2.identity(), "wykaz xy2"}};
  for (std::size_t k = 0; k < 5; ++k) {
    const std::string name = workFileSuffix(kSpecified[k]) + 1;
    file_[k].create(folder_.fd(), name, files.path[kSpecified[k]], Naming::Program, keep, false);
    keep.push_back({file_[k].identity(), "plik " + name});
    inPlace_ = inPlace_ || file_[k].inPlace();
  }
  if (analysis) {
    const std::string shown = folderShown_ + "/" + kAnalysis;
    struct stat st;
    if (inPlace_ && ::fstatat(folder_.fd(), kAnalysis, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      // Where no new file can be made, a missing Analiza.tra stays missing:
      // the five specified files are written all the same.
      warnings_.push_back("Nie zapisano pliku Analiza.tra (pozostałe pliki wynikowe są kompletne): " +
                          FileError(FileError::Operation::Open, shown, EACCES).message());
    } else {
      file_[5].create(folder_.fd(), kAnalysis, shown, Naming::Program, keep, false);
      analysis_ = true;
    }
  }
  for (OutputFile& f : file_) {
    if (f.inPlace()) stopping::setStopOutcome(kIncomplete);
    f.start();
    started_ = started_ || f.inPlace();
  }
}

void RunOutputs::commit(bool analysisWritten) {
  OutputSet set(folder_.fd(), folderShown_);
  for (std::size_t k = 0; k < 5; ++k) set.add(file_[k]);
  if (analysis_ && analysisWritten) {
    set.add(file_[5]);
  } else if (analysis_) {
    file_[5].abandon();
    if (!inPlace_) set.removeWith(kAnalysis);
  }
  // Forced to the disk first, which a stop signal need not wait for; one
  // during the switch takes effect after it, told what the files then are.
  for (OutputFile& f : file_) f.finish();
  const stopping::Section section;
  try {
    set.commit();
  } catch (...) {
    switching_ = set.switching();
    if (switching_) stopping::setStopOutcome(kMixed);
    throw;
  }
  stopping::setStopOutcome(kWritten);
  folder_.close();
}

void RunOutputs::abandon() noexcept {
  for (OutputFile& f : file_) f.abandon();
  folder_.close();
}

std::string RunOutputs::previousResults() const {
  if (switching_) return kMixed;
  if (started_) return kIncomplete;
  return kKept;
}

}  // namespace tp
