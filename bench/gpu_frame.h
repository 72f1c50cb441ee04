#pragma once

// The GPU benchmarks' renderer on lavapipe: one for the whole program, as
// one window has, with the glyph masks the history-shaped frame's glyph
// quads sample, drawing into targets of any size.

#include <cstdint>
#include <span>

#include "platform/gpu/objects.h"
#include "tarn-core/instance.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn/render/renderer.h"
#include "testing/shared_gpu.h"

namespace bench {

struct GpuFrame {
  const ::testing::SharedGpu& gpu;
  tarn::Renderer renderer;
  tarn::GlyphAtlas glyphs;

  explicit GpuFrame(const ::testing::SharedGpu& shared);
  // A window-sized target; backdrops copy from it.
  [[nodiscard]] gpu::Texture target(std::uint32_t width, std::uint32_t height) const;
  // Preparation, encoding and submission; the GPU's work is left running.
  void submit(std::span<const tarn::Instance> records, const gpu::Texture& target);
  void wait() const;
  // The frame drawn whole: submitted, then waited for.
  void draw(std::span<const tarn::Instance> records, const gpu::Texture& target);
  // Frames as a window's first ones until the pinned kinds' thread has
  // handed its pipelines over (at most 60 s), so that the rows time steady
  // frames drawn with them; prints how many kinds were pinned.
  void settle(const gpu::Texture& target);
};

// The program's one frame; without a lavapipe device the program ends.
GpuFrame& gpu_frame();

}  // namespace bench
