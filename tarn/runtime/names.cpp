/*
 * Maps channel numbers and small enum bytes to fixed names through constant tables. Values outside
 * a table still get a name, so callers need no range check, and the views point at string literals
 * that last for the whole program.
 */
#include "tarn/runtime/names.h"

#include <array>

namespace tarn {
namespace {

// The index is the channel number, so 9 is scroll; moving an entry renames channels.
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

constexpr std::array<std::string_view, 3> kDragPhases = {"Down", "Move", "Up"};
constexpr std::array<std::string_view, 4> kDragOutcomes = {"Copied", "Moved", "Linked",
                                                           "Cancelled"};
constexpr std::array<std::string_view, 3> kDialogKinds = {"Open", "Save", "Folder"};

}  // namespace

std::string_view channel_name(std::uint16_t channel) {
  if (channel < kBaseChannels.size()) return kBaseChannels[channel];
  // Channel 69 reads entry 5, shadow-color, and 95 reads the last, entry 31; 12 to 63 and 96
  // upward fall through to custom.
  if (channel >= 64 && channel < 64 + kTypedChannels.size()) return kTypedChannels[channel - 64];
  return "custom";
}

std::string_view drag_phase_name(DragPhase phase) {
  // The remainder keeps the index in range: a value of 4 reads entry 1, Move.
  return kDragPhases[static_cast<std::size_t>(phase) % kDragPhases.size()];
}

std::string_view drag_outcome_name(std::uint8_t outcome) {
  // A byte past the table counts as Cancelled.
  return outcome < kDragOutcomes.size() ? kDragOutcomes[outcome] : kDragOutcomes.back();
}

std::string_view file_dialog_kind_name(std::uint8_t kind) {
  return kind < kDialogKinds.size() ? kDialogKinds[kind] : kDialogKinds.front();
}

}  // namespace tarn
