// What a selection peer sends: a TARGETS reply's atoms, a MULTIPLE
// request's pairs, and INCR chunks, which never grow past the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/wsys/x_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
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
