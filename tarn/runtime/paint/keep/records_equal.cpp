/*
 * Decides whether two paint records are the same down to the bit. The clip, the wash and the
 * optional snap hint are compared as raw bytes; the remaining fields are first gathered into one
 * array of floats and one of words, which keeps any padding between them out of the answer.
 */
#include "tarn/runtime/paint/keep/in_place.h"

#include <array>
#include <cstring>
#include <optional>

#include "tarn/runtime/paint/records/paint_record.h"

namespace tarn {

namespace {

template <class T>
bool same_bits(const T& a, const T& b) {
  // Raw bytes, not float equality: 0.0 and -0.0 count as different, while a NaN equals a NaN of
  // the same bits. T must hold no padding, whose bytes could differ between equal values.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
bool same_optional_bits(const std::optional<T>& a, const std::optional<T>& b) {
  // The values are read only when both sides hold one; two empty optionals are equal whatever
  // bytes their storage holds.
  return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

// Aggregates of floats alone, which have no padding to compare.
static_assert(sizeof(SoftClip) == 12 * sizeof(float));
static_assert(sizeof(RoundedClip) == 8 * sizeof(float));
static_assert(sizeof(SnapHint) == 8 * sizeof(float));
static_assert(sizeof(Color) == 4 * sizeof(float));
// The comparison below names every field; a record that grows must be
// named there too, or a kept row would be copied past a change.
static_assert(sizeof(PaintRecord) == 292, "paint_records_equal names every PaintRecord field");

bool same_clip(const WalkClip& a, const WalkClip& b) {
  return same_bits(a.current, b.current) && same_optional_bits(a.rounded, b.rounded) &&
         same_bits(a.visible, b.visible);
}

}  // namespace

bool paint_records_equal(const PaintRecord& a, const PaintRecord& b) {
  const auto floats = [](const PaintRecord& r) {
    // The element type is deduced from the list, so a field that is not a float fails to compile
    // here.
    return std::array{r.opacity[0],     r.opacity[1],     r.first_child_opacity,
                      r.layer_opacity,  r.layer_bounds.x, r.layer_bounds.y,
                      r.layer_bounds.z, r.layer_bounds.w, r.layer_limit,
                      r.scale,          r.blur,           r.flight_scale,
                      r.scale_shift_x,  r.scale_shift_y,  r.origin_x,
                      r.origin_y,       r.offset_y,       r.offset_x,
                      r.flight_undo_x,  r.flight_undo_y,  r.wash_amount,
                      r.hover};
  };
  const auto words = [](const PaintRecord& r) {
    return std::array<std::uint32_t, 10>{
        r.wash_set ? 1u : 0u, r.owner,      r.rotation,  r.in_cache_layer, r.skip, r.hidden,
        r.raster_mode,        r.snap_blend, r.unsnapped, r.no_layout_frame};
  };
  return same_clip(a.clip, b.clip) && same_bits(floats(a), floats(b)) && words(a) == words(b) &&
         same_bits(a.wash, b.wash) && same_optional_bits(a.snap_hint, b.snap_hint);
}

}  // namespace tarn
