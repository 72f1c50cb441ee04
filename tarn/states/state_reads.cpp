/*
 * Records per thread which state cells a section of work reads, and pairs each with its version.
 * note_state_read adds ids to the innermost open list; state_read_end closes that list and looks
 * the versions up. Each operation holds the thread's one context through a Borrow.
 */
#include "tarn/states/state_reads.h"

#include <algorithm>

#include "base/fatal.h"

namespace tarn {

namespace {

// The UI thread's record of state reads: one id list per open section.
struct StateReadContext {
  std::uint32_t depth = 0;
  std::vector<std::vector<std::uint32_t>> lists;
  StateVersionTable versions;
  bool in_use = false;
};

thread_local bool context_released = false;

// The destructor raises a plain bool that needs no destruction itself, so calls made later in
// thread exit can still test it.
struct ThreadSlot {
  StateReadContext context;
  ~ThreadSlot() { context_released = true; }
};

// Taken for the length of one operation; a second taker is a re-entrant
// caller the tracker cannot serve.
class Borrow {
 public:
  Borrow() {
    if (context_released) base::fatal("state reads used after their thread's release");
    thread_local ThreadSlot slot;
    context_ = &slot.context;
    if (context_->in_use) base::fatal("state-read tracker already in use");
    context_->in_use = true;
  }
  ~Borrow() { context_->in_use = false; }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;

  StateReadContext* operator->() const { return context_; }

 private:
  StateReadContext* context_;
};

}  // namespace

std::uint64_t StateVersionTable::version(std::uint32_t id) const {
  return id < versions_.size() ? versions_[id] : 0;
}

void StateVersionTable::bump(std::uint32_t id) {
  // Widened before adding 1, so the largest id does not wrap to size 0.
  if (id >= versions_.size()) versions_.resize(std::size_t{id} + 1, 0);
  ++versions_[id];
}

void state_read_begin() {
  Borrow context;
  ++context->depth;
  context->lists.emplace_back();
}

std::vector<StateCellRead> state_read_end() {
  Borrow context;
  if (context->depth > 0) --context->depth;
  if (context->lists.empty()) return {};
  std::vector<std::uint32_t> ids = std::move(context->lists.back());
  context->lists.pop_back();
  // Sorted first because unique drops only neighbours: reads 7, 3, 7 become 3, 7.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<StateCellRead> reads;
  reads.reserve(ids.size());
  for (std::uint32_t id : ids)
    reads.push_back({id, context->versions.version(id)});
  return reads;
}

void note_state_read(std::uint32_t id) {
  Borrow context;
  // A read outside any section is dropped; an inner section's reads do not reach the outer one.
  if (!context->lists.empty()) context->lists.back().push_back(id);
}

// The borrow ends on return, so the reference may be held across other tracker calls, but not past
// the thread's end.
StateVersionTable& state_versions() {
  Borrow context;
  return context->versions;
}

}  // namespace tarn
