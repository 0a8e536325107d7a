#include "text/document_codec.h"

#include <vector>

#include "text/cp1250.h"

namespace tp {

namespace {

constexpr std::string_view kPrivateCrSign = "\xEE\x80\x8D";  // U+E00D

bool hasNonAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The lines of a file as the list reader reads them: each is its text and
// its end ("\r\n", "\n", or nothing for the last, after the last LF).
struct Line {
  std::string_view text, end;
};

std::vector<Line> linesOf(std::string_view bytes) {
  std::vector<Line> lines;
  for (;;) {
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back({bytes, {}});
      return lines;
    }
    const std::size_t textEnd = lf > 0 && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back({bytes.substr(0, textEnd), bytes.substr(textEnd, lf + 1 - textEnd)});
    bytes.remove_prefix(lf + 1);
  }
}

// One line's bytes as text: a CR as the sign.
std::string lineText(std::string_view bytes, TextEncoding encoding, std::string_view crSign) {
  const std::string utf8 = encoding == TextEncoding::Utf8 ? std::string(bytes) : cp1250ToUtf8(bytes);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    if (c == '\r') {
      out.append(crSign);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// One line of the text as bytes: the sign as CR.
std::string lineBytes(std::string_view utf8, TextEncoding encoding, std::string_view crSign) {
  std::string plain;
  plain.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    if (utf8.compare(at, crSign.size(), crSign) == 0) {
      plain.push_back('\r');
      at += crSign.size();
    } else {
      plain.push_back(utf8[at++]);
    }
  }
  return encoding == TextEncoding::Utf8 ? plain : utf8ToCp1250(plain);
}

std::vector<std::string_view> textLines(std::string_view utf8) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t lf = utf8.find('\n');
    lines.push_back(utf8.substr(0, lf));
    if (lf == std::string_view::npos) return lines;
    utf8.remove_prefix(lf + 1);
  }
}

}  // namespace

DocumentText decodeDocument(std::string_view bytes) {
  DocumentText doc;
  doc.bytes = std::string(bytes);
  doc.encoding = hasNonAscii(bytes) && isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1250;
  if (doc.encoding == TextEncoding::Utf8 && bytes.find(doc.crSign) != std::string_view::npos)
    doc.crSign = kPrivateCrSign;
  const std::vector<Line> lines = linesOf(bytes);
  doc.utf8.reserve(bytes.size() + bytes.size() / 4);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k) doc.utf8.push_back('\n');
    doc.utf8 += lineText(lines[k].text, doc.encoding, doc.crSign);
  }
  return doc;
}

std::string encodeDocument(std::string_view utf8, const DocumentText& original) {
  if (original.bytes.empty()) return encodeDocument(utf8, original.encoding);
  const std::vector<Line> old = linesOf(original.bytes);
  const std::vector<std::string_view> now = textLines(utf8);
  auto same = [&](std::size_t i, std::size_t k) {
    return now[i] == lineText(old[k].text, original.encoding, original.crSign);
  };
  // The lines as they were, from the start and from the end.
  std::size_t head = 0;
  while (head < now.size() && head < old.size() && same(head, head)) ++head;
  std::size_t tail = 0;
  while (tail < now.size() - head && tail < old.size() - head && same(now.size() - 1 - tail, old.size() - 1 - tail))
    ++tail;
  // The end a new line gets: the one most lines of the file have.
  std::size_t crlf = 0, lf = 0;
  for (const Line& l : old) {
    if (l.end == "\r\n") ++crlf;
    if (l.end == "\n") ++lf;
  }
  const std::string_view newEnd = lf > crlf ? "\n" : "\r\n";

  // Between them the edited lines: the n-th of them ends as the n-th line
  // it replaces ended, one beyond those as most lines do.
  const std::size_t oldEdited = old.size() - head - tail;
  const bool finalBreak = old.size() > 1 && old.back().text.empty();
  std::string out;
  out.reserve(original.bytes.size() + utf8.size() / 8 + 16);
  for (std::size_t i = 0; i < now.size(); ++i) {
    const bool kept = i < head || i >= now.size() - tail;
    const Line& was = i < head                 ? old[i]
                      : i >= now.size() - tail ? old[old.size() - (now.size() - i)]
                      : i - head < oldEdited   ? old[i]
                                               : old.back();
    if (kept) {
      out.append(was.text);
    } else {
      out += lineBytes(now[i], original.encoding, original.crSign);
    }
    std::string_view end;
    if (i + 1 == now.size()) {
      // A file that ended with a line break keeps ending with one when its
      // last line is written anew.
      if (kept || now[i].empty() || !finalBreak) break;
      end = old[old.size() - 2].end;
    } else {
      const bool ownEnd = kept || i - head < oldEdited;
      end = ownEnd && !was.end.empty() ? was.end : newEnd;
    }
    // A CR that ends a line's text stays its character only before CR LF.
    if (end == "\n" && !out.empty() && out.back() == '\r') end = "\r\n";
    out.append(end);
  }
  return out;
}

std::string encodeDocument(std::string_view utf8, TextEncoding encoding) {
  std::string lines;
  lines.reserve(utf8.size() + utf8.size() / 16 + 2);
  static const std::string kSign = "\xE2\x8F\x8E";
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines += lineBytes(line, TextEncoding::Utf8, kSign);
    lines.append("\r\n");
    start = end + 1;
  }
  return encoding == TextEncoding::Utf8 ? lines : utf8ToCp1250(lines);
}

}  // namespace tp
