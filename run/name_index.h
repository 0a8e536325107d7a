// An open-addressing index of point names, allocated once at full
// capacity, that makes screening and matching linear.
#pragma once

#include <cstdint>
#include <memory>

#include "run/point_name.h"

namespace tp {

class NameIndex {
 public:
  explicit NameIndex(std::int32_t capacity);
  ~NameIndex();
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  std::int32_t capacity() const { return capacity_; }

  // The rest of the interface belongs to the screening and matching code.
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::int32_t capacity_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp
