/*
 * Adjusts an element's text, tint and border before its nodes are written. prepare_text settles
 * the direction first because a changed direction makes the stored layout key invalid, then masks
 * a secure text or prepares a plain one, and computes the key last from the result. Shared records
 * are compared before make_mut is called, so an unchanged one is not copied. The border steps work
 * in device pixels and convert back to logical widths.
 */
#include "tarn/runtime/commit/adjust.h"

#include <array>
#include <cmath>

#include "tarn-layout/packed_style.h"
#include "tarn/el/records.h"
#include "tarn/el/text_prepare.h"

namespace tarn::commit {
namespace {

struct DirectionPair {
  DirectionSource mode = DirectionSource::Unspecified;
  std::uint8_t direction = 0;
};

// A first-strong text keeps its mode and records the handed value as it is, 2 for none included.
// Otherwise a handed direction becomes explicit: RightToLeft gives {Explicit, 1}.
DirectionPair wanted_direction(const TextSpec& spec, HandedDirection handed) {
  const auto d = static_cast<std::uint8_t>(handed);
  if (spec.direction == DirectionSource::FirstStrong) return {DirectionSource::FirstStrong, d};
  if (handed == HandedDirection::None) return {DirectionSource::Unspecified, 0};
  return {DirectionSource::Explicit, static_cast<std::uint8_t>(d & 1u)};
}

// Tells whether the text already says what is wanted, so that prepare_text can leave it alone. For
// an unspecified direction `rtl` is ignored; for a first-strong one, 2 matches only 2.
bool direction_holds(const TextSpec& spec, DirectionPair wanted) {
  if (spec.direction != wanted.mode) return false;
  switch (wanted.mode) {
    case DirectionSource::Unspecified:
      return true;
    case DirectionSource::Explicit:
      return spec.rtl == wanted.direction;
    case DirectionSource::FirstStrong:
      return (spec.rtl == 2 && wanted.direction == 2) ||
             (spec.rtl < 2 && wanted.direction < 2 && (spec.rtl & 1u) == (wanted.direction & 1u));
  }
  return false;
}

// A plain text (no runs, no extras, no case transform) whose key inputs
// are the prepared record's: its key is that record's key, which holds
// while the record's `key_valid` does.
bool key_carries(const TextSpec& spec, const TextSpec& before, float scale) {
  const auto plain = [](const TextSpec& t) {
    return t.runs.empty() && !t.extras && !t.case_map && t.case_transform == CaseTransform::None &&
           t.secure == 0;
  };
  // The string comparison comes last, so it runs only when every cheaper field already agrees.
  return before.key_valid == 1 && before.key_scale == scale && plain(spec) && plain(before) &&
         spec.direction == before.direction && spec.rtl == before.rtl &&
         spec.style == before.style && spec.italic == before.italic &&
         spec.layout_option == before.layout_option && spec.text == before.text;
}

}  // namespace

PreparedText prepare_text(base::Rc<TextSpec>& text, HandedDirection direction, float scale,
                          bool edit_field, const TextSpec* before) {
  const DirectionPair wanted = wanted_direction(*text, direction);
  if (!direction_holds(*text, wanted)) {
    TextSpec& spec = text.make_mut();
    spec.direction = wanted.mode;
    spec.rtl = wanted.direction;
    // Clearing this sends a plain text into the key step below, where the key is carried over or
    // computed anew.
    spec.key_valid = 0;
  }
  if (text->secure != 0) {
    TextSpec& spec = text.make_mut();
    if (!edit_field) mask_secure_text(spec);
    compute_layout_key(spec, scale);
    // The key is computed into the spec, but the caller is handed 0 with the secure mark in its
    // place.
    return {0, true};
  }
  // The key depends on the scale, so a valid key made at another scale is not reused.
  if (text->key_valid == 0 || text->key_scale != scale) {
    TextSpec& spec = text.make_mut();
    if (before != nullptr && key_carries(spec, *before, scale)) {
      spec.layout_key = before->layout_key;
      spec.key_valid = 1;
      spec.key_scale = scale;
    } else {
      prepare_text_runs(spec);
      // The runs must be prepared before the key is computed from the spec.
      compute_layout_key(spec, scale);
    }
  }
  return {text->layout_key, false};
}

void apply_tint(base::OptRc<TextSpec>& text, base::OptRc<ElVisual>& visual, Color tint) {
  if (text && (*text)->color_set == 0 && (*text)->color != tint) text->make_mut().color = tint;
  if (visual && (*visual)->tint && (*visual)->tint_set == 0 && *(*visual)->tint != tint)
    visual->make_mut().tint = tint;
}

float snap_border_width(float width, float scale) {
  const float v = width * scale;
  if (v == 0.0f || !std::isfinite(v)) return v / scale;
  // The 1/64 slack lets a width just short of a whole pixel keep it: 1.99 gives 2, 1.5 gives 1,
  // and 0.3 is raised to 1. At scale 1.5 a width of 1 is 1.5 pixels, snaps to 1 and returns as
  // about 0.67.
  const float snapped = std::max(std::floor(std::fabs(v) + 1.0f / 64.0f), 1.0f);
  // Snapping works on the magnitude, so the sign is put back here.
  return std::copysign(snapped, v) / scale;
}

void snap_borders(PackedStyle& style, const base::OptRc<Decor>& decor,
                  const base::OptRc<ElVisual>& visual, float scale) {
  if (!visual || (*visual)->border_snap != 1) return;
  const EdgeRecord& edges = (*visual)->edge_widths;
  std::array<float, 4> w{};
  // Per-edge widths win over the decor's single width; with neither, all four sides stay 0.
  if (edges.flag != 0) {
    w = edges.values;
  } else if (decor) {
    w.fill((*decor)->border_width);
  }
  for (float& side : w)
    side = snap_border_width(side, scale);
  // A boxed style still gets its zeros written, which replace any border widths it held.
  if (w == std::array<float, 4>{} && !style.is_boxed()) return;
  style.set_border(w[0], w[1], w[2], w[3]);
}

}  // namespace tarn::commit
