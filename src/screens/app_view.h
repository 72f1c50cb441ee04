#pragma once

// The view and key callbacks: the window's chrome around the current
// screen, and the keyboard shortcuts.

#include <optional>
#include <string>
#include <string_view>

#include "tarn/el/el.h"

namespace tarn {
struct KeyEvent;
struct ViewCx;
}  // namespace tarn

namespace morvex {

struct AppState;
enum class Screen : std::uint8_t;

// The window's own title bar, in points: the view draws it and the window
// host leaves it to the caption.
inline constexpr float kTitleBarHeight = 48.0f;

// The back button's label when `screen` is on top of the back stack.
std::string_view back_label(Screen screen);

// "Daemon offline", "Recording", the status label with " · client
// connected", or the status label.
std::string status_text(const AppState& state);

// The encoder the status bar names, with the frame rate once the settings
// are known; none for an encoder id it does not know.
std::optional<std::string> encoder_text(const AppState& state);

tarn::El app_view(AppState& state, tarn::ViewCx& cx);

// True when the key was handled.
bool app_key(AppState& state, const tarn::KeyEvent& event);

}  // namespace morvex
