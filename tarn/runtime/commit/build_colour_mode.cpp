/*
 * Keeps one colour-mode byte per thread, 0 until set; a scope swaps in its own and puts the
 * previous one back, so scopes nest.
 */
#include "tarn/runtime/commit/build_colour_mode.h"

#include <utility>

namespace tarn {
namespace {

thread_local std::uint8_t thread_colour_mode = 0;

}  // namespace

std::uint8_t build_colour_mode() {
  return thread_colour_mode;
}

BuildColourModeScope::BuildColourModeScope(std::uint8_t mode)
    : previous_(std::exchange(thread_colour_mode, mode)) {}

BuildColourModeScope::~BuildColourModeScope() {
  thread_colour_mode = previous_;
}

}  // namespace tarn
