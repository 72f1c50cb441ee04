#pragma once

#include <cstdint>
#include <string_view>

namespace tarn {

// Drag steps and drag-end outcomes as traces print them.
enum class DragPhase : std::uint8_t { Down = 0, Move = 1, Up = 2 };

// The typed channel of a node's animated fill colour.
inline constexpr std::uint16_t kFillColorChannel = 64;

// The static name of a motion channel number; total over every number.
[[nodiscard]] std::string_view channel_name(std::uint16_t channel);

[[nodiscard]] std::string_view drag_phase_name(DragPhase phase);
// Copied, Moved, Linked or Cancelled by the outcome byte.
[[nodiscard]] std::string_view drag_outcome_name(std::uint8_t outcome);
// Open, Save or Folder by the dialog kind byte.
[[nodiscard]] std::string_view file_dialog_kind_name(std::uint8_t kind);

}  // namespace tarn
