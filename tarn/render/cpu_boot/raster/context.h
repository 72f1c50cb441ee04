#pragma once

// The state one thread keeps while it rasterises one pass of a frame: the
// bin it paints, its open layer tiles, its gamma tables and its counters.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarn/render/cpu_boot/bin.h"
#include "tarn/render/cpu_boot/frame.h"

namespace tarn {

struct ShadowMask;

struct RasterStats {
  uint32_t threads = 0;
  uint64_t bins_cleared = 0;
  uint64_t span_pixels = 0;
  uint64_t shaded_pixels = 0;
  uint64_t glyph_pixels = 0;
  uint64_t slowest_bin_ns = 0;
  uint64_t backdrop_ns = 0;
};

// A bin-sized stand-in for the GPU's isolated layer target: texel
// (x - bin x0) + (y - bin y0) × 64 holds pixel (x, y).
struct LayerTile {
  std::array<Vec4, kBinWidth * kBinHeight> texels{};
  uint32_t layer = 0;
  bool additive = false;
};

struct GammaTable {
  uint32_t exponent_bits = 0;
  std::array<float, 256> values{};
};

// The BGRA source bytes of a glyph colour at each atlas coverage, after its
// gamma table.
struct GlyphSourceBytes {
  std::array<uint32_t, 4> fill_bits{};
  uint32_t exponent_bits = 0;
  std::array<std::array<uint8_t, 4>, 256> bytes{};
};

// The level-0 texels of a backdrop blur.
struct BlurResult {
  std::vector<Vec4> texels;
  uint32_t width = 0, height = 0;
  Point origin;
  Point footprint;
};

// A later opaque box of the bin that hides what lies under its solid part.
struct OpaqueCover {
  uint32_t instance = 0;
  uint32_t layer = kNoLayer;
  PixelRect bounds;  // cut to the bin
  // Per row of the bin, the columns [first, end) it hides; found once per
  // bin rather than once per row of every record under it.
  std::array<std::pair<uint32_t, uint32_t>, kBinHeight> hidden{};
};

// The most neighbouring bins of one row a thread paints as one region.
inline constexpr uint32_t kMaxRunBins = 8;

struct RasterContext {
  const CpuPaintInput& input;
  const BinLayout& layout;
  const FrameTarget& target;
  std::span<const std::optional<BlurResult>> backdrops;
  RasterStats stats;
  std::vector<GammaTable> gammas;  // at most 16, oldest first
  std::vector<std::unique_ptr<LayerTile>> tiles;
  uint32_t depth = 0;
  // The region painted: one bin, or a run of bins of one row that draws no
  // layer tile.
  PixelRect bin;
  uint32_t instance = 0;
  std::vector<OpaqueCover> covers;                  // of the current region, in record order
  std::vector<const OpaqueCover*> record_covers{};  // of those, the ones over the current record
  std::vector<uint32_t> records{};                  // of the current run of bins
  std::vector<GlyphSourceBytes> glyph_sources{};    // at most 8, oldest first
  // Per record, its kept shadow mask, if any.
  std::span<const ShadowMask* const> shadow_masks{};
};

// The index of the table for `exponent` (compared by bit pattern), built
// and appended when missing; the oldest of 16 makes room.
size_t gamma_table_for(std::vector<GammaTable>& cache, float exponent);

}  // namespace tarn
