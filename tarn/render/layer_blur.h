#pragma once

// The Gaussian blur of a layer in its own target: two passes at full
// resolution for small sigma, or an exact area prefilter down to a reduced
// size, the two passes there and an upsample back. Taps are computed here,
// paired for bilinear reads, and handed to one shader through a uniform
// block.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/gpu/objects.h"

namespace tarn {

enum class LayerBlurMode : std::uint8_t { Unset, Full, Reduced };

inline constexpr std::size_t kGaussianTapEntries = 128;

// The shader's uniform block, 2080 bytes.
struct GaussianUniforms {
  // Source size in texels, the pass kind (0 horizontal, 1 vertical, 2 area
  // prefilter, 3 upsample), the tap entries in use.
  std::array<float, 4> config{};
  std::array<float, 4> mapping{};
  // Entry 0: (0, centre weight); then (offset of a pair, its weight).
  std::array<std::array<float, 4>, kGaussianTapEntries> taps{};
};
static_assert(sizeof(GaussianUniforms) == 2080);

// Resolution and work size of a layer's blur.
struct BlurShape {
  LayerBlurMode mode = LayerBlurMode::Full;
  // The sigma the taps are for, kept within 0.001..64.
  float sigma = 0.0f;
  float reduced_width = 0.0f;
  float reduced_height = 0.0f;
};

BlurShape layer_blur_shape(float width, float height, float sigma);
// The taps of one pass at `scale` source texels per work texel.
void gaussian_taps(float sigma, float scale, GaussianUniforms& uniforms);
// Pass `pass` of a blur of a `width` × `height` layer: 0 and 1 of Full, 0
// to 3 of Reduced.
GaussianUniforms blur_pass_uniforms(const BlurShape& shape, float width, float height,
                                    std::uint32_t pass);

// The blur resources of one layer target.
struct LayerBlurSet {
  LayerBlurMode mode = LayerBlurMode::Unset;
  float sigma = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float reduced_width = 0.0f;
  float reduced_height = 0.0f;
  bool plus_lighter = false;
  // The next preparation writes the taps whatever else is equal.
  bool dirty = false;
  gpu::Texture scratch;
  gpu::TextureView scratch_view;
  std::array<gpu::Buffer, 4> taps;
  // Group 0 reads the layer, 1 to 3 the scratch; group p binds taps p.
  std::array<gpu::BindGroup, 4> inputs;
  gpu::Texture reduced;
  gpu::TextureView reduced_view;
  gpu::BindGroup reduced_input;
};

// The five "layer gaussian" pipelines, by the index the passes name.
enum class GaussianVariant : std::uint8_t {
  Plain = 0,
  PlainAdditive = 1,
  Prefilter = 2,
  PrefilterAdditive = 3,
  Upsample = 4,
};

struct GaussianSet {
  gpu::BindGroupLayout inputs;
  gpu::PipelineLayout layout;
  std::array<gpu::RenderPipeline, 5> variants;
  gpu::Sampler sampler;
};

// The set from its precompiled programs, else compiled from the shader
// text; a stale or refused program is printed once, and failures of the
// text reach the device's error scopes.
GaussianSet create_gaussian_set(const gpu::Device& device);

}  // namespace tarn
