/*
 * Locates tables inside raw font bytes in two steps: face_offset finds a face's directory, and
 * find_table searches that directory for a tag. Both use the checked reads, so cut-off data ends
 * in an empty result. Returned spans point into the caller's bytes, which must outlive them.
 */
#include "tarn-text/fonts/font_tables.h"

namespace tarn {

namespace {

bool is_font_signature(uint32_t v) {
  return v == 0x00010000 || v == tag_of("true") || v == tag_of("OTTO");
}

}  // namespace

std::optional<uint16_t> read_u16(std::span<const uint8_t> bytes, size_t at) {
  // Subtracting after the first test avoids the overflow that at + 2 could have near the top of
  // size_t.
  if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::optional<uint32_t> read_u32(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

std::optional<uint32_t> face_offset(std::span<const uint8_t> data, uint32_t face_index) {
  std::optional<uint32_t> signature = read_u32(data, 0);
  if (!signature) return std::nullopt;
  if (is_font_signature(*signature)) {
    if (face_index != 0) return std::nullopt;
    return 0;
  }
  if (*signature != tag_of("ttcf") || data.size() < 12) return std::nullopt;
  std::optional<uint32_t> count = read_u32(data, 8);
  if (!count || face_index >= *count) return std::nullopt;
  // Offsets start after the 12-byte header, four bytes each, so face 2 is read at byte 20.
  std::optional<uint32_t> offset = read_u32(data, 12 + 4 * size_t{face_index});
  if (!offset) return std::nullopt;
  std::optional<uint32_t> inner = read_u32(data, *offset);
  // The face must itself be a single font; a collection inside a collection is refused.
  if (!inner || !is_font_signature(*inner)) return std::nullopt;
  return offset;
}

std::atomic<uint64_t>& font_directory_reads() {
  static std::atomic<uint64_t> reads{0};
  return reads;
}

std::optional<std::span<const uint8_t>> find_table(std::span<const uint8_t> data, uint32_t offset,
                                                   uint32_t tag) {
  std::optional<uint16_t> count = read_u16(data, size_t{offset} + 4);
  // A directory that claims more records than the file holds is no font.
  if (!count || size_t{offset} + 12 + size_t{16} * *count > data.size()) return std::nullopt;
  font_directory_reads().fetch_add(1, std::memory_order_relaxed);
  // The search relies on records sorted by ascending tag, 16 bytes each, with the table's offset
  // at byte 8 and its length at byte 12.
  size_t low = 0, high = *count;
  while (low < high) {
    size_t mid = (low + high) / 2;
    size_t record = size_t{offset} + 12 + 16 * mid;
    std::optional<uint32_t> record_tag = read_u32(data, record);
    if (!record_tag) return std::nullopt;
    if (*record_tag < tag) {
      low = mid + 1;
    } else if (*record_tag > tag) {
      high = mid;
    } else {
      std::optional<uint32_t> start = read_u32(data, record + 8);
      std::optional<uint32_t> length = read_u32(data, record + 12);
      if (!start || !length || uint64_t{*start} + *length > data.size()) return std::nullopt;
      return data.subspan(*start, *length);
    }
  }
  return std::nullopt;
}

}  // namespace tarn
