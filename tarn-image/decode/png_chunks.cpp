/*
 * Locates single PNG chunks inside a byte span and checks their CRC, returning views into the
 * caller's bytes.
 */
#include "tarn-image/decode/png_chunks.h"

#include <zlib.h>

#include <cstring>

namespace tarn {

uint32_t read_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint16_t read_be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool has_png_signature(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

bool PngChunk::crc_ok() const {
  // The CRC covers type and data, so the 4 length bytes and 4 CRC bytes are left out.
  const auto covered = whole.subspan(4, whole.size() - 8);
  const uLong crc = crc32(0, covered.data(), static_cast<uInt>(covered.size()));
  return crc == read_be32(whole.data() + whole.size() - 4);
}

std::optional<PngChunk> png_chunk_at(std::span<const uint8_t> bytes, uint64_t at) {
  // An empty chunk takes 12 bytes. Testing `at` first keeps the subtractions here and below from
  // wrapping.
  if (at > bytes.size() || bytes.size() - at < 12) return std::nullopt;
  const uint64_t length = read_be32(bytes.data() + at);
  if (length > 0x7FFF'FFFF || bytes.size() - at - 12 < length) return std::nullopt;
  const auto whole = bytes.subspan(at, 12 + length);
  return PngChunk{std::string_view(reinterpret_cast<const char*>(whole.data() + 4), 4),
                  whole.subspan(8, length), whole};
}

}  // namespace tarn
