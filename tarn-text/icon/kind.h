#pragma once

#include <cstdint>
#include <variant>

#include "tarn-text/icon/anim/store.h"
#include "tarn-text/icon/atlas_port.h"
#include "tarn-text/icon/records.h"

namespace tarn::icon {

enum class IconKind : uint8_t { Mask = 0, Animated = 1, Colored = 2, ColoredCurrent = 3 };

// The identity of an icon: the address of its record.
inline uint64_t icon_id(const IconSource& icon) {
  return reinterpret_cast<uintptr_t>(&icon);
}

// Classifies an icon once; an animated one is registered in the store.
IconKind classify_icon_svg(const IconSource& icon, AnimatedIconStore& store);

// The pixel size at which to show the icon: the size, or the substitution's
// size mapping when the substitution replaces this icon.
float icon_size_with_override(const IconSource& icon, float size);

struct AtlasEmpty {};
struct AtlasNoRoom {};
using AtlasIconResult = std::variant<AtlasSlot, AtlasEmpty, AtlasNoRoom>;

AtlasIconResult rasterize_icon_to_atlas(const IconSource& icon, uint32_t size, float pixel_scale,
                                        bool mirror, IconAtlas& atlas);

}  // namespace tarn::icon
