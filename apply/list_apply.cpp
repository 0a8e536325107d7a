#include "apply/list_apply.h"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "apply/apply_error.h"
#include "apply/list_line.h"
#include "apply/output_target.h"
#include "text/coordinate_text.h"
#include "text/fixed_point.h"

namespace tp {

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr char kCtrlZ = 26;

void appendCoordinate(std::string& out, long double v, int decimals) {
  char buf[64];
  std::size_t len = 0;
  if (fastFixedText(v, decimals, buf, len)) {
    out.append(buf, len);
    return;
  }
  char big[6000];
  const auto r = std::to_chars(big, big + sizeof big, v, std::chars_format::fixed, decimals);
  out.append(big, r.ptr);
}

struct PendingPoint {
  std::size_t lineBegin, lineEnd;  // in the block, without the LF
  LineFieldSpans spans;
  std::uint64_t line;  // in the list, from 1
};

// Lines in order: a line is either a point (index into pending) or
// copied; copies are marked by the index -1 in order.
struct Piece {
  std::size_t begin, end;  // the whole line with its LF, when copied
  long point;              // -1: copied
};

// The working arrays of a block, kept by each thread from block to block,
// so that their memory comes from the system once and not for every block
// (a block of 1 MB takes about 5 MB of them).
struct BlockScratch {
  std::vector<PendingPoint> pending;
  std::vector<long double> x, y, X, Y;
  std::vector<long double> fitX, fitY;  // x, y after the saved PROJ step, if any
  std::vector<Piece> pieces;
};

BlockScratch& blockScratch() {
  thread_local BlockScratch s;
  s.pending.clear();
  s.x.clear();
  s.y.clear();
  s.pieces.clear();
  return s;
}

}  // namespace

BlockResult applyToBlock(const Transformation& t, std::string_view block, std::uint64_t firstLine,
                         const ListApplyOptions& options, std::string& out, std::vector<InvalidLine>& invalid) {
  BlockResult r;
  BlockScratch& work = blockScratch();
  std::vector<PendingPoint>& pending = work.pending;
  std::vector<long double>& x = work.x;
  std::vector<long double>& y = work.y;
  std::vector<Piece>& pieces = work.pieces;
  std::string scratch;
  std::size_t p = 0;
  const std::size_t n = block.size();
  while (p < n) {
    const void* lf = std::memchr(block.data() + p, '\n', n - p);
    const std::size_t lineEnd = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) : n;
    const std::size_t next = lf ? lineEnd + 1 : n;
    const std::string_view line = block.substr(p, lineEnd - p);
    const LineFieldSpans s = findFieldSpans(line);
    ++r.lines;
    bool point = false;
    if (s.isPointCandidate() && fieldText(line, s, 1, scratch) != "0") {
      long double vx = 0, vy = 0;
      const bool okX = ParseCoordinate(fieldText(line, s, 2, scratch), vx);
      const bool okY = ParseCoordinate(fieldText(line, s, 3, scratch), vy);
      if (okX && okY && std::isfinite(vx) && std::isfinite(vy)) {
        point = true;
        if (options.sourceArea.known && !options.sourceArea.contains(vx, vy)) ++r.outsideSourceArea;
        // After a PROJ step the control points are in the converted
        // system: those points are tested below, once converted.
        if (options.area && !t.conversion() && !options.area->contains(vx, vy)) {
          ++r.outside;
          if (r.firstOutside.size() < kReportedOutside)
            r.firstOutside.push_back({firstLine + r.lines - 1, std::string(fieldText(line, s, 1, scratch))});
        }
        pieces.push_back({p, next, static_cast<long>(pending.size())});
        pending.push_back({p, lineEnd, s, firstLine + r.lines - 1});
        x.push_back(vx);
        y.push_back(vy);
      } else {
        ++r.invalid;
        invalid.push_back({firstLine + r.lines - 1, std::string(fieldText(line, s, 1, scratch))});
      }
    }
    if (!point) pieces.push_back({p, next, -1});
    p = next;
  }
  std::vector<long double>& X = work.X;
  std::vector<long double>& Y = work.Y;
  X.resize(x.size());
  Y.resize(x.size());
  // The points in the system of the fit: converted once, for the area
  // test and for the transformation (a point PROJ cannot convert gets NaN
  // and is an invalid line below, not a point outside).
  const long double* fx = x.data();
  const long double* fy = y.data();
  if (t.conversion()) {
    work.fitX.resize(x.size());
    work.fitY.resize(x.size());
    t.toFitSystem(x.size(), x.data(), y.data(), work.fitX.data(), work.fitY.data());
    fx = work.fitX.data();
    fy = work.fitY.data();
    if (options.area)
      for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!std::isfinite(fx[i]) || !std::isfinite(fy[i]) || options.area->contains(fx[i], fy[i])) continue;
        ++r.outside;
        if (r.firstOutside.size() < kReportedOutside) {
          const PendingPoint& pp = pending[i];
          const std::string_view line = block.substr(pp.lineBegin, pp.lineEnd - pp.lineBegin);
          r.firstOutside.push_back({pp.line, std::string(fieldText(line, pp.spans, 1, scratch))});
        }
      }
  }
  t.transformConvertedForText(x.size(), fx, fy, X.data(), Y.data(), options.decimals, options.hausbrandt);

  out.reserve(out.size() + block.size() + block.size() / 4);
  for (const Piece& pc : pieces) {
    if (pc.point < 0 || !std::isfinite(X[pc.point]) || !std::isfinite(Y[pc.point])) {
      if (pc.point >= 0) {
        // A valid text whose value the model takes beyond the finite range.
        ++r.invalid;
        const PendingPoint& pp = pending[pc.point];
        const std::string_view line = block.substr(pp.lineBegin, pp.lineEnd - pp.lineBegin);
        invalid.push_back({firstLine + static_cast<std::uint64_t>(&pc - pieces.data()),
                           std::string(fieldText(line, pp.spans, 1, scratch))});
      }
      out.append(block.substr(pc.begin, pc.end - pc.begin));
      continue;
    }
    const PendingPoint& pp = pending[pc.point];
    if (options.targetArea.known && !options.targetArea.contains(X[pc.point], Y[pc.point])) ++r.outsideTargetArea;
    const std::size_t b = pp.lineBegin;
    out.append(block.substr(b, pp.spans.begin[1]));
    appendCoordinate(out, X[pc.point], options.decimals);
    out.append(block.substr(b + pp.spans.end[1], pp.spans.begin[2] - pp.spans.end[1]));
    appendCoordinate(out, Y[pc.point], options.decimals);
    out.append(block.substr(b + pp.spans.end[2], pc.end - b - pp.spans.end[2]));
    ++r.points;
  }
  return r;
}

namespace {

struct Job {
  std::uint64_t seq = 0, firstLine = 1;
  std::string data;
  bool raw = false;  // copied as it is (from a Ctrl-Z on)
  std::uint64_t inputBytes = 0;
};

struct Done {
  std::string out;
  BlockResult result;
  std::vector<InvalidLine> invalid;
  std::uint64_t inputBytes = 0;
};

// The threads' meeting place: jobs in, results out by sequence number,
// at most `limit` blocks in flight so that memory stays bounded.
class Pipeline {
 public:
  explicit Pipeline(std::size_t limit) : limit_(limit) {}

  bool push(Job job) {  // false when stopped
    std::unique_lock lock(m_);
    space_.wait(lock, [&] { return stopped_ || inFlight_ < limit_; });
    if (stopped_) return false;
    ++inFlight_;
    ++pushed_;
    jobs_.push_back(std::move(job));
    work_.notify_one();
    return true;
  }
  void close() {
    std::lock_guard lock(m_);
    closed_ = true;
    work_.notify_all();
    ready_.notify_all();
  }
  void stop(std::exception_ptr e) {
    std::lock_guard lock(m_);
    if (!error_ && e) error_ = e;
    stopped_ = true;
    work_.notify_all();
    space_.notify_all();
    ready_.notify_all();
  }
  bool take(Job& job) {
    std::unique_lock lock(m_);
    work_.wait(lock, [&] { return stopped_ || closed_ || !jobs_.empty(); });
    if (stopped_ || jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    return true;
  }
  void finished(std::uint64_t seq, Done d) {
    std::lock_guard lock(m_);
    done_.emplace(seq, std::move(d));
    ready_.notify_all();
  }
  // The result of block seq, in order; false when stopped or when no such
  // block will come (after close, with everything written).
  bool next(std::uint64_t seq, Done& d) {
    std::unique_lock lock(m_);
    ready_.wait(lock, [&] { return stopped_ || done_.count(seq) || (closed_ && seq >= pushed_); });
    if (stopped_) return false;
    auto it = done_.find(seq);
    if (it == done_.end()) return false;
    d = std::move(it->second);
    done_.erase(it);
    --inFlight_;
    space_.notify_all();
    return true;
  }
  std::exception_ptr error() {
    std::lock_guard lock(m_);
    return error_;
  }
  // An output buffer written and emptied, for a worker to fill again: the
  // blocks in flight keep their memory instead of taking it anew.
  std::string spare() {
    std::lock_guard lock(m_);
    if (spare_.empty()) return {};
    std::string s = std::move(spare_.back());
    spare_.pop_back();
    return s;
  }
  void recycle(std::string s) {
    s.clear();
    std::lock_guard lock(m_);
    if (spare_.size() < limit_) spare_.push_back(std::move(s));
  }
  bool stopped() {
    std::lock_guard lock(m_);
    return stopped_;
  }

 private:
  std::mutex m_;
  std::condition_variable work_, space_, ready_;
  std::deque<Job> jobs_;
  std::map<std::uint64_t, Done> done_;
  std::vector<std::string> spare_;
  std::size_t limit_, inFlight_ = 0;
  std::uint64_t pushed_ = 0;
  bool closed_ = false, stopped_ = false;
  std::exception_ptr error_;
};

Done process(const Transformation& t, Job& job, const ListApplyOptions& options, std::string buffer) {
  Done d;
  d.inputBytes = job.inputBytes;
  if (job.raw) {
    d.out = std::move(job.data);
    return d;
  }
  d.out = std::move(buffer);
  d.result = applyToBlock(t, job.data, job.firstLine, options, d.out, d.invalid);
  return d;
}

std::uint64_t countLines(std::string_view s) {
  std::uint64_t c = 0;
  for (const char* p = s.data(), *end = s.data() + s.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
    ++c;
  return c;
}

}  // namespace

ListApplySummary applyToList(const Transformation& t, const std::string& in, const std::string& out,
                             const ListApplyOptions& options, Progress& progress) {
  const auto start = std::chrono::steady_clock::now();
  InputFile input;
  try {
    input.open(in);
  } catch (const FileError& e) {
    throw applyErrorOf(e);
  }
  struct stat st;
  const std::uint64_t total = ::stat(in.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  std::vector<FileIdentity> keep = options.keep;
  keep.push_back(input.identity());
  OutputFile output;
  createOutput(output, out, keep);

  unsigned threads = options.threads > 0 ? static_cast<unsigned>(options.threads) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  Pipeline pipe(static_cast<std::size_t>(threads) * 3);
  ListApplySummary summary;

  // The control points' area, unless the caller gave one.
  std::vector<long double> cx, cy;
  for (const SavedControlPoint& p : t.fit().points) {
    cx.push_back(p.x1);
    cy.push_back(p.y1);
  }
  const ControlArea bare(cx.data(), cy.data(), cx.size(), 0);
  const ControlArea area(cx.data(), cy.data(), cx.size(),
                         options.margin >= 0 ? options.margin : defaultControlMargin(bare));
  ListApplyOptions blockOptions = options;
  if (!blockOptions.area) blockOptions.area = &area;
  summary.margin = blockOptions.area->margin();

  // One result, in block order, into the output.
  std::uint64_t written = 0, bytesDone = 0;
  auto writeDone = [&](Done& d) {
    output.write(d.out);
    pipe.recycle(std::move(d.out));
    summary.lines += d.result.lines;
    summary.points += d.result.points;
    summary.invalid += d.result.invalid;
    summary.outside += d.result.outside;
    summary.outsideSourceArea += d.result.outsideSourceArea;
    summary.outsideTargetArea += d.result.outsideTargetArea;
    for (InvalidLine& l : d.result.firstOutside)
      if (summary.firstOutside.size() < kReportedOutside) summary.firstOutside.push_back(std::move(l));
    for (InvalidLine& l : d.invalid)
      if (summary.firstInvalid.size() < kReportedInvalidLines) summary.firstInvalid.push_back(std::move(l));
    bytesDone += d.inputBytes;
    ++written;
    progress.update(bytesDone, total, summary.points);
    if (progress.cancelled()) throw ApplyError("przerwano; nie zapisano pliku " + out, 1);
  };

  // The writer and the workers.  A thread the system refuses (a limit of
  // the user's processes, of the address space) is done without: fewer
  // workers, or, without the writer or any worker, every block on this
  // thread in turn; the output is the same byte for byte.
  std::thread writer;
  std::vector<std::thread> workers;
  bool threaded = threads > 1;
  if (threaded) {
    try {
      writer = std::thread([&] {
        try {
          Done d;
          while (pipe.next(written, d)) writeDone(d);
        } catch (...) {
          pipe.stop(std::current_exception());
        }
      });
      for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([&] {
          try {
            Job job;
            while (pipe.take(job)) pipe.finished(job.seq, process(t, job, blockOptions, pipe.spare()));
          } catch (...) {
            pipe.stop(std::current_exception());
          }
        });
    } catch (const std::system_error&) {
      if (workers.empty()) {
        threaded = false;
        if (writer.joinable()) {
          pipe.stop(nullptr);
          writer.join();
        }
      }
    }
  }
  // Hands a block on: to the workers, or through the same steps at once.
  auto deliver = [&](Job job) {
    if (threaded) return pipe.push(std::move(job));
    Done d = process(t, job, blockOptions, pipe.spare());
    writeDone(d);
    return true;
  };
  auto stopped = [&] { return threaded && pipe.stopped(); };

  // The reader: blocks of whole lines; from a Ctrl-Z on the bytes are
  // copied as they are.
  try {
    std::string carry;
    std::uint64_t line = 1, seq = 0;
    bool dataEnded = false;
    std::string chunk(kBlock, '\0');
    while (!stopped()) {
      const std::size_t got = input.read(chunk.data(), kBlock);
      if (got == 0) break;
      std::string_view piece(chunk.data(), got);
      if (dataEnded) {
        Job j{seq++, line, std::string(piece), true, got};
        if (!deliver(std::move(j))) break;
        continue;
      }
      std::size_t usable = got;
      std::string rest;
      if (const void* z = std::memchr(piece.data(), kCtrlZ, got)) {
        usable = static_cast<std::size_t>(static_cast<const char*>(z) - piece.data());
        rest.assign(piece.substr(usable));
        dataEnded = true;
      }
      const std::size_t searched = carry.size();  // carry holds no LF
      carry.append(piece.substr(0, usable));
      std::size_t cut = carry.size();
      if (!dataEnded) {
        // Only the bytes just read can hold the last LF: a line longer
        // than many blocks is searched once, not again with every block.
        const void* lastLf = ::memrchr(carry.data() + searched, '\n', carry.size() - searched);
        if (!lastLf) continue;  // a line longer than a block: read on
        cut = static_cast<std::size_t>(static_cast<const char*>(lastLf) - carry.data()) + 1;
      }
      Job j;
      j.seq = seq++;
      j.firstLine = line;
      if (cut == carry.size()) {
        j.data = std::move(carry);  // a long line goes as it is, not copied
        carry = std::string();
      } else {
        j.data = carry.substr(0, cut);
        carry.erase(0, cut);
      }
      j.inputBytes = cut;
      line += countLines(j.data);
      if (!deliver(std::move(j))) break;
      if (dataEnded && !rest.empty()) {
        Job r{seq++, line, std::move(rest), true, 0};
        r.inputBytes = r.data.size();
        if (!deliver(std::move(r))) break;
      }
    }
    if (!dataEnded && !carry.empty() && !stopped()) {
      Job j{seq++, line, std::move(carry), false, 0};
      j.inputBytes = j.data.size();
      deliver(std::move(j));
    }
  } catch (...) {
    pipe.stop(std::current_exception());
  }
  pipe.close();
  for (std::thread& w : workers) w.join();
  if (writer.joinable()) writer.join();
  input.close();
  if (std::exception_ptr e = pipe.error()) {
    output.abandon();
    try {
      std::rethrow_exception(e);
    } catch (const ApplyError&) {
      throw;
    } catch (const FileError& f) {
      throw applyErrorOf(f);
    } catch (const std::bad_alloc&) {
      throw ApplyError("za mało pamięci", 3);
    } catch (const std::exception& x) {
      throw ApplyError(polishReasonOf(x), 3);
    }
  }
  if (options.outsideIsError && summary.outside > 0) {
    output.abandon();
    throw ApplyError(std::to_string(summary.outside) +
                         " punktów poza obszarem punktów dostosowania; --no-extrapolation: nie zapisano pliku " + out,
                     2);
  }
  try {
    output.close();
  } catch (const FileError& e) {
    output.abandon();
    throw applyErrorOf(e);
  }
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}

}  // namespace tp
