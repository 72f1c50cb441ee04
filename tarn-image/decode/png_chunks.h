#pragma once

// The chunks of a PNG file, walked with every length checked against the
// bytes that hold them.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarn {

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct PngChunk {
  std::string_view type;           // four bytes
  std::span<const uint8_t> data;   // between the type and the CRC
  std::span<const uint8_t> whole;  // length, type, data and CRC

  [[nodiscard]] bool is(std::string_view name) const { return type == name; }
  // Whether the stored CRC matches the type and data.
  [[nodiscard]] bool crc_ok() const;
};

[[nodiscard]] bool has_png_signature(std::span<const uint8_t> bytes);

// The chunk that starts at `at`, or none when it does not fit in `bytes`
// or its length passes PNG's limit of 2^31 − 1.
[[nodiscard]] std::optional<PngChunk> png_chunk_at(std::span<const uint8_t> bytes, uint64_t at);

// PNG's numbers are big-endian.
[[nodiscard]] uint32_t read_be32(const uint8_t* p);
[[nodiscard]] uint16_t read_be16(const uint8_t* p);

}  // namespace tarn
