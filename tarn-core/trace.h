#pragma once

// The process-wide trace log: milestones with the instant they were first
// reached, a few named facts with a text value, and the counters of the
// text stages, which add up only until the first frame has been presented.
// Any thread may record; every call takes one lock for a short list search.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Names handed to the log are constants of the program: the log keeps the
// view and never copies the text.
struct TraceMark {
  std::string_view name;
  std::chrono::steady_clock::time_point at;
};

struct TraceValue {
  std::string_view name;
  std::string value;
};

// Names ending in "_ns" count nanoseconds; the others count events.
struct TextCounter {
  std::string_view name;
  uint64_t total = 0;
};

// Each list holds a name at most once, in the order of first recording.
class TraceLog {
 public:
  // Records the milestone at the moment of the call unless it is recorded.
  void mark(std::string_view name);
  // Keeps the first value given for a name; a later value is dropped.
  void mark_value(std::string_view name, std::string value);
  // Whether a valued fact of that name is recorded; milestones do not count.
  [[nodiscard]] bool has_value(std::string_view name) const;
  void count(std::string_view name, uint64_t amount);

  [[nodiscard]] std::vector<TraceMark> marks_snapshot() const;
  [[nodiscard]] std::vector<TraceValue> values_snapshot() const;
  [[nodiscard]] std::vector<TextCounter> counters_snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TraceMark> marks_;
  std::vector<TraceValue> values_;
  std::vector<TextCounter> counters_;
};

// The log of the process, never cleared.
[[nodiscard]] TraceLog& trace_log();

// Set to 1 by the window host when the first frame is presented; from then
// on the text counters stay as they are and text stages read no clock.
extern std::atomic<uint8_t> first_frame_presented;

void trace_mark(std::string_view name);
void trace_mark_value(std::string_view name, std::string value);
// Writers ask before building an expensive value text, so it is built once.
[[nodiscard]] bool trace_has_mark(std::string_view name);
[[nodiscard]] std::vector<TraceMark> trace_marks_snapshot();

// Adds to the named counter while no frame has been presented.
void text_timing_event(std::string_view name, uint64_t amount);

// A text stage's measurement, kept on its own stack; `start` is empty when
// the stage began after the first frame.
struct TextTimer {
  std::string_view name;
  std::optional<std::chrono::steady_clock::time_point> start;
};

[[nodiscard]] TextTimer text_timer_start(std::string_view name);
// Adds the nanoseconds since the start to the timer's counter.
void text_timing_mark(const TextTimer& timer);

}  // namespace tarn
