#pragma once

// The runtime's typed motion channels: the scene's property numbers from 64
// up, which the commit and input animate and paint reads. Some come as a run
// of neighbouring numbers (one per shadow entry, the gradient's two
// colours); `prop_of` gives the nth of a run.

#include <cstdint>
#include <string_view>

#include "tarn-motion/ids.h"

namespace tarn {

enum class MotionChannel : PropId {
  FillColor = 64,
  BorderColor = 65,
  TextColor = 66,
  HoverColor = 67,
  PressColor = 68,   // the decor's third colour
  ShadowColor = 69,  // four, one per shadow entry
  Hover = 73,
  Press = 74,
  GradientColor = 75,  // two: the gradient's top and bottom colours
  OutlineColor = 77,
  BorderBottomColor = 78,
  PressScale = 79,
  RadialColor = 80,  // eight, one per radial stop
  IconTurn = 88,
  Scale = 89,
  Shadow = 90,  // four shadow geometries: offset, blur and spread as a rectangle
  GroupRest = 94,
  Trim = 95,
};

// The shadow entries that have channels of their own.
inline constexpr PropId kShadowChannels = 4;

[[nodiscard]] constexpr PropId prop_of(MotionChannel channel, PropId nth = 0) {
  return static_cast<PropId>(static_cast<PropId>(channel) + nth);
}

// The static name traces give a channel number; total over every number.
[[nodiscard]] std::string_view channel_name(PropId channel);

}  // namespace tarn
