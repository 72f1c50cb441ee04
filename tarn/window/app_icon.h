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

// Replaces the slot's contents; any thread.
void store_app_icon(AppIconImages images);

// The slot's contents, none until an icon was stored; any thread.
std::optional<AppIconImages> app_icon_images();

}  // namespace tarn
