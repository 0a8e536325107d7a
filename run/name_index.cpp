// Placeholder until the name index lands.
#include "run/name_index.h"
namespace tp {
struct NameIndex::Impl {};
NameIndex::NameIndex(std::int32_t capacity) : capacity_(capacity), impl_(std::make_unique<Impl>()) {}
NameIndex::~NameIndex() = default;
}  // namespace tp
