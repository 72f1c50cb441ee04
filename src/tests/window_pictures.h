#pragma once

// The real window's pixels against a picture of the same state drawn in
// process.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "tarn-core/image.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {

// How many pixels differ in colour, and where the first is; empty when
// none does.
inline std::string picture_differences(const tarn::RgbaImage& got, const tarn::RgbaImage& want) {
  if (got.width != want.width || got.height != want.height) {
    return "a " + std::to_string(got.width) + " x " + std::to_string(got.height) +
           " window for a " + std::to_string(want.width) + " x " + std::to_string(want.height) +
           " picture";
  }
  std::size_t differ = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < want.pixels.size(); i += 4) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (got.pixels[i + k] != want.pixels[i + k]) {
        if (differ++ == 0) first = i / 4;
        break;
      }
    }
  }
  if (differ == 0) return "";
  return std::to_string(differ) + " pixels, the first at " + std::to_string(first % want.width) +
         ", " + std::to_string(first / want.width);
}

// Grabs the window until it shows `want`, at most `limit`: the window
// answers input in its own time. Empty when it did; else how the last grab
// differed.
inline std::string wait_for_picture(::testing::Xvfb& server, std::uint64_t window,
                                    const tarn::RgbaImage& want,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::string differ = "no grab";
  while (true) {
    auto grabbed = server.grab(window);
    differ = grabbed ? picture_differences(*grabbed, want) : grabbed.error();
    if (differ.empty() || std::chrono::steady_clock::now() >= until) return differ;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace morvex::app_testing
