// An index of point names: open addressing with linear probing, allocated
// once at full capacity, emptied in constant time.  It makes the duplicate
// screening and the common-point matching linear in the number of rows.
// Its memory is what the capacity needs: a table of at least one 2 MB page
// lies on such pages and is zero-filled by the system page by page as the
// probes reach it; a smaller one takes only the bytes of its slots.
//
// The index holds copies of the names, so marking a table row "*" after
// it was indexed does not disturb the index.  The hash is keyed with a
// value of the index's own, made from a random key of the process, so no
// list can be prepared to make the probing slow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "points/point_name.h"

namespace tp {

class NameIndex {
 public:
  // Room for capacity names and a scratch column of rows 0..capacity.
  explicit NameIndex(std::int32_t capacity);
  ~NameIndex();
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  std::int32_t capacity() const { return capacity_; }

  // Removes every name; constant time.
  void clear();

  // The value stored for name, or nullptr when name is not in the index.
  std::int32_t* find(const PointName& name);

  // When name is absent, stores it with value and sets inserted; when it
  // is present, leaves it and clears inserted.  Returns the value stored
  // for name.  Throws std::length_error beyond capacity() names.
  std::int32_t& insert(const PointName& name, std::int32_t value, bool& inserted);

  std::int32_t size() const { return size_; }

  // Starts loading the slot where name would be found; a hint for a
  // find or insert of that name a few rows later, so that the memory
  // accesses of several rows overlap.
  void prefetch(const PointName& name) const { __builtin_prefetch(&slots_[hash(name) & mask_]); }

  // A column of capacity + 1 row numbers for the stage that uses the index
  // (the list of "*" rows while screening, the chains of equal names while
  // matching).  Its contents are the user's; clear() leaves it alone.
  std::int32_t* rows() { return rows_.get(); }
  // A second such column.
  std::int32_t* moreRows() { return moreRows_.get(); }

 private:
  struct Slot {
    PointName name;
    std::uint32_t epoch;  // the slot is in use when this equals epoch_
    std::int32_t value;
  };

  std::uint64_t hash(const PointName& name) const;

  std::int32_t capacity_;
  std::int32_t size_ = 0;
  std::uint32_t epoch_ = 1;
  std::uint64_t seed_;
  std::size_t mask_;
  struct FreeSlots {
    std::size_t mappedBytes;  // 0: from the heap
    void operator()(Slot* p) const;
  };
  struct FreeRows {
    void operator()(std::int32_t* p) const;
  };
  std::unique_ptr<Slot[], FreeSlots> slots_;
  std::unique_ptr<std::int32_t[], FreeRows> rows_;
  std::unique_ptr<std::int32_t[], FreeRows> moreRows_;
};

}  // namespace tp
