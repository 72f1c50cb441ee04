#pragma once

// A D-Bus peer's bytes, after its authentication, as the bus layer reads
// them: the fuzz input is what a peer wrote on a direct link, and the
// messages sd-bus accepts of it come out one by one.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "platform/os/bus.h"

namespace fuzzing {

class PeerBytes {
 public:
  PeerBytes(const uint8_t* data, size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return;
    peer_ = pair[1];
    const std::string uid = fmt::format("{}", getuid());
    std::string hex;
    for (char c : uid)
      hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
    std::string stream = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\nBEGIN\r\n";
    stream.append(reinterpret_cast<const char*>(data), size);
    if (write(peer_, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) {
      close(pair[0]);
      return;
    }
    shutdown(peer_, SHUT_WR);
    if (auto served = os::bus::Connection::serve_peer(pair[0]))
      connection_.emplace(std::move(*served));
  }
  PeerBytes(const PeerBytes&) = delete;
  PeerBytes& operator=(const PeerBytes&) = delete;
  ~PeerBytes() {
    if (peer_ >= 0) close(peer_);
  }

  // The next message the peer sent; nothing at the end or past 64.
  std::optional<os::bus::Message> next() {
    if (!connection_ || ++taken_ > 64) return std::nullopt;
    auto message = connection_->next_unhandled();
    if (!message || !*message) return std::nullopt;
    return std::move(**message);
  }

 private:
  int peer_ = -1;
  int taken_ = 0;
  std::optional<os::bus::Connection> connection_;
};

}  // namespace fuzzing
