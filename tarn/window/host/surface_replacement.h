#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tarn/states/handler_cx.h"

namespace tarn {

// The GPU surface replacements of a window since a frame of it last
// reached the screen, and when the next attempt is due after one that
// failed. A present starts it afresh.
struct SurfaceReplacement {
  std::uint32_t count = 0;
  std::optional<Instant> retry_at;
};

namespace replacement {
// Make the new surface now.
struct Attempt {};
// A failed attempt tries again later: draw nothing until then.
struct Wait {};
// Give the GPU up, with the message that says why.
struct GiveUp {
  std::string message;
};
}  // namespace replacement
using ReplacementStep = std::variant<replacement::Attempt, replacement::Wait, replacement::GiveUp>;

// Whether a window that needs a new surface makes one now: not before a
// failed attempt's retry is due, and not after three replacements whose
// frames never reached the screen. An attempt counts.
[[nodiscard]] ReplacementStep begin_replacement(SurfaceReplacement& replacement, Instant now);

// After the attempt begun at `began` failed with `error`: tried again
// 100 ms later, then 200 ms later, then given up. `text` is the line that
// says a retry comes, or the message that gives the GPU up.
struct ReplacementFailure {
  bool retry = false;
  std::string text;
};
[[nodiscard]] ReplacementFailure replacement_failed(SurfaceReplacement& replacement,
                                                    const std::string& error, Instant began);

}  // namespace tarn
