// The output of --apply (and of --save) before anything is written: the
// checks that make it a refusal (status 2) rather than a file error, and
// the one writer's errors as the command's.
#pragma once

#include <string>
#include <vector>

#include "text/output_file.h"
#include "text/text_files.h"

namespace tp {

// Refuses (ApplyError 2) an output path that is one of the inputs by the
// file it is (links followed: a hard or symbolic link to an input is the
// input) or a folder.  what names the output in the message ("plik
// wynikowy", "zbiór wynikowy").
void refuseInputAsOutput(const std::string& out, const std::vector<FileIdentity>& inputs, const std::string& what);

// Creates the output file at out by the rules of text/output_file.h (a
// path the user named); a FileError becomes ApplyError 3.
void createOutput(OutputFile& file, const std::string& out, const std::vector<FileIdentity>& inputs);

}  // namespace tp
