#include "text/document_codec.h"

#include "text/cp1250.h"

namespace tp {

namespace {

bool hasNonAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// CR LF and a lone CR become LF.
std::string unifyLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

DocumentText decodeDocument(std::string_view bytes) {
  DocumentText doc;
  if (hasNonAscii(bytes) && isValidUtf8(bytes)) {
    doc.encoding = TextEncoding::Utf8;
    doc.utf8 = unifyLineEnds(bytes);
  } else {
    doc.encoding = TextEncoding::Windows1250;
    doc.utf8 = cp1250ToUtf8(unifyLineEnds(bytes));
  }
  return doc;
}

std::string encodeDocument(std::string_view utf8, TextEncoding encoding) {
  std::string lines;
  lines.reserve(utf8.size() + utf8.size() / 16 + 2);
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.append(line);
    lines.append("\r\n");
    start = end + 1;
  }
  return encoding == TextEncoding::Utf8 ? lines : utf8ToCp1250(lines);
}

}  // namespace tp
