/*
 * Checks ReadPointList, which turns the bytes of a point list into table rows and reports bad
 * coordinates, the row count or an overflow. Most tests go through readList, which writes the
 * bytes to a file, reads them into a fresh table and gathers rows, logs and panel state in an
 * Outcome. The cases cover field splitting, line ends, the Ctrl-Z end mark, the choice between
 * UTF-8 and Windows-1250, full tables and very large input. A last test compares random files with
 * a plain reading written out in the test itself.
 */
#include "points/list_reader.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "text/coordinate_text.h"
#include "stage_channels.h"

namespace tp {
namespace {

using namespace std::string_literals;
using stagetest::crlfLines;
using stagetest::StageChannels;

// Windows-1250 bytes of the reader's fixed texts, written out by hand.
const std::string kCount1 = "  Liczba danych punkt\xF3w zbioru pierwotnego (xy1) = ";
const std::string kCount2 = "  Liczba danych punkt\xF3w zbioru wt\xF3rnego (xy2)    = ";
// The literal is split after \xB9 and \xEA because a hex escape takes in every hex digit that
// follows, and the next letter, d, is one.
const std::string kInvalid = " *** B\xB3\xB9" "d wsp\xF3\xB3rz\xEA" "dnej punktu ";
const std::string kOverflow1 = " *** Przekroczona maksymalna liczba punkt\xF3w (200 000) w zbiorze xy1";
const std::string kOverflow2 = " *** Przekroczona maksymalna liczba punkt\xF3w (200 000) w zbiorze xy2";

struct Row {
  std::string name;
  long double x, y;
  // The comparison is exact, without a tolerance, so expected values must be what the reader
  // stores to the last bit; -0.0 and 0 still compare equal.
  bool operator==(const Row&) const = default;
};

// googletest uses this to print rows when a comparison fails; the conversion to double affects
// that output alone.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << '{' << r.name << ' ' << static_cast<double>(r.x) << ' ' << static_cast<double>(r.y) << '}';
}

struct Outcome {
  ReadResult result;
  std::vector<Row> rows;
  std::string protocol, errLog;
  bool panel = false;
  bool fileClosed = false;
};

// The reader gets no separate limit, so capacity, through the table, decides when it reports an
// overflow. A test with more than 1000 point lines has to pass a larger value.
Outcome readList(const std::string& bytes, ListKind list = kListXy1, std::int32_t capacity = 1000) {
  StageChannels io;
  io.folder.write("xy", bytes);
  PointTables tables(capacity);
  PointTable& table = list == kListXy1 ? tables.primary : tables.secondary;
  InputFile file;
  file.open(io.folder.file("xy"));
  Outcome o;
  o.result = ReadPointList(file, table, list, io.channels());
  // Recorded from the caller's own InputFile, since the reader is expected to close the file it
  // was handed, after an overflow too.
  o.fileClosed = !file.isOpen();
  for (std::int32_t i = 1; i <= o.result.count; ++i)
    o.rows.push_back({std::string(table.name[i].view()), table.x[i], table.y[i]});
  o.protocol = io.protocolBytes();
  o.errLog = io.errLogBytes();
  o.panel = io.frontend.panelVisible;
  // The reader never touches the monitor.
  for (const std::string& line : io.frontend.monitor) EXPECT_EQ(line, " ");
  return o;
}

struct ReaderCase {
  const char* what;
  std::string bytes;
  std::vector<Row> rows;
  // A row with two bad coordinates has its name here twice, once for each error line.
  std::vector<std::string> errors;  // names after the invalid-coordinate text, in order
};

TEST(ListReader, PointLinesFieldsAndInvalidCoordinates) {
  // A comma separates fields, so "C 100,5 200,5" reads as x = 100 and y = 5 and the rest is
  // ignored. The name "0" skips its line but "00" is a point. "5E" is accepted as 5, while "E5"
  // and "12a" are not. A CR is removed, not treated as a line end: "4\r5" becomes 45. In the NUL
  // case \000 uses up its three octal digits, so the 1 after it is a separate character, and each
  // NUL separates two fields.
  const ReaderCase cases[] = {
      {"empty file", "", {}, {}},
      {"only skipped lines", "\n \t;,\n"s + '\0' + "\nA 5\n0 1 2\n", {}, {}},
      {"point lines of the examples",
       "0 1 2\n00 1 2\nA 5\nA,100.5;200.5\n   B, 100 200 7 8\nC 100,5 200,5\n",
       {{"00", 1, 2}, {"A", 100.5L, 200.5L}, {"B", 100, 200}, {"C", 100, 5}},
       {}},
      {"invalid texts", "D 100.0 abc\nE q r\nF 1e3 .5\nG 5. 5E\nH 1.2.3 -\nI E5 12a\nJ 1e5000 1e4932\n",
       {{"D", 100, -1},
        {"E", -1, -1},
        {"F", 1000, 0.5L},
        {"G", 5, 5},
        {"H", -1, -1},
        {"I", -1, -1},
        {"J", -1, 1e4932L}},
       {"D", "E", "E", "H", "H", "I", "I", "J"}},
      {"names cut to 16, errors with the whole field",
       "ABCDEFGHIJKLMNOPQRS x 2\n0123456789abcdef 1 2\nnazwa\xB3\xF3\xBF 3 4\n",
       {{"ABCDEFGHIJKLMNOP", -1, 2}, {"0123456789abcdef", 1, 2}, {"nazwa\xB3\xF3\xBF", 3, 4}},
       {"ABCDEFGHIJKLMNOPQRS"}},
      {"line ends: CR LF, lone CR dropped, last line without LF",
       "P1 1 2\r\nP2 3 4\r5\nP3 5\r\r 6\r\n\r\nP4 7 8",
       {{"P1", 1, 2}, {"P2", 3, 45}, {"P3", 5, 6}, {"P4", 7, 8}},
       {}},
      {"Ctrl-Z ends the data mid-line", "A 1 2\nB 3 4\x1a" "C 5 6\nD 7 8\n", {{"A", 1, 2}, {"B", 3, 4}}, {}},
      {"Ctrl-Z at a line start", "A 1 2\n\x1a\nB 3 4\n", {{"A", 1, 2}}, {}},
      {"Ctrl-Z in the third field", "A 1 2\x1a" "5\n", {{"A", 1, 2}}, {}},
      {"repeated names stay", "A 1 2\nA 3 4\n", {{"A", 1, 2}, {"A", 3, 4}}, {}},
      {"NUL and other bytes", "K\0001\0002\n\xff\x80 -0 +0\n"s, {{"K", 1, 2}, {"\xff\x80", -0.0L, 0}}, {}},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = readList(c.bytes);
    EXPECT_FALSE(o.result.overflow);
    EXPECT_TRUE(o.fileClosed);
    EXPECT_EQ(o.rows, c.rows);
    std::vector<std::string> errorLines;
    for (const std::string& name : c.errors) errorLines.push_back(kInvalid + name);
    // Error lines go to both logs, while the count line ends the protocol alone. The panel shows
    // exactly when there was an error line.
    std::vector<std::string> protocol = errorLines;
    protocol.push_back(kCount1 + std::to_string(c.rows.size()));
    EXPECT_EQ(o.protocol, crlfLines(protocol));
    EXPECT_EQ(o.errLog, crlfLines(errorLines));
    EXPECT_EQ(o.panel, !c.errors.empty());
  }
}

TEST(ListReader, InvalidTextsMarkTheirRowAndValidRowsClearStaleMarks) {
  StageChannels io;
  io.folder.write("xy", "D 100.0 abc\nE q r\nF 1 2\nG x 2\n");
  PointTables tables(10);
  // Every mark is set in advance, so row 3, with two valid numbers, passes only if the reader
  // writes a 0 there instead of leaving the old mark.
  for (std::int32_t i = 0; i <= 10; ++i) tables.secondary.invalid[i] = kInvalidX | kInvalidY;  // an earlier run
  InputFile file;
  file.open(io.folder.file("xy"));
  ASSERT_EQ(ReadPointList(file, tables.secondary, kListXy2, io.channels()).count, 4);
  // The marks are bits, one for each coordinate: row 2 has both set, row 4 just the one for x.
  const std::uint8_t want[] = {kInvalidY, kInvalidX | kInvalidY, 0, kInvalidX};
  for (std::int32_t i = 1; i <= 4; ++i) EXPECT_EQ(tables.secondary.invalid[i], want[i - 1]) << i;
  EXPECT_EQ(tables.secondary.y[1], -1.0L);  // the value stays as stored
  EXPECT_EQ(tables.secondary.x[4], -1.0L);
}

// A list decides as a whole: well-formed UTF-8 that is not plain ASCII has
// its names converted to Windows-1250; anything else keeps its bytes.
TEST(ListReader, Utf8ListNamesBecomeWindows1250) {
  const std::string kReplaced = " * Znak spoza Windows-1250 zast\xB9piony znakiem ? w numerze punktu: ";
  std::string a20;  // twenty letters a-ogonek: 40 bytes of UTF-8, 20 of Windows-1250
  // Cutting the UTF-8 bytes to 16 first would leave eight letters. The case expects sixteen \xB9
  // bytes, so the conversion has to come before the cut.
  for (int i = 0; i < 20; ++i) a20 += "\xC4\x85";
  // ASCII lines up to one byte before 1 MiB (the chunk of the reader and
  // of the check): a "Ł" after them is split between two chunks; one more
  // byte of filler puts the first byte above 127 in the second chunk.
  std::string filler;
  while (filler.size() < (1u << 20) - 40) filler += "0 filler line without a point\n";
  // The loop adds 30 bytes at a time and stops at most 11 below 1 MiB, so this unsigned difference
  // stays between 10 and 39. Semicolons are separators, so they merely lead the next line and do
  // not join its name.
  filler += std::string((1u << 20) - 1 - filler.size(), ';');
  // One stray byte decides for the whole list: with \xB3 in the second line the "\xC5\x81" of the
  // first stays two bytes, and without it the pair becomes \xA3. Bytes behind a Ctrl-Z have no
  // say, and a byte-order mark goes only when the list is converted.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Row> rows;
    std::vector<std::string> protocol;  // the lines before the count line
  } cases[] = {
      {"UTF-8: converted, the invalid-coordinate line too",
       "\xC5\x81\xC3\xB3" "d\xC5\xBA 1 2\n\xC3\x93\xC5\x82 3 x\n",
       {{"\xA3\xF3" "d\x9F", 1, 2}, {"\xD3\xB3", 3, -1}},
       {kInvalid + "\xD3\xB3"}},
      {"UTF-8: cut to 16 after the conversion; the error line has the whole token", a20 + " 1 x\n",
       {{std::string(16, '\xB9'), 1, -1}}, {kInvalid + std::string(20, '\xB9')}},
      {"UTF-8: '?' for a character the code page lacks, with a line",
       "\xCE\xB1-1 1 2\nA 3 4\n", {{"?-1", 1, 2}, {"A", 3, 4}}, {kReplaced + "?-1"}},
      {"UTF-8: the byte-order mark is dropped", "\xEF\xBB\xBF" "B1 1 2\n\xC5\x81 3 4\n",
       {{"B1", 1, 2}, {"\xA3", 3, 4}}, {}},
      {"UTF-8 up to the Ctrl-Z: what follows it does not count", "\xC5\x81 1 2\n\x1a\xB3\xB3\n",
       {{"\xA3", 1, 2}}, {}},
      {"Windows-1250 stays byte for byte", "\xA3\xF3" "d\x9F 1 2\n", {{"\xA3\xF3" "d\x9F", 1, 2}}, {}},
      {"one byte that is not UTF-8 keeps the whole list as bytes", "\xC5\x81 1 2\n\xB3 3 4\n",
       {{"\xC5\x81", 1, 2}, {"\xB3", 3, 4}}, {}},
      {"a UTF-8 byte-order mark alone in a list of bytes stays", "\xEF\xBB\xBF" "B1 1 2\n\xB3 3 4\n",
       {{"\xEF\xBB\xBF" "B1", 1, 2}, {"\xB3", 3, 4}}, {}},
      {"a character split between two chunks", filler + "\xC5\x81\xC3\xB3" "d\xC5\xBA 1 2\n",
       {{"\xA3\xF3" "d\x9F", 1, 2}}, {}},
      {"the decision in the second chunk", filler + ";\xC5\x81\xC3\xB3" "d\xC5\xBA 1 2\n\xC5\x81 3 4\n",
       {{"\xA3\xF3" "d\x9F", 1, 2}, {"\xA3", 3, 4}}, {}},
      {"bytes decided in the second chunk", filler + ";\xB3 1 2\n", {{"\xB3", 1, 2}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = readList(c.bytes);
    EXPECT_EQ(o.rows, c.rows);
    std::vector<std::string> protocol = c.protocol;
    protocol.push_back(kCount1 + std::to_string(c.rows.size()));
    EXPECT_EQ(o.protocol, crlfLines(protocol));
    // A replaced character is logged in both places just like an invalid coordinate.
    EXPECT_EQ(o.errLog, crlfLines(c.protocol));
    // Only the invalid coordinate shows the error panel.
    EXPECT_EQ(o.panel, !c.protocol.empty() && c.protocol[0].rfind(kInvalid, 0) == 0);
  }
}

TEST(ListReader, SecondaryListLabel) {
  Outcome o = readList("A 1 2\nB 3 x\n", kListXy2);
  EXPECT_EQ(o.protocol, crlfLines({kInvalid + "B", kCount2 + "2"}));
  EXPECT_EQ(o.errLog, crlfLines({kInvalid + "B"}));
}

// A table of 5 rows: the sixth point line stops the reading, nothing of it
// is stored or logged, and no count line follows.
TEST(ListReader, MorePointLinesThanRows) {
  // Five point lines mixed with three that are skipped: an empty one, one with two fields and one
  // named "0".
  const std::string five = "p1 1 1\np2 2 2\n\nA 5\np3 3 3\np4 4 4\n0 9 9\np5 5 5\n";
  // A full table is no overflow by itself; only a further point line is, so the skipped lines of
  // the second case change nothing. In the third case the bad coordinates of p6 must not produce
  // error lines, and in the last p6 counts even without a line end.
  struct Case {
    ListKind list;
    std::string bytes;
    bool overflow;
  } cases[] = {
      {kListXy1, five, false},
      {kListXy1, five + "skipped 1\n0 1 1\n \n", false},
      {kListXy1, five + "p6 bad bad\np7 7 7\n", true},
      {kListXy2, five + "p6 6 6", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Outcome o = readList(c.bytes, c.list, 5);
    EXPECT_EQ(o.result.overflow, c.overflow);
    EXPECT_TRUE(o.fileClosed);
    // The count stays at 5 after an overflow and the rows read so far remain usable.
    ASSERT_EQ(o.result.count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(o.rows[i], (Row{"p" + std::to_string(i + 1), i + 1.0L, i + 1.0L}));
    const std::string& overflowLine = c.list == kListXy1 ? kOverflow1 : kOverflow2;
    if (c.overflow) {
      EXPECT_EQ(o.protocol, crlfLines({overflowLine}));
      EXPECT_EQ(o.errLog, crlfLines({overflowLine}));
      EXPECT_TRUE(o.panel);
    } else {
      EXPECT_EQ(o.protocol, crlfLines({kCount1 + "5"}));
      EXPECT_EQ(o.errLog, "");
      EXPECT_FALSE(o.panel);
    }
  }
}

// The program's own tables: 200 000 point lines fill them, the 200 001st
// stops the reading.
TEST(ListReader, TwoHundredThousandAndOne) {
  std::string bytes;
  for (int k = 1; k <= kMaxPoints; ++k) bytes += std::to_string(k) + " " + std::to_string(k) + " 1\n";
  // The two extra lines are skipped ones, so they may follow a full table.
  Outcome full = readList(bytes + "0 0 0\nend\n", kListXy1, kMaxPoints);
  EXPECT_FALSE(full.result.overflow);
  ASSERT_EQ(full.result.count, kMaxPoints);
  EXPECT_EQ(full.rows.back(), (Row{"200000", 200000, 1}));
  EXPECT_EQ(full.protocol, crlfLines({kCount1 + "200000"}));

  Outcome over = readList(bytes + "200001 1 1\n", kListXy2, kMaxPoints);
  EXPECT_TRUE(over.result.overflow);
  EXPECT_EQ(over.result.count, kMaxPoints);
  EXPECT_EQ(over.protocol, crlfLines({kOverflow2}));
  EXPECT_EQ(over.errLog, crlfLines({kOverflow2}));
  EXPECT_TRUE(over.panel);
}

// Several read chunks: CR LF split between chunks, a Ctrl-Z far into the
// file, and a line of 10 MB.
TEST(ListReader, LargeFilesAndLongLines) {
  std::string bytes;
  // Makes lines such as "P1 1.5 -1" with a CR LF end.
  for (int k = 1; k <= 150000; ++k) bytes += "P" + std::to_string(k) + " " + std::to_string(k) + ".5 -" + std::to_string(k) + "\r\n";
  Outcome all = readList(bytes, kListXy1, 200000);
  ASSERT_EQ(all.result.count, 150000);
  // A stride of 997 samples rows across the whole file without comparing all of them.
  for (int k = 1; k <= 150000; k += 997) EXPECT_EQ(all.rows[k - 1], (Row{"P" + std::to_string(k), k + 0.5L, -k + 0.0L}));
  EXPECT_EQ(all.rows.back(), (Row{"P150000", 150000.5L, -150000.0L}));

  // The space behind the number makes this the start of that very line. The Ctrl-Z goes right
  // before it, so 120000 rows remain.
  const std::size_t cut = bytes.find("P120001 ");
  Outcome stopped = readList(bytes.substr(0, cut) + "\x1a" + bytes.substr(cut), kListXy1, 200000);
  EXPECT_EQ(stopped.result.count, 120000);

  const std::string longName(10u << 20, 'n');
  // A 10 MiB name and 10 MiB of leading blanks each make a line far longer than one read chunk.
  // The name must still be cut to 16 and the blanks skipped, and the length in the error line is
  // 10 * 1024 * 1024 = 10485760.
  Outcome longLine = readList(longName + " 1 y\nQ 1 2\n" + std::string(10u << 20, ' ') + "R 3 4\n", kListXy1);
  ASSERT_EQ(longLine.result.count, 3);
  EXPECT_EQ(longLine.rows[0], (Row{std::string(16, 'n'), 1, -1}));
  EXPECT_EQ(longLine.rows[2], (Row{"R", 3, 4}));
  // The error line shows the beginning of the token and its length.
  EXPECT_TRUE(longLine.errLog == crlfLines({kInvalid + std::string(64, 'n') + "... (10485760 bajt\xF3w)"}))
      << longLine.errLog.size() << " bytes of err.tra";
}

// Point numbers: up to 256 bytes an error line shows the whole token; a
// longer one shows its first 64 bytes and its length.  Names longer than
// 16 bytes are counted as cut.  A coordinate of a hundred thousand digits
// keeps its value.
TEST(ListReader, LongTokensCostABoundedExcerpt) {
  const std::string n16(16, 'a'), n17(17, 'b'), n256(256, 'c'), n257(257, 'd');
  // The zeros on both sides do not change the value, so 200 004 characters must give exactly 12.5.
  const std::string longX = std::string(100000, '0') + "12.5" + std::string(100000, '0');
  const Outcome o = readList(n16 + " 1 2\n" + n17 + " x 2\n" + n256 + " 1 y\n" + n257 + " x y\n" + "E " + longX + " 3\n");
  ASSERT_EQ(o.result.count, 5);
  // The names of 17, 256 and 257 bytes are cut; the one of 16 just fits.
  EXPECT_EQ(o.result.cutNames, 3);
  EXPECT_EQ(o.rows[1].name, n17.substr(0, 16));
  EXPECT_EQ(o.rows[3], (Row{n257.substr(0, 16), -1, -1}));
  EXPECT_EQ(o.rows[4], (Row{"E", 12.5L, 3}));
  const std::string excerpt = std::string(64, 'd') + "... (257 bajt\xF3w)";
  // The 257-byte name appears twice because both of its coordinates are invalid.
  EXPECT_EQ(o.errLog, crlfLines({kInvalid + n17, kInvalid + n256, kInvalid + excerpt, kInvalid + excerpt}));
}

// Random files over a small alphabet, checked against the reading rules
// applied in the plainest way: cut at Ctrl-Z, split at LF, drop CR, split
// the fields character by character.
TEST(ListReader, RandomFilesAgainstPlainReading) {
  std::mt19937 rng(11);
  // Separators and line ends are repeated to make short lines and fields likely. The only byte
  // above 127 is \xB3, which cannot start a UTF-8 character, so no list here is converted and the
  // plain reading can work on raw bytes.
  const std::string alphabet = "Ab01.5e-  ,;\t\r\n\n\x1a\xb3"s + '\0' + "0 1 2 ";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int len = static_cast<int>(rng() % 300);
    for (int k = 0; k < len; ++k) bytes += alphabet[rng() % alphabet.size()];

    std::vector<Row> rows;
    std::vector<std::string> errors;
    std::string data = bytes.substr(0, bytes.find('\x1a'));
    std::size_t start = 0;
    // The loop also runs for the piece after the last LF, which may be empty; setting start to
    // size + 1 ends it.
    while (start <= data.size()) {
      std::size_t lf = data.find('\n', start);
      std::string line = data.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
      start = lf == std::string::npos ? data.size() + 1 : lf + 1;
      // Removed before the split, so that a CR inside a field joins its two halves.
      std::erase(line, '\r');
      std::vector<std::string> f(1);
      for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool sep = c == 0 || c == 9 || c == 32 || c == 44 || c == 59;
        if (!sep) f.back() += line[i];
        // A new field opens only behind a non-empty one, which makes a run of separators count as
        // one and ignores leading ones.
        if (i > 0 && sep && !f.back().empty()) f.emplace_back();
      }
      // A separator at the end of the line has opened a field that got no characters; left in, it
      // would count towards the three.
      if (f.back().empty()) f.pop_back();
      if (f.size() < 3 || f[0] == "0") continue;
      // The name is cut for the row only; the error lines below use the whole field. Both
      // coordinates start at -1, the value expected for an invalid text.
      Row r{f[0].substr(0, 16), -1, -1};
      if (!ParseCoordinate(f[1], r.x)) errors.push_back(kInvalid + f[0]);
      if (!ParseCoordinate(f[2], r.y)) errors.push_back(kInvalid + f[0]);
      rows.push_back(r);
    }
    Outcome o = readList(bytes);
    ASSERT_EQ(o.rows, rows) << round;
    std::vector<std::string> protocol = errors;
    protocol.push_back(kCount1 + std::to_string(rows.size()));
    ASSERT_EQ(o.protocol, crlfLines(protocol)) << round;
    ASSERT_EQ(o.errLog, crlfLines(errors)) << round;
  }
}

}  // namespace
}  // namespace tp
