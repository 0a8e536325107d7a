#include "points/name_index.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <random>
#include <stdexcept>

namespace tp {

namespace {

// The finaliser of MurmurHash3: a bijection of 64-bit words that spreads
// every input bit over the whole word.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// The slots are probed at random: on 2 MB pages, where the system offers
// them, a probe rarely misses the address translation cache as well.  A
// table smaller than one such page stays on ordinary pages.
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kCacheLine = 64;

// Zero-filled memory of bytes (a multiple of kHugePage) at an address
// aligned to kHugePage, straight from the system: its pages are cleared
// when first touched, so no page is cleared twice and none that no probe
// reaches is cleared at all.
void* mapHugeAligned(std::size_t bytes) {
  const std::size_t span = bytes + kHugePage;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + bytes, end = start + span;
  if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
  ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // only a hint; ignored where unsupported
  return reinterpret_cast<void*>(aligned);
}

// A key of its own for every index: the process's random key, drawn from
// the system once (a draw costs tens of microseconds on some machines,
// more than making a small index), mixed with the index's serial number.
// mix is a bijection, so no two indexes of a process share a key, and
// without the random key no list can be prepared against any of them.
std::uint64_t freshSeed() {
  static const std::uint64_t processKey = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  static std::atomic<std::uint64_t> serial{0};
  return mix(processKey + serial.fetch_add(1, std::memory_order_relaxed) * 0x9e3779b97f4a7c15ULL);
}

// A zero-filled column of count row numbers.
std::int32_t* zeroedRows(std::size_t count) {
  void* memory = std::calloc(count, sizeof(std::int32_t));
  if (!memory) throw std::bad_alloc();
  return static_cast<std::int32_t*>(memory);
}

}  // namespace

void NameIndex::FreeSlots::operator()(Slot* p) const {
  if (mappedBytes != 0)
    ::munmap(p, mappedBytes);
  else
    std::free(p);
}

void NameIndex::FreeRows::operator()(std::int32_t* p) const { std::free(p); }

NameIndex::NameIndex(std::int32_t capacity) : capacity_(capacity < 0 ? 0 : capacity) {
  // At least twice as many slots as names keeps probe runs short.
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(capacity_)) slots *= 2;
  mask_ = slots - 1;
  const std::size_t bytes = slots * sizeof(Slot);
  if (bytes >= kHugePage) {
    const std::size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    slots_ = std::unique_ptr<Slot[], FreeSlots>(static_cast<Slot*>(mapHugeAligned(mapped)), FreeSlots{mapped});
  } else {
    void* memory = std::aligned_alloc(kCacheLine, (bytes + kCacheLine - 1) / kCacheLine * kCacheLine);
    if (!memory) throw std::bad_alloc();
    std::memset(memory, 0, bytes);
    slots_ = std::unique_ptr<Slot[], FreeSlots>(static_cast<Slot*>(memory), FreeSlots{0});
  }
  rows_.reset(zeroedRows(static_cast<std::size_t>(capacity_) + 1));
  moreRows_.reset(zeroedRows(static_cast<std::size_t>(capacity_) + 1));
  seed_ = freshSeed();
}

NameIndex::~NameIndex() = default;

void NameIndex::clear() {
  size_ = 0;
  if (++epoch_ == 0) {
    for (std::size_t i = 0; i <= mask_; ++i) slots_[i].epoch = 0;
    epoch_ = 1;
  }
}

std::uint64_t NameIndex::hash(const PointName& name) const {
  std::uint64_t lo = 0, hi = 0;
  const std::size_t len = name.length;
  std::memcpy(&lo, name.bytes, len < 8 ? len : 8);
  if (len > 8) std::memcpy(&hi, name.bytes + 8, len - 8);
  std::uint64_t h = mix(seed_ ^ (len * 0x9e3779b97f4a7c15ULL) ^ lo);
  return mix(h ^ hi ^ (seed_ >> 7));
}

std::int32_t* NameIndex::find(const PointName& name) {
  for (std::size_t i = hash(name) & mask_;; i = (i + 1) & mask_) {
    Slot& s = slots_[i];
    if (s.epoch != epoch_) return nullptr;
    if (s.name == name) return &s.value;
  }
}

std::int32_t& NameIndex::insert(const PointName& name, std::int32_t value, bool& inserted) {
  for (std::size_t i = hash(name) & mask_;; i = (i + 1) & mask_) {
    Slot& s = slots_[i];
    if (s.epoch != epoch_) {
      if (size_ >= capacity_) throw std::length_error("NameIndex: more names than its capacity");
      s.name = name;
      s.epoch = epoch_;
      s.value = value;
      ++size_;
      inserted = true;
      return s.value;
    }
    if (s.name == name) {
      inserted = false;
      return s.value;
    }
  }
}

}  // namespace tp
