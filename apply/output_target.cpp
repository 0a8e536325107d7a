#include "apply/output_target.h"

#include <sys/stat.h>

#include "apply/apply_error.h"

namespace tp {

void refuseInputAsOutput(const std::string& out, const std::vector<FileIdentity>& inputs, const std::string& what) {
  const std::optional<FileIdentity> target = identityOfPath(out);
  if (!target) return;
  for (const FileIdentity& k : inputs)
    if (k == *target) throw ApplyError(what + " " + out + " jest plikiem wejściowym (lub dowiązaniem do niego); nie nadpisuję go", 2);
  struct stat st;
  if (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw ApplyError(what + " " + out + " jest folderem", 2);
}

void createOutput(OutputFile& file, const std::string& out, const std::vector<FileIdentity>& inputs) {
  refuseInputAsOutput(out, inputs, "plik wynikowy");
  std::vector<OutputFile::Protected> keep;
  for (const FileIdentity& k : inputs) keep.push_back({k, "plik wejściowy"});
  try {
    file.create(out, out, Naming::User, keep);
  } catch (const FileError& e) {
    throw applyErrorOf(e);
  }
}

}  // namespace tp
