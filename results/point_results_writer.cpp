#include "results/point_results_writer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "results/result_lines.h"
#include "text/cp1250.h"

namespace tp {

namespace {

// A result the fixed-point fields cannot show (the model overflowed the
// range of the reals for this point): its fields are filled with '*', and
// the point is named in an error line after its listing line.  The stars
// of a point whose coordinate text was invalid are no such failure: the
// reader has named it already.
bool printable(const TransformedPoint& p) {
  if (p.invalidInput != 0) return true;
  for (long double v : {p.X, p.Y, p.Xk, p.Yk, p.dx, p.dy, p.dr})
    if (!std::isfinite(v)) return false;
  return true;
}

void appendOutOfRange(std::string& out, const PointName& name) {
  static const Cp1250Text kOutOfRange(" *** Wynik transformacji punktu ");
  out.append(kOutOfRange.bytes());
  out.append(name.view());
  out.append(" poza zakresem");
}

void writeSerial(const PointTransformer& transform, const PointTables& t, int d, Report& ch,
                 ResultFiles files) {
  const std::int32_t n = t.controlCount;
  std::string line;
  line.reserve(128);
  // Points are transformed a batch at a time, the lines still written one by one.
  constexpr std::int32_t batch = 256;
  TransformedPoint points[batch];
  for (std::int32_t i = 1; i <= t.transformCount; ++i) {
    if ((i - 1) % batch == 0) transform.rows(i, std::min(t.transformCount, i + batch - 1), d, points);
    const TransformedPoint& p = points[(i - 1) % batch];
    const PointName& name = t.transform.name[i];
    line.clear();
    appendListingLine(line, name, t.transform.x[i], t.transform.y[i], p, d);
    ch.protocolLine(line);
    if (!printable(p)) {
      line.clear();
      appendOutOfRange(line, name);
      ch.showErrorPanel();
      ch.protocolAndErrLog(line);
    }
    line.clear();
    appendXyLine(line, name, p, d);
    files.xy.line(line);
    line.clear();
    appendXySkLine(line, name, p, d);
    files.xySk.line(line);
    if (i > n) files.xySk1.line(line);
  }
}

// The four texts of one block of rows, each line with CR LF.
struct Block {
  std::string protocol, xy, xySk, xySk1;
  std::vector<std::string> outOfRange;  // err.tra lines, without CR LF
  std::int64_t index = -1;
  bool ready = false;
};

void formatBlock(const PointTransformer& transform, const PointTables& t, int d, std::int64_t index, Block& b) {
  b.protocol.clear();
  b.xy.clear();
  b.xySk.clear();
  b.xySk1.clear();
  b.outOfRange.clear();
  const std::int32_t first = static_cast<std::int32_t>(index * kPointBlock) + 1;
  const std::int32_t last = std::min<std::int32_t>(t.transformCount, first + kPointBlock - 1);
  const std::int32_t n = t.controlCount;
  std::vector<TransformedPoint> points(static_cast<std::size_t>(last - first + 1));
  transform.rows(first, last, d, points.data());
  for (std::int32_t i = first; i <= last; ++i) {
    const TransformedPoint& p = points[static_cast<std::size_t>(i - first)];
    const PointName& name = t.transform.name[i];
    appendListingLine(b.protocol, name, t.transform.x[i], t.transform.y[i], p, d);
    b.protocol.append("\r\n", 2);
    if (!printable(p)) {
      std::string& e = b.outOfRange.emplace_back();
      appendOutOfRange(e, name);
      b.protocol.append(e);
      b.protocol.append("\r\n", 2);
    }
    appendXyLine(b.xy, name, p, d);
    b.xy.append("\r\n", 2);
    const std::size_t start = b.xySk.size();
    appendXySkLine(b.xySk, name, p, d);
    b.xySk.append("\r\n", 2);
    if (i > n) b.xySk1.append(b.xySk, start, std::string::npos);
  }
}

// Returns false, having written nothing, when not one worker thread could
// be started (a process or cgroup limit): the caller writes serially.
bool writeParallel(const PointTransformer& transform, const PointTables& t, int d, Report& ch,
                   ResultFiles files, int workers) {
  const std::int64_t blocks = (static_cast<std::int64_t>(t.transformCount) + kPointBlock - 1) / kPointBlock;
  const std::size_t slotCount = static_cast<std::size_t>(2 * workers);
  std::vector<Block> slots(slotCount);

  std::mutex m;
  std::condition_variable readyCv, freeCv;
  std::int64_t nextToTake = 0;   // the next block a worker takes
  std::int64_t nextToWrite = 0;  // the next block the writer writes
  bool stop = false;
  std::exception_ptr workerError;

  auto work = [&] {
    try {
      for (;;) {
        std::int64_t j;
        {
          std::unique_lock lk(m);
          // Block j goes to slot j % slotCount, free once block j - slotCount
          // has been written.
          freeCv.wait(lk, [&] {
            return stop || nextToTake >= blocks || nextToTake < nextToWrite + static_cast<std::int64_t>(slotCount);
          });
          if (stop || nextToTake >= blocks) return;
          j = nextToTake++;
        }
        Block& b = slots[static_cast<std::size_t>(j) % slotCount];
        formatBlock(transform, t, d, j, b);
        {
          std::lock_guard lk(m);
          b.index = j;
          b.ready = true;
        }
        readyCv.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lk(m);
        if (!workerError) workerError = std::current_exception();
        stop = true;
      }
      readyCv.notify_all();
      freeCv.notify_all();
    }
  };

  std::vector<std::thread> pool;
  auto stopAndJoin = [&] {
    {
      std::lock_guard lk(m);
      stop = true;
    }
    freeCv.notify_all();
    for (std::thread& th : pool)
      if (th.joinable()) th.join();
  };

  pool.reserve(static_cast<std::size_t>(workers));
  try {
    for (int w = 0; w < workers; ++w) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // The workers started so far share the blocks; none at all: serial.
  }
  if (pool.empty()) return false;
  try {
    for (std::int64_t j = 0; j < blocks; ++j) {
      Block& b = slots[static_cast<std::size_t>(j) % slotCount];
      {
        std::unique_lock lk(m);
        readyCv.wait(lk, [&] { return (b.ready && b.index == j) || workerError; });
        if (!(b.ready && b.index == j)) break;  // a worker failed
      }
      // No worker touches the slot until nextToWrite moves past j.
      ch.protocolBlock(b.protocol);
      if (!b.outOfRange.empty()) ch.showErrorPanel();
      for (const std::string& e : b.outOfRange) ch.errLogLine(e);
      files.xy.write(b.xy);
      files.xySk.write(b.xySk);
      files.xySk1.write(b.xySk1);
      {
        std::lock_guard lk(m);
        b.ready = false;
        nextToWrite = j + 1;
      }
      freeCv.notify_all();
    }
  } catch (...) {
    stopAndJoin();
    throw;
  }
  stopAndJoin();
  if (workerError) std::rethrow_exception(workerError);
  return true;
}

}  // namespace

int resultThreads(int threads, std::int32_t rows) {
  int t = threads;
  if (t <= 0) t = static_cast<int>(std::thread::hardware_concurrency());
  if (t <= 0) t = 1;
  const std::int64_t blocks = (static_cast<std::int64_t>(rows) + kPointBlock - 1) / kPointBlock;
  if (blocks < t) t = static_cast<int>(std::max<std::int64_t>(blocks, 1));
  return t;
}

void WritePointResults(const PointTransformer& transform, const PointTables& tables, int decimals,
                       Report& channels, ResultFiles files, int threads) {
  const int workers = threads == 1 ? 1 : resultThreads(threads, tables.transformCount);
  if (threads == 1 || workers == 1 || !writeParallel(transform, tables, decimals, channels, files, workers))
    writeSerial(transform, tables, decimals, channels, files);
}

}  // namespace tp
