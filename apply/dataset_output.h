// The files of a vector dataset, written by a GDAL driver into a
// temporary folder beside the output and put in place together.
//
// The command names one path, --out.  What the driver writes there is put
// under its name: one file, a folder of files (--out without extension),
// or a file with its sidecars of the same stem (a shapefile's .shx, .dbf,
// .prj, .cpg; a MapInfo table's .dat, .map, .id).  Nothing else is ever
// replaced or removed:
// - a driver that writes further files beside --out (one file per layer,
//   as CSV and shapefiles do for a dataset of several layers) is refused,
//   and --out given as a new folder instead;
// - an existing folder at --out that holds anything is refused, never
//   emptied or removed;
// - sidecars of an earlier dataset under the same name that the new one
//   lacks (a .prj, .cpg, .qix, ...) go with the switch, so that an output
//   without a system is not read with the old one; such files beside an
//   output that did not exist before are the user's, and are refused.
// The files are forced to the disk, and with their sidecars switched as
// one set (text/output_set.h).
#pragma once

#include <string>
#include <vector>

#include "text/text_files.h"

namespace tp {

// What an output to `out` would replace, for a question before it is
// written: `out` itself when a file stands there, and the files beside
// it that belong to it (a shapefile's or a MapInfo table's sidecars of
// the same stem), by their names; nothing for a new name or a folder.
std::vector<std::string> filesReplacedBy(const std::string& out);

class DatasetOutput {
 public:
  DatasetOutput() = default;
  ~DatasetOutput();  // removes the temporary folder unless committed
  DatasetOutput(const DatasetOutput&) = delete;
  DatasetOutput& operator=(const DatasetOutput&) = delete;

  // Checks out before anything is written (ApplyError 2: one of the
  // inputs, a folder that is not empty, a device; 3: a read-only file, a
  // folder that cannot be opened), removes what killed writers left beside
  // it and makes the temporary folder.
  void prepare(const std::string& out, const std::vector<FileIdentity>& inputs);
  // Where the driver is to create the dataset.
  const std::string& writePath() const { return writePath_; }
  // After the driver has closed the dataset: checks what it wrote, forces
  // it to the disk and puts it in place.  ApplyError 2 or 3 on a refusal or
  // a failure; the old files then stay as they were.
  void commit();

 private:
  std::string out_, parent_, name_, temp_, writePath_;
  std::vector<FileIdentity> inputs_;
  int parentFd_ = -1;
  bool existed_ = false;  // a file or folder stood at --out before
};

}  // namespace tp
