#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarn {

// One range of the OpenType gasp table: how to render up to a size.
struct GaspRange {
  uint16_t max_ppem = 0;
  uint16_t behaviour = 0;
  bool operator==(const GaspRange&) const = default;
};

// The `count` ranges that follow the table's 4-byte header. None when the
// table is too short to hold them all.
[[nodiscard]] std::optional<std::vector<GaspRange>> read_gasp_ranges(std::span<const uint8_t> table,
                                                                     uint16_t count);

// Whether the face's `gasp` table asks for grid fitting at a pixel size.
bool gasp_wants_hinting(std::span<const uint8_t> data, uint32_t face_index, float size);

}  // namespace tarn
