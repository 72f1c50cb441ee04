#pragma once

// Hand-built frames for the CPU boot painter's tests: records, atlas pages
// and images, and a frame buffer to paint them into.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn/render/cpu_boot/painter.h"

namespace tarn::cpu_boot_test {

inline constexpr Vec4 kClear{0.94f, 0.94f, 0.96f, 1.0f};

struct Scene {
  std::string name;
  uint32_t width = 192, height = 128;
  std::vector<Instance> instances;
  std::vector<std::shared_ptr<RgbaImage>> images;
  std::vector<ImageRowSpan> spans;
  std::shared_ptr<GlyphAtlas> atlas;
  FrameModes modes;

  [[nodiscard]] CpuPaintInput input() const;
  void refresh_spans();
};

struct Frame {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  explicit Frame(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t{w} * h * 4, 0) {}
  [[nodiscard]] FrameTarget target() {
    return FrameTarget{pixels.data(), pixels.size(), uint64_t{width} * 4, width, height};
  }
  // Straight RGBA for PNG files; the scenes are opaque.
  [[nodiscard]] RgbaImage rgba() const;
};

Instance record(float kind, Vec4 rect, Vec4 fill);
Scene named(std::string name, uint32_t width = 192, uint32_t height = 128);
FrameModes modes_with(void (*set)(FrameModes&));
Vec4 rgb(float r, float g, float b, float a = 1.0f);

std::vector<Scene> referenced_scenes();

}  // namespace tarn::cpu_boot_test
