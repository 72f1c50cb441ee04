/*
 * Cuts a non-blocking stream into lines, keeping bytes read beyond one line in pending_ for the
 * next call. Buffered or readable data is used first; the deadline counts only when a read would
 * block.
 */
#include "platform/os/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace os {
namespace {

// Milliseconds left until `deadline`, rounded up so that a wait never ends
// before it; 0 once it has passed.
int millis_until(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // The cap keeps a distant deadline within poll's int; the caller's loop then waits again.
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

}  // namespace

LineRead LineReader::read_line(std::chrono::steady_clock::time_point deadline) {
  // Bytes before this offset hold no line feed, so a long line is not searched again after each
  // read.
  std::size_t scanned = 0;
  while (true) {
    std::size_t feed = pending_.find('\n', scanned);
    if (feed != std::string::npos) {
      // A carriage return counts towards the limit: with 4, "abcd" may end in LF but not in CR LF.
      // pending_ is left alone, so later calls fail the same way.
      if (feed > max_line_) return {LineEnd::TooLong, {}, 0};
      std::size_t length = feed > 0 && pending_[feed - 1] == '\r' ? feed - 1 : feed;
      LineRead read{LineEnd::Line, pending_.substr(0, length), 0};
      pending_.erase(0, feed + 1);
      return read;
    }
    scanned = pending_.size();
    if (pending_.size() > max_line_) return {LineEnd::TooLong, {}, 0};

    char chunk[kBufferSize];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      pending_.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      if (pending_.empty()) return {LineEnd::Closed, {}, 0};
      return {LineEnd::Line, std::exchange(pending_, {}), 0};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return {LineEnd::Failed, {}, errno};
    int wait_ms = millis_until(deadline);
    if (wait_ms == 0) return {LineEnd::TimedOut, {}, 0};
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, wait_ms) < 0 && errno != EINTR) return {LineEnd::Failed, {}, errno};
  }
}

}  // namespace os
