// Hostile contents of xy1 (and xy2), each with the outcome the list
// rules give it: fields separated by NUL, TAB, blank, comma and
// semicolon; lines ending at LF with every CR dropped; a point line has at
// least three fields and a first field other than "0"; names are the
// first 16 bytes as read; coordinate texts by their grammar, invalid ones
// logged and stored as -1 (such a point is never a control point, and its
// results print as stars); at most 200 000 point lines per list.
//
// The second list is the first list's four control points moved by
// (5 000 000, 6 000 000), so every other primary point comes out of the
// conformal fit with X = x + 5 000 000 and Y = y + 6 000 000 exactly at
// four decimals.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/headless_run.h"
#include "fault_support.h"
#include "reference_reader.h"

namespace tp::faults {
namespace {

const std::string kControl1 = "C1 100.00 200.00\nC2 300.00 200.00\nC3 300.00 400.00\nC4 100.00 400.00\n";
const std::string kControl2 =
    "C1 5000100.00 6000200.00\nC2 5000300.00 6000200.00\nC3 5000300.00 6000400.00\nC4 5000100.00 6000400.00\n";

// Windows-1250 texts of the protocol and err.tra.
const std::string kInvalid = " *** B\xB3\xB9" "d wsp\xF3\xB3rz\xEA" "dnej punktu ";
const std::string kCount1 = "  Liczba danych punkt\xF3w zbioru pierwotnego (xy1) = ";
const std::string kCount2 = "  Liczba danych punkt\xF3w zbioru wt\xF3rnego (xy2)    = ";
const std::string kDefect = "*** Defekt uk\xB3" "adu dla okre\x9Clonego modelu i stopnia transformacji";
const std::string kOverflow1 = " *** Przekroczona maksymalna liczba punkt\xF3w (200 000) w zbiorze xy1";
const std::string kOverflow2 = " *** Przekroczona maksymalna liczba punkt\xF3w (200 000) w zbiorze xy2";

std::vector<std::string> lines(const std::string& crlfText) {
  std::vector<std::string> v;
  std::size_t start = 0;
  while (start < crlfText.size()) {
    std::size_t end = crlfText.find("\r\n", start);
    if (end == std::string::npos) end = crlfText.size();
    v.push_back(crlfText.substr(start, end - start));
    start = end + 2;
  }
  return v;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& v, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : v)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The text of a name field of width 16: the name right-aligned.
std::string name16(const std::string& name) { return std::string(name.size() < 16 ? 16 - name.size() : 0, ' ') + name; }

// Deterministic bytes of every value except Ctrl-Z (which would end the
// data), in lines of random length.
std::string junk(std::size_t size) {
  std::string s;
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  while (s.size() < size) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    char c = static_cast<char>(state >> 56);
    if (c == 26) c = 27;
    s += c;
  }
  return s + "\n";
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string pointLines(int count, const char* prefix) {
  std::string s;
  s.reserve(static_cast<std::size_t>(count) * 24);
  for (int i = 1; i <= count; ++i) {
    s += prefix;
    s += std::to_string(i);
    s += ' ';
    s += std::to_string(i % 1000);
    s += ".5 ";
    s += std::to_string(i / 1000);
    s += ".25\n";
  }
  return s;
}

struct Outcome {
  int status = -1;
  std::string monitor, messages;
  std::string protocol, errLog, xy, xySk, xySk1;
  double seconds = 0;
};

Outcome runOn(const std::string& xy1, const std::string& xy2) {
  Folder f;
  f.put("xy1", xy1);
  f.put("xy2", xy2);
  std::ostringstream out, err;
  Outcome o;
  const auto t0 = std::chrono::steady_clock::now();
  o.status = runHeadless(f.path().string(), RunSettings{}, 1, out, err);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  o.monitor = out.str();
  o.messages = err.str();
  o.protocol = f.file("Protokol.tra");
  o.errLog = f.file("err.tra");
  o.xy = f.file("xy.tra");
  o.xySk = f.file("xy_sk.tra");
  o.xySk1 = f.file("xy_sk1.tra");
  EXPECT_EQ(f.file("xy1"), xy1);
  EXPECT_EQ(f.file("xy2"), xy2);
  return o;
}

// The xy.tra line of a point: its X and Y fields.
struct Placed {
  std::string name;  // bytes as read, cut to 16
  std::string x, y;  // as written with 4 decimals
};

// The X and Y fields of a point whose coordinate text was invalid.
const std::string kNoValue(13, '*');

struct Case {
  const char* what;
  std::function<std::string()> xy1;
  // Expected, by the rules above:
  int count;                          // the xy1 count line, or -1 for the overflow stop
  std::vector<std::string> invalid;   // first fields of the invalid-coordinate lines, in order
  int status;                         // exit status of --run: 0 clean, 1 error panel shown
  int controlPoints;                  // monitor line 6, or -1 when the run stops before it
  bool defect;                        // err.tra ends with the first defect line
  std::vector<Placed> placed;         // lines expected in xy.tra
};

std::vector<Case> cases() {
  std::vector<Case> v;
  v.push_back({"a single 10 MB line after the point fields",
               [] { return kControl1 + "L1 10.5 20.5 " + std::string(10'000'000, 'x') + "\n"; },
               5, {}, 0, 4, false, {{"L1", "5000010.5000", "6000020.5000"}}});
  v.push_back({"a line of 100 000 fields",
               [] {
                 std::string l = "F1 11 22";
                 for (int i = 0; i < 99'997; ++i) l += " 7";
                 return kControl1 + l + "\n";
               },
               5, {}, 0, 4, false, {{"F1", "5000011.0000", "6000022.0000"}}});
  v.push_back({"a line of 100 000 fields with an invalid y",
               [] {
                 std::string l = "F2 11 2x";
                 for (int i = 0; i < 99'997; ++i) l += ";7";
                 return kControl1 + l + "\n";
               },
               5, {"F2"}, 1, 4, false, {{"F2", kNoValue, kNoValue}}});
  v.push_back({"a file of NUL bytes", [] { return std::string(1 << 20, '\0'); }, 0, {}, 1, 0, true, {}});
  v.push_back({"a UTF-8 byte-order mark before the first name (a UTF-8 list: the mark is dropped)",
               [] { return "\xEF\xBB\xBF" + kControl1 + "M1 1 2\n"; },
               5, {}, 0, 4, false,
               {{"C1", "5000100.0000", "6000200.0000"}, {"M1", "5000001.0000", "6000002.0000"}}});
  v.push_back({"a UTF-8 list: names in Windows-1250, cut after the conversion, '?' for what it lacks",
               [] {
                 return kControl1 + "\xC5\x81\xC3\xB3" "d\xC5\xBA-\xC4\x85 1 2\n" + "\xCE\xB1\xCE\xB2 3 4\n" +
                        repeated("\xC4\x85", 18) + " 5 6\n" + "\xC5\xBB\xC3\xB3\xC5\x82w 5 abc\n";
               },
               8, {"\xAF\xF3\xB3w"}, 1, 4, false,
               {{"\xA3\xF3" "d\x9F-\xB9", "5000001.0000", "6000002.0000"},
                {"??", "5000003.0000", "6000004.0000"},
                {std::string(16, '\xB9'), "5000005.0000", "6000006.0000"},
                {"\xAF\xF3\xB3w", kNoValue, kNoValue}}});
  v.push_back({"a UTF-16 file (its NUL bytes are separators: every character a field)",
               [] {
                 std::string s = "\xFF\xFE";
                 for (char c : kControl1 + "M1 1 2\n") s += std::string(1, c) + '\0';
                 return s;
               },
               // Lines "\xFF\xFE" "C" "1" "1" ..., then "C" "2" "3" ..., "C" "3" "3", "C" "4" "1",
               // "M" "1" "1": five points, none named as a control point.
               5, {}, 1, 0, true, {}});
  v.push_back({"CR-only line ends (one long line: a lone CR is dropped)",
               [] {
                 std::string s = kControl1;
                 for (char& c : s)
                   if (c == '\n') c = '\r';
                 return s;
               },
               // "C1 100.00 200.00C2 300.00 ...": the point C1 with y "200.00C2",
               // which is therefore no control point.
               1, {"C1"}, 1, 0, true, {}});
  v.push_back({"names with bytes above 127, one of 20 bytes",
               [] {
                 return kControl1 + "\xB3\xF3" "d\xBC 1 2\n" + "\x81\x83\x88\x90\x98\xFF 3 4\n" +
                        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3 5 abc\n";
               },
               7, {"\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3"}, 1, 4, false,
               {{"\xB3\xF3" "d\xBC", "5000001.0000", "6000002.0000"},
                {"\x81\x83\x88\x90\x98\xFF", "5000003.0000", "6000004.0000"},
                {"\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF", kNoValue, kNoValue}}});
  v.push_back({"coordinates of 5 000 digits",
               [] {
                 return kControl1 + "D1 1" + std::string(4999, '0') + " 2\n" +       // 10^4999: beyond the range
                        "D2 0." + std::string(5000, '3') + " 7\n" +                  // 0.333...
                        "D3 1" + std::string(4999, '0') + "e-4999 3." + std::string(4998, '0') + "1\n";  // 1, 3.000...1
               },
               7, {"D1"}, 1, 4, false,
               {{"D1", kNoValue, kNoValue},
                {"D2", "5000000.3333", "6000007.0000"},
                {"D3", "5000001.0000", "6000003.0000"}}});
  v.push_back({"1e4932, 1e4933, 1e-4999 and -0",
               [] { return kControl1 + "E1 1e4933 1\n" + "E2 1e-4999 -0\n" + "E3 -0 1e-4999\n" + "E4 5 1e4932\n"; },
               8, {"E1"}, 1, 4, false,
               {{"E1", kNoValue, kNoValue},
                {"E2", "5000000.0000", "6000000.0000"},
                {"E3", "5000000.0000", "6000000.0000"}}});
  v.push_back({"exactly 200 000 point lines, with lines that are no points between them",
               [] { return kControl1 + "0 1 2\n\n;;,\nX 1\n" + pointLines(199'996, "N"); }, 200'000, {}, 0, 4, false,
               {{"N199996", "5000996.5000", "6000199.2500"}}});
  v.push_back({"200 001 point lines", [] { return kControl1 + pointLines(199'997, "N"); }, -1, {}, 1, -1, false, {}});
  return v;
}

TEST(BadInput, TableOfListContents) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::string xy1 = c.xy1();
    const Outcome o = runOn(xy1, kControl2);
    std::cout << "[ timing   ] " << c.what << ": " << o.seconds << " s for " << xy1.size() << " bytes\n";

    EXPECT_EQ(o.status, c.status) << o.messages;
    EXPECT_EQ(withoutWarnings(o.messages), "");
    const std::vector<std::string> protocol = lines(o.protocol), errLog = lines(o.errLog);

    std::vector<std::string> invalid;
    for (const std::string& n : c.invalid) invalid.push_back(kInvalid + n);
    EXPECT_EQ(withPrefix(protocol, kInvalid), invalid);
    EXPECT_EQ(withPrefix(errLog, kInvalid), invalid);

    if (c.count >= 0) {
      EXPECT_EQ(withPrefix(protocol, kCount1), std::vector<std::string>{kCount1 + std::to_string(c.count)});
      EXPECT_EQ(withPrefix(errLog, " *** Przekroczona"), std::vector<std::string>{});
    } else {
      // The stop at the 200 001st point line: no count line, the run closes.
      EXPECT_EQ(withPrefix(protocol, kCount1), std::vector<std::string>{});
      ASSERT_FALSE(protocol.empty());
      EXPECT_EQ(protocol.back(), kOverflow1);
      EXPECT_EQ(errLog, std::vector<std::string>{kOverflow1});
    }
    if (c.controlPoints >= 0) {
      const std::string line6 = std::to_string(c.controlPoints) + " = Liczba punktów łącznych\n";
      EXPECT_NE(o.monitor.find(line6), std::string::npos) << o.monitor;
    }
    if (c.defect) {
      ASSERT_FALSE(errLog.empty());
      EXPECT_EQ(errLog.back(), kDefect);
      EXPECT_EQ(protocol.back(), kDefect);
    }
    if (c.defect || c.count < 0) {
      EXPECT_EQ(o.xy, "");
      EXPECT_EQ(o.xySk, "");
      EXPECT_EQ(o.xySk1, "");
    } else {
      // One line per primary point (none of these lists repeats a name).
      EXPECT_EQ(lines(o.xy).size(), static_cast<std::size_t>(c.count));
      EXPECT_EQ(lines(o.xySk).size(), static_cast<std::size_t>(c.count));
      EXPECT_EQ(lines(o.xySk1).size(), static_cast<std::size_t>(c.count - c.controlPoints));
    }
    const std::vector<std::string> xy = lines(o.xy);
    for (const Placed& p : c.placed) {
      const std::string head = name16(p.name) + " ";
      bool found = false;
      for (const std::string& l : xy) {
        if (l.rfind(head, 0) != 0) continue;
        found = true;
        std::istringstream fields(l.substr(head.size()));
        std::string x, y;
        fields >> x >> y;
        EXPECT_EQ(x, p.x) << l;
        EXPECT_EQ(y, p.y) << l;
      }
      EXPECT_TRUE(found) << "no xy.tra line for " << p.name;
    }
    // No number of any output reads "nan" or "inf" (the names here hold
    // neither).
    for (const std::string* text : {&o.protocol, &o.xy, &o.xySk, &o.xySk1, &o.errLog}) {
      EXPECT_EQ(lower(*text).find("nan"), std::string::npos);
      EXPECT_EQ(lower(*text).find("inf"), std::string::npos);
    }
  }
}

TEST(BadInput, SecondListOverflowsToo) {
  const Outcome o = runOn(kControl1, kControl2 + pointLines(199'997, "S"));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(withoutWarnings(o.messages), "");
  const std::vector<std::string> protocol = lines(o.protocol);
  EXPECT_EQ(withPrefix(protocol, kCount1), std::vector<std::string>{kCount1 + "4"});
  EXPECT_EQ(withPrefix(protocol, kCount2), std::vector<std::string>{});
  ASSERT_FALSE(protocol.empty());
  EXPECT_EQ(protocol.back(), kOverflow2);
  EXPECT_EQ(lines(o.errLog), std::vector<std::string>{kOverflow2});
  EXPECT_EQ(o.xy + o.xySk + o.xySk1, "");
}

TEST(BadInput, BinaryJunkAsTheReaderRulesSayIt) {
  // 256 KiB of every byte value but Ctrl-Z, before the control points.
  const std::string bad = junk(256 * 1024);
  const std::string xy1 = bad + kControl1;
  const reference::ListOutcome want = reference::readList(xy1, 200'000, false);
  ASSERT_GT(want.points.size(), 4u);  // the junk holds point lines of its own

  const Outcome o = runOn(xy1, kControl2);
  std::cout << "[ timing   ] binary junk: " << o.seconds << " s for " << xy1.size() << " bytes\n";
  const std::vector<std::string> protocol = lines(o.protocol);
  EXPECT_EQ(withPrefix(protocol, kCount1), std::vector<std::string>{kCount1 + std::to_string(want.points.size())});
  // The reader's own lines, in order (the screening adds its repeat lines).
  std::vector<std::string> invalid;
  for (const std::string& l : lines(want.errLog)) invalid.push_back(l);
  EXPECT_EQ(withPrefix(lines(o.errLog), kInvalid), invalid);
  EXPECT_EQ(withPrefix(protocol, kInvalid), invalid);
  EXPECT_EQ(o.status, want.errorPanel ? 1 : 0);
  EXPECT_EQ(withoutWarnings(o.messages), "");
  // Every result line starts with a name field; the numbers after it never
  // read "nan" or "inf".
  for (const std::string* text : {&o.xy, &o.xySk, &o.xySk1})
    for (const std::string& l : lines(*text)) {
      ASSERT_GE(l.size(), 16u);
      const std::string numbers = lower(l.substr(16));
      EXPECT_EQ(numbers.find("nan"), std::string::npos) << l;
      EXPECT_EQ(numbers.find("inf"), std::string::npos) << l;
    }
}

}  // namespace
}  // namespace tp::faults
