#include "apply/dataset_output.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "apply/apply_error.h"
#include "text/output_set.h"
#include "text/temporary_names.h"

namespace tp {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The files that belong to a dataset whose main file has the extension
// ext, beside it under the same stem: what GDAL and other programs read
// with it.
const std::vector<std::string>& sidecarsOf(const std::string& ext) {
  static const std::vector<std::string> kNone;
  static const std::vector<std::string> kShapefile{"shx", "dbf", "prj", "cpg", "qix", "sbn", "sbx", "fbn", "fbx",
                                                   "ain", "aih", "atx", "ixs", "mxs", "qpj", "shp.xml"};
  static const std::vector<std::string> kTab{"dat", "map", "id", "ind"};
  static const std::vector<std::string> kMif{"mid"};
  if (ext == "shp") return kShapefile;
  if (ext == "tab") return kTab;
  if (ext == "mif") return kMif;
  return kNone;
}

std::vector<std::string> entriesOf(int folderFd, const std::string& name) {
  std::vector<std::string> names;
  const int fd = name.empty() ? ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

std::vector<std::string> filesReplacedBy(const std::string& out) {
  std::vector<std::string> files;
  const std::size_t slash = out.rfind('/');
  const std::string parent = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : out.substr(0, slash);
  const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
  if (name.empty()) return files;
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return files;
  struct stat st;
  if (::fstatat(fd, name.c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode)) files.push_back(name);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    const std::string stem = name.substr(0, dot + 1);
    const std::vector<std::string>& sidecars = sidecarsOf(lower(name.substr(dot + 1)));
    for (const std::string& e : entriesOf(fd, ""))
      if (e.size() > stem.size() && e.compare(0, stem.size(), stem) == 0 &&
          std::find(sidecars.begin(), sidecars.end(), lower(e.substr(stem.size()))) != sidecars.end())
        files.push_back(e);
  }
  ::close(fd);
  return files;
}

DatasetOutput::~DatasetOutput() {
  if (parentFd_ < 0) return;
  if (!temp_.empty()) removeTemporaryTree(parentFd_, temp_);
  ::close(parentFd_);
}

void DatasetOutput::prepare(const std::string& out, const std::vector<FileIdentity>& inputs) {
  out_ = out;
  inputs_ = inputs;
  const std::size_t slash = out.rfind('/');
  parent_ = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : out.substr(0, slash);
  name_ = slash == std::string::npos ? out : out.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..")
    throw ApplyError("zbiór wynikowy " + out + " jest folderem; podaj nazwę nowego zbioru", 2);

  if (const std::optional<FileIdentity> id = identityOfPath(out))
    if (std::find(inputs.begin(), inputs.end(), *id) != inputs.end())
      throw ApplyError("zbiór wynikowy " + out + " jest zbiorem wejściowym (lub dowiązaniem do niego); nie nadpisuję go", 2);

  parentFd_ = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd_ < 0)
    throw applyErrorOf(FileError(FileError::Operation::Open, out, errno));
  struct stat st;
  existed_ = ::fstatat(parentFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed_) {
    if (S_ISDIR(st.st_mode) && !entriesOf(parentFd_, name_).empty())
      throw ApplyError("folder wynikowy " + out +
                           " istnieje i nie jest pusty; program nie usuwa folderu, którego nie utworzył (podaj nowy "
                           "folder albo usuń ten)",
                       2);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
      throw ApplyError("zbiór wynikowy " + out + " nie jest zwykłym plikiem; zbioru wektorowego nie można do niego zapisać", 2);
    if (S_ISREG(st.st_mode) && (::faccessat(parentFd_, name_.c_str(), W_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0))
      throw applyErrorOf(FileError(FileError::Operation::Open, out, EACCES));
  }
  cleanUpFolder(parentFd_);
  for (int attempt = 0;; ++attempt) {
    temp_ = temporaryName(name_);
    if (::mkdirat(parentFd_, temp_.c_str(), 0700) == 0) break;
    const int e = errno;
    temp_.clear();
    if (e != EEXIST || attempt > 100)
      throw ApplyError("nie można utworzyć folderu tymczasowego obok " + out + ": " + polishReason(e), 3);
  }
  writePath_ = parent_ + "/" + temp_ + "/" + name_;
}

void DatasetOutput::commit() {
  const std::vector<std::string> written = entriesOf(parentFd_, temp_);
  const std::size_t dot = name_.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name_ : name_.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : lower(name_.substr(dot + 1));

  // Only --out and its own sidecars.
  std::vector<std::string> foreign;
  for (const std::string& w : written)
    if (w != name_ && !(dot != std::string::npos && w.size() > stem.size() + 1 && w.compare(0, stem.size() + 1, stem + ".") == 0))
      foreign.push_back(w);
  if (!foreign.empty())
    throw ApplyError("ten format zapisuje każdą warstwę w osobnym pliku (" + joined(foreign) +
                         "), a te pliki leżałyby obok " + out_ +
                         " i mogłyby zastąpić pliki użytkownika; podaj jako --out nowy folder (nazwę bez rozszerzenia)",
                     2);

  // What each written file replaces.
  for (const std::string& w : written) {
    struct stat st;
    if (::fstatat(parentFd_, w.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string path = parent_ + "/" + w;
    if (const std::optional<FileIdentity> id = identityOfPath(path))
      if (std::find(inputs_.begin(), inputs_.end(), *id) != inputs_.end())
        throw ApplyError("plik wynikowy " + path + " jest plikiem zbioru wejściowego; nie nadpisuję go", 2);
    if (S_ISDIR(st.st_mode) && w != name_) throw ApplyError("plik wynikowy " + path + " jest folderem", 2);
    if (S_ISDIR(st.st_mode) && !entriesOf(parentFd_, w).empty())
      throw ApplyError("folder wynikowy " + path + " istnieje i nie jest pusty; program nie usuwa folderu, którego nie utworzył", 2);
    if (S_ISREG(st.st_mode) && (::faccessat(parentFd_, w.c_str(), W_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0))
      throw applyErrorOf(FileError(FileError::Operation::Open, path, EACCES));
  }

  // Sidecars beside --out that the new dataset lacks.
  std::vector<std::string> stale;
  const std::vector<std::string>& sidecars = sidecarsOf(ext);
  if (!sidecars.empty()) {
    for (const std::string& e : entriesOf(parentFd_, "")) {
      if (e.size() <= stem.size() + 1 || e.compare(0, stem.size() + 1, stem + ".") != 0) continue;
      const std::string tail = lower(e.substr(stem.size() + 1));
      if (std::find(sidecars.begin(), sidecars.end(), tail) == sidecars.end()) continue;
      if (std::find(written.begin(), written.end(), e) != written.end()) continue;
      stale.push_back(e);
    }
  }
  if (!stale.empty() && !existed_)
    throw ApplyError("obok " + out_ + " leżą pliki " + joined(stale) +
                         ", które inne programy czytałyby jako część nowego zbioru; usuń je albo podaj inną nazwę",
                     2);

  try {
    for (const std::string& w : written) syncTree(parentFd_, temp_ + "/" + w, parent_ + "/" + w);
    OutputSet set(parentFd_, parent_);
    for (const std::string& w : written) set.add(temp_ + "/" + w, w);
    for (const std::string& s : stale) set.removeWith(s);
    set.commit();
  } catch (const FileError& e) {
    throw applyErrorOf(e);
  }
  ::unlinkat(parentFd_, temp_.c_str(), AT_REMOVEDIR);
  temp_.clear();
}

}  // namespace tp
