#pragma once

// The vertical hint of small text: at whole sizes from 7 to 18 px the
// x-height and the cap height of a face move onto whole pixels, the region
// near the baseline stays and the top of the font box stays in place.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "platform/textlayout/font_collection.h"
#include "tarn-text/outline/coverage.h"

namespace tarn {

// What the hint needs of a face, font units.
struct FaceVerticalMetrics {
  double units_per_em = 0;
  double o_top = 0;    // top of "o": the x-height with its overshoot
  double x_top = 0;    // top of "X": the flat cap height
  double box_top = 0;  // 'head' yMax
  double special = 0;  // 79 for ".SFNS…" faces, 85 for "Helvetica", else 0
  friend bool operator==(const FaceVerticalMetrics&, const FaceVerticalMetrics&) = default;
};

// The face's metrics; the tops of "o" and "X" come from the face's hint
// reference, which is absent when either glyph is missing or has no
// points. None as well without a 'glyf' table or a full 'head' table.
[[nodiscard]] std::optional<FaceVerticalMetrics> face_vertical_metrics(
    std::span<const uint8_t> font, uint32_t face_index,
    const std::optional<textlayout::HintReference>& reference);

// The eleven values for a size and an upward shift `b` (pixels); none
// outside whole sizes 7 to 18 or where the fit is rejected.
[[nodiscard]] std::optional<HintTransform> fit_vertical_hint(const FaceVerticalMetrics& metrics,
                                                             double size, double b);

// The special value of a PostScript name.
[[nodiscard]] double special_of_postscript_name(std::string_view name);

// (font id, face index, instance key).
struct FaceKey {
  uint64_t font_id = 0;
  uint32_t face_index = 0;
  uint64_t instance_key = 0;
  friend bool operator==(const FaceKey&, const FaceKey&) = default;
};

// Face metrics measured once per face, emptied whole when it would pass
// 256 faces.
class VerticalMetricsCache {
 public:
  static constexpr size_t kLimit = 256;
  template <class Measure>
  const std::optional<FaceVerticalMetrics>& find_or_measure(const FaceKey& key, Measure measure) {
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    if (entries_.size() >= kLimit) entries_.clear();
    return entries_.emplace(key, measure()).first->second;
  }
  [[nodiscard]] size_t size() const { return entries_.size(); }

 private:
  struct KeyHash {
    size_t operator()(const FaceKey& k) const;
  };
  std::unordered_map<FaceKey, std::optional<FaceVerticalMetrics>, KeyHash> entries_;
};

// The hint of a glyph at a size: none unless alignment is on and the size
// is a whole number from 7 to 18.
[[nodiscard]] bool size_takes_vertical_hint(double size);

}  // namespace tarn
