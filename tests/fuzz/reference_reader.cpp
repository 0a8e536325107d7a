#include "reference_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iconv.h>
#include <locale.h>

namespace tp::reference {

bool isSeparator(unsigned char c) { return c == 0 || c == 9 || c == 32 || c == 44 || c == 59; }

std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> slot(2);  // slot 0 unused
  std::size_t count = 1;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (!isSeparator(c)) slot[count] += static_cast<char>(c);
    if (i > 0 && !isSeparator(static_cast<unsigned char>(line[i - 1])) && isSeparator(c)) {
      ++count;
      slot.resize(count + 1);
    }
  }
  if (slot[count].empty()) --count;
  slot.resize(count + 1);
  slot.erase(slot.begin());
  return slot;
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

locale_t cLocale() {
  static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

bool coordinate(std::string_view text, long double& value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  std::string number;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  number += '0';
  std::size_t mantissaChars = 0;
  while (i < n && digit(text[i])) number += text[i++], ++mantissaChars;
  number += '.';
  if (i < n && text[i] == '.') {
    ++i;
    ++mantissaChars;
    while (i < n && digit(text[i])) number += text[i++];
  }
  number += '0';
  if (mantissaChars == 0) return false;
  long exponent = 0;
  bool exponentNegative = false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
    while (i < n && digit(text[i]) && exponent < 500) exponent = exponent * 10 + (text[i++] - '0');
  }
  if (i != n) return false;
  number += 'e';
  if (exponentNegative) number += '-';
  number += std::to_string(exponent);
  const long double v = ::strtold_l(number.c_str(), nullptr, cLocale());
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

namespace {

const char kInvalid[] = " *** B\xB3\xB9" "d wsp\xF3\xB3rz\xEA" "dnej punktu ";
const char kCount1[] = "  Liczba danych punkt\xF3w zbioru pierwotnego (xy1) = ";
const char kCount2[] = "  Liczba danych punkt\xF3w zbioru wt\xF3rnego (xy2)    = ";
const char kOverflow[] = " *** Przekroczona maksymalna liczba punkt\xF3w (200 000) w zbiorze xy";
const char kReplaced[] = " * Znak spoza Windows-1250 zast\xB9piony znakiem ? w numerze punktu: ";

// The Windows-1250 byte of one character by iconv, asked character by
// character; the five bytes the code page leaves undefined stand for the
// C1 controls of the same value.  False when there is none.
bool cp1250Byte(std::uint32_t cp, char& out) {
  if (cp == 0x81 || cp == 0x83 || cp == 0x88 || cp == 0x90 || cp == 0x98) {
    out = static_cast<char>(cp);
    return true;
  }
  static iconv_t cd = ::iconv_open("WINDOWS-1250", "UTF-32LE");
  char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), static_cast<char>((cp >> 16) & 0xFF),
                static_cast<char>(cp >> 24)};
  char buf[8];
  char* ip = in;
  char* op = buf;
  std::size_t il = 4, ol = sizeof buf;
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (::iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || op - buf != 1) return false;
  out = buf[0];
  return true;
}

// A UTF-8 text (well-formed) in Windows-1250, '?' for what it lacks;
// replaced[k] tells whether byte k is such a '?'.
std::string toCp1250(std::string_view s, std::vector<bool>& replaced) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    char b;
    const bool lacking = !cp1250Byte(cp, b);
    replaced.push_back(lacking);
    out += lacking ? '?' : b;
  }
  return out;
}

}  // namespace

ListOutcome readList(std::string_view bytes, std::int32_t capacity, bool xy2) {
  ListOutcome out;
  const std::size_t z = bytes.find('\x1a');
  if (z != std::string_view::npos) bytes = bytes.substr(0, z);
  // A list of UTF-8 with some character beyond ASCII: names in
  // Windows-1250, without a byte-order mark at the start.
  bool beyondAscii = false;
  for (char c : bytes) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
  const bool utf8 = beyondAscii && validUtf8(bytes);
  if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string data;
  for (char c : bytes)
    if (c != '\r') data += c;

  // A point number of over 256 bytes in the list is shown by its first 64
  // characters and its length in bytes.
  auto logInvalid = [&](const std::string& token, std::size_t bytesInList) {
    const std::string shown =
        bytesInList <= 256 ? token : token.substr(0, 64) + "... (" + std::to_string(bytesInList) + " bajt\xF3w)";
    const std::string line = kInvalid + shown + "\r\n";
    out.protocol += line;
    out.errLog += line;
    out.errorPanel = true;
  };

  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t lf = data.find('\n', start);
    if (lf == std::string::npos) lf = data.size();
    const std::vector<std::string> f = splitFields(std::string_view(data).substr(start, lf - start));
    start = lf + 1;
    if (f.size() < 3 || f[0] == "0") continue;
    if (static_cast<std::int64_t>(out.points.size()) >= capacity) {
      out.overflow = true;
      break;
    }
    Point p;
    p.token = f[0];
    p.name = f[0].substr(0, 16);
    if (utf8) {
      std::vector<bool> replaced;
      p.token = toCp1250(f[0], replaced);
      p.name = p.token.substr(0, 16);
      // Only a character of the 16 kept bytes is reported.
      if (std::find(replaced.begin(), replaced.begin() + static_cast<std::ptrdiff_t>(p.name.size()), true) !=
          replaced.begin() + static_cast<std::ptrdiff_t>(p.name.size())) {
        const std::string line = kReplaced + p.name + "\r\n";
        out.protocol += line;
        out.errLog += line;
      }
    }
    p.xValid = coordinate(f[1], p.x);
    if (!p.xValid) p.x = -1.0L, logInvalid(p.token, f[0].size());
    p.yValid = coordinate(f[2], p.y);
    if (!p.yValid) p.y = -1.0L, logInvalid(p.token, f[0].size());
    out.points.push_back(p);
  }
  if (out.overflow) {
    const std::string line = std::string(kOverflow) + (xy2 ? "2" : "1") + "\r\n";
    out.protocol += line;
    out.errLog += line;
    out.errorPanel = true;
  } else {
    out.protocol += std::string(xy2 ? kCount2 : kCount1) + std::to_string(out.points.size()) + "\r\n";
  }
  return out;
}

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

}  // namespace tp::reference
