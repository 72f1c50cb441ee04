#pragma once

// The real window's pixels against a picture of the same state drawn in
// process.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/tests/app_driver.h"
#include "tarn-core/image.h"
#include "tarn/runtime/commit/caption_button.h"
#include "tarn/testing/render_scene.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {

// A part of a picture, in pixels.
struct PictureRegion {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = UINT32_MAX;
  std::uint32_t height = UINT32_MAX;
};

// How many pixels of the region differ in colour, and where the first is;
// empty when none does.
inline std::string picture_differences(const tarn::RgbaImage& got, const tarn::RgbaImage& want,
                                       PictureRegion region = {}) {
  if (got.width != want.width || got.height != want.height) {
    return "a " + std::to_string(got.width) + " x " + std::to_string(got.height) +
           " window for a " + std::to_string(want.width) + " x " + std::to_string(want.height) +
           " picture";
  }
  std::size_t differ = 0;
  std::size_t first = 0;
  const std::uint32_t right = region.x + std::min(region.width, want.width - region.x);
  const std::uint32_t bottom = region.y + std::min(region.height, want.height - region.y);
  for (std::uint32_t y = region.y; y < bottom; ++y) {
    for (std::uint32_t x = region.x; x < right; ++x) {
      const std::size_t i = (std::size_t{y} * want.width + x) * 4;
      for (std::size_t k = 0; k < 3; ++k) {
        if (got.pixels[i + k] != want.pixels[i + k]) {
          if (differ++ == 0) first = i / 4;
          break;
        }
      }
    }
  }
  if (differ == 0) return "";
  return std::to_string(differ) + " pixels, the first at " + std::to_string(first % want.width) +
         ", " + std::to_string(first / want.width);
}

// The main window draws its own caption this high, its three buttons over
// the top bar's right end.
inline constexpr float kWindowCaption = 48.0f;

// The driver's view leaves the caption buttons their room, as the window's
// does: 46 whole pixels each, which is 46 points at 1 and at 1.5 alike.
inline void leave_caption_room(AppDriver& driver) {
  driver.view_cx().reserved_right = 3.0f * tarn::caption_button_width(1.0f);
}

// The main window's size, theme and caption at `scale`.
inline tarn::testing::SceneSize window_scene(float scale = 1.0f) {
  tarn::testing::SceneSize size{1200, 800, scale, tarn::testing::SceneTheme::Dark};
  size.caption_height = kWindowCaption;
  return size;
}

// The driver's state as the window draws it, caption included, with the
// pointer on the elements keyed `hovered`.
inline tarn::RgbaImage window_picture(AppDriver& driver, float scale = 1.0f,
                                      std::vector<std::string> hovered = {}) {
  tarn::testing::SceneSize size = window_scene(scale);
  // A fill the pointer brings fades in: the picture is taken once it has.
  if (!hovered.empty()) size.clock = 1.0;
  size.hovered = std::move(hovered);
  return tarn::testing::render_scene(driver.hooks(), size);
}

// Grabs the window until its region shows `want`, at most `limit`: the window
// answers input in its own time. Empty when it did; else how the last grab
// differed.
inline std::string wait_for_picture(::testing::Xvfb& server, std::uint64_t window,
                                    const tarn::RgbaImage& want, PictureRegion region = {},
                                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::string differ = "no grab";
  while (true) {
    auto grabbed = server.grab(window);
    differ = grabbed ? picture_differences(*grabbed, want, region) : grabbed.error();
    if (differ.empty() || std::chrono::steady_clock::now() >= until) return differ;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace morvex::app_testing
