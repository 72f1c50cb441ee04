#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tarn-core/rect.h"

namespace tarn {

// One per window: the wake-up that live cells use to ask for a frame.
// Bit 0 of the flags marks a pending wake, bit 1 a window that takes no more.
struct WakeTarget {
  static constexpr std::uint8_t kPending = 1;
  static constexpr std::uint8_t kClosed = 2;

  explicit WakeTarget(std::function<void()> wake) : wake(std::move(wake)) {}

  // The window picks the wake up; answers whether one was pending.
  bool take_pending() { return (flags.fetch_and(~kPending) & kPending) != 0; }
  void close() { flags.fetch_or(kClosed); }

  std::function<void()> wake;
  std::atomic<std::uint8_t> flags{0};
};

// A window's registration with one cell. A window clears `active` on every
// registration before a commit and registers the cells still shown again.
// The cell sets `changed` with every change it wakes the window for, which
// tells the window's latch that a live source moved.
struct LiveDependent {
  std::weak_ptr<WakeTarget> target;
  std::uint64_t cell_id = 0;
  std::atomic<std::uint8_t> active{1};
  std::atomic<std::uint8_t> changed{0};
};

// How a cell last changed, in the two low bits of its state word; the
// version above them grows by 4.
enum class LiveMode : std::uint8_t { Plain = 0, Snap = 1, Animated = 2 };

struct LiveCell;

enum class SampleKind : std::uint64_t { Set = 0, Plain = 1, Animated = 2, Unchanged = 3 };

struct SampleResult {
  SampleKind kind = SampleKind::Unchanged;
  double duration = 0.0;  // seconds, Animated only
  Rect first;
  Rect second;
  bool transitioning = false;
};

// Four floats shared between threads: written lock-free by any thread,
// sampled by the windows that show it, which it wakes on change.
class LiveRect {
 public:
  // A NaN component starts the cell at zero.
  static LiveRect make(float x, float y, float width, float height);
  // A cell that each window first shows at `from`, moving to its value over
  // `duration` seconds.
  static LiveRect with_appear(Rect value, Rect from, double duration);

  // Plain store: answers whether the change was published.
  bool set(float x, float y, float width, float height) const;
  bool snap(Rect value) const;
  void animate(Rect value, Rect second, std::chrono::nanoseconds duration) const;

  [[nodiscard]] Rect get() const;
  [[nodiscard]] std::uint64_t id() const;
  [[nodiscard]] std::uint64_t state() const;

  std::shared_ptr<LiveDependent> register_dependent(const std::weak_ptr<WakeTarget>& target) const;
  void wake_dependents() const;
  // Whether the cell keeps the windows that show it with the time each first
  // did, for its appear transition.
  [[nodiscard]] bool has_appear() const;
  // When `observer` first sampled this cell; records `now` on the first call.
  double first_seen(const std::shared_ptr<WakeTarget>& observer, double now) const;

  static bool ptr_eq(const LiveRect& a, const LiveRect& b) { return a.cell_ == b.cell_; }

 private:
  friend class LiveText;
  friend SampleResult sample_live_rect(struct LiveSample&, const std::shared_ptr<WakeTarget>&,
                                       double);
  explicit LiveRect(std::shared_ptr<LiveCell> cell) : cell_(std::move(cell)) {}

  std::shared_ptr<LiveCell> cell_;
};

// The per-binding cache of the last sample.
struct LiveSample {
  explicit LiveSample(LiveRect cell) : cell(std::move(cell)) {}

  bool valid = false;
  Rect value;
  std::uint64_t state = 0;
  LiveRect cell;
};

[[nodiscard]] SampleResult sample_live_rect(LiveSample& cache,
                                            const std::shared_ptr<WakeTarget>& observer,
                                            double now);

struct LiveTextSample {
  bool valid = false;
  Rect stamp;
};

// A shared text that other threads may replace; the version cell changes with
// every replacement.
class LiveText {
 public:
  static LiveText make(std::string text);

  void set(std::string text) const;
  // The cell that windows register with to be woken on a new text.
  [[nodiscard]] const LiveRect& version() const { return version_; }

 private:
  friend std::optional<std::shared_ptr<const std::string>> sample_live_text(const LiveText&,
                                                                            LiveTextSample&);
  struct Cell;
  [[nodiscard]] Rect stamp() const;
  LiveText(std::shared_ptr<Cell> cell, LiveRect version)
      : cell_(std::move(cell)), version_(std::move(version)) {}

  std::shared_ptr<Cell> cell_;
  LiveRect version_;
};

// The text when it changed since the cache's stamp, else nothing.
[[nodiscard]] std::optional<std::shared_ptr<const std::string>> sample_live_text(
    const LiveText& binding, LiveTextSample& cache);

}  // namespace tarn
