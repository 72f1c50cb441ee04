#pragma once

// A hand-built scene drawn by the GPU renderer and read back, beside the
// CPU painter's picture of the same records.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/render/pass.h"
#include "tarn/render/renderer.h"
#include "tarn/render/tests/cpu_boot_scenes.h"
#include "testing/shared_gpu.h"

namespace tarn::cpu_boot_test {

struct Pictures {
  std::vector<std::uint8_t> gpu;
  std::vector<std::uint8_t> cpu;
};

// Both pictures of `scene`, BGRA rows; `base_clip` draws the GPU's into a
// caller's pass that keeps every draw inside it.
Pictures draw_both(const ::testing::SharedGpu& gpu, Renderer& renderer, Scene& scene,
                   std::optional<ScissorRect> base_clip = std::nullopt);

// The GPU's picture of `records` alone, BGRA rows.
std::vector<std::uint8_t> draw_gpu(const ::testing::SharedGpu& gpu, Renderer& renderer,
                                   std::span<const Instance> records, std::uint32_t width,
                                   std::uint32_t height, Vec4 clear);

}  // namespace tarn::cpu_boot_test
