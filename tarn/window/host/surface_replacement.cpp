#include "tarn/window/host/surface_replacement.h"

#include <fmt/format.h>

namespace tarn {

namespace {

// Replacements in a row without a present before the window gives up,
// and the wait before a failed one is tried again, a step per attempt.
constexpr std::uint32_t kMostReplacements = 2;
constexpr std::chrono::milliseconds kRetryStep{100};

}  // namespace

ReplacementStep begin_replacement(SurfaceReplacement& replacement, Instant now) {
  if (replacement.retry_at && *replacement.retry_at > now) return replacement::Wait{};
  replacement.retry_at.reset();
  if (replacement.count > kMostReplacements) {
    return replacement::GiveUp{fmt::format(
        "the window's GPU surface was replaced {} times without a frame reaching the screen",
        replacement.count)};
  }
  ++replacement.count;
  return replacement::Attempt{};
}

ReplacementFailure replacement_failed(SurfaceReplacement& replacement, const std::string& error,
                                      Instant began) {
  if (replacement.count <= kMostReplacements) {
    replacement.retry_at = began + replacement.count * kRetryStep;
    return {
        true,
        fmt::format("tarn: could not replace the window's GPU surface, trying again: {}\n", error)};
  }
  replacement.retry_at.reset();
  return {false, fmt::format("the window's GPU surface could not be replaced: {}", error)};
}

}  // namespace tarn
