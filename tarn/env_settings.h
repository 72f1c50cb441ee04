#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// The framework's environment switches, each read once per process on first
// use; later changes to the environment have no effect.
namespace env {

// TARN_PAINT_KEEP=0: no layer is kept from an earlier frame.
bool paint_keep_off();
// TARN_PAINT_KEEP=verify: every frame that copies a kept subtree is painted
// again afresh and the two must match; a difference stops the program.
bool paint_keep_verify();
// TARN_PAINT_KEEP_LOG: a line of what keep copied at every pass, and at a
// verify difference the hashes and scene place of the node it names.
bool paint_keep_log();
bool a11y_log();
// Milliseconds; 1000/60 unless TARN_PERF_SLOW_MS holds a positive number.
double perf_slow_ms();
// Milliseconds; none unless TARN_COMMIT_BUDGET_MS holds a positive number.
std::optional<double> commit_budget_ms();
// On unless TARN_VIDEO_LAYER is exactly "0".
bool video_layer();
// TARN_LOOP_CHECK=1: the paint step checks repeating cycles.
bool loop_check_paint();
bool loop_check_detail();
bool whole_frames();
// TARN_CPU_FIRST=0: a window draws on the GPU from its first frame.
bool gpu_first();
// TARN_CPU_FIRST=only: a window stays on the CPU renderer and starts the
// GPU only when its painter declines a frame.
bool cpu_first_only();
// TARN_FRAME_LOG: the file the window host adds a line to for every frame
// it lays out, with what asked for it; none when unset or empty.
const std::optional<std::string>& frame_log_path();
// Only honoured while TARN_DIRS_ROOT is set.
std::uint64_t instance_hold_ms();
std::optional<std::uint32_t> relaunch_after();

// Waits, once per process and at most 10 s, for the process named by
// TARN_RELAUNCH_AFTER to end.
void wait_for_relauncher();

// The monotonic instant of the first read; the event loop reads it when it
// starts, and touch events are stamped with the seconds since.
std::chrono::steady_clock::time_point process_time_origin();

// A monotonic instant and the wall-clock time read right after it, in
// nanoseconds since 1970 (0 before 1970), taken together once.
__extension__ typedef unsigned __int128 UnixNanos;
struct WallClockAnchor {
  std::chrono::steady_clock::time_point instant;
  UnixNanos unix_nanos = 0;
};
const WallClockAnchor& wall_clock_anchor();

// Entries 0–255: the sRGB-encoded byte value i / 255 decoded to linear light;
// entries 256–511: entry i encoded again.
const std::array<float, 512>& srgb_tables();

// The reading rules, on a raw value (nullptr: unset).
bool read_switch(const char* value);
bool read_default_on_switch(const char* value);
bool read_exact(const char* value, std::string_view want);
bool read_presence(const char* value);
std::optional<double> read_positive_number(const char* value);
// An optional "+" then decimal digits only; overflow fails.
std::optional<std::uint64_t> read_unsigned(const char* value, std::uint64_t max);

}  // namespace env
}  // namespace tarn
