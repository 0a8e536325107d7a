#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harnesses.h"
#include "reference_reader.h"
#include "text/document_codec.h"

namespace tp::fuzz {

int documentCodec(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const DocumentText doc = decodeDocument(bytes);
  TP_FUZZ_CHECK(reference::validUtf8(doc.utf8), "the text is UTF-8");
  TP_FUZZ_CHECK(doc.utf8.find('\r') == std::string::npos, "a CR left in the text");
  // The lines of the run's reader: one per LF, and the rest.
  std::size_t lfs = 0, breaks = 0;
  for (char c : bytes) lfs += c == '\n';
  for (char c : doc.utf8) breaks += c == '\n';
  TP_FUZZ_CHECK(breaks == lfs, "the window has " + std::to_string(breaks + 1) + " lines, the run " +
                                   std::to_string(lfs + 1));

  // Saved unedited, the file comes back byte for byte.
  TP_FUZZ_CHECK(encodeDocument(doc.utf8, doc) == bytes, "an unedited save changes the file");

  // An empty file is saved as a text of no file (every line ended).
  if (bytes.empty()) return 0;
  // A line added at the end, and one at the start: the file's own lines
  // keep their bytes, and the saved file opens as the edited text.
  for (const bool atStart : {false, true}) {
    const std::string edited = atStart ? "P0 1.5 2.5\n" + doc.utf8 : doc.utf8 + "\nP9 1.5 2.5";
    const std::string saved = encodeDocument(edited, doc);
    const DocumentText again = decodeDocument(saved);
    // A file that ended with a line break ends with one after a line added
    // at its end.
    const bool finalBreak = !atStart && bytes.back() == '\n';
    TP_FUZZ_CHECK(again.utf8 == edited + (finalBreak ? "\n" : "") || again.encoding != doc.encoding,
                  "the saved file reads as another text");
    // Where the file has no such line, its bytes stand whole beside the
    // new one (otherwise which of two equal lines is the new one is open).
    if (doc.utf8.find("1.5 2.5") != std::string::npos) continue;
    if (!atStart) TP_FUZZ_CHECK(saved.compare(0, bytes.size(), bytes) == 0, "a line added at the end changed the others");
    if (atStart)
      TP_FUZZ_CHECK(saved.size() >= bytes.size() && saved.compare(saved.size() - bytes.size(), bytes.size(), bytes) == 0,
                    "a line added at the start changed the others");
  }
  return 0;
}

}  // namespace tp::fuzz
