#pragma once

#include <cstdint>
#include <span>

#include "tarn-text/icon/convex/mesh.h"

// Exact CPU rasterisers of coverage meshes into a size × size byte mask:
// integer edge functions in 24.8 fixed point decide which pixel centres a
// triangle owns, barycentric weights interpolate its vertex attributes.
namespace tarn::icon::convex {

namespace raster {
void cover_alpha_mesh(const StrokeMesh& mesh, Point origin, uint32_t size, std::span<uint8_t> out);
void cover_curve_mesh(const CurveMesh& mesh, Point origin, uint32_t size, std::span<uint8_t> out);
}  // namespace raster

namespace hair {
void cover_hairline_mesh(const HairlineMesh& mesh, Point origin, uint32_t size,
                         std::span<uint8_t> out, float coverage_scale);
}  // namespace hair

}  // namespace tarn::icon::convex
