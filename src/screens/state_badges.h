#pragma once

// The small pictures that read the application state: a champion's
// portrait badge and an application's process icon. Until elements show
// images, both show their letters: the champion's initials on the colour of
// its name, the program's initial on the control fill.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarn-core/color.h"
#include "tarn/el/el.h"

namespace tarn {
struct CachedImage;
}

namespace morvex {

struct AppPalette;
struct AppState;

// The FNV-1a hash of the UTF-8 bytes, 32 bits.
[[nodiscard]] std::uint32_t fnv1a_32(std::string_view bytes);

struct BadgeColors {
  tarn::Color fill;
  tarn::Color light;  // the initials and, at 18 %, the border
};

// A name's colours: a dark and a light Oklab colour of the hue its hash
// gives; without a name the control fill and the muted ink.
[[nodiscard]] BadgeColors badge_colors(const AppPalette& palette,
                                       const std::optional<std::string>& champion);

// The first letters of the name's first two words, split at anything that
// is not a letter or digit of any script; "?" when there are none.
[[nodiscard]] std::string badge_initials(std::string_view champion);

// The first character of the program's name, a lower-case ASCII letter in
// capitals; "?" for an empty name.
[[nodiscard]] std::string process_initial(std::string_view process);

// The portrait from the portraits' cache, or nothing while none is on disk
// (or without a cache, or a name): the badge draws initials then.
[[nodiscard]] std::optional<tarn::CachedImage> portrait_image(
    const AppState& state, const std::optional<std::string>& champion, float size, float scale);

tarn::El portrait_badge(const AppState& state, const AppPalette& palette,
                        const std::optional<std::string>& champion, float size);

tarn::El process_icon(const AppState& state, const AppPalette& palette, std::string_view process,
                      float size);

}  // namespace morvex
