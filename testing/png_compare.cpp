/*
 * Judges a rendered RGBA picture against a stored PNG and leaves evidence behind when they differ.
 * matches_png_reference is the entry for tests: it either rewrites the reference and stops there,
 * or reads it and hands both pictures to pictures_match. Sizes are compared before pixels, because
 * the pixel helpers walk both buffers with one index. A mismatch keeps its first message and gains
 * the paths of the pictures written under png_failure_folder().
 */
#include "testing/png_compare.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "morvex_paths.h"
#include "tarn-image/png/png.h"

namespace testing {
namespace {

// Only the exact value "1" turns rewriting on; "true", "0" or an empty value leave the references
// alone.
bool update_requested() {
  const char* value = std::getenv("MORVEX_UPDATE_REFERENCES");
  return value != nullptr && std::string_view(value) == "1";
}

// Presence alone counts, so CI=false and an empty CI also read as running in CI.
bool running_in_ci() {
  return std::getenv("CI") != nullptr;
}

// Counts pixels, not channels: the break leaves a pixel at its first channel beyond the limit.
// Both pictures must have the same size, since b is indexed by the length of a. With channel = 2,
// values 10 and 12 still match, 10 and 13 do not.
uint64_t count_beyond(const tarn::RgbaImage& a, const tarn::RgbaImage& b, uint8_t channel) {
  uint64_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); i += 4) {
    for (size_t c = 0; c < 4; ++c) {
      if (std::abs(int{a.pixels[i + c]} - int{b.pixels[i + c]}) > channel) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// Opaque: black where the pictures agree within tolerance, the difference
// raised into view (red for colour, green for alpha) where they do not.
tarn::RgbaImage diff_picture(const tarn::RgbaImage& a, const tarn::RgbaImage& b, uint8_t channel) {
  tarn::RgbaImage diff{.width = a.width, .height = a.height, .premultiplied = false, .pixels = {}};
  diff.pixels.resize(a.pixels.size());
  for (size_t i = 0; i < a.pixels.size(); i += 4) {
    int colour = 0;
    for (size_t c = 0; c < 3; ++c)
      colour = std::max(colour, std::abs(int{a.pixels[i + c]} - int{b.pixels[i + c]}));
    const int alpha = std::abs(int{a.pixels[i + 3]} - int{b.pixels[i + 3]});
    const bool beyond = std::max(colour, alpha) > channel;
    // Raised to at least 128 so that a small difference can be seen: with a limit of 4, a colour
    // difference of 10 becomes red 128 and one of 200 stays 200. Within the limit the raw value is
    // kept, so 3 stays a nearly black 3.
    diff.pixels[i] = beyond ? uint8_t(std::max(128, colour)) : uint8_t(colour);
    diff.pixels[i + 1] = beyond && alpha > channel ? 255 : 0;
    diff.pixels[i + 2] = 0;
    diff.pixels[i + 3] = 255;
  }
  return diff;
}

// Returns text for the failure message in either case, so a picture that cannot be written does
// not hide why the test failed. The folder's error is dropped because the result of the write
// decides the text.
std::string write_failure(const tarn::RgbaImage& picture, const std::string& file) {
  std::error_code error;
  std::filesystem::create_directories(png_failure_folder(), error);
  const std::filesystem::path path = png_failure_folder() / file;
  auto written = tarn::write_png_file(picture, path);
  return written ? path.string() : "(not written: " + written.error() + ")";
}

}  // namespace

std::filesystem::path png_failure_folder() {
  return std::filesystem::path(MORVEX_BINARY_DIR) / "png-failures";
}

AssertionResult pictures_match(const tarn::RgbaImage& actual, const tarn::RgbaImage& expected,
                               const PngTolerance& tolerance) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return AssertionFailure() << "size " << actual.width << "x" << actual.height
                              << " differs from the expected " << expected.width << "x"
                              << expected.height;
  }
  const uint64_t beyond = count_beyond(actual, expected, tolerance.channel);
  // The allowance is inclusive: with pixels = 3, three differing pixels pass and four fail.
  if (beyond > tolerance.pixels) {
    return AssertionFailure() << beyond << " pixels differ by more than " << int{tolerance.channel}
                              << " (allowed " << tolerance.pixels << ")";
  }
  return AssertionSuccess();
}

AssertionResult matches_png_reference(const tarn::RgbaImage& actual,
                                      const std::filesystem::path& reference,
                                      const PngTolerance& tolerance) {
  const std::string stem = reference.stem().string();
  // Rewriting returns before any comparison, so the test passes whatever the picture shows. The CI
  // check comes ahead of the write and leaves the reference file untouched.
  if (update_requested()) {
    if (running_in_ci())
      return AssertionFailure() << "references are not rewritten while CI is set";
    auto written = tarn::write_png_file(actual, reference);
    if (!written) return AssertionFailure() << written.error();
    return AssertionSuccess() << "rewrote " << reference.string();
  }
  auto expected = tarn::read_png_file(reference);
  if (!expected) {
    // Without a readable reference there is nothing to diff, but the actual picture is still
    // written for inspection.
    return AssertionFailure() << "reference " << reference.string() << ": " << expected.error()
                              << "; actual picture: "
                              << write_failure(actual, stem + "-actual.png");
  }
  AssertionResult result = pictures_match(actual, *expected, tolerance);
  if (result) return result;
  result << "; actual: " << write_failure(actual, stem + "-actual.png");
  // diff_picture needs equal sizes, so a size mismatch reports the actual picture alone.
  if (actual.width == expected->width && actual.height == expected->height)
    result << "; diff: "
           << write_failure(diff_picture(actual, *expected, tolerance.channel), stem + "-diff.png");
  return result;
}

}  // namespace testing
