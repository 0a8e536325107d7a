// transformacja --apply: a saved transformation applied to a coordinate
// list or a vector dataset.
#pragma once

#include <iosfwd>

#include "cli/command_line.h"

namespace tp {

// Loads the saved transformation, applies it as the command line says,
// reports invalid lines on err and the summary on out (unless --quiet);
// returns the exit status: 0 done, 1 done with invalid lines or features,
// 2 a wrong call or a refused saved transformation, 3 a file error.
int runApply(const CommandLine& cl, std::ostream& out, std::ostream& err);

// transformacja --export: the saved transformation written for other
// programs; the files written on out, refusals on err; the exit status:
// 0 done, 2 a wrong call or a refused saved transformation, 3 a file error.
int runExport(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace tp
