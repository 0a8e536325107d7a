#include "apply/input_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "apply/apply_error.h"
#include "apply/list_line.h"
#include "apply/raster_apply.h"
#include "apply/vector_formats.h"
#include "text/coordinate_text.h"

namespace tp {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool binarySignature(std::string_view h) {
  return startsWith(h, std::string_view("PK\x03\x04", 4)) || startsWith(h, "\x1f\x8b") ||
         startsWith(h, std::string_view("SQLite format 3\0", 16)) ||
         startsWith(h, std::string_view("\x00\x00\x27\x0a", 4)) || startsWith(h, "fgb\x03");
}

// TIFF and BigTIFF in both byte orders, PNG, JPEG, JPEG 2000, GIF.  (A
// bitmap's "BM" could begin a list: .bmp goes by its name.)
bool rasterSignature(std::string_view h) {
  return startsWith(h, std::string_view("II*\0", 4)) || startsWith(h, std::string_view("MM\0*", 4)) ||
         startsWith(h, std::string_view("II+\0", 4)) || startsWith(h, std::string_view("MM\0+", 4)) ||
         startsWith(h, "\x89PNG\r\n\x1a\n") || startsWith(h, "\xFF\xD8\xFF") ||
         startsWith(h, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) || startsWith(h, "GIF87a") ||
         startsWith(h, "GIF89a");
}

// The first byte that is not a blank, a line end or a UTF-8 byte order mark.
char firstSignificant(std::string_view h) {
  if (startsWith(h, "\xEF\xBB\xBF")) h.remove_prefix(3);
  for (char c : h)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
  return '\0';
}

// The first line with a field is a point line of a list: at least three
// fields, the first not "0", the second and third coordinates.
bool beginsAsList(std::string_view h) {
  std::string scratch;
  while (!h.empty()) {
    const std::size_t lf = h.find('\n');
    const std::string_view line = h.substr(0, lf);
    h.remove_prefix(lf == std::string_view::npos ? h.size() : lf + 1);
    const LineFieldSpans s = findFieldSpans(line);
    if (s.count == 0) continue;
    if (!s.isPointCandidate() || fieldText(line, s, 1, scratch) == "0") return false;
    long double v = 0;
    return ParseCoordinate(std::string(fieldText(line, s, 2, scratch)), v) &&
           ParseCoordinate(std::string(fieldText(line, s, 3, scratch)), v);
  }
  return false;
}

}  // namespace

InputKind inputKindOf(const std::string& inPath, std::string_view head, bool driverNamed, bool isFolder) {
  if (driverNamed || isFolder) return InputKind::Vector;
  if (rasterSignature(head)) return InputKind::Raster;
  if (binarySignature(head)) return InputKind::Vector;
  if (looksLikeRaster(inPath)) return InputKind::Raster;
  const char* driver = vectorDriverForName(inPath);
  if (driver && std::strcmp(driver, "CSV") == 0) return beginsAsList(head) ? InputKind::List : InputKind::Vector;
  if (driver) return InputKind::Vector;
  const char first = firstSignificant(head);
  return first == '{' || first == '<' ? InputKind::Vector : InputKind::List;
}

InputKind inputKindOf(const std::string& inPath, bool driverNamed) {
  struct stat st;
  const bool folder = ::stat(inPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::string head;
  if (!folder && !driverNamed) {
    const int fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      head.resize(1 << 16);
      std::size_t got = 0;
      while (got < head.size()) {
        const ssize_t r = ::read(fd, head.data() + got, head.size() - got);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
      }
      ::close(fd);
      head.resize(got);
    }
  }
  return inputKindOf(inPath, head, driverNamed, folder);
}

const char* csvSeparatorOf(std::string_view head) {
  const std::string_view line = head.substr(0, head.find('\n'));
  if (line.find(',') != std::string_view::npos) return "COMMA";
  if (line.find(';') != std::string_view::npos) return "SEMICOLON";
  if (line.find('\t') != std::string_view::npos) return "TAB";
  if (line.find(' ') != std::string_view::npos) return "SPACE";
  return "COMMA";
}

const char* csvSeparatorOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "COMMA";
  char buf[4096];
  const ssize_t got = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return got > 0 ? csvSeparatorOf(std::string_view(buf, static_cast<std::size_t>(got))) : "COMMA";
}

void checkListOutputName(const std::string& outPath) {
  const char* driver = vectorDriverForName(outPath);
  if (driver && std::strcmp(driver, "CSV") != 0)
    throw ApplyError("wejście jest wykazem współrzędnych, a wynik wykazu to plik tekstowy: --out " + outPath +
                         " ma rozszerzenie formatu " + driver +
                         "; podaj nazwę pliku tekstowego (np. .txt)",
                     2);
}

}  // namespace tp
