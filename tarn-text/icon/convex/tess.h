#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tarn-text/icon/convex/mesh.h"
#include "tarn-text/icon/records.h"

// The stroke of a convex outline as a triangle mesh with a coverage at every
// vertex: 1 on the stroke's body, 0 on one-pixel fringes outside and inside.
namespace tarn::icon::convex::tess {

std::optional<StrokeMesh> stroke_mesh(std::span<const PathSegment> commands, const Matrix& m,
                                      float width, LineJoin join, float miter_limit);

}  // namespace tarn::icon::convex::tess
