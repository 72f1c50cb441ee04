#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/os/fd.h"

namespace os {

// A connected, blocking TCP stream. Its sends never raise SIGPIPE: a peer
// that closed early fails the send instead.
class TcpStream {
 public:
  // `address` is a numeric IPv4 or IPv6 address ("127.0.0.1", "::1"). A peer
  // that neither accepts nor refuses within `limit` fails the connect.
  static base::Result<TcpStream> connect(std::string_view address, std::uint16_t port,
                                         std::chrono::milliseconds limit);

  // Bounds every later blocking send and read (SO_SNDTIMEO, SO_RCVTIMEO).
  base::Result<void> set_io_limits(std::chrono::milliseconds limit) const;
  // Sends every byte; a send that moves nothing, or runs past the send limit,
  // fails.
  base::Result<void> send_all(std::string_view bytes) const;
  // One read into `into`: the bytes read, 0 at the end of the stream (a peer
  // that reset the connection has ended it too).
  base::Result<std::size_t> read_some(std::span<char> into) const;

  int fd() const { return fd_.get(); }

 private:
  explicit TcpStream(Fd fd) : fd_(std::move(fd)) {}

  Fd fd_;
};

}  // namespace os
