/*
 * Holds the values that writer threads change and windows sample while painting. A write swaps the
 * 128-bit value in first, then moves the state word on where the mode needs it, then walks the
 * cell's dependents to mark them and wake their windows. A sampler compares value and state with
 * its own cache and answers what changed since its last look and how to show it. Texts reuse this:
 * a mutex guards the string, and a rectangle cell carries its version and its dependents.
 */
#include "tarn-core/live.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "base/fatal.h"

namespace tarn {

namespace {

// Starts at 1, so 0, the default cell_id of a LiveDependent, names no cell.
std::atomic<std::uint64_t> next_cell_id{1};

// The low bits of a cell's state word: how its value was last written;
// the bits above count the writes.
enum class CellMode : std::uint64_t {
  Plain = 0,     // set: read as it stands
  Snapped = 1,   // snapped: a jump the reader takes at once
  Animated = 2,  // animated from its second value over a duration
};
// The mask covers the two mode bits and the step is the first bit above them, so the parts can't
// mix: state 6 is one write, Animated, and a Plain bump makes it (6 & ~3) + 4 + 0 = 8.
constexpr std::uint64_t kModeBits = 3;
constexpr std::uint64_t kVersionStep = 4;

CellMode mode_of(std::uint64_t state) {
  return static_cast<CellMode>(state & kModeBits);
}

// Nodes are added at the head and freed only with the cell, and `next` is fixed once a node is
// published, so walkers need no lock.
struct DependentNode {
  std::shared_ptr<LiveDependent> dependent;
  DependentNode* next = nullptr;
};

// The lock guards `seen` alone; `from` and `duration` are filled in before the cell is handed out
// and are read without it.
struct Appear {
  std::mutex lock;
  std::vector<std::pair<std::weak_ptr<WakeTarget>, double>> seen;
  Rect from;
  double duration = 0.0;
};

// 128-bit accesses go through libatomic, which uses the processor's 16-byte
// compare-and-swap where there is one, so a reader never sees half a value.
Rect load128(const Rect& slot) {
  Rect out;
  __atomic_load(&slot, &out, __ATOMIC_ACQUIRE);
  return out;
}

Rect exchange128(Rect& slot, Rect value) {
  // A failed exchange reloads `old`, so the loop ends with exactly the value this write replaced,
  // even when writers race.
  Rect old = load128(slot);
  while (
      !__atomic_compare_exchange(&slot, &old, &value, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
  }
  return old;
}

// Compares bits because a text stamp can hold a NaN pattern, which == would call different from
// itself at every sample.
bool same_bits(const Rect& a, const Rect& b) {
  return std::bit_cast<std::array<std::uint32_t, 4>>(a) ==
         std::bit_cast<std::array<std::uint32_t, 4>>(b);
}

// Folds -0 into 0, which same_bits would otherwise report as a change, and brings infinities to
// the largest finite float.
float normalise(float v) {
  constexpr float kMax = std::numeric_limits<float>::max();
  if (v == 0.0f) return 0.0f;
  if (std::isinf(v)) return v > 0.0f ? kMax : -kMax;
  return v;
}

bool any_nan(float x, float y, float w, float h) {
  return std::isnan(x) || std::isnan(y) || std::isnan(w) || std::isnan(h);
}

// Compares owners rather than locked pointers, so two expired targets of different windows still
// count as different.
bool same_target(const std::weak_ptr<WakeTarget>& a, const std::weak_ptr<WakeTarget>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

struct LiveCell {
  ~LiveCell() {
    DependentNode* node = dependents.load(std::memory_order_acquire);
    while (node != nullptr) {
      DependentNode* next = node->next;
      delete node;
      node = next;
    }
  }

  // Replaces the state word by the next version with `mode` in the low bits.
  void bump(CellMode mode) {
    std::uint64_t old = state.load(std::memory_order_acquire);
    // On failure `old` holds the newer state, so racing bumps each add their own version step.
    while (!state.compare_exchange_weak(
        old, (old & ~kModeBits) + kVersionStep + static_cast<std::uint64_t>(mode),
        std::memory_order_acq_rel)) {
    }
  }

  std::unique_ptr<Appear> appear;
  alignas(16) Rect value;
  alignas(16) Rect second;
  std::uint64_t id = next_cell_id.fetch_add(1, std::memory_order_relaxed);
  std::atomic<std::uint64_t> animate_nanos{0};
  std::atomic<std::uint64_t> state{0};
  std::atomic<DependentNode*> dependents{nullptr};
};

LiveRect LiveRect::make(float x, float y, float width, float height) {
  auto cell = std::make_shared<LiveCell>();
  if (!any_nan(x, y, width, height)) {
    cell->value = Rect{normalise(x), normalise(y), normalise(width), normalise(height)};
  }
  return LiveRect(std::move(cell));
}

// The transition is attached before the handle is returned and isn't replaced later, so samplers
// test the pointer without a lock. `from` is kept as given, not normalised.
LiveRect LiveRect::with_appear(Rect value, Rect from, double duration) {
  LiveRect rect = make(value.x, value.y, value.width, value.height);
  rect.cell_->appear = std::make_unique<Appear>();
  rect.cell_->appear->from = from;
  rect.cell_->appear->duration = duration;
  return rect;
}

// One NaN refuses the whole write and leaves the cell as it was. A change to a Plain cell needs no
// new version, because samplers see the different bits.
bool LiveRect::set(float x, float y, float width, float height) const {
  if (any_nan(x, y, width, height)) return false;
  Rect next{normalise(x), normalise(y), normalise(width), normalise(height)};
  const CellMode mode = mode_of(cell_->state.load(std::memory_order_acquire));
  Rect old = exchange128(cell_->value, next);
  bool changed = !same_bits(old, next);
  if (mode == CellMode::Plain) {
    if (!changed) return false;
  } else {
    // An Animated cell goes on even with equal bits: it has to return to Plain, and the new
    // version is what tells samplers.
    if (mode == CellMode::Snapped && !changed) return false;
    cell_->bump(CellMode::Plain);
  }
  wake_dependents();
  return true;
}

// Unlike set, stores the value as given. Snapping to the same value is skipped only if the cell is
// already Snapped; over a Plain or Animated cell it still counts as a new write.
bool LiveRect::snap(Rect value) const {
  const CellMode mode = mode_of(cell_->state.load(std::memory_order_acquire));
  Rect old = exchange128(cell_->value, value);
  if (mode == CellMode::Snapped && same_bits(old, value)) return false;
  cell_->bump(CellMode::Snapped);
  wake_dependents();
  return true;
}

void LiveRect::animate(Rect value, Rect second, std::chrono::nanoseconds duration) const {
  // The state is bumped last, so a sampler that sees this Animated version also finds its second
  // value and duration in place.
  exchange128(cell_->second, second);
  exchange128(cell_->value, value);
  // A negative duration becomes zero, since it would turn into a huge number as unsigned.
  cell_->animate_nanos.store(
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration.count())),
      std::memory_order_release);
  cell_->bump(CellMode::Animated);
  wake_dependents();
}

Rect LiveRect::get() const {
  return load128(cell_->value);
}

bool LiveRect::has_appear() const {
  return cell_->appear != nullptr;
}

std::uint64_t LiveRect::id() const {
  return cell_->id;
}

std::uint64_t LiveRect::state() const {
  return cell_->state.load(std::memory_order_acquire);
}

// A target already in the list gets its old registration back, switched on again, so registering
// after every commit doesn't lengthen the list.
std::shared_ptr<LiveDependent> LiveRect::register_dependent(
    const std::weak_ptr<WakeTarget>& target) const {
  for (DependentNode* node = cell_->dependents.load(std::memory_order_acquire); node != nullptr;
       node = node->next) {
    if (same_target(node->dependent->target, target)) {
      node->dependent->active.store(1, std::memory_order_release);
      return node->dependent;
    }
  }
  auto dependent = std::make_shared<LiveDependent>();
  dependent->target = target;
  dependent->cell_id = cell_->id;
  auto* node = new DependentNode{dependent, cell_->dependents.load(std::memory_order_acquire)};
  // A failed exchange writes the new head into node->next, so the node stays correctly linked for
  // the next try.
  while (!cell_->dependents.compare_exchange_weak(node->next, node, std::memory_order_acq_rel)) {
  }
  return dependent;
}

void LiveRect::wake_dependents() const {
  for (DependentNode* node = cell_->dependents.load(std::memory_order_acquire); node != nullptr;
       node = node->next) {
    const LiveDependent& dependent = *node->dependent;
    if (dependent.active.load(std::memory_order_acquire) == 0) continue;
    // Set before the pending flag, so a window that picks up the wake finds the change marked.
    node->dependent->changed.store(1, std::memory_order_release);
    std::shared_ptr<WakeTarget> target = dependent.target.lock();
    if (!target) continue;
    // Of several writers racing here just one gets 0 back, so `wake` runs once until take_pending
    // clears the bit.
    std::uint8_t before = target->flags.fetch_or(WakeTarget::kPending, std::memory_order_acq_rel);
    // A pending wake already covers this change; a closed window takes none.
    if (before == 0 && target->wake) target->wake();
  }
}

double LiveRect::first_seen(const std::shared_ptr<WakeTarget>& observer, double now) const {
  if (!cell_->appear) base::fatal("first_seen needs a cell with an appear transition");
  Appear& appear = *cell_->appear;
  std::lock_guard guard(appear.lock);
  // Drops windows that are gone, so the list doesn't grow as windows come and go.
  std::erase_if(appear.seen, [](const auto& entry) { return entry.first.expired(); });
  std::weak_ptr<WakeTarget> weak = observer;
  for (const auto& [seen, at] : appear.seen) {
    if (same_target(seen, weak)) return at;
  }
  appear.seen.emplace_back(std::move(weak), now);
  return now;
}

namespace {

// Clamps before narrowing, because a double outside the float range has no defined conversion; a
// NaN, as from opposite infinities, becomes 0.
float blend(float from, float to, double t) {
  double v = static_cast<double>(from) * (1.0 - t) + static_cast<double>(to) * t;
  if (std::isnan(v)) return 0.0f;
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -kMax, kMax));
}

}  // namespace

SampleResult sample_live_rect(LiveSample& cache, const std::shared_ptr<WakeTarget>& observer,
                              double now) {
  LiveCell& cell = *cache.cell.cell_;
  std::uint64_t state = cell.state.load(std::memory_order_acquire);
  Rect value = load128(cell.value);
  // If a write moved the state between the two reads, the value is read once more and paired with
  // the later state.
  std::uint64_t again = cell.state.load(std::memory_order_acquire);
  if (again != state) {
    value = load128(cell.value);
    state = again;
  }

  SampleResult result;
  if (cell.appear) {
    double t0 = cache.cell.first_seen(observer, now);
    double duration = cell.appear->duration;
    Rect sample = value;
    // A zero duration finishes at once instead of dividing by zero, and a clock before t0 counts
    // as the start. With t0 10, duration 0.5 and now 10.25, t is 0.5, and a width going from 0 to
    // 100 samples as 50.
    double t = duration == 0.0 ? 1.0 : std::max((now - t0) / duration, 0.0);
    if (t >= 1.0) {
      sample = value;
    } else if (t == 0.0) {
      sample = cell.appear->from;
      result.transitioning = true;
    } else {
      const Rect& from = cell.appear->from;
      sample = Rect{blend(from.x, value.x, t), blend(from.y, value.y, t),
                    blend(from.width, value.width, t), blend(from.height, value.height, t)};
      result.transitioning = true;
    }
    // `transitioning` is already set here, so an Unchanged answer still tells the caller that the
    // move is running.
    if (cache.valid && same_bits(cache.value, sample) && cache.state == state) {
      result.kind = SampleKind::Unchanged;
      return result;
    }
    cache.valid = true;
    cache.value = sample;
    cache.state = state;
    result.kind = SampleKind::Set;
    result.first = sample;
    return result;
  }

  if (cache.valid && same_bits(cache.value, value) && cache.state == state) {
    result.kind = SampleKind::Unchanged;
    return result;
  }
  // The first sample has nothing earlier to move from, so it is a Set whatever the mode: an
  // animated cell shown for the first time appears at its target.
  bool first_fill = !cache.valid;
  cache.valid = true;
  cache.value = value;
  cache.state = state;
  result.first = value;
  result.second = value;
  if (first_fill) {
    result.kind = SampleKind::Set;
    return result;
  }
  switch (mode_of(state)) {
    case CellMode::Plain:
      result.kind = SampleKind::Plain;
      break;
    case CellMode::Snapped:
      result.kind = SampleKind::Set;
      break;
    case CellMode::Animated:
      result.kind = SampleKind::Animated;
      // `first` becomes the start and `second` stays the target: animate(100, 0, 250 ms) answers
      // 0, then 100, over 0.25 seconds.
      result.first = load128(cell.second);
      result.duration =
          static_cast<double>(cell.animate_nanos.load(std::memory_order_acquire)) * 1e-9;
      break;
  }
  return result;
}

// The string is const and shared, so a reader keeps its text after a replacement.
struct LiveText::Cell {
  std::mutex lock;
  std::shared_ptr<const std::string> text;
  std::uint64_t version = 0;
};

namespace {

Rect stamp_of(std::uint64_t version) {
  // The stamp is compared by bits, so the counter is stored as raw bits.
  return Rect{std::bit_cast<float>(static_cast<std::uint32_t>(version)),
              std::bit_cast<float>(static_cast<std::uint32_t>(version >> 32)), 0.0f, 0.0f};
}

}  // namespace

LiveText LiveText::make(std::string text) {
  auto cell = std::make_shared<Cell>();
  cell->text = std::make_shared<const std::string>(std::move(text));
  return LiveText(std::move(cell), LiveRect::make(0.0f, 0.0f, 0.0f, 0.0f));
}

void LiveText::set(std::string text) const {
  {
    std::lock_guard guard(cell_->lock);
    cell_->text = std::make_shared<const std::string>(std::move(text));
    ++cell_->version;
    // Written directly, because LiveRect::set would refuse a stamp that reads as NaN and fold one
    // that reads as -0. It happens under the lock, so text and stamp change together for a sampler
    // holding it.
    exchange128(version_.cell_->value, stamp_of(cell_->version));
  }
  // Runs after the lock is released, so a wake callback may sample the text without deadlock.
  version_.wake_dependents();
}

Rect LiveText::stamp() const {
  return load128(version_.cell_->value);
}

std::optional<std::shared_ptr<const std::string>> sample_live_text(const LiveText& binding,
                                                                   LiveTextSample& cache) {
  // An unchanged text costs no lock. Otherwise the stamp is read again under the lock, so that it
  // belongs to the text returned.
  if (cache.valid && same_bits(binding.stamp(), cache.stamp)) return std::nullopt;
  std::lock_guard guard(binding.cell_->lock);
  cache.stamp = binding.stamp();
  cache.valid = true;
  return binding.cell_->text;
}

}  // namespace tarn
