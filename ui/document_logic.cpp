#include "ui/document_logic.h"

#include <algorithm>
#include <unordered_map>

#include "text/cp1250.h"

namespace tp {

namespace {

qsizetype lastSeparator(const QString& caption) {
  for (qsizetype i = caption.size() - 1; i >= 0; --i) {
    const QChar c = caption[i];
    if (c == '\\' || c == '/' || c == ':') return i;
  }
  return -1;
}

const QString kNewDocument = QStringLiteral("Nowy dokument");

}  // namespace

QString captionFolderPart(const QString& caption) { return caption.left(lastSeparator(caption) + 1); }

QString captionFilePart(const QString& caption) { return caption.mid(lastSeparator(caption) + 1); }

std::string pathFolderPart(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::optional<Unencodable> firstUnencodable(const QString& text) {
  // Few distinct characters outside ASCII occur in a text: each is looked
  // up once.
  std::unordered_map<char32_t, bool> known;
  int line = 1;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    if (c == '\n') ++line;
    if (c.unicode() < 0x80) {
      ++i;
      continue;
    }
    const qsizetype len = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const QString one = text.mid(i, len);
    const char32_t code = len == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : c.unicode();
    if (code == 0x23CE) {  // the sign of a CR within a line, written as CR
      i += len;
      continue;
    }
    auto it = known.find(code);
    if (it == known.end()) it = known.emplace(code, utf8ToCp1250(one.toStdString()) != "?").first;
    if (!it->second) return Unencodable{one, line};
    i += len;
  }
  return std::nullopt;
}

QString captionAfterNew(const QString& caption) {
  if (captionFilePart(caption) == kNewDocument) return caption;
  return captionFolderPart(caption) + kNewDocument;
}

qsizetype searchStart(const QString& selectedText, qsizetype selectionStart, const QString& searchText) {
  if (selectedText == searchText) return selectionStart + selectedText.size() + 1;
  return 0;
}

std::optional<qsizetype> findForward(const QString& text, const QString& searchText, qsizetype start) {
  if (searchText.isEmpty() || start > text.size()) return std::nullopt;
  const qsizetype p = text.indexOf(searchText, start, Qt::CaseSensitive);
  if (p < 0) return std::nullopt;
  return p;
}

std::optional<int> parseInteger(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c.unicode() - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<int>(v);
}

SizeEntry sizeEntry(const QString& text, int minimum, int maximum) {
  const std::optional<int> v = parseInteger(text);
  if (!v) return {SizeEntry::Action::ConversionError, 0};
  if (*v < 3 || *v > 20) return {SizeEntry::Action::ShowSliderPosition, 0};
  return {SizeEntry::Action::MoveSlider, std::clamp(*v, minimum, maximum)};
}

QFont toggledBold(const QFont& font) {
  const bool exactlyBold =
      font.bold() && !font.italic() && !font.underline() && !font.strikeOut();
  QFont f = font;
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  f.setWeight(exactlyBold ? QFont::Normal : QFont::Bold);
  return f;
}

std::optional<int> pointLine(const QString& text, const QString& name) {
  const auto separator = [](QChar c) {
    return c == QChar(0) || c == QChar('\t') || c == QChar(' ') || c == QChar(',') || c == QChar(';');
  };
  int line = 0;
  for (qsizetype at = 0; at <= text.size(); ++line) {
    qsizetype end = text.indexOf(QChar('\n'), at);
    if (end < 0) end = text.size();
    QString first;
    int fields = 0;
    bool inField = false;
    for (qsizetype i = at; i < end && fields <= 3; ++i) {
      const QChar c = text[i];
      if (c == QChar('\r')) continue;
      if (separator(c)) {
        inField = false;
        continue;
      }
      if (!inField) {
        inField = true;
        ++fields;
      }
      if (fields == 1 && first.size() < 16) first += c;
    }
    if (fields >= 3 && first == name) return line;
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace tp
