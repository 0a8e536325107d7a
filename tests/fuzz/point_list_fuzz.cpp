#include <cmath>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_check.h"
#include "memory_file.h"
#include "harnesses.h"
#include "reference_reader.h"
#include "points/list_reader.h"
#include "points/point_tables.h"
#include "run/report_channels.h"
#include "text/output_file.h"
#include "text/text_files.h"

namespace tp::fuzz {

namespace {

constexpr std::int32_t kMaxCapacity = 16;

class RecordingFrontend : public Frontend {
 public:
  void setMonitorLine(int, const std::string&) override { monitorWritten = true; }
  void setErrorPanelVisible(bool visible) override { errorPanel = visible; }
  void showMessage(MessageKind, const std::string&, const std::string&) override { messageShown = true; }
  void markResultPanelsWritten() override {}
  bool errorPanel = false, monitorWritten = false, messageShown = false;
};

bool sameValue(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

const PointName kSentinel = PointName::fromToken("~untouched row~");
constexpr long double kSentinelValue = -7777.25L;

}  // namespace

int pointList(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static MemoryFile list("xy"), protocolFile("Protokol.tra"), errFile("err.tra");
  static PointTables tables(kMaxCapacity);

  // 1 to 15 rows: row 16 always stays a sentinel that a write past the
  // capacity would overwrite.
  const std::int32_t capacity = (data[0] & 15) % 15 + 1;
  const bool xy2 = (data[0] & 16) != 0;
  ++data, --size;

  PointTable table = xy2 ? tables.secondary : tables.primary;
  table.capacity = capacity;
  for (std::int32_t r = 0; r <= kMaxCapacity; ++r) {
    table.name[r] = kSentinel;
    table.x[r] = table.y[r] = kSentinelValue;
    table.invalid[r] = kInvalidX | kInvalidY;  // stale bits: a valid row must clear them
  }

  list.put(std::string_view(reinterpret_cast<const char*>(data), size));
  InputFile in;
  OutputFile protocol, errLog;
  in.open(list.path);
  protocol.attach(protocolFile.fd, protocolFile.path);
  errLog.attach(errFile.fd, errFile.path);
  RecordingFrontend frontend;
  ReportChannels channels(frontend, protocol, errLog);

  const ReadResult got = ReadPointList(in, table, xy2 ? kListXy2 : kListXy1, channels);
  TP_FUZZ_CHECK(!in.isOpen(), "the reader leaves the list open");
  protocol.close();
  errLog.close();

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const reference::ListOutcome want = reference::readList(bytes, capacity, xy2);

  TP_FUZZ_CHECK(got.overflow == want.overflow, "overflow");
  TP_FUZZ_CHECK(got.count == static_cast<std::int32_t>(want.points.size()),
                "count " + std::to_string(got.count) + ", expected " + std::to_string(want.points.size()));
  TP_FUZZ_CHECK(protocolFile.get() == want.protocol, "protocol lines");
  TP_FUZZ_CHECK(errFile.get() == want.errLog, "err.tra lines");
  TP_FUZZ_CHECK(frontend.errorPanel == want.errorPanel, "error panel");
  TP_FUZZ_CHECK(!frontend.monitorWritten, "the reader writes monitor lines");
  TP_FUZZ_CHECK(!frontend.messageShown, "the reader shows a message");

  for (std::int32_t r = 1; r <= got.count && r <= capacity; ++r) {
    const reference::Point& p = want.points[static_cast<std::size_t>(r - 1)];
    const std::string row = "row " + std::to_string(r);
    TP_FUZZ_CHECK(table.name[r].view() == p.name, row + " name");
    TP_FUZZ_CHECK(sameValue(table.x[r], p.x), row + " x");
    TP_FUZZ_CHECK(sameValue(table.y[r], p.y), row + " y");
    const std::uint8_t bits = static_cast<std::uint8_t>((p.xValid ? 0 : kInvalidX) | (p.yValid ? 0 : kInvalidY));
    TP_FUZZ_CHECK(table.invalid[r] == bits, row + " invalid bits");
  }
  // Row 0 and the rows beyond the count keep what they held.
  for (std::int32_t r = 0; r <= kMaxCapacity; ++r) {
    if (r >= 1 && r <= got.count) continue;
    TP_FUZZ_CHECK(table.name[r] == kSentinel && table.x[r] == kSentinelValue && table.y[r] == kSentinelValue,
                  "row " + std::to_string(r) + " written");
  }
  return 0;
}

}  // namespace tp::fuzz
