/*
 * Parses a URL-like text into a numeric loopback address and port without a name lookup: it trims,
 * drops the scheme and path, splits off the port, then checks the address family's loopback range.
 */
#include "tarn/runtime/tooling/interaction/endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

namespace tarn {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

}  // namespace

std::optional<LoopbackEndpoint> loopback_endpoint(std::string_view text) {
  text = trimmed(text);
  if (text.size() >= 7 && text.starts_with("http://")) text.remove_prefix(7);
  std::string host(text.substr(0, text.find('/')));
  // The search resumes at the replaced text, which holds no "localhost" itself, so the loop ends.
  for (std::size_t at = host.find("localhost"); at != std::string::npos;
       at = host.find("localhost", at)) {
    host.replace(at, 9, "127.0.0.1");
  }
  // The last colon is the port's, since an IPv6 address has its own: "[::1]:80" splits into
  // "[::1]" and "80".
  const std::size_t colon = host.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string address = host.substr(0, colon);
  const std::string_view port_text = std::string_view(host).substr(colon + 1);
  std::uint16_t port = 0;
  const auto [stop, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The digits must fill the rest: "80x" stops early, and 65536 overflows the 16-bit port.
  if (error != std::errc{} || stop != port_text.data() + port_text.size() || port_text.empty()) {
    return std::nullopt;
  }
  const bool bracketed = address.size() >= 2 && address.front() == '[' && address.back() == ']';
  if (bracketed) {
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.substr(1, address.size() - 2).c_str(), &v6) != 1)
      return std::nullopt;
    if (!IN6_IS_ADDR_LOOPBACK(&v6)) return std::nullopt;
    return LoopbackEndpoint{"::1", port};
  }
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) != 1) return std::nullopt;
  if ((ntohl(v4.s_addr) >> 24) != 127) return std::nullopt;
  char written[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &v4, written, sizeof written);
  return LoopbackEndpoint{written, port};
}
}  // namespace tarn
