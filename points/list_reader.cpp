#include "points/list_reader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "text/coordinate_text.h"
#include "text/field_splitter.h"
#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr char kCtrlZ = 26;

// How the bytes of the names are taken: as Windows-1250 (every list that
// is not UTF-8), or as UTF-8 converted to Windows-1250.  Undecided while
// every byte so far is ASCII, which reads the same either way.
enum class NameCoding { Undecided, Bytes, Utf8 };

// Eight bytes at a time: an ASCII list pays one pass of this per chunk.
bool hasNonAscii(const char* p, const char* end) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  for (; end - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w & kHighBits) != 0) return true;
  }
  for (; p < end; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return true;
  return false;
}

// Whether the whole list, up to its end or a Ctrl-Z, is well-formed
// UTF-8: read once more under the same name, from the start, until the
// first byte that UTF-8 cannot have.  A list that is not the same file
// any more counts as not UTF-8 (its bytes are kept as they are).
bool listIsUtf8(const InputFile& file, char* buffer) {
  InputFile again;
  again.open(file.shownPath());
  if (!(again.identity() == file.identity())) return false;
  Utf8Check check;
  for (;;) {
    const std::size_t got = again.read(buffer, kChunk);
    if (got == 0) break;
    const void* z = std::memchr(buffer, kCtrlZ, got);
    const std::size_t upTo = z ? static_cast<std::size_t>(static_cast<const char*>(z) - buffer) : got;
    if (!check.feed(std::string_view(buffer, upTo))) return false;
    if (z) break;
  }
  return check.complete();
}

// The point number as an error line shows it: the whole field, or for a
// field longer than the kept bytes its first kExcerptCharacters (in a UTF-8
// list at most 4 bytes each, so the kept bytes hold them) followed by
// "..." and its length in bytes.
constexpr std::size_t kExcerptCharacters = 64;

void appendPointNumber(std::string& out, const LineFields& line, NameCoding coding) {
  const bool whole = line.length(1) <= LineFields::kKeptBytes;
  const std::size_t characters = whole ? std::string::npos : kExcerptCharacters;
  if (coding == NameCoding::Utf8) {
    bool replaced;
    out.append(utf8ToCp1250Prefix(line.field(1), characters, replaced));
  } else {
    out.append(line.field(1).substr(0, characters));
  }
  if (whole) return;
  static const Cp1250Text kBytes(" bajtów)");
  out.append("... (");
  appendInt(out, static_cast<long long>(line.length(1)));
  out.append(kBytes.bytes());
}

class ListReader {
 public:
  ListReader(PointTable& table, ListKind list, Report& channels, PointLineObserver* observer)
      : table_(table), list_(list), channels_(channels), observer_(observer) {}

  // Takes one complete line.  Returns false when the line is a point line
  // beyond the table's capacity: nothing of it is stored.
  bool takeLine(const LineFields& line) {
    ++lines_;
    if (!line.isPointCandidate()) return true;
    if (line.length(1) == 1 && line.field(1) == "0") return true;
    if (n_ >= table_.capacity) return false;
    ++n_;
    const std::string_view number = line.field(1);
    table_.name[n_] = name(number);
    if (line.length(1) > PointName::kMaxLength) ++cutNames_;
    bool valid = true;
    table_.x[n_] = coordinate(line, 2, valid);
    std::uint8_t invalid = valid ? 0 : kInvalidX;
    valid = true;
    table_.y[n_] = coordinate(line, 3, valid);
    if (!valid) invalid |= kInvalidY;
    table_.invalid[n_] = invalid;
    if (observer_) observer_->pointLine(line, lines_, (invalid & kInvalidX) == 0, (invalid & kInvalidY) == 0);
    return true;
  }

  std::int32_t cutNames() const { return cutNames_; }

  std::int32_t count() const { return n_; }

  void setCoding(NameCoding coding) { coding_ = coding; }

  void reportOverflow() {
    static const Cp1250Text kOverflow1(" *** Przekroczona maksymalna liczba punktów (200 000) w zbiorze xy1");
    static const Cp1250Text kOverflow2(" *** Przekroczona maksymalna liczba punktów (200 000) w zbiorze xy2");
    channels_.protocolAndErrLog(list_ == kListXy1 ? kOverflow1 : kOverflow2);
    channels_.showErrorPanel();
  }

  void reportCount() {
    static const Cp1250Text kCount1("  Liczba danych punktów zbioru pierwotnego (xy1) = ");
    static const Cp1250Text kCount2("  Liczba danych punktów zbioru wtórnego (xy2)    = ");
    std::string line(list_ == kListXy1 ? kCount1.bytes() : kCount2.bytes());
    appendInt(line, n_);
    channels_.protocolLine(line);
  }

 private:
  // The value of coordinate field k, or -1 after logging an invalid one
  // (valid then becomes false).
  long double coordinate(const LineFields& line, int k, bool& valid) {
    long double v;
    if (line.coordinate(k, v)) return v;
    valid = false;
    static const Cp1250Text kInvalid(" *** Błąd współrzędnej punktu ");
    message_.assign(kInvalid.bytes());
    appendPointNumber(message_, line, coding_);
    channels_.protocolLine(message_);
    channels_.showErrorPanel();
    channels_.errLogLine(message_);
    return -1.0L;
  }

  // The stored name of a point number: its first 16 bytes, or in a UTF-8
  // list the first 16 bytes of its Windows-1250 form (a character the code
  // page lacks becomes '?', and a line says so; it is no error of the
  // run).
  PointName name(std::string_view number) {
    if (coding_ != NameCoding::Utf8) return PointName::fromToken(number);
    bool replaced;
    const std::string converted = utf8ToCp1250Prefix(number, PointName::kMaxLength, replaced);
    if (replaced) {
      static const Cp1250Text kReplaced(" * Znak spoza Windows-1250 zastąpiony znakiem ? w numerze punktu: ");
      message_.assign(kReplaced.bytes());
      message_.append(converted);
      channels_.protocolAndErrLog(message_);
    }
    return PointName::fromToken(converted);
  }

  PointTable& table_;
  ListKind list_;
  Report& channels_;
  PointLineObserver* observer_;
  std::string message_;
  std::int32_t n_ = 0;
  NameCoding coding_ = NameCoding::Undecided;
  std::int32_t cutNames_ = 0;
  std::int64_t lines_ = 0;  // lines taken so far
};

}  // namespace

ReadResult ReadPointList(InputFile& file, PointTable& table, ListKind list, Report& channels,
                         PointLineObserver* observer) {
  ListReader reader(table, list, channels, observer);
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  LineFields line;
  bool overflow = false;
  bool dataEnded = false;
  bool firstChunk = true;
  NameCoding coding = NameCoding::Undecided;
  while (!dataEnded && !overflow) {
    const std::size_t got = file.read(chunk.get(), kChunk);
    const char* p = chunk.get();
    const char* end = p + got;
    if (got == 0) {
      dataEnded = true;
    } else if (const void* z = std::memchr(p, kCtrlZ, got)) {
      end = static_cast<const char*>(z);
      dataEnded = true;
    }
    // The coding is decided at the first byte above 127; the check reads
    // the list through a buffer of its own, since this chunk is still to
    // be taken.
    if (coding == NameCoding::Undecided && hasNonAscii(p, end)) {
      std::unique_ptr<char[]> probe(new char[kChunk]);
      coding = listIsUtf8(file, probe.get()) ? NameCoding::Utf8 : NameCoding::Bytes;
      reader.setCoding(coding);
      // The byte-order mark of a UTF-8 list is no part of its first name.
      if (coding == NameCoding::Utf8 && firstChunk && end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    }
    firstChunk = false;
    while (p < end) {
      const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      if (!lf) {
        line.feed(p, end);
        break;
      }
      line.feed(p, static_cast<const char*>(lf));
      p = static_cast<const char*>(lf) + 1;
      if (!reader.takeLine(line)) {
        overflow = true;
        break;
      }
      line.clear();
    }
    // The last line, ended by the end of the data instead of a LF (a line
    // without fields stores nothing).
    if (dataEnded && !overflow && !reader.takeLine(line)) overflow = true;
  }
  file.close();
  if (overflow) {
    reader.reportOverflow();
    return {reader.count(), true, reader.cutNames()};
  }
  reader.reportCount();
  return {reader.count(), false, reader.cutNames()};
}

}  // namespace tp
