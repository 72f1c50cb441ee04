#pragma once

#include <cstdint>
#include <string_view>

namespace tarn {

enum class StrongDirection : uint8_t { LeftToRight = 0, RightToLeft = 1, None = 3 };

// UAX #9 rule P2: the direction of the first strong character, skipping
// what stands inside isolates. Without `whole_text` a paragraph separator
// ends the scan; with it the next paragraph decides.
StrongDirection first_strong_direction(std::string_view text, bool whole_text);

}  // namespace tarn
