#pragma once

// The icon state of a text context: how each icon is drawn, where its
// tintable rasters lie in the glyph atlas, and the pictures of coloured
// icons in the element's colour.

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-core/image.h"
#include "tarn-text/icon/anim/store.h"
#include "tarn-text/icon/color.h"
#include "tarn-text/icon/icon_key.h"
#include "tarn-text/icon/kind.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

class TextContext;

enum class IconSlotState : uint8_t {
  Placed,
  // The icon covers no pixel at its key: remembered so that it is not
  // rasterised again every frame.
  Empty,
};

// A placed icon raster, or the memory that the icon rasterised to nothing.
struct IconSlotEntry {
  icon::AtlasSlot slot;
  IconSlotState state = IconSlotState::Placed;
};

struct IconState {
  std::unordered_map<uint64_t, icon::IconKind, base::FxIdHash> kinds;  // by icon address
  icon::AnimatedIconStore animated;
  std::unordered_map<IconKey, IconSlotEntry, IconKeyHash> slots;
  icon::ColoredIconCache tinted;
};

// The picture of a coloured icon at a pixel size: in its own colours, with
// currentColor in `color`, or all in `color` when `single_color` is set.
// Null for mask and animated icons, and when no picture can be made; the
// picture lives while the cache keeps it.
[[nodiscard]] const LiveImage* tinted_icon_image(TextContext& cx, const icon::IconSource& icon,
                                                 int32_t size, const SpanColor& color,
                                                 bool single_color);

// The per-frame upkeep of the icon caches: the tinted pictures beyond
// 4 MiB and the animated frames beyond 2 MiB lose what the last frame did
// not use.
void icon_upkeep(IconState& state);

}  // namespace tarn
