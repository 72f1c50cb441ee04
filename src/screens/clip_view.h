#pragma once

// One clip: its video on a black stage under the player controls, and
// beside it the title, its facts, the rename field, Share and the game it
// came from.

#include <cstdint>
#include <optional>
#include <string>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;
struct ClipEntry;
struct HistoryEntry;

tarn::El clip_view(const AppState& state, const AppPalette& palette);

// The controls laid over the clip's video.
tarn::El clip_player_view(const AppState& state, const AppPalette& palette);

// The card that opens the review of the game the clip was cut from.
tarn::El original_game_link(const AppState& state, const AppPalette& palette,
                            const HistoryEntry& game);

// "1.5 MB · Mar  4, 2025, 21:07", or " · earlier" after the size without
// a time; empty without an entry.
[[nodiscard]] std::string clip_detail_text(const ClipEntry* entry);

// The card's texts.
struct GameCardTexts {
  std::string champion;
  std::string kda;
  std::string ratio;
  std::string queue;
  std::string name;
};
[[nodiscard]] GameCardTexts game_card_texts(const HistoryEntry& game);

// Where the knob's left edge sits on a bar `width` wide at fraction `f`.
[[nodiscard]] float clip_knob_left(float width, float f);

}  // namespace morvex
