/*
 * Reads the process's environment switches through a few small parsing rules and keeps each answer
 * in a function-local static. The first call to an accessor fixes its value, and the language
 * makes that first call safe to race from several threads. The same pattern holds the two clock
 * origins and the sRGB table, so for the clocks the moment of the first call matters.
 */
#include "tarn/env_settings.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include <string_view>
#include "base/ascii.h"
#include "base/utf8.h"
#include "tarn-core/color.h"
#include "tarn-core/instance.h"

namespace tarn::env {

namespace {}  // namespace

// Unset and "0" are off; anything else is on, the empty string included.
bool read_switch(const char* value) {
  return value != nullptr && std::strcmp(value, "0") != 0;
}

// Differs from `read_switch` only for an unset variable, which is on here.
bool read_default_on_switch(const char* value) {
  return value == nullptr || std::strcmp(value, "0") != 0;
}

bool read_exact(const char* value, std::string_view want) {
  return value != nullptr && std::string_view(value) == want;
}

// The value is not looked at, so even "0" counts as present.
bool read_presence(const char* value) {
  return value != nullptr;
}

// Surrounding spaces and one leading plus are stripped first, because `std::from_chars` accepts
// neither in front. The whole rest must be a number: " +16.5 " gives 16.5, while "16ms" gives
// none.
std::optional<double> read_positive_number(const char* value) {
  if (value == nullptr) return std::nullopt;
  std::string_view s(value);
  if (!base::is_valid_utf8(s)) return std::nullopt;
  while (!s.empty() && base::is_space(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && base::is_space(s.back()))
    s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double number = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!(number > 0.0)) return std::nullopt;
  return number;
}

// Spaces are not stripped here: "+42" gives 42, but " 42", "-1" and a lone "+" give none. A number
// above `max` is refused, not clamped.
std::optional<std::uint64_t> read_unsigned(const char* value, std::uint64_t max) {
  if (value == nullptr) return std::nullopt;
  std::string_view s(value);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t number = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number);
  if (ec != std::errc{} || end != s.data() + s.size() || number > max) return std::nullopt;
  return number;
}

namespace {

// The pointer belongs to the environment, so callers parse it at once or copy it.
const char* var(const char* name) {
  return std::getenv(name);
}

}  // namespace

bool paint_keep_off() {
  static const bool v = read_exact(var("TARN_PAINT_KEEP"), "0");
  return v;
}

// Shares its variable with `paint_keep_off`, so at most one of the two is true.
bool paint_keep_verify() {
  static const bool v = read_exact(var("TARN_PAINT_KEEP"), "verify");
  return v;
}

bool paint_keep_log() {
  static const bool v = read_switch(var("TARN_PAINT_KEEP_LOG"));
  return v;
}

bool a11y_log() {
  static const bool v = read_switch(var("TARN_A11Y_LOG"));
  return v;
}

double perf_slow_ms() {
  static const double v = read_positive_number(var("TARN_PERF_SLOW_MS")).value_or(1000.0 / 60.0);
  return v;
}

std::optional<double> commit_budget_ms() {
  static const std::optional<double> v = read_positive_number(var("TARN_COMMIT_BUDGET_MS"));
  return v;
}

bool video_layer() {
  static const bool v = read_default_on_switch(var("TARN_VIDEO_LAYER"));
  return v;
}

bool loop_check_paint() {
  static const bool v = read_exact(var("TARN_LOOP_CHECK"), "1");
  return v;
}

bool loop_check_detail() {
  static const bool v = read_presence(var("TARN_LOOP_CHECK_DETAIL"));
  return v;
}

bool whole_frames() {
  static const bool v = read_exact(var("TARN_WHOLE_FRAMES"), "1");
  return v;
}

bool cpu_first_only() {
  static const bool v = read_exact(var("TARN_CPU_FIRST"), "only");
  return v;
}

bool gpu_first() {
  static const bool v = read_exact(var("TARN_CPU_FIRST"), "0");
  return v;
}

const std::optional<std::string>& frame_log_path() {
  static const std::optional<std::string> v = []() -> std::optional<std::string> {
    const char* path = var("TARN_FRAME_LOG");
    if (path == nullptr || *path == '\0') return std::nullopt;
    return std::string(path);
  }();
  return v;
}

// A hold that does not parse counts as 0, the same as no hold.
std::uint64_t instance_hold_ms() {
  static const std::uint64_t v = [] {
    const char* root = var("TARN_DIRS_ROOT");
    if (root == nullptr || !base::is_valid_utf8(root)) return std::uint64_t{0};
    const char* hold = var("TARN_INSTANCE_HOLD_MS");
    if (hold == nullptr || !base::is_valid_utf8(hold)) return std::uint64_t{0};
    return read_unsigned(hold, std::numeric_limits<std::uint64_t>::max()).value_or(0);
  }();
  return v;
}

std::optional<std::uint32_t> relaunch_after() {
  static const std::optional<std::uint32_t> v = []() -> std::optional<std::uint32_t> {
    const char* value = var("TARN_RELAUNCH_AFTER");
    if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
    // The 32-bit limit makes the narrowing cast below lossless.
    auto pid = read_unsigned(value, std::numeric_limits<std::uint32_t>::max());
    if (!pid) return std::nullopt;
    return static_cast<std::uint32_t>(*pid);
  }();
  return v;
}

std::chrono::steady_clock::time_point process_time_origin() {
  static const auto v = std::chrono::steady_clock::now();
  return v;
}

const WallClockAnchor& wall_clock_anchor() {
  static const WallClockAnchor v = [] {
    WallClockAnchor a;
    a.instant = std::chrono::steady_clock::now();
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock set before 1970 gives a negative count, which would wrap to a huge value in the
    // unsigned type.
    a.unix_nanos = nanos > 0 ? static_cast<UnixNanos>(nanos) : 0;
    return a;
  }();
  return v;
}

// Byte i has its linear value at i and the re-encoded one at 256 + i, so byte 128 uses entries 128
// and 384. The color passed in is gray, so one channel of the result is enough.
const std::array<float, 512>& srgb_tables() {
  static const std::array<float, 512> v = [] {
    std::array<float, 512> t{};
    for (int i = 0; i < 256; ++i) {
      const float linear = srgb_byte_to_linear(static_cast<unsigned char>(i));
      t[static_cast<std::size_t>(i)] = linear;
      t[256 + static_cast<std::size_t>(i)] =
          srgb_encode_color({linear, linear, linear, 1.0f}, 1.0f, true).x;
    }
    return t;
  }();
  return v;
}

// Gives up quietly when there is no process to wait for. Other threads that call this meanwhile
// block until the first call is done.
void wait_for_relauncher() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto pid = relaunch_after();
    // Waiting for this very process could only run into the timeout.
    if (!pid || *pid == static_cast<std::uint32_t>(getpid())) return;
    // A larger number would turn negative in the cast to `pid_t`.
    if (*pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return;
    // A pidfd becomes readable when the process ends; no child relation needed.
    long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(*pid), 0);
    // Opening fails when the process has already ended, among other reasons; then there is no
    // wait.
    if (fd < 0) return;
    pollfd p{static_cast<int>(fd), POLLIN, 0};
    // Only a poll interrupted by a signal is repeated; readiness, a timeout or another error ends
    // the loop.
    while (poll(&p, 1, 10000) < 0 && errno == EINTR) {
    }
    close(static_cast<int>(fd));
  });
}

}  // namespace tarn::env
