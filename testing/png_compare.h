#pragma once

// Picture tests: a rendered picture is compared with a stored reference PNG.
// On a mismatch the actual picture and a diff picture are written under the
// build tree and their paths are part of the failure message. References are
// rewritten only when MORVEX_UPDATE_REFERENCES is 1, and never when CI is set.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tarn-core/image.h"

namespace testing {

struct PngTolerance {
  uint8_t channel = 0;  // largest difference of one channel that still matches
  uint64_t pixels = 0;  // pixels allowed beyond that difference
};

// Compares two straight RGBA pictures of the same size.
AssertionResult pictures_match(const tarn::RgbaImage& actual, const tarn::RgbaImage& expected,
                               const PngTolerance& tolerance);

// Compares `actual` with the reference PNG; the failure files are named
// after the reference.
AssertionResult matches_png_reference(const tarn::RgbaImage& actual,
                                      const std::filesystem::path& reference,
                                      const PngTolerance& tolerance = {});

// The folder failure pictures go to: build tree/png-failures.
std::filesystem::path png_failure_folder();

}  // namespace testing
