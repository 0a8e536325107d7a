#include "points/list_reader.h"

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

class ListReader {
 public:
  ListReader(PointTable& table, ListKind list, Report& channels)
      : table_(table), list_(list), channels_(channels) {}

  // Takes one complete line.  Returns false when the line is a point line
  // beyond the table's capacity: nothing of it is stored.
  bool takeLine(const LineFields& line) {
    if (!line.isPointCandidate()) return true;
    const std::string_view number = line.field(1);
    if (number == "0") return true;
    if (n_ >= table_.capacity) return false;
    ++n_;
    table_.name[n_] = PointName::fromToken(number);
    bool valid = true;
    table_.x[n_] = coordinate(line.field(2), number, valid);
    std::uint8_t invalid = valid ? 0 : kInvalidX;
    valid = true;
    table_.y[n_] = coordinate(line.field(3), number, valid);
    if (!valid) invalid |= kInvalidY;
    table_.invalid[n_] = invalid;
    return true;
  }

  std::int32_t count() const { return n_; }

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
  // The value of a coordinate text, or -1 after logging an invalid one
  // (valid then becomes false).
  long double coordinate(std::string_view text, std::string_view number, bool& valid) {
    long double v;
    if (ParseCoordinate(text, v)) return v;
    valid = false;
    static const Cp1250Text kInvalid(" *** Błąd współrzędnej punktu ");
    message_.assign(kInvalid.bytes());
    message_.append(number);
    channels_.protocolLine(message_);
    channels_.showErrorPanel();
    channels_.errLogLine(message_);
    return -1.0L;
  }

  PointTable& table_;
  ListKind list_;
  Report& channels_;
  std::string message_;
  std::int32_t n_ = 0;
};

}  // namespace

ReadResult ReadPointList(InputFile& file, PointTable& table, ListKind list, Report& channels) {
  ListReader reader(table, list, channels);
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  LineFields line;
  bool overflow = false;
  bool dataEnded = false;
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
    return {reader.count(), true};
  }
  reader.reportCount();
  return {reader.count(), false};
}

}  // namespace tp
