#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

// How a read_line call ended.
enum class LineEnd : std::uint8_t {
  // `line` holds the line without its line feed (and a carriage return just
  // before it), or the bytes that came before the end of the stream.
  Line,
  // The stream ended before a single byte.
  Closed,
  TimedOut,
  // The line grew past the limit before its line feed came.
  TooLong,
  // A read failed; `error` holds errno.
  Failed,
};

struct LineRead {
  LineEnd end = LineEnd::Line;
  std::string line;
  int error = 0;
};

// A buffered reader of newline-delimited text from a non-blocking stream
// descriptor (borrowed, not owned).
class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024;

  LineReader(int fd, std::size_t max_line) : fd_(fd), max_line_(max_line) {}

  // Waits for the next line until `deadline`.
  LineRead read_line(std::chrono::steady_clock::time_point deadline);

 private:
  int fd_;
  std::size_t max_line_;
  std::string pending_;
};

}  // namespace os
