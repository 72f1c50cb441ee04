#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// A program run to its end by the caller's thread, for tools whose outcome
// the caller waits for (unlike spawn_detached).
struct ChildRun {
  // A path, or a bare name looked up on PATH.
  std::filesystem::path program;
  // The arguments after the program name, each passed as it is.
  std::vector<std::string> args;
  // Receives the child's standard error line by line (split at line feeds
  // and carriage returns, each line at most 64 KiB); without it the stream
  // goes to /dev/null. Standard input and output are always /dev/null.
  std::function<void(std::string_view line)> on_error_line;
  // When set, a child still running after this long is killed, with every
  // process it started (it runs in a process group of its own).
  std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
  // When set, the child runs in a process group of its own, whose id this
  // receives once the child started, so that another thread can end the
  // group while the run waits.
  std::function<void(int process_group)> on_start = nullptr;
};

struct ChildExit {
  // The exit code of a child that ended by itself.
  std::optional<int> code;
  // The signal that ended it otherwise.
  int signal = 0;
  // Whether it was killed at the time limit.
  bool timed_out = false;
};

enum class ChildFailure : std::uint8_t { Start, Output, Wait };

struct ChildError {
  ChildFailure what = ChildFailure::Start;
  // The system's description.
  std::string reason;
};

// Starts the program and waits until it has ended and its standard error
// has closed, or until the time limit. A read error on that stream is passed to `on_error_line` as
// one line beginning "reading standard error: ".
std::expected<ChildExit, ChildError> run_child(const ChildRun& run);

}  // namespace os
