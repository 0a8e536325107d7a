// The rules of the document window that need no window.
#pragma once

#include <QFont>
#include <QString>
#include <optional>
#include <string>

namespace tp {

// The folder part of a caption: up to and including its last "\", "/" or
// ":"; empty when it has none.
QString captionFolderPart(const QString& caption);
// The file-name part: the text after that character.
QString captionFilePart(const QString& caption);

// The folder part of a path's bytes, by the same separators.
std::string pathFolderPart(const std::string& path);

// The first character of a text that Windows-1250 lacks, with its line
// (from 1).  The sign of a CR within a line (U+23CE) is none: it is
// written as the CR it stands for.
struct Unencodable {
  QString character;
  int line = 0;
};
std::optional<Unencodable> firstUnencodable(const QString& text);

// The caption after New: unchanged when its file-name part already is
// "Nowy dokument", otherwise the folder part followed by "Nowy dokument".
QString captionAfterNew(const QString& caption);

// Where a search begins: one character after the end of the selection
// when the selected text equals the search text (whole, case-sensitive),
// otherwise at the top.
qsizetype searchStart(const QString& selectedText, qsizetype selectionStart, const QString& searchText);

// The position of the next match from start to the end of the text,
// case-sensitive, or nothing.
std::optional<qsizetype> findForward(const QString& text, const QString& searchText, qsizetype start);

// Enter in the size box.
struct SizeEntry {
  enum class Action { ConversionError, ShowSliderPosition, MoveSlider } action;
  int value = 0;  // for MoveSlider: the position, held within the slider's range
};
// text: the box's text; the slider's range is minimum..maximum.
SizeEntry sizeEntry(const QString& text, int minimum, int maximum);

// The text as an integer as the size box converts it: blanks before an
// optional sign and decimal digits; nothing else.
std::optional<int> parseInteger(const QString& text);

// The line (counted from 0) of a point in the text of a coordinate list,
// as the list reader finds it: the first line with at least three fields
// (separated by runs of NUL, TAB, blank, comma or semicolon; a CR counts
// for nothing) whose first field, cut to 16 characters, is the name.
// Nothing when no line holds the point.
std::optional<int> pointLine(const QString& text, const QString& name);

// The bold button: a font whose style is exactly bold becomes plain, any
// other style (plain, italic, bold italic, underlined ...) exactly bold.
QFont toggledBold(const QFont& font);

}  // namespace tp
