#pragma once

// The process-wide application icon: the window host gives every window it
// creates the small and the large image kept here.

#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

inline constexpr uint32_t kAppIconSmall = 32;
inline constexpr uint32_t kAppIconLarge = 256;

// Straight 8-bit RGBA, rows from the top: kAppIconSmall² and kAppIconLarge²
// pixels.
struct AppIconImages {
  std::vector<uint8_t> small_rgba;
  std::vector<uint8_t> large_rgba;
};

// Says that an icon is being made on another thread, so that the start
// need not wait for it: until it is stored or given up, `app_icon_images`
// waits for it.
void expect_app_icon();

// Replaces the slot's contents; any thread.
void store_app_icon(AppIconImages images);

// The expected icon will not come; the slot keeps what it held.
void give_up_app_icon();

// The slot's contents, none until an icon was stored; any thread. An
// expected icon is waited for, at most two seconds: a window is not held
// back longer for its icon.
std::optional<AppIconImages> app_icon_images();

}  // namespace tarn
