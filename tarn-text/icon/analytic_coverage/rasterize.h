#pragma once

#include <cstdint>
#include <span>

#include "tarn-text/icon/path.h"

namespace tarn::icon::analytic_coverage {

// Exact-area coverage of `path` (in output pixels, y down) into `out`
// (width × height bytes, row stride width), cleared first.
void rasterize_path(const Path& path, FillRule fill_rule, uint32_t width, int32_t height,
                    std::span<uint8_t> out);

}  // namespace tarn::icon::analytic_coverage
