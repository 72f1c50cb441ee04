#pragma once

// The CPU fill of outline masks: one request per mask, grouped so that the
// masks of one outline, row span and vertical pen position share one row
// preparation, and filled on the calling thread's scratch.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/outline/row_fill.h"

namespace tarn {

struct FillRequest {
  uint32_t x0 = 0;         // target column of the mask's left edge
  uint32_t first_row = 0;  // target row of its top edge
  uint32_t width = 0;      // texels per row
  uint32_t rows = 0;
  FillParams outline;
};

// Groups of request indices that share record, hint, scale, radius, mode,
// rows and pen y (compared as raw words), in the order of their first
// request, indices ascending.
[[nodiscard]] std::vector<std::vector<uint32_t>> group_fill_requests(
    std::span<const FillRequest> requests);

// Fills the masks of one group: masks[i] is request indices[i]'s, for as
// many as both lists hold. Runs on the calling thread's scratch.
struct FillGroupJob {
  std::span<const uint32_t> indices;
  std::span<std::vector<uint8_t>> masks;
  std::span<const FillRequest> requests;
  std::span<const OutlineTexel> texels;
  FillStats* stats = nullptr;
};
void fill_group(const FillGroupJob& job);

// One mask at (x0, first_row) of its target, appended to `out`.
void fill_one(std::span<const OutlineTexel> texels, const FillParams& outline, uint32_t x0,
              uint32_t first_row, uint32_t width, uint32_t rows, std::vector<uint8_t>& out);

}  // namespace tarn
