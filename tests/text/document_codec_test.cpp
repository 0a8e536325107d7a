// The document codec: which encoding a file is read in, line ends, and
// bytes -> text -> bytes for every byte value.
#include <gtest/gtest.h>

#include <string>

#include "text/document_codec.h"

namespace tp {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
  std::string utf8;
};

// Expected texts written from the Windows-1250 code chart: 0xB9 is "ą"
// (U+0105, C4 85 in UTF-8), 0x9C "ś" (U+015B, C5 9B), 0xA3 "Ł" (U+0141,
// C5 81), 0x80 the euro sign (U+20AC, E2 82 AC), 0xA0 the no-break space
// (U+00A0, C2 A0); 0x81 has no character and stays U+0081 (C2 81).
class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, EncodingAndText) {
  const DecodeCase& c = GetParam();
  DocumentText d = decodeDocument(c.bytes);
  EXPECT_EQ(d.encoding, c.encoding);
  EXPECT_EQ(d.utf8, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Decode,
    ::testing::Values(
        DecodeCase{"EmptyFile", "", TextEncoding::Windows1250, ""},
        DecodeCase{"AsciiOnlyIsWindows1250", "xy1 12.5\r\n", TextEncoding::Windows1250, "xy1 12.5\n"},
        DecodeCase{"Windows1250Letters", "\xb9\x9c\xa3\x80\xa0", TextEncoding::Windows1250,
                   "\xc4\x85\xc5\x9b\xc5\x81\xe2\x82\xac\xc2\xa0"},
        DecodeCase{"UndefinedByteKept", "a\x81z", TextEncoding::Windows1250, "a\xc2\x81z"},
        DecodeCase{"Utf8WithNonAscii", "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\n", TextEncoding::Utf8,
                   "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\n"},
        // "Ł" in UTF-8 is C5 81; a lone C5 is no UTF-8 and reads as "Ĺ" (U+0139).
        DecodeCase{"TruncatedUtf8IsWindows1250", "\xc5", TextEncoding::Windows1250, "\xc4\xb9"},
        // An overlong NUL (C0 80) and an encoded surrogate (ED A0 80) are not UTF-8.
        DecodeCase{"OverlongIsWindows1250", "\xc0\x80", TextEncoding::Windows1250, "\xc5\x94\xe2\x82\xac"},
        DecodeCase{"SurrogateIsWindows1250", "\xed\xa0\x80", TextEncoding::Windows1250,
                   "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        // Lines as the list reader has them: a line ends at LF, a CR
        // elsewhere is a character of its line, shown as the sign U+23CE.
        DecodeCase{"LinesEndAtLf", "a\r\nb\nc\rd", TextEncoding::Windows1250, "a\nb\nc\xe2\x8f\x8e" "d"},
        DecodeCase{"CrBeforeCrLfIsACharacter", "a\r\r\nb", TextEncoding::Windows1250, "a\xe2\x8f\x8e\nb"},
        DecodeCase{"LoneCrListIsOneLine", "1 1 1\r2 2 2\r", TextEncoding::Windows1250,
                   "1 1 1\xe2\x8f\x8e" "2 2 2\xe2\x8f\x8e"},
        // A UTF-8 file that holds the sign itself shows a CR as U+E00D.
        DecodeCase{"SignOfTheFileKept", "\xe2\x8f\x8e\ra\n", TextEncoding::Utf8, "\xe2\x8f\x8e\xee\x80\x8d" "a\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
  const char* name;
  std::string utf8;
  TextEncoding encoding;
  std::string bytes;
};

class Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, Bytes) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(encodeDocument(c.utf8, c.encoding), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Encode,
    ::testing::Values(
        EncodeCase{"EmptyTextEmptyFile", "", TextEncoding::Windows1250, ""},
        EncodeCase{"LastLineGetsItsEnd", "a", TextEncoding::Windows1250, "a\r\n"},
        EncodeCase{"FinalBreakStartsNoLine", "a\nb\n", TextEncoding::Windows1250, "a\r\nb\r\n"},
        EncodeCase{"EmptyLinesKept", "a\n\n", TextEncoding::Windows1250, "a\r\n\r\n"},
        EncodeCase{"OneBlankLine", " ", TextEncoding::Windows1250, " \r\n"},
        EncodeCase{"PolishToWindows1250", "\xc4\x85\xc5\x9b\xc5\x81", TextEncoding::Windows1250, "\xb9\x9c\xa3\r\n"},
        // Cyrillic "ж" (U+0436) is not in the code page.
        EncodeCase{"MissingCharacterIsQuestionMark", "a\xd0\xb6", TextEncoding::Windows1250, "a?\r\n"},
        EncodeCase{"Utf8StaysUtf8", "a\xd0\xb6\nb", TextEncoding::Utf8, "a\xd0\xb6\r\nb\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte value but CR and LF, on lines ended by CR LF or by LF, comes
// back as it was.
TEST(RoundTrip, EveryByteValueWindows1250) {
  std::string crlf, lf;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    crlf.push_back(static_cast<char>(b));
    lf.push_back(static_cast<char>(b));
    if (b % 16 == 15) {
      crlf += "\r\n";
      lf += "\n";
    }
  }
  crlf += "\r\n";
  lf += "\n";
  DocumentText d = decodeDocument(crlf);
  ASSERT_EQ(d.encoding, TextEncoding::Windows1250);
  EXPECT_EQ(encodeDocument(d.utf8, d), crlf);
  DocumentText d2 = decodeDocument(lf);
  EXPECT_EQ(encodeDocument(d2.utf8, d2), lf);
}

TEST(RoundTrip, Utf8File) {
  const std::string file = "Zbi\xc3\xb3r \xe2\x82\xac \xf0\x9f\x98\x80\r\n\r\nko\xc5\x84\x69\x65\r\n";
  DocumentText d = decodeDocument(file);
  ASSERT_EQ(d.encoding, TextEncoding::Utf8);
  EXPECT_EQ(encodeDocument(d.utf8, d), file);
}

// A save keeps the bytes and line ends of every line the user did not
// touch; an edited line ends as the line it replaces did, a line beyond
// them as most of the file's lines end; a CR's sign goes back as CR.
TEST(RoundTrip, SaveKeepsWhatTheUserDidNotTouch) {
  struct Case {
    const char* what;
    std::string file;
    std::string (*edit)(std::string);
    std::string saved;
  } cases[] = {
      {"a lone-CR list unedited", "1 1 1\r2 2 2\r3 3 3\r4 4 4\r", [](std::string t) { return t; },
       "1 1 1\r2 2 2\r3 3 3\r4 4 4\r"},
      {"a lone-CR list with a point added", "1 1 1\r2 2 2\r", [](std::string t) { return t + "\n3 3 3"; },
       "1 1 1\r2 2 2\r\r\n3 3 3"},
      {"mixed ends, the middle line edited", "a\r\nb\nc", [](std::string t) { return t.replace(2, 1, "B"); },
       "a\r\nB\nc"},
      {"LF ends, a line inserted", "a\nb\nc\n", [](std::string t) { return t.insert(2, "x\n"); },
       "a\nx\nb\nc\n"},
      {"no break after the last line, which is edited", "a\r\nb", [](std::string t) { return t + "b"; },
       "a\r\nbb"},
      {"the last line and its break removed", "a\r\nb\r\n", [](std::string) { return std::string("a"); }, "a"},
      {"a line typed after the final break", "a\r\n", [](std::string t) { return t + "b"; }, "a\r\nb\r\n"},
      {"a line whose text ends in a CR, a line added after it", "a\nb\r", [](std::string t) { return t + "\nc"; },
       "a\nb\r\r\nc"},
      {"a CR typed as its sign", "a\r\n", [](std::string) { return std::string("a\xe2\x8f\x8e" "b\n"); },
       "a\rb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentText d = decodeDocument(c.file);
    EXPECT_EQ(encodeDocument(c.edit(d.utf8), d), c.saved);
  }
}

}  // namespace
}  // namespace tp
