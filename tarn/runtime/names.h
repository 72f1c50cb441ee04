#pragma once

#include <cstdint>
#include <string_view>

namespace tarn {

// Drag steps and drag-end outcomes as traces print them.
enum class DragPhase : std::uint8_t { Down = 0, Move = 1, Up = 2 };

// Typed motion channels the runtime animates and paint reads.
inline constexpr std::uint16_t kFillColorChannel = 64;
inline constexpr std::uint16_t kBorderColorChannel = 65;
inline constexpr std::uint16_t kTextColorChannel = 66;
// The first of four, one per shadow entry.
inline constexpr std::uint16_t kShadowColorChannel = 69;
inline constexpr std::uint16_t kHoverChannel = 73;
inline constexpr std::uint16_t kPressChannel = 74;
// The first of two, the gradient's top and bottom colours.
inline constexpr std::uint16_t kGradientColorChannel = 75;
inline constexpr std::uint16_t kOutlineColorChannel = 77;
inline constexpr std::uint16_t kPressScaleChannel = 79;
// The first of four shadow geometries: offset, blur and spread as a rectangle.
inline constexpr std::uint16_t kShadowChannel = 90;
inline constexpr std::uint16_t kTrimChannel = 95;

// The static name of a motion channel number; total over every number.
[[nodiscard]] std::string_view channel_name(std::uint16_t channel);

[[nodiscard]] std::string_view drag_phase_name(DragPhase phase);
// Copied, Moved, Linked or Cancelled by the outcome byte.
[[nodiscard]] std::string_view drag_outcome_name(std::uint8_t outcome);
// Open, Save or Folder by the dialog kind byte.
[[nodiscard]] std::string_view file_dialog_kind_name(std::uint8_t kind);

}  // namespace tarn
