/*
 * Sorts icons into kinds by searching their markup, applies the installed substitution to display
 * sizes, and puts rendered masks into the atlas. Classification parses only markup that might be
 * animated, and hands the parsed document to the store under the icon's address. Rasterising
 * renders first and asks for a slot afterwards.
 */
#include "tarn-text/icon/kind.h"

#include <algorithm>
#include <string_view>

#include "tarn-text/icon/hooks.h"
#include "tarn-text/icon/render.h"

namespace tarn::icon {

IconKind classify_icon_svg(const IconSource& icon, AnimatedIconStore& store) {
  const std::string_view svg = icon.svg;
  for (std::string_view attr : {"fill=\"#", "stroke=\"#", "stop-color=\"#"}) {
    if (svg.find(attr) != std::string_view::npos) {
      return svg.find("currentColor") != std::string_view::npos ? IconKind::ColoredCurrent
                                                                : IconKind::Colored;
    }
  }
  // Longer markup is never parsed for animation and stays a mask.
  if (svg.size() > 32768) return IconKind::Mask;
  if (svg.find("<animate") == std::string_view::npos &&
      svg.find("<set") == std::string_view::npos) {
    return IconKind::Mask;
  }
  AnimParseOutcome parsed = parse_animated_icon(svg, icon.view_size);
  if (auto* doc = std::get_if<AnimatedIconDoc>(&parsed)) {
    // Animated is returned only after insert reports success; otherwise the icon falls back to a
    // mask.
    if (store.insert(icon_id(icon), std::move(*doc))) return IconKind::Animated;
  }
  return IconKind::Mask;
}

float icon_size_with_override(const IconSource& icon, float size) {
  const IconHooks hooks = read_icon_hooks();
  if (!hooks.size || !hooks.substitute) return size;
  const IconSource* replacement = hooks.substitute(icon);
  // A substitution that returns the icon itself counts as no replacement.
  return replacement != nullptr && replacement != &icon ? hooks.size(size) : size;
}

AtlasIconResult rasterize_icon_to_atlas(const IconSource& icon, uint32_t size, float pixel_scale,
                                        bool mirror, IconAtlas& atlas) {
  if (size == 0) return AtlasEmpty{};
  if (size > 2044) return AtlasNoRoom{};
  std::vector<uint8_t> mask = render_icon_mask(icon, size, pixel_scale, 0, 0);
  if (mirror) {
    for (uint32_t row = 0; row < size; ++row) {
      auto begin = mask.begin() + static_cast<std::ptrdiff_t>(row) * size;
      std::reverse(begin, begin + size);
    }
  }
  // A blank mask is reported before any slot is taken.
  if (std::all_of(mask.begin(), mask.end(), [](uint8_t v) { return v == 0; })) return AtlasEmpty{};
  if (auto slot = atlas.alloc_icon_slot(size, mask)) return *slot;
  return AtlasNoRoom{};
}

}  // namespace tarn::icon
