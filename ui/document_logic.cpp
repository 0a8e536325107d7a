#include "ui/document_logic.h"

#include <algorithm>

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

}  // namespace tp
