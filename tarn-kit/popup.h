#pragma once

// Pop-ups that float beside an anchor element in the window's overlay
// layer: where they sit, the presence they enter and leave with, and the
// scrim that closes them from outside.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-kit/theme.h"
#include "tarn/el/el.h"

namespace tarn::kit {

// The side of the anchor a pop-up sits on and how it lines up along it.
enum class Placement : std::uint8_t {
  above = 0,
  above_start = 1,
  above_end = 2,
  below = 3,
  below_start = 4,
  below_end = 5,
  left = 6,
  right = 7,
  right_start = 8,
};

// A function from an element to an element: the application's way of
// binding its handlers to what the kit builds.
using ElDecorator = std::move_only_function<El(El)>;

// A backdrop that closes a pop-up from outside, and the modifier that gives
// the pop-up the same close as its dismiss.
struct MenuScrim {
  El element;
  ElDecorator modifier;
};

// The scrim of the pop-up keyed `id`: "{id}-scrim" over the whole window,
// pressing it or dismissing the pop-up runs `close`.
[[nodiscard]] MenuScrim menu_scrim(std::string_view id, SharedStateFn<void(HandlerCx&)> close);
template <class F>
[[nodiscard]] MenuScrim menu_scrim(std::string_view id, F close) {
  return menu_scrim(id, shared_typed_handler<void(HandlerCx&)>(std::move(close)));
}

[[nodiscard]] AnchorSpec anchor_for(Placement placement, std::string anchor_key, float gap);

// The pop-up made ready to float beside the element keyed `anchor_key`.
[[nodiscard]] El anchored_popup(const KitTheme& theme, El popup, std::string anchor_key,
                                Placement placement, float gap);

// Pushes the scrim (when given) and the anchored pop-up, the scrim's
// modifier applied to it, onto `overlays`.
void push_anchored_overlay(std::vector<El>& overlays, std::optional<MenuScrim> scrim, El popup,
                           const KitTheme& theme, std::string anchor_key, Placement placement,
                           float gap);

// A pop-up that holds focus while it is open: focus starts at its
// autofocus row and goes back to `return_key` when it closes.
[[nodiscard]] El modal_popup(El popup, std::string return_key);

}  // namespace tarn::kit
