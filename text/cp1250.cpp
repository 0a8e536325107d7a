#include "text/cp1250.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iconv.h>
#include <stdexcept>
#include <unistd.h>
#include <unordered_map>

#include "text/text_files.h"

namespace tp {

namespace {

struct Tables {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, unsigned char> fromUnicode;
};

// Why iconv gave no conversion.  It reads its modules from files, and
// says EINVAL (no such conversion) also when no file could be opened: a
// process that cannot open one more file is told so.
std::string unavailableReason(int error) {
  const int probe = ::open("/", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
  } else if (errno == EMFILE || errno == ENFILE) {
    error = errno;
  }
  std::string why = error == EINVAL ? std::string("biblioteka C nie ma tej konwersji (moduły gconv)") : systemReason(error);
  return "Nie można wczytać tablicy znaków Windows-1250 (iconv): " + why + ".";
}

const Tables& tables() {
  static const Tables t = [] {
    Tables t;
    iconv_t cd = ::iconv_open("UTF-32LE", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw CodePageError(unavailableReason(errno));
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char out[8] = {};
      char* ip = &in;
      char* op = out;
      std::size_t il = 1, ol = sizeof out;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
      std::size_t r = ::iconv(cd, &ip, &il, &op, &ol);
      char32_t cp;
      if (r == static_cast<std::size_t>(-1) || ol != 4) {
        cp = static_cast<char32_t>(b);  // undefined in the code page: keep the byte value
      } else {
        cp = static_cast<char32_t>(static_cast<unsigned char>(out[0])) |
             static_cast<char32_t>(static_cast<unsigned char>(out[1])) << 8 |
             static_cast<char32_t>(static_cast<unsigned char>(out[2])) << 16 |
             static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24;
      }
      t.toUnicode[b] = cp;
      t.fromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
    ::iconv_close(cd);
    return t;
  }();
  return t;
}

}  // namespace

void loadCp1250() { tables(); }

namespace {

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the
// bytes there are not well-formed UTF-8.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) { cp = c; return 1; }
  std::size_t len;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string cp1250ToUtf8(std::string_view bytes) {
  const Tables& t = tables();
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) appendUtf8(out, t.toUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string utf8ToCp1250(std::string_view utf8) {
  const Tables& t = tables();
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    std::size_t len = decodeUtf8(utf8, i, cp);
    if (len == 0) {
      out.push_back('?');
      ++i;
      continue;
    }
    i += len;
    auto it = t.fromUnicode.find(cp);
    out.push_back(it == t.fromUnicode.end() ? '?' : static_cast<char>(it->second));
  }
  return out;
}

std::string utf8ToCp1250Prefix(std::string_view utf8, std::size_t limit, bool& replaced) {
  const Tables& t = tables();
  std::string out;
  replaced = false;
  for (std::size_t i = 0; i < utf8.size() && out.size() < limit;) {
    char32_t cp;
    std::size_t len = decodeUtf8(utf8, i, cp);
    auto it = len == 0 ? t.fromUnicode.end() : t.fromUnicode.find(cp);
    i += len == 0 ? 1 : len;
    if (it == t.fromUnicode.end()) {
      replaced = true;
      out.push_back('?');
    } else {
      out.push_back(static_cast<char>(it->second));
    }
  }
  return out;
}

bool Utf8Check::feed(std::string_view bytes) {
  for (std::size_t i = 0; ok_ && i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (need_ > 0) {
      if (c < low_ || c > high_) {
        ok_ = false;
        break;
      }
      --need_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (c < 0x80) continue;
    // The second byte's range excludes overlong forms, surrogates and
    // values above U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      need_ = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need_ = 2;
      if (c == 0xE0) low_ = 0xA0;
      if (c == 0xED) high_ = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need_ = 3;
      if (c == 0xF0) low_ = 0x90;
      if (c == 0xF4) high_ = 0x8F;
    } else {
      ok_ = false;
    }
  }
  return ok_;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    std::size_t len = decodeUtf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace tp
