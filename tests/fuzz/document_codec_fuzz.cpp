#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harnesses.h"
#include "reference_reader.h"
#include "text/document_codec.h"

namespace tp::fuzz {

namespace {

// The bytes a save writes for an unedited file: every line end (CR LF,
// LF, lone CR) as CR LF, and CR LF after a last line that had none.
std::string withCrLfLineEnds(std::string_view b) {
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] == '\r' || b[i] == '\n') {
      out += "\r\n";
      if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ++i;
    } else {
      out += b[i];
    }
  }
  if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
  return out;
}

}  // namespace

int documentCodec(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const DocumentText doc = decodeDocument(bytes);
  TP_FUZZ_CHECK(reference::validUtf8(doc.utf8), "the text is UTF-8");
  TP_FUZZ_CHECK(doc.utf8.find('\r') == std::string::npos, "a CR left in the text");
  const std::string saved = encodeDocument(doc.utf8, doc.encoding);
  const std::string expected = withCrLfLineEnds(bytes);
  TP_FUZZ_CHECK(saved == expected, "bytes -> text -> bytes changes more than the line ends");
  // A file already in CR LF form comes back byte for byte.
  if (expected == bytes) TP_FUZZ_CHECK(saved == bytes, "a CR LF file changes");

  // A saved file opens as the same text in the same encoding.
  const DocumentText again = decodeDocument(saved);
  TP_FUZZ_CHECK(again.encoding == doc.encoding, "encoding after a save");
  TP_FUZZ_CHECK(encodeDocument(again.utf8, again.encoding) == saved, "second save differs");
  return 0;
}

}  // namespace tp::fuzz
