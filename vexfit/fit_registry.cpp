#include "fit_registry.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vexfit {

namespace {

struct Registered {
  uint64_t id = 0;
  FitTables tables;
  std::shared_ptr<const FitState> state;
  std::atomic<bool> forgotten{false};
};

// At most this many fits are remembered (a program has one at a time; the
// rest serves callers that alternate between a few sets of tables).
constexpr size_t kept = 8;

std::mutex registry_mutex;
std::vector<std::shared_ptr<Registered>> registry;  // oldest first
uint64_t last_id = 0;

// The entry this thread used last: the lock-free fast path.  It also keeps
// the entry (and its index) alive while the thread may still read it.
thread_local std::shared_ptr<Registered> recent;

bool shares_table(const FitTables& a, const FitTables& b) {
  const long double* pa[] = {a.fit, a.x2, a.y2, a.vx, a.vy};
  const long double* pb[] = {b.fit, b.x2, b.y2, b.vx, b.vy};
  for (const long double* p : pa)
    for (const long double* q : pb)
      if (p == q) return true;
  return false;
}

void forget_locked(const FitTables& tables) {
  std::erase_if(registry, [&](const std::shared_ptr<Registered>& r) {
    if (!shares_table(r->tables, tables)) return false;
    r->forgotten.store(true, std::memory_order_release);
    return true;
  });
}

// fit[0] as an identifier, 0 when it cannot be one.
uint64_t stored_id(const long double* fit) {
  const long double v = fit[0];
  if (!(v >= 1 && v < 18446744073709551616.0L)) return 0;
  const uint64_t id = static_cast<uint64_t>(v);
  return static_cast<long double>(id) == v ? id : 0;
}

}  // namespace

void forget_fits_sharing(const FitTables& tables) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  forget_locked(tables);
}

uint64_t register_fit(const FitTables& tables, std::shared_ptr<const FitState> state) {
  auto entry = std::make_shared<Registered>();
  entry->tables = tables;
  entry->state = std::move(state);
  std::lock_guard<std::mutex> lock(registry_mutex);
  forget_locked(tables);
  if (registry.size() >= kept) {
    registry.front()->forgotten.store(true, std::memory_order_release);
    registry.erase(registry.begin());
  }
  entry->id = ++last_id;
  registry.push_back(entry);
  return entry->id;
}

const ControlIndex* control_index(const FitTables& tables) {
  const uint64_t id = stored_id(tables.fit);
  if (id == 0) return nullptr;
  if (recent && recent->id == id && recent->tables == tables &&
      !recent->forgotten.load(std::memory_order_acquire))
    return &recent->state->index();
  recent.reset();  // let an index that is no longer used go first
  std::unique_lock<std::mutex> lock(registry_mutex);
  auto it = std::find_if(registry.begin(), registry.end(),
                         [&](const std::shared_ptr<Registered>& r) {
                           return r->id == id && r->tables == tables;
                         });
  if (it == registry.end()) return nullptr;
  std::shared_ptr<Registered> found = *it;
  lock.unlock();
  const ControlIndex* index = &found->state->index();  // once, on the first call
  recent = std::move(found);
  return index;
}

std::shared_ptr<const FitState> registered_state(const FitTables& tables) {
  const uint64_t id = stored_id(tables.fit);
  if (id == 0) return nullptr;
  std::lock_guard<std::mutex> lock(registry_mutex);
  for (const std::shared_ptr<Registered>& r : registry)
    if (r->id == id && r->tables == tables) return r->state;
  return nullptr;
}

}  // namespace vexfit
