#include "points/name_index.h"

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
// them, a probe rarely misses the address translation cache as well.
constexpr std::size_t kHugePage = 2u << 20;

}  // namespace

void NameIndex::FreeSlots::operator()(Slot* p) const { std::free(p); }

NameIndex::NameIndex(std::int32_t capacity) : capacity_(capacity < 0 ? 0 : capacity) {
  // At least twice as many slots as names keeps probe runs short.
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(capacity_)) slots *= 2;
  mask_ = slots - 1;
  const std::size_t bytes = (slots * sizeof(Slot) + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, bytes);
  if (!memory) throw std::bad_alloc();
  ::madvise(memory, bytes, MADV_HUGEPAGE);  // only a hint; ignored where unsupported
  std::memset(memory, 0, bytes);
  slots_.reset(static_cast<Slot*>(memory));
  rows_.reset(new std::int32_t[static_cast<std::size_t>(capacity_) + 1]());
  moreRows_.reset(new std::int32_t[static_cast<std::size_t>(capacity_) + 1]());
  std::random_device device;
  seed_ = (static_cast<std::uint64_t>(device()) << 32) ^ device();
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
