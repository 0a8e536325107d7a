// A fresh folder under the system's temporary directory for one test,
// removed with everything in it when the object goes; and whole files read
// and written as bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tp::testsupport {

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

class TempFolder {
 public:
  // prefix names the folder (tp-<prefix>-<pid>-<serial>) so that a folder
  // left by a killed test tells whose it was.
  explicit TempFolder(const std::string& prefix = "test");
  virtual ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
  // The file name in the folder as a path text.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  std::string read(const std::string& name) const { return readFile(dir_ / name); }
  void write(const std::string& name, const std::string& bytes) const { writeFile(dir_ / name, bytes); }
  // The names in the folder, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path dir_;
};

}  // namespace tp::testsupport
