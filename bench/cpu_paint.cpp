/*
 * Times the CPU painter on records the caller supplies, one whole frame per iteration; the
 * painter, pixel buffer and glyph page are built once before the loop and reused.
 */
#include "bench/cpu_paint.h"

#include "bench/history_frame.h"
#include "tarn/render/cpu_boot/painter.h"

namespace bench {

void paint_on_cpu(benchmark::State& state, const std::vector<tarn::Instance>& records,
                  std::uint32_t width, std::uint32_t height,
                  std::optional<std::span<const tarn::OutlineTexel>> outlines) {
  tarn::CpuBootRenderer painter(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  const std::vector<std::uint8_t> page = glyph_page();
  for (auto _ : state) {
    // The records are the same each round, so the painter must drop what it kept of the last frame
    // for a full paint to be timed.
    painter.forget_pixels();
    tarn::CpuPaintInput input;
    input.atlas_pages.emplace_back(page);
    input.instances = records;
    input.width = width;
    input.height = height;
    input.clear_color = kClear;
    input.outline_records = outlines;
    const tarn::FrameTarget target{pixels.data(), pixels.size(), width * 4, width, height};
    if (!tarn::paint_cpu_frame(painter, input, target))
      state.SkipWithError("the CPU cannot paint it");
  }
}

}  // namespace bench
