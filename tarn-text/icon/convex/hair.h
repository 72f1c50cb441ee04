#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/icon/convex/mesh.h"
#include "tarn-text/icon/records.h"

// Strokes at most about one pixel wide: a one-pixel-wide line whose
// strength is the stroke's width, without caps or joins.
namespace tarn::icon::convex::hair {

// Builds the hairline mesh of `segments` under `m` (origin already added to
// its translation) and rasterises it into the n × n mask.
void build_hairline_mesh(const std::vector<PathSegment>& segments, const Matrix& m, float width,
                         float ox, float oy, uint32_t n, std::span<uint8_t> mask);

HairlineMesh hairline_mesh(const std::vector<PathSegment>& segments, const Matrix& m, float alpha);

}  // namespace tarn::icon::convex::hair
