#pragma once

// Occlusion per row: the columns of a record's region that no later opaque
// box of the same layer paints over. Those boxes write their solid columns
// as opaque fills, so the pixels they hide need not be shaded at all.

#include <array>
#include <cstdint>
#include <utility>

#include "tarn/render/cpu_boot/raster/context.h"

namespace tarn {

inline constexpr size_t kMaxRowSpans = 8;

struct RowSpans {
  std::array<std::pair<uint32_t, uint32_t>, kMaxRowSpans> spans{};
  size_t count = 0;
  [[nodiscard]] auto begin() const { return spans.begin(); }
  [[nodiscard]] auto end() const { return spans.begin() + static_cast<std::ptrdiff_t>(count); }
};

// The opaque boxes of the bin's records in [first, end) that can hide
// others, in record order.
void collect_covers(RasterContext& cx, std::span<const uint32_t> records);

// Of those, the ones that can hide part of the current record within
// `region`: later, of its layer and meeting the region.
void select_covers(RasterContext& cx, const PixelRect& region);

// The columns [x0, x1) of row y that the current record must draw, with its
// covers selected.
[[nodiscard]] RowSpans visible_spans(const RasterContext& cx, uint32_t y, uint32_t x0, uint32_t x1);
// The columns of row y of the bin that the frame's clear must fill: those no
// top-level opaque box of the bin paints over.
[[nodiscard]] RowSpans clear_spans(const RasterContext& cx, uint32_t y);

}  // namespace tarn
