#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

namespace tarn {

// Bounds-checked big-endian reads; out of range reads give nothing.
std::optional<uint16_t> read_u16(std::span<const uint8_t> bytes, size_t at);
std::optional<uint32_t> read_u32(std::span<const uint8_t> bytes, size_t at);

constexpr uint32_t tag_of(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
         (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// The offset of a face's table directory: a single font (0x00010000,
// "true", "OTTO") only has face 0; a "ttcf" collection lists its faces.
std::optional<uint32_t> face_offset(std::span<const uint8_t> data, uint32_t face_index);

// A table of the face by binary search on its tag; a record whose range
// overflows or lies beyond the data, or a directory whose records do not
// all lie inside the data, counts as absent.
std::optional<std::span<const uint8_t>> find_table(std::span<const uint8_t> data,
                                                   uint32_t face_offset, uint32_t tag);

// How often the font code has read a font's table directory.
std::atomic<uint64_t>& font_directory_reads();

}  // namespace tarn
