#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "run/settings_file.h"
#include "fuzz_check.h"
#include "harnesses.h"

namespace tp::fuzz {

namespace {

// A settings folder of this process, searched first and alone; removed at
// exit.  Its name lives in a plain array, which no destructor ends before
// the exit handler runs.
char folderName[] = "/tmp/tp-fuzz-settings-XXXXXX";
char fileName[sizeof folderName + 16];

void removeSettingsFolder() {
  ::unlink(fileName);
  ::rmdir(folderName);
}

const char* iniPath() {
  static const bool made = [] {
    if (!::mkdtemp(folderName)) fail("mkdtemp", __FILE__, __LINE__);
    std::snprintf(fileName, sizeof fileName, "%s/promerix.ini", folderName);
    ::setenv("XDG_CONFIG_HOME", folderName, 1);
    ::setenv("XDG_CONFIG_DIRS", folderName, 1);
    std::atexit(removeSettingsFolder);
    return true;
  }();
  return made ? fileName : nullptr;
}

}  // namespace

int settingsRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte places the text after a line of padding so that the
  // file's first 64 KiB end somewhere in its first lines, or puts it at the
  // start of the file.
  std::string file;
  if (data[0] & 1) file.assign(65536 - 1 - (data[0] >> 1), 'x').push_back('\n');
  file.append(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::ofstream out(iniPath(), std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  // The whole text through iniValue, a byte-order mark at the very start
  // of the file taken off first.
  std::string_view text = file;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
  const std::optional<std::string> value = iniValue(text, "General", "path");
  const std::string expected = value ? decodeSettingsValue(*value) : std::string(kDefaultWorkingFolder);
  const std::string got = readWorkingFolder();
  TP_FUZZ_CHECK(got == expected, "readWorkingFolder gave \"" + got.substr(0, 80) + "\", the text says \"" +
                                     expected.substr(0, 80) + "\"");
  return 0;
}

}  // namespace tp::fuzz
