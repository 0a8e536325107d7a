// Householder QR of many rows on several threads (tall-skinny QR).
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "options.h"
#include "streaming_qr.h"

namespace vexfit {

// Control points per chunk.  The chunks are fixed by n alone and merged in
// their order, so the result does not depend on the number of threads.
constexpr int32_t qr_chunk_points = 25000;

// Factorises the rows that fill(qr, first, last) adds for the control points
// first..last, chunk by chunk: each chunk in its own StreamingQR (one
// thread per chunk, at most thread_width(threads) at a time), then the
// chunks' triangles stacked in chunk order.  Each running chunk holds
// O(block x c + c^2) reals, so the whole holds at most 9 such.  Runs on the
// calling thread when threads cannot be started.
template <class Fill>
StreamingQR factor_rows(int columns, int rhs, int32_t n, int32_t threads, const Fill& fill) {
  const int32_t chunks = (n + qr_chunk_points - 1) / qr_chunk_points;
  StreamingQR result(columns, rhs);
  if (chunks <= 1) {
    fill(result, 1, n);
    result.finish();
    return result;
  }
  const int32_t width = thread_width(threads);
  // One wave of up to `width` chunks at a time, merged before the next.
  std::vector<StreamingQR> part(std::min(chunks, width), StreamingQR(columns, rhs));
  for (int32_t start = 0; start < chunks; start += width) {
    const int32_t stop = std::min(chunks, start + width);
    auto run = [&](int32_t c) {
      const int32_t first = 1 + c * qr_chunk_points;
      StreamingQR& q = part[c - start];
      q = StreamingQR(columns, rhs);
      fill(q, first, std::min(n, first + qr_chunk_points - 1));
      q.finish();
    };
    std::vector<std::thread> threads;
    int32_t c = start;
    try {
      for (; c + 1 < stop; ++c) threads.emplace_back(run, c);
    } catch (const std::exception&) {
      // No more threads: the rest runs here.
    }
    for (; c < stop; ++c) run(c);
    for (auto& t : threads) t.join();
    for (int32_t k = start; k < stop; ++k) result.merge(part[k - start]);
  }
  result.finish();
  return result;
}

}  // namespace vexfit
