#pragma once

// The History list's cards as the last builds made them, kept so that a
// card is built again only when what it shows changed: its game, its place
// in the list, its age text, its portrait, the palette, or what it read of
// the window as it was built. A card whose options menu is open is built
// afresh every frame and not kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/game_summary.h"
#include "src/palette.h"
#include "tarn/el/memo_element.h"

namespace tarn {
struct ImageEntry;
}

namespace morvex {

// What one card was built from.
struct HistoryCardInputs {
  std::string recording_id;
  GameSummary summary;
  std::int64_t duration_secs = 0;
  std::string age;
  // The portrait's image entry; none while the badge shows initials.
  const tarn::ImageEntry* portrait = nullptr;
};

struct KeptHistoryCard {
  HistoryCardInputs inputs;
  // The element standing for the card's memo, with what the card read.
  tarn::el::MemoPart card;
};

struct HistoryCards {
  // By the card's position in the list as shown.
  std::vector<std::optional<KeptHistoryCard>> cards;
  // The palette every kept card was built with.
  std::optional<AppPalette> palette;
};

}  // namespace morvex
