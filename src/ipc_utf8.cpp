#include "src/ipc_utf8.h"

#include <cstdint>

namespace morvex {
namespace {

// The length of the well-formed sequence at `text[at]`, or 0 when the bytes
// there start no such sequence; `subpart` is then the length of the
// maximal ill-formed subpart (at least 1).
std::size_t sequence_length(std::string_view text, std::size_t at, std::size_t& subpart) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  subpart = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return 0;
    std::uint8_t next = byte(at + i);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xbf;
    subpart = i + 1;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t subpart;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = sequence_length(text, at, subpart);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t subpart;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = sequence_length(text, at, subpart);
    if (length == 0) {
      out += "\xef\xbf\xbd";
      at += subpart;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace morvex
