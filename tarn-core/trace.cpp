/*
 * Keeps three lists behind one mutex: a recording call searches by name and appends under a single
 * lock, and readers get copies. The free functions forward to one process-wide log. Text timing
 * puts a gate in front of the counters: the first-frame flag is read when a timer starts and again
 * when its time is added, so a measurement that spans the first frame is dropped.
 */
#include "tarn-core/trace.h"

#include <algorithm>

namespace tarn {
namespace {

// Takes no lock itself, so the caller must hold the log's mutex.
template <class Record>
bool holds_name(const std::vector<Record>& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(), [&](const Record& r) { return r.name == name; });
}

}  // namespace

std::atomic<uint8_t> first_frame_presented{0};

void TraceLog::mark(std::string_view name) {
  // The instant is the call's, not the moment the lock was obtained.
  const auto now = std::chrono::steady_clock::now();
  // The instant was read before the lock, so with several threads the list order can differ from
  // the order of the instants.
  std::lock_guard lock(mutex_);
  if (!holds_name(marks_, name)) marks_.push_back({name, now});
}

void TraceLog::mark_value(std::string_view name, std::string value) {
  std::lock_guard lock(mutex_);
  if (!holds_name(values_, name)) values_.push_back({name, std::move(value)});
}

bool TraceLog::has_value(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return holds_name(values_, name);
}

void TraceLog::count(std::string_view name, uint64_t amount) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(counters_.begin(), counters_.end(),
                         [&](const TextCounter& c) { return c.name == name; });
  if (it == counters_.end()) {
    counters_.push_back({name, amount});
  } else {
    it->total += amount;
  }
}

std::vector<TraceMark> TraceLog::marks_snapshot() const {
  // The copy is complete before the guard releases the mutex, so the caller can walk it while
  // others record.
  std::lock_guard lock(mutex_);
  return marks_;
}

std::vector<TraceValue> TraceLog::values_snapshot() const {
  std::lock_guard lock(mutex_);
  return values_;
}

std::vector<TextCounter> TraceLog::counters_snapshot() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

TraceLog& trace_log() {
  // Never destroyed: threads may still record while the process exits.
  static TraceLog* log = new TraceLog;
  return *log;
}

void trace_mark(std::string_view name) {
  trace_log().mark(name);
}

void trace_mark_value(std::string_view name, std::string value) {
  trace_log().mark_value(name, std::move(value));
}

bool trace_has_mark(std::string_view name) {
  return trace_log().has_value(name);
}

std::vector<TraceMark> trace_marks_snapshot() {
  return trace_log().marks_snapshot();
}

void text_timing_event(std::string_view name, uint64_t amount) {
  if (first_frame_presented.load(std::memory_order_acquire) != 0) return;
  trace_log().count(name, amount);
}

TextTimer text_timer_start(std::string_view name) {
  if (first_frame_presented.load(std::memory_order_acquire) != 0) return {name, std::nullopt};
  return {name, std::chrono::steady_clock::now()};
}

void text_timing_mark(const TextTimer& timer) {
  if (!timer.start) return;
  const auto elapsed = std::chrono::steady_clock::now() - *timer.start;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Anything not above zero counts as 0, so the cast to unsigned cannot wrap into a huge total.
  text_timing_event(timer.name, nanos > 0 ? static_cast<uint64_t>(nanos) : 0);
}

}  // namespace tarn
