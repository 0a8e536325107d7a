// Saving the transformation a run fitted: the record the run filled
// (RunOptions::fitRecord) completed with the program's version, the date,
// the digests of xy1 and xy2 and the reference systems, written atomically.
#pragma once

#include <string>
#include <vector>

#include "apply/saved_fit.h"
#include "run/work_files.h"

namespace tp {

// Throws ApplyError (2 for a path that is one of the working files or a
// system GDAL does not know, 3 for a file error).
void saveRunTransformation(SavedFit record, const WorkFileSet& files, const std::string& path,
                           const std::string& sourceCrs, const std::string& targetCrs);

// Refuses (ApplyError 2) a path that is one of the files the run reads or
// writes, by the file it is (links followed) and by the name it will
// have; `what` names it in the message ("plik transformacji").
void checkNotRunFile(const WorkFileSet& files, const std::string& path, const std::string& what);

// The checks of a save that can be made before the run: the systems and
// the path (not a working file).  Throws ApplyError (2).
void checkRunTransformationSave(const WorkFileSet& files, const std::string& path, const std::string& sourceCrs,
                                const std::string& targetCrs);

// The control points outside the area of use of the system they are
// saved in (the primary coordinates against --s_srs, the secondary ones
// against --t_srs; after a PROJ conversion only the secondary ones), as
// warnings in Polish, one a system; none for a system not given or without
// an area.  A mislabelled system (zone 7 of the 2000
// system given as EPSG:2177) would label every later apply wrong.  Throws
// like checkCrs.
std::vector<std::string> savedSystemAreaWarnings(const SavedFit& record, const std::string& sourceCrs,
                                                 const std::string& targetCrs);

}  // namespace tp
