#pragma once

// The bilinear taps of the CPU backdrop blur, computed once per output
// texel before a pass; the GPU's backdrop sampler reads the same positions.

#include <array>
#include <cstdint>
#include <vector>

namespace tarn {

// One linear-interpolation tap: the two source texels and the weight of the
// upper one.
struct BackdropSample {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  float fraction = 0.0f;

  friend bool operator==(const BackdropSample&, const BackdropSample&) = default;
};

// A source axis: its texel count and the range of positions (0..1 of the
// axis) that may be sampled; lo must not be above hi.
struct SampleAxis {
  std::uint32_t size = 1;
  float lo = 0.0f;
  float hi = 1.0f;
};

struct TapRow5 {
  std::array<BackdropSample, 5> taps;
};

// Three taps along the pass's axis and the untapped position along the
// other.
struct TapRow3 {
  std::array<BackdropSample, 3> taps;
  BackdropSample across;
};

// The tap at `position` (0..1 of the axis), held inside the axis' range;
// texel centres sit at (k + 0.5) / size.
[[nodiscard]] BackdropSample backdrop_sample(float position, const SampleAxis& axis);

// For output texels [first, end) of `count`: the five taps at the centre
// plus each offset times `kernel_scale`.
[[nodiscard]] std::vector<TapRow5> backdrop_taps_five(std::uint32_t first, std::uint32_t end,
                                                      std::uint32_t count,
                                                      const std::array<float, 5>& offsets,
                                                      float kernel_scale, const SampleAxis& axis);

// For output texels [first, end) of `count`: taps at the centre and
// `spacing` either side of it along `along`, and at the centre along
// `across`.
[[nodiscard]] std::vector<TapRow3> backdrop_taps_three(std::uint32_t first, std::uint32_t end,
                                                       std::uint32_t count, float spacing,
                                                       const SampleAxis& along,
                                                       const SampleAxis& across);

}  // namespace tarn
