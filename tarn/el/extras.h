#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

// What few elements carry beyond their look: whom they are drawn with,
// their tooltip and what typing into them means to an input method.
// Shared and copied on write.
struct Extras {
  // The key of an earlier element this one is drawn with: raised with it
  // when that element is drawn on top.
  std::optional<std::string> attach_key;
  std::optional<std::string> tooltip;
  // 1: the tooltip shows only while the element's text is cut short.
  std::uint8_t tooltip_when_truncated = 0;
  // 1: the tooltip shows without waiting for the pointer.
  std::uint8_t tooltip_always = 0;
  std::uint8_t tooltip_side = 4;  // a `TooltipSide`; 4: no preference
  // 1: the element is where text is typed; the window host places the
  // input method's windows at it unless an edited field shows a caret.
  std::uint8_t text_input_target = 0;
  std::uint8_t text_input_kind = 0;

  friend bool operator==(const Extras&, const Extras&) = default;
};

}  // namespace tarn
