#pragma once

// The per-frame bookkeeping of the CPU boot renderer before it rasterises:
// the plan of the layer scopes, the solid interiors of big boxes, content
// signatures of records and bins, and the binned layout the rasteriser and
// the fast path read. A bin is a 64 × 32 pixel tile of the frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/render/backdrop_plan.h"
#include "tarn/render/cpu_boot/shade.h"

namespace tarn {

inline constexpr uint32_t kBinWidth = 64;
inline constexpr uint32_t kBinHeight = 32;
inline constexpr uint32_t kNoLayer = 0xFFFFFFFFu;

enum class LayerMode : uint8_t { Skip = 0, ClipOnly = 1, Layer = 2 };

// One layer scope: an opening kind 8 composite up to its kind 9 scope end.
struct LayerRecord {
  PixelBounds bounds;  // what the layer can draw, within the frame
  Vec4 hole;           // centre x, y, clear radius, whole radius (0: none)
  uint32_t open = 0;   // index of the opening record
  uint32_t close = 0;  // index of the scope end, 0 until seen
  LayerMode mode = LayerMode::Skip;
  bool additive = false;
  friend bool operator==(const LayerRecord&, const LayerRecord&) = default;
};

struct LayerPlan {
  std::vector<LayerRecord> layers;
  // Per Instance: the LayerRecord its opening or closing record belongs
  // to, kNoLayer for every other record.
  std::vector<uint32_t> scope_of;
};

// A rounded rectangle and how far inside it a record's colour is exact.
struct InteriorShape {
  Vec4 rect;  // x0, y0, x1, y1
  std::array<float, 4> radii{};
  float inset = 0;
  // The colour follows this one rectangle's distance alone (not a border
  // ring between two), so a row's solid part reaches into a circular corner
  // as far as the arc's chord.
  bool chord_corners = false;
};

struct SolidInterior {
  uint32_t instance = 0;
  ClipRecord clip;
  uint64_t fill_hash = 0;
  Vec4 interior;  // x0, y0, x1, y1
  InteriorShape shape;
};

// Pixels x0..x1, y0..y1 of a frame, ends exclusive.
struct PixelRect {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct BackdropRegion {
  uint32_t instance = 0;
  BackdropPlan plan;
};

struct BinLayout {
  std::vector<PixelBounds> bounds;  // per Instance, clipped
  std::vector<uint32_t> layer;      // per Instance, the enclosing LayerRecord
  LayerPlan plan;
  std::vector<BackdropRegion> backdrops;
  std::vector<uint8_t> backdrop_bin;
  std::vector<uint8_t> cover_bin;
  std::vector<uint32_t> offsets;  // bins + 1 prefix sums into `entries`
  std::vector<uint32_t> entries;  // Instance indices, paint order per bin
  uint32_t across = 0, down = 0;

  [[nodiscard]] std::span<const uint32_t> bin_entries(uint32_t bin) const {
    return std::span<const uint32_t>(entries).subspan(offsets[bin],
                                                      offsets[bin + 1] - offsets[bin]);
  }
};

// Bin `bin` of a grid `across` bins wide, cut to the frame.
[[nodiscard]] PixelRect bin_rect(uint32_t bin, uint32_t across, uint32_t width, uint32_t height);

[[nodiscard]] LayerPlan plan_layers(std::span<const Instance> instances, uint32_t width,
                                    uint32_t height);

// The shape and inset a kind 0 record is flat inside (its rect, or the
// inner edge of per-side borders).
[[nodiscard]] InteriorShape box_interior_shape(const Instance& instance);
[[nodiscard]] std::optional<SolidInterior> solid_interior(const Instance& instance, uint32_t index);
// More than the shader's float rounding can move a distance measured from
// a shape near `rect` (any four coordinates): 0.01 px, growing with their
// magnitude.
[[nodiscard]] float rounding_slack(const Vec4& rect);
// The exact span (left, right) of a row centre inside the shape; empty when
// right < left.
[[nodiscard]] std::pair<float, float> solid_span(const InteriorShape& shape, float y);
// Row by row, the columns where one clip lets everything through, its
// insets found once.
class ClipSolidRows {
 public:
  explicit ClipSolidRows(const ClipRecord& clip);
  // At row centre y; empty when right < left.
  [[nodiscard]] std::pair<float, float> at(float y) const;

 private:
  const ClipRecord& clip_;
  std::array<float, 4> insets_{};
};
[[nodiscard]] bool covers_rect(const InteriorShape& shape, const ClipRecord& clip,
                               const PixelRect& rect);

// Per kind 7 record: the picture it samples, by its params.x.
struct SignatureSources {
  std::span<const ImageRowSpan> images;
  uint64_t atlas_generation = 0;
};

[[nodiscard]] uint64_t instance_signature(std::span<const Instance> instances, uint32_t index,
                                          std::span<const PixelBounds> bounds,
                                          const LayerPlan& plan, const SignatureSources& sources);

struct FrameSeed {
  uint64_t lo = 0, hi = 0;
};

[[nodiscard]] uint64_t bin_hash(const FrameSeed& seed, const BinLayout& layout, uint32_t bin,
                                uint32_t width, uint32_t height,
                                std::span<const uint64_t> signatures,
                                std::span<const SolidInterior> solids);

}  // namespace tarn
