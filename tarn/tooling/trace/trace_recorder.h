#pragma once

// The native trace: one JSON line per presented frame of a real window,
// behind a header line that describes the window and its clock. A reader
// rebuilds every element's state by replaying the lines in order.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tarn-motion/trace.h"
#include "tarn/memo/key_hash.h"
#include "tarn/runtime/frame/surface_stats.h"
#include "tarn/runtime/tree/painted_record.h"

namespace tarn {

class Runtime;

// The last values written for an element, as rounded integers: points
// and the aux value times 100, opacity times 1000.
struct ElementTraceState {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t opacity = 0;
  std::int64_t aux = 0;
  std::uint32_t bits = 0;
  std::array<std::int64_t, 4> visible{};
  friend bool operator==(const ElementTraceState&, const ElementTraceState&) = default;
};

// The name, class and host of the last definition written for an element.
struct TraceDefinition {
  std::string name;
  std::string cls;
  std::string host;
  friend bool operator==(const TraceDefinition&, const TraceDefinition&) = default;
};

// What the host knows of a frame's presentation: the instant it aims at,
// in milliseconds from the trace start, rounded to 0.001.
struct FrameTiming {
  bool present = true;
  std::optional<double> target_ms;
};

// What the last line was written from. A frame with no commit, no motion
// track, no scroll, focus or press change since and the same laid-out
// boxes differs from it only where paint drew a node elsewhere: its line
// is written from the nodes whose painted records moved, with their
// subtrees, and none other is looked at.
struct TraceBasis {
  bool valid = false;
  std::uint64_t apply_count = 0;
  std::uint64_t scroll_hash = 0;
  std::optional<std::string> focused;
  std::uint8_t focus_visible = 0;
  bool pressed = false;
  bool flight = false;
  bool commit = false;
  // The paint pass the painted records are of (`PaintedChanges::pass`).
  std::uint64_t paint_pass = 0;
  std::vector<PaintedRecord> painted;
  std::vector<std::array<float, 4>> laid;
};

struct TraceFileCloser {
  void operator()(std::FILE* file) const { (void)std::fclose(file); }
};

// One window's trace. The file goes through an 8192-byte buffer that is
// flushed only when the recorder ends.
struct TraceRecorder {
  static constexpr std::size_t kBufferBytes = 8192;

  TraceRecorder() = default;
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;
  // Ends the trace: the end report, then the buffer to the file.
  ~TraceRecorder();

  std::unique_ptr<std::FILE, TraceFileCloser> file;
  std::unique_ptr<char[]> buffer;
  MotionTrace channels{nullptr, 60.0, 1.0f};
  // Ids count from 1 in first-seen order and are never given back.
  // Looked up by path without a copy: every traced node asks each line.
  std::unordered_map<std::string, std::uint32_t, KeyPathHash, std::equal_to<>> element_ids;
  std::unordered_map<std::uint32_t, TraceDefinition> definitions;
  std::map<std::uint32_t, ElementTraceState> states;
  std::unordered_map<std::uint32_t, std::array<std::int64_t, 2>> scroll_offsets;
  std::unordered_map<std::uint32_t, std::array<std::string, 2>> channel_names;
  std::unordered_map<std::uint32_t, std::array<std::int64_t, 7>> retargets;
  TraceBasis basis;
  std::shared_ptr<PublishedSurfaceStats> surface_stats;
  // Prints the application's own report at the end.
  std::function<void(const SurfaceSnapshot&)> app_report;
  bool trace_all = false;
  // Where the end report goes.
  std::FILE* report_stream = stderr;
};

// Creates the file, its missing folders first, and writes the header. A
// file that cannot be created ends the process with "<path>: <error>" and
// status 2.
[[nodiscard]] std::unique_ptr<TraceRecorder> create_trace_recorder(
    const std::filesystem::path& path, float width, float height, double hz, float scale,
    std::string_view clock);

// The recorder keeps no presentation clock and holds no line back: there
// is nothing to wait for.
void pace_frame(TraceRecorder& recorder, std::chrono::nanoseconds duration);

// The presentation statistics, then the application's report.
void end_trace_report(TraceRecorder& recorder);

// The id of a path, the next one when the path is new.
std::uint32_t intern_trace_key(TraceRecorder& recorder, std::string_view path);

// The ids written before and not traced this frame, in the states' order.
[[nodiscard]] std::vector<std::uint32_t> collect_gone_ids(
    const std::map<std::uint32_t, ElementTraceState>& states,
    const std::unordered_set<std::uint32_t>& seen);

// Builds and writes one frame line; write errors are ignored.
void write_trace_frame(TraceRecorder& recorder, Runtime& runtime, double t_ms, double cpu_ms,
                       const FrameTiming& timing);

}  // namespace tarn
