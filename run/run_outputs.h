// The outputs of a run: the five specified files and Analiza.tra, each
// written beside its name and all six put in place together
// (text/output_set.h), in the working folder the run holds locked.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "results/point_transformation.h"
#include "run/work_files.h"
#include "text/output_file.h"
#include "text/output_set.h"
#include "text/working_folder.h"

namespace tp {

class RunOutputs {
 public:
  enum class Locked { Taken, Busy };

  // Opens the folder of the outputs, takes its lock (Busy: another run
  // holds it, nothing was touched) and finishes what a killed run left
  // there.  Throws FileError when the folder cannot be opened.
  Locked lock(const WorkFileSet& files);
  // With the lists open (an output written in place is checked against
  // them before anything is written): creates the outputs, in the order
  // Protokol.tra, xy.tra, xy_sk.tra, xy_sk1.tra, err.tra and, when analysis
  // is set, Analiza.tra.  Throws FileError (a read-only output, a folder at
  // an output's name ...) before anything is written.
  void create(const WorkFileSet& files, const InputFile& xy1, const InputFile& xy2, bool analysis);

  OutputFile& protocol() { return file_[0]; }
  OutputFile& errLog() { return file_[4]; }
  ResultFiles results() { return ResultFiles{file_[1], file_[2], file_[3]}; }
  // Analiza.tra, or null when the run writes none (the analysis is off, or
  // the file does not exist in a folder where no new file can be made).
  OutputFile* analysis() { return analysis_ ? &file_[5] : nullptr; }

  // Puts the set in place.  analysisWritten false (a run that stopped at a
  // defect): an Analiza.tra of an earlier run goes with the switch, as it
  // would not belong to the protocol beside it.
  void commit(bool analysisWritten);
  // Closes everything after a failure, removing the temporary files.
  void abandon() noexcept;
  // After a failure: where it leaves the earlier results (one line for the
  // message).
  std::string previousResults() const;

  // What the run should tell besides its results (the lock the folder
  // does not offer, an Analiza.tra that cannot be made).
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  WorkingFolder folder_;
  std::array<OutputFile, 6> file_;
  bool analysis_ = false;
  bool inPlace_ = false;
  bool started_ = false;  // an output in place has been emptied
  std::string folderShown_;
  bool switching_ = false;
  std::vector<std::string> warnings_;
};

}  // namespace tp
