/*
 * Names motion channels for traces by indexing two fixed tables, one for the low scene numbers and
 * one for the typed numbers from 64 up. A name does not lead back to a number: "scale" stands for
 * both 3 and 89.
 */
#include "tarn/runtime/motion/channels.h"

#include <array>

namespace tarn {
namespace {

constexpr std::array<std::string_view, 12> kBaseChannels = {
    "opacity", "frame", "offset", "scale",  "rotation", "blur",
    "radius",  "fill",  "mask",   "scroll", "presence", "travel",
};

// Channels 64 to 95; the repeats are deliberate (several shadow and radial
// colour channels share a name).
constexpr std::array<std::string_view, 32> kTypedChannels = {
    "fill-color",   "border-color",   "text-color",     "hover-color",   "press-color",
    "shadow-color", "shadow-color",   "shadow-color",   "shadow-color",  "hover",
    "press",        "gradient-color", "gradient-color", "outline-color", "border-bottom-color",
    "press-scale",  "radial-color",   "radial-color",   "radial-color",  "radial-color",
    "radial-color", "radial-color",   "radial-color",   "radial-color",  "icon-turn",
    "scale",        "shadow",         "shadow",         "shadow",        "shadow",
    "group-rest",   "trim",
};

constexpr PropId kFirstTyped = prop_of(MotionChannel::FillColor);

}  // namespace

// The typed index is the number less 64, so 70 gives entry 6, a shadow colour. Numbers 12 to 63
// and those from 96 up give "custom".
std::string_view channel_name(PropId channel) {
  if (channel < kBaseChannels.size()) return kBaseChannels[channel];
  if (channel >= kFirstTyped && channel < kFirstTyped + kTypedChannels.size())
    return kTypedChannels[channel - kFirstTyped];
  return "custom";
}

}  // namespace tarn
