#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/textlayout/font_data.h"

namespace tarn {

// One value per whole step of `stride` bytes: the big-endian i16 at the
// start of the step.
std::vector<float> read_track_values(std::span<const uint8_t> bytes, size_t stride);

struct TrakPoint {
  float size = 0;      // points
  float tracking = 0;  // font units
  bool operator==(const TrakPoint&) const = default;
};

// The points of a curve between two tracks: size from the 16.16 size table,
// tracking blended from the lower towards the upper values.
std::vector<TrakPoint> track_curve(std::span<const uint8_t> size_table,
                                   std::span<const float> lower, std::span<const float> upper,
                                   float blend);

// A face's tracking curve from its `trak` table.
struct TrakCurve {
  std::vector<TrakPoint> points;
  float units_per_em = 1;  // never 0

  [[nodiscard]] float value(float size) const;
  // The letter-spacing correction at a size, in the unit of size.
  [[nodiscard]] float adjustment(float size, float reference_size, bool use_reference) const;
};

// Reads the curve of a face (it needs `STAT` and `trak` tables); absent
// when the table is missing or unusable.
std::optional<TrakCurve> read_trak_curve(std::span<const uint8_t> data, uint32_t face_index);

// Per (blob id, face index), computed once and kept, absent included.
class TrakCache {
 public:
  std::shared_ptr<const TrakCurve> trak_curve(const textlayout::FontData& data,
                                              uint32_t face_index);
  void clear() { curves_.clear(); }

 private:
  std::map<std::pair<uint64_t, uint32_t>, std::shared_ptr<const TrakCurve>> curves_;
};

enum class FontKind : uint8_t { Plain = 0, Colour = 1, Cjk = 2, Hinted = 3 };
FontKind classify_font(std::span<const uint8_t> data, uint32_t face_index);

}  // namespace tarn
