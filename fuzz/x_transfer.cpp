// What a selection or drag peer sends: a TARGETS reply's atoms, a
// MULTIPLE request's pairs, INCR chunks, which never grow past the cap,
// and XDND client messages, whose Enter never names a version out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/wsys/x_selection.h"
#include "platform/wsys/xdnd_message.h"

namespace {

// The first byte picks the kind and the format, the next twenty the items.
void read_xdnd(std::string_view bytes) {
  if (bytes.size() < 21) return;
  const auto pick = static_cast<unsigned char>(bytes[0]);
  const auto kind = static_cast<wsys::xdnd::Kind>(pick % 6);
  const int format = (pick & 0x80) != 0 ? 8 : 32;
  wsys::xdnd::Items items{};
  std::memcpy(items.data(), bytes.data() + 1, sizeof(items));
  const auto message = wsys::xdnd::read_message(kind, format, items);
  if (const auto* enter = message ? std::get_if<wsys::xdnd::Enter>(&*message) : nullptr) {
    if (enter->version < wsys::xdnd::kMinVersion || enter->version > wsys::xdnd::kVersion ||
        enter->types.size() > 3)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  read_xdnd(bytes);
  (void)wsys::property_atoms(bytes);
  (void)wsys::atom_pairs(bytes);
  // The input as chunks: each byte below 64 gives the next chunk's length.
  wsys::IncrReceive transfer;
  constexpr std::size_t kCap = 1024;
  std::size_t at = 0;
  while (at < bytes.size() && !transfer.done && !transfer.failed) {
    const std::size_t length = static_cast<unsigned char>(bytes[at]) % 64;
    ++at;
    const std::string_view chunk = bytes.substr(at, length);
    at += chunk.size();
    wsys::incr_receive_chunk(transfer, chunk, kCap);
    if (transfer.data.size() > kCap) std::abort();
  }
  return 0;
}
