#pragma once

// The icon of an application file, found the freedesktop way: the desktop
// entry whose program is the file (else the entry named after it), then its
// Icon= as a path or a name in the hicolor theme and /usr/share/pixmaps.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "tarn-core/image.h"

namespace tarn {

// Straight RGBA at the size the icon file holds (scalable icons at `size`).
[[nodiscard]] base::Result<RgbaImage> extract_app_icon(const std::filesystem::path& path,
                                                       uint32_t size);

}  // namespace tarn
