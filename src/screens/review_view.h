#pragma once

// The review screen, its control bar and scrubber, and the full-screen
// player.

#include <string>

#include "tarn/el/el.h"

namespace tarn::icon {
struct IconSource;
}

namespace morvex {

struct AppState;
struct AppPalette;
struct Timeline;

tarn::El review_view(const AppState& state, const AppPalette& palette);

tarn::El fullscreen_player_view(const AppState& state, const AppPalette& palette);

// The row keyed "playback": back, play or pause, forward and the time.
tarn::El review_transport(const AppState& state, const AppPalette& palette);

// The row keyed "volume": the mute button and the volume slider.
tarn::El review_volume(const AppState& state, const AppPalette& palette);

// The control bar under the stage: transport, sound, the full-screen,
// clip and details buttons, the track switches and the clip row.
tarn::El review_clip_panel(const AppState& state, const AppPalette& palette);

// The strip under the stage: position, highlights, event ticks and, while
// a clip range is set, the range and its two arrows.
tarn::El review_scrubber(const AppState& state, const AppPalette& palette,
                         const Timeline& timeline);

// One of the clip range's round arrows, centred on `x`.
tarn::El clip_arrow(const AppPalette& palette, std::string key, const tarn::icon::IconSource& icon,
                    bool start_arrow, float x);

}  // namespace morvex
