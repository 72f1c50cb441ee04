#pragma once

// The columns of one pixel row of a kind 0 record that need its shader.
// Further out than its softness the colour is exactly 0, and along the
// straight part of its top and bottom edges the rounded-box distance
// depends on the row alone, so one evaluation serves the whole run.

#include <cstdint>
#include <optional>
#include <utility>

#include "tarn-core/instance.h"

namespace tarn {

struct BoxRowColumns {
  // The columns whose colour may be other than 0.
  std::pair<uint32_t, uint32_t> reach;
  // Left and right of the record's centre: runs of columns of one colour.
  std::pair<uint32_t, uint32_t> left_run, right_run;
};

// Whether `box_row_columns` may be asked: finite geometry, no continuous
// corners and no border with per-side widths.
[[nodiscard]] bool box_rows_apply(const Instance& box);

// The columns of row y within [first, end) whose colour may be other than
// 0; none when the whole row is 0.
[[nodiscard]] std::optional<std::pair<uint32_t, uint32_t>> box_row_reach(const Instance& box,
                                                                         uint32_t y, uint32_t first,
                                                                         uint32_t end);

// The columns of row y within [first, end); none when the whole row is 0.
[[nodiscard]] std::optional<BoxRowColumns> box_row_columns(const Instance& box, uint32_t y,
                                                           uint32_t first, uint32_t end);

}  // namespace tarn
