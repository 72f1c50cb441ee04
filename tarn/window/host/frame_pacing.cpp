/*
 * Works out when the event loop must next wake for a window, when drawn memory is trimmed and how
 * long a failed frame waits before its next try. next_wake_of first adjusts the runtime's
 * deadline, then passes it to earliest_deadline, which folds in the window's own timers.
 * RetryTimer does no waiting itself: its step only sets a deadline, which that same fold reads
 * back.
 */
#include "tarn/window/host/frame_pacing.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace tarn {

namespace {

using std::chrono::milliseconds;

// An empty candidate changes nothing, so a timer that is not set can be offered without a check;
// when every offer is empty, `at` stays empty and the loop has no instant to wake for.
struct Earliest {
  std::optional<Instant> at;
  void offer(std::optional<Instant> candidate) {
    if (candidate && (!at || *candidate < *at)) at = candidate;
  }
};

}  // namespace

std::optional<Instant> next_wake_of(const WindowPacing* window, bool shown,
                                    std::optional<Instant> runtime_deadline, Instant now,
                                    const RendererWake& renderer) {
  // With `input_ready` at 0 ms and a deadline at 10 ms, a call at 12 ms yields 250 ms in place of
  // the past deadline; a call at 8 ms keeps 10 ms.
  if (window != nullptr && (window->swap_wait_registered || renderer.frame_awaited)) {
    // A deadline the frame would serve stays due until the frame runs: it
    // would wake the loop at once, turn after turn.
    runtime_deadline.reset();
  } else if (shown && runtime_deadline && window != nullptr && window->input_ready &&
             *runtime_deadline <= now) {
    // The frame was asked for; the loop must not spin until it comes.
    runtime_deadline = add_to_instant(*window->input_ready, milliseconds(250));
  }
  // Without a native window the renderer's watch is left out as well as the timers.
  if (window == nullptr) return runtime_deadline;
  Earliest earliest;
  earliest.offer(runtime_deadline);
  earliest.offer(renderer.at);
  return earliest_deadline(earliest.at, window, shown, now);
}

std::optional<Instant> earliest_deadline(std::optional<Instant> given, const WindowPacing* window,
                                         bool shown, Instant now) {
  Earliest earliest;
  earliest.offer(given);
  if (window == nullptr) return earliest.at;
  const WindowPacing& w = *window;
  if (w.delayed_redraw.state == SettleDeadline::State::Armed)
    earliest.offer(w.delayed_redraw.deadline);
  if (w.first_frame.phase != FirstFrameTimer::Phase::Idle) earliest.offer(w.first_frame.step);
  if (w.first_frame.hidden_mark) {
    // The mark is a variant, and only an instant in it can wake the loop; in its other form it
    // sets no time.
    if (const auto* mark = std::get_if<Instant>(&*w.first_frame.hidden_mark)) earliest.offer(*mark);
  }
  earliest.offer(w.cloak.deadline);
  earliest.offer(w.retry.deadline);
  if (!shown && w.hidden_refresh.state == HiddenRefresh::State::Pending) {
    earliest.offer(add_to_instant(w.hidden_refresh.at, milliseconds(250)));
  }
  earliest.offer(w.occlusion_timer.deadline());
  // Counted from `now` on each call, so it moves ahead with every turn and keeps the loop turning
  // about every 16 ms while the hover lasts.
  if (shown && w.drop_hover) earliest.offer(add_to_instant(now, milliseconds(16)));
  if (w.trim_deadline.state == TrimDeadline::State::At) earliest.offer(w.trim_deadline.at);
  return earliest.at;
}

// A trim now leaves None, so a second one returns false until something sets the deadline again. A
// trim when due leaves Spent, which stops it from repeating but still lets one trim now through.
bool take_trim(TrimDeadline& deadline, TrimKind kind, Instant now) {
  if (kind == TrimKind::Now) {
    if (deadline.state == TrimDeadline::State::None) return false;
    deadline.state = TrimDeadline::State::None;
    return true;
  }
  if (deadline.state != TrimDeadline::State::At || now < deadline.at) return false;
  deadline.state = TrimDeadline::State::Spent;
  return true;
}

namespace {

// Reads the number after the first match of `name`: "MemTotal:   16384 kB" gives 16384. The spaces
// are skipped by hand because from_chars does not skip them; a missing name, no digits or a value
// too large for 64 bits gives none.
std::optional<std::uint64_t> meminfo_kib(std::string_view meminfo, std::string_view name) {
  const std::size_t at = meminfo.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const char* begin = meminfo.data() + at + name.size();
  while (begin < meminfo.data() + meminfo.size() && *begin == ' ')
    ++begin;
  const auto [end, error] = std::from_chars(begin, meminfo.data() + meminfo.size(), value);
  if (error != std::errc{} || end == begin) return std::nullopt;
  return value;
}

}  // namespace

bool memory_is_low(std::string_view meminfo) {
  const std::optional<std::uint64_t> total = meminfo_kib(meminfo, "MemTotal:");
  const std::optional<std::uint64_t> available = meminfo_kib(meminfo, "MemAvailable:");
  // The comparison is strict: with a total of 16000000 the bound is 1000000, so 999999 is low and
  // 1000000 is not.
  return total && available && *available < *total / 16;
}

std::chrono::nanoseconds trim_delay(Instant now) {
  // The loop's thread alone asks.
  static std::optional<Instant> read_at;
  static bool low = false;
  // The answer is kept between reads, since this may be asked after every frame. A file that
  // cannot be opened leaves the text empty, which counts as not low and gives the 10 s delay.
  if (!read_at || now - *read_at >= std::chrono::seconds(1)) {
    read_at = now;
    std::ifstream in("/proc/meminfo");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    low = memory_is_low(text);
  }
  return low ? std::chrono::seconds(1) : std::chrono::seconds(10);
}

Instant next_vblank_instant(Instant now, const std::optional<wsys::Monitor>& monitor) {
  const std::chrono::nanoseconds interval =
      monitor ? wsys::refresh_interval(*monitor) : std::chrono::nanoseconds(16'666'667);
  return add_to_instant(now, interval);
}

}  // namespace tarn

namespace tarn {

namespace {

constexpr std::chrono::milliseconds kRetryCap{2000};
constexpr std::chrono::milliseconds kCoveredStart{250};
constexpr std::chrono::milliseconds kFrameStart{16};

// From 16 ms the waits run 32, 64 and so on to 1024, then 2000, where they stay; from 250 ms they
// run 500, 1000, 2000.
std::chrono::milliseconds doubled(std::chrono::milliseconds wait) {
  return std::min(2 * wait, kRetryCap);
}

}  // namespace

bool RetryTimer::step(const Event& event) {
  struct Stepper {
    RetryTimer& timer;
    void operator()(const Failed& failed) const {
      switch (failed.reason) {
        case AcquireFailure::Covered:
          // The wait in force is used before it is doubled, so covered failures in a row wait 250,
          // 500, 1000 and then 2000 ms.
          timer.deadline = add_to_instant(
              failed.at, std::min(std::max(timer.covered_backoff, kCoveredStart), kRetryCap));
          timer.covered_backoff = doubled(timer.covered_backoff);
          return;
        case AcquireFailure::TimedOut:
          if (failed.no_retry) {
            timer.deadline.reset();
          } else {
            timer.deadline = add_to_instant(failed.at, kFrameStart);
          }
          return;
        case AcquireFailure::Outdated:
        case AcquireFailure::Unusable:
          // These two wait a fixed 250 ms and leave both doubling waits as they are.
          timer.deadline = add_to_instant(failed.at, kCoveredStart);
          return;
      }
    }
    void operator()(const Backoff& backoff) const {
      if (backoff.stop) {
        timer.deadline.reset();
        return;
      }
      timer.deadline = add_to_instant(backoff.at, timer.frame_backoff);
      timer.frame_backoff = doubled(timer.frame_backoff);
    }
    void operator()(const At& at) const { timer.deadline = at.at; }
    void operator()(const Clear&) const { timer.deadline.reset(); }
    void operator()(const ClearAndResetCovered&) const {
      timer.deadline.reset();
      timer.covered_backoff = kCoveredStart;
    }
    // Keeps a deadline already set, unlike the clear above; only the next covered failure starts
    // again at 250 ms.
    void operator()(const ResetCovered&) const { timer.covered_backoff = kCoveredStart; }
    void operator()(const Reset&) const {
      timer.deadline.reset();
      timer.covered_backoff = kCoveredStart;
      timer.frame_backoff = kFrameStart;
    }
  };
  std::visit(Stepper{*this}, event);
  return deadline.has_value();
}

}  // namespace tarn
