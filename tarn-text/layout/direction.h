#pragma once

#include <cstdint>
#include <string_view>

namespace tarn {

enum class StrongDirection : uint8_t { LeftToRight = 0, RightToLeft = 1, None = 3 };

// The base direction a text is shaped in; unspecified leaves it to the text.
enum class TextDirection : uint8_t { Unspecified = 0, LeftToRight = 1, RightToLeft = 2 };

// Where a text's base direction comes from: nowhere (shaping decides), the
// request's explicit value, or the text's first strong character with the
// request's value as the fallback.
enum class DirectionSource : uint8_t { Unspecified = 0, Explicit = 1, FirstStrong = 2 };

// The shaping direction of a paragraph direction byte (1 right-to-left).
[[nodiscard]] constexpr TextDirection text_direction(bool rtl) {
  return rtl ? TextDirection::RightToLeft : TextDirection::LeftToRight;
}

// How paragraph keying sets the direction of each paragraph: fixed, or
// from the paragraph's own text (carrying the previous one's when it has
// no strong character).
enum class ParagraphDirectionMode : uint8_t { LeftToRight = 0, RightToLeft = 1, Automatic = 2 };

// The direction byte of a paragraph (0 left-to-right, 1 right-to-left): the
// one a fixed mode gives, else `automatic`.
[[nodiscard]] constexpr uint8_t paragraph_direction(ParagraphDirectionMode mode,
                                                    uint8_t automatic) {
  return mode == ParagraphDirectionMode::Automatic ? automatic : static_cast<uint8_t>(mode);
}

// The fixed mode of a paragraph direction byte.
[[nodiscard]] constexpr ParagraphDirectionMode fixed_direction_mode(bool rtl) {
  return rtl ? ParagraphDirectionMode::RightToLeft : ParagraphDirectionMode::LeftToRight;
}

// UAX #9 rule P2: the direction of the first strong character, skipping
// what stands inside isolates. Without `whole_text` a paragraph separator
// ends the scan; with it the next paragraph decides.
StrongDirection first_strong_direction(std::string_view text, bool whole_text);

}  // namespace tarn
