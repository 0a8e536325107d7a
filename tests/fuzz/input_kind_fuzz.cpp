// The decision whether --apply's input is a list, a vector dataset or a
// raster, on any first bytes under a name chosen by the first byte: a
// driver named or a folder is always a dataset; a raster's signature is a
// raster and a binary vector signature a dataset whatever the name; without
// a signature a raster's name is a raster and a name with the extension
// of another vector format than .csv a dataset; blank lines before the text do not
// change it (after a byte order mark nothing stands in front); a name without such an extension is a dataset only for a
// signature or text that begins with "{" or "<".  The separator of a CSV
// from the same bytes: a comma in the first line wins, a line without any
// of the four is a comma.
#include <cstring>
#include <string>
#include <string_view>

#include "apply/input_kind.h"
#include "fuzz_check.h"
#include "harnesses.h"

namespace tp::fuzz {

int inputKind(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"wykaz", "wykaz.txt", "punkty.csv", "PUNKTY.CSV", "mapa.dxf", "dzialki.shp",
                                       "dane.gpkg", "a.geojson", "x.json", "a.kml", "plik.tra", "skan.tif",
                                       "ARKUSZ.PNG", "mapa.jpeg"};
  if (size == 0) return 0;
  const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string_view head(reinterpret_cast<const char*>(data + 1), size - 1);
  const InputKind kind = inputKindOf(name, head, false, false);
  TP_FUZZ_CHECK(inputKindOf(name, head, true, false) == InputKind::Vector, "a named driver is not a dataset");
  TP_FUZZ_CHECK(inputKindOf(name, head, false, true) == InputKind::Vector, "a folder is not a dataset");

  const bool signature = head.substr(0, 4) == std::string_view("PK\x03\x04", 4) || head.substr(0, 2) == "\x1f\x8b" ||
                         head.substr(0, 16) == std::string_view("SQLite format 3\0", 16) ||
                         head.substr(0, 4) == std::string_view("\x00\x00\x27\x0a", 4) || head.substr(0, 4) == "fgb\x03";
  const bool rasterSignature =
      head.substr(0, 4) == std::string_view("II*\0", 4) || head.substr(0, 4) == std::string_view("MM\0*", 4) ||
      head.substr(0, 4) == std::string_view("II+\0", 4) || head.substr(0, 4) == std::string_view("MM\0+", 4) ||
      head.substr(0, 8) == "\x89PNG\r\n\x1a\n" || head.substr(0, 3) == "\xFF\xD8\xFF" ||
      head.substr(0, 12) == std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12) || head.substr(0, 6) == "GIF87a" ||
      head.substr(0, 6) == "GIF89a";
  const bool rasterName = name.ends_with(".tif") || name.ends_with(".PNG") || name.ends_with(".jpeg");
  const bool csv = name.ends_with(".csv") || name.ends_with(".CSV");
  const bool vectorName = !csv && !rasterName && name.find('.') != std::string::npos && !name.ends_with(".txt") &&
                          !name.ends_with(".tra");
  if (rasterSignature) TP_FUZZ_CHECK(kind == InputKind::Raster, "a raster's signature not read as a raster");
  if (signature) TP_FUZZ_CHECK(kind == InputKind::Vector, "a vector signature not read as a dataset");
  if (!rasterSignature && !signature && rasterName) TP_FUZZ_CHECK(kind == InputKind::Raster, "a raster's name not read as a raster");
  if (!rasterSignature && !signature && vectorName) TP_FUZZ_CHECK(kind == InputKind::Vector, "a vector name read as a list");
  if (!signature && !rasterSignature && head.substr(0, 3) != "\xEF\xBB\xBF")  // a byte order mark stands first or not at all
    TP_FUZZ_CHECK(inputKindOf(name, "\n \n" + std::string(head), false, false) == kind,
                  "blank lines in front changed the decision");
  if (!signature && !rasterSignature && !csv && !vectorName && !rasterName) {
    std::string_view h = head;
    if (h.substr(0, 3) == "\xEF\xBB\xBF") h.remove_prefix(3);
    const std::size_t first = h.find_first_not_of(" \t\r\n");
    const bool markup = first != std::string_view::npos && (h[first] == '{' || h[first] == '<');
    TP_FUZZ_CHECK((kind == InputKind::Vector) == markup, "a plain name decided otherwise than by { or <");
  }
  const std::string sep = csvSeparatorOf(head);
  const std::string_view line = head.substr(0, head.find('\n'));
  TP_FUZZ_CHECK(sep == "COMMA" || sep == "SEMICOLON" || sep == "TAB" || sep == "SPACE", "an unknown separator");
  if (line.find(',') != std::string_view::npos) TP_FUZZ_CHECK(sep == "COMMA", "a comma lost to another separator");
  if (line.find_first_of(",; \t") == std::string_view::npos) TP_FUZZ_CHECK(sep == "COMMA", "no separator, not a comma");
  const char mark = sep == "SEMICOLON" ? ';' : sep == "TAB" ? '\t' : sep == "SPACE" ? ' ' : ',';
  if (line.find_first_of(",; \t") != std::string_view::npos)
    TP_FUZZ_CHECK(line.find(mark) != std::string_view::npos, "a separator the first line does not have");
  return 0;
}

}  // namespace tp::fuzz
