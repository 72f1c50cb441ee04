#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarn-text/paint/tooltip_side.h"
#include "tarn/el/anchor.h"

namespace tarn {

// What few elements carry beyond their look: what they are placed and
// drawn with, their tooltip and what typing into them means to an input
// method. Shared and copied on write.
struct Extras {
  // The element placed beside another one after layout, and raised with it
  // when that one is drawn on top.
  std::optional<AnchorSpec> anchor;
  std::optional<std::string> tooltip;
  // 1: the tooltip shows only while the element's text is cut short.
  std::uint8_t tooltip_when_truncated = 0;
  // 1: the tooltip shows without waiting for the pointer.
  std::uint8_t tooltip_always = 0;
  std::optional<TooltipSide> tooltip_side{};
  // 1: the element is where text is typed; the window host places the
  // input method's windows at it unless an edited field shows a caret.
  std::uint8_t text_input_target = 0;
  std::uint8_t text_input_kind = 0;

  friend bool operator==(const Extras&, const Extras&) = default;
};

}  // namespace tarn
