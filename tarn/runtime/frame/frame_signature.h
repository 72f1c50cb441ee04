#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

class Runtime;

// The one surface format of the GPU library's list that carries two
// parameters; the payload counts only for it.
inline constexpr std::uint32_t kParameterisedFormat = 76;

struct SurfaceFormat {
  std::uint32_t tag = 0;
  std::array<std::uint32_t, 2> payload{};
};

// The window's surface configuration.
struct SurfaceConfig {
  SurfaceFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a window presented when its frame settled, to skip drawing a later
// frame that would look the same.
struct FrameSignature {
  std::vector<Instance> instances;  // empty when unskippable
  std::array<float, 4> clear_color{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SurfaceFormat format;
  float scale = 1.0f;
  SrgbColors srgb = SrgbColors::Off;
  std::uint8_t clear_transparent = 0;
  bool unskippable = false;
};

// After a presented frame: whether it is settled. Keeps the signature of a
// settled, recorded frame and empties the slot otherwise.
bool host_present_allowed(std::optional<FrameSignature>& slot, const Runtime& runtime,
                          const SurfaceConfig& surface, bool busy, std::optional<Instant> instant,
                          bool record, bool unskippable);

// Before drawing: whether the frame would show what the signature recorded,
// so that drawing and presenting can be skipped.
[[nodiscard]] bool host_frame_unchanged(const std::optional<FrameSignature>& slot,
                                        const Runtime& runtime, const SurfaceConfig& surface,
                                        bool busy, std::optional<Instant> instant);

}  // namespace tarn
