#pragma once

// The CPU boot painter: paints a window's first frames from the same
// Instance records the GPU draws, in 64 × 32 bins on the window's
// painting-thread pool, repainting only the bins whose content changed
// since its previous frame. A frame that changed only in colours takes a
// fast path that skips the layout.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/render/cpu_boot/bin.h"
#include "tarn/render/cpu_boot/frame.h"
#include "tarn/render/cpu_boot/pool.h"
#include "tarn/render/cpu_boot/raster/context.h"
#include "tarn/render/cpu_boot/shadow_masks.h"

namespace tarn {

class GlyphAtlas;

// The most records the fast path accepts as changed.
inline constexpr size_t kMaxChangedInstances = 256;

class CpuBootRenderer {
 public:
  // `pool_size` participants: the window's thread and pool_size - 1
  // painting threads.
  explicit CpuBootRenderer(uint32_t pool_size);

  // The frame buffer's pixels were replaced: the next frame repaints every
  // bin, and the per-bin records of a larger frame give their memory back.
  void forget_pixels();
  // The bytes the per-bin records hold.
  [[nodiscard]] uint64_t held_bytes() const;

  [[nodiscard]] const RasterStats& last_stats() const { return stats; }
  [[nodiscard]] bool last_frame_took_fast_path() const { return fast_path_taken; }
  [[nodiscard]] bool last_frame_scrolled() const { return scrolled; }

  PaintPool pool;
  std::vector<uint64_t> previous_hashes;
  std::vector<uint64_t> current_hashes;
  std::vector<uint64_t> signatures;
  std::vector<uint32_t> bins_to_paint;
  std::vector<uint32_t> changed;
  std::vector<uint8_t> dirty_bins;
  std::optional<std::vector<Instance>> previous_instances;
  BinLayout layout;
  std::optional<FrameModes> modes;
  uint32_t previous_width = 0;
  uint32_t previous_height = 0;
  uint64_t previous_pitch = 0;
  uint64_t previous_generation = 0;
  ShadowMasks shadow_masks;
  RasterStats stats;
  bool fast_path_taken = false;
  bool scrolled = false;
};

using CpuDamage = std::vector<PixelBounds>;

// Paints the frame into `target`; the damage rectangles (empty: nothing
// changed), or none when the frame needs the GPU.
[[nodiscard]] std::optional<CpuDamage> paint_cpu_frame(CpuBootRenderer& renderer,
                                                       const CpuPaintInput& input,
                                                       const FrameTarget& target);

// Whether the CPU can draw the input at all.
[[nodiscard]] bool cpu_can_paint(const CpuPaintInput& input);

// The input over a frame's records, image rows and glyph atlas; the caller
// fills the frame modes.
[[nodiscard]] CpuPaintInput build_paint_input(std::span<const Instance> instances,
                                              std::span<const ImageRowSpan> images,
                                              const GlyphAtlas& atlas, uint32_t width,
                                              uint32_t height, const Vec4& clear_color);

// A kind 7 record whose image has changed rows among the rows it samples.
[[nodiscard]] bool image_rows_dirty(std::span<const ImageRowSpan> images, const Instance& record);

}  // namespace tarn
