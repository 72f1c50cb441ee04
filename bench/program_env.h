#pragma once

// The real program as the desktop benchmarks start it: on their X server,
// with an environment of its own, and a count of its frame log's lines.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// Starts Morvex's demo on its History screen on `display`, with a home and
// XDG folders under `home`, a session bus nobody answers on, its frame log
// at `home`/frames.log and its errors to /dev/null; its pid, or none when
// it did not start.
[[nodiscard]] std::optional<pid_t> start_demo_history(const std::string& display,
                                                      const std::filesystem::path& home);

// How many frames the program has logged so far.
[[nodiscard]] std::size_t frame_log_lines(const std::filesystem::path& log);

// The process's resident size in MiB, read from /proc; 0 once it is gone.
[[nodiscard]] double resident_mb(pid_t pid);

// What asked for each frame the program logged from line `from` on, in
// order, joined by ", ".
[[nodiscard]] std::string frame_log_reasons(const std::filesystem::path& log, std::size_t from);

}  // namespace bench
