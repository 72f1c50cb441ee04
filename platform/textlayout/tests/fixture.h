/*
 * Gives the layout tests a shaped paragraph in one call; the caller registers the font in the
 * collection first and names its family here.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textlayout/builder.h"
#include "platform/textlayout/font_collection.h"
#include "platform/textlayout/line_break.h"

namespace textlayout::test {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kNotoThai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";

inline FamilyStack stack_of(std::vector<std::string> names) {
  return std::make_shared<const std::vector<std::string>>(std::move(names));
}

// Builds one paragraph in a single family at a size, unbroken.
inline Layout build_plain(const FontCollection& fonts, std::string_view text, std::string family,
                          float size, Direction direction = Direction::Auto) {
  // The context lives for this one call, so no build sees another's state. At scale 1 the size is
  // the same in logical and device pixels.
  LayoutContext context;
  RangedBuilder builder(text, 1.0f, direction);
  builder.push_default(prop::Families{stack_of({std::move(family)})});
  builder.push_default(prop::FontSize{size});
  return builder.build(context, fonts);
}

}  // namespace textlayout::test
