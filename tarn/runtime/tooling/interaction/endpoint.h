#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// A socket address on this machine's loopback, the address as text
// ("127.0.0.1", "::1").
struct LoopbackEndpoint {
  std::string address;
  std::uint16_t port = 0;
  bool operator==(const LoopbackEndpoint&) const = default;
};
// "http://localhost:27686/v1" is 127.0.0.1 port 27686; a text without a
// port, or an address off the loopback, is none.
std::optional<LoopbackEndpoint> loopback_endpoint(std::string_view text);
}  // namespace tarn
