#include "platform/textlayout/shaping_fonts.h"

#include <hb-ot.h>

#include <algorithm>
#include <bit>

namespace textlayout {

namespace {

// Past this many kept fonts (a few faces at every size a UI uses), the
// store starts again rather than grow without bound.
constexpr size_t kMaxEntries = 128;

// By bits, so that a NaN setting finds its own entry again.
bool same_settings(std::span<const FontVariation> a, std::span<const FontVariation> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const FontVariation& x, const FontVariation& y) {
                      return x.tag == y.tag &&
                             std::bit_cast<uint32_t>(x.value) == std::bit_cast<uint32_t>(y.value);
                    });
}

std::optional<hb_position_t> metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t value = 0;
  if (hb_ot_metrics_get_position(font, tag, &value)) return value;
  return std::nullopt;
}

FontUnitMetrics read_metrics(hb_font_t* font) {
  FontUnitMetrics m;
  hb_font_extents_t extents{};
  hb_font_get_h_extents(font, &extents);
  m.ascender = extents.ascender;
  m.descender = extents.descender;
  m.line_gap = extents.line_gap;
  m.cap_height = metric(font, HB_OT_METRICS_TAG_CAP_HEIGHT);
  m.underline_offset = metric(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
  m.underline_size = metric(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  m.strikethrough_offset = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
  m.strikethrough_size = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
  return m;
}

ShapingFont make_shaping_font(hb_font_t* face_font, std::span<const FontVariation> variations) {
  ShapingFont made{HbFont(hb_font_create_sub_font(face_font)), {}, {}};
  hb_font_t* font = made.font.get();
  if (!variations.empty()) {
    std::vector<hb_variation_t> settings;
    settings.reserve(variations.size());
    for (const FontVariation& v : variations)
      settings.push_back({v.tag, v.value});
    hb_font_set_variations(font, settings.data(), static_cast<unsigned>(settings.size()));
  }
  unsigned coord_count = 0;
  const int* coords = hb_font_get_var_coords_normalized(font, &coord_count);
  for (unsigned i = 0; i < coord_count; ++i)
    made.coords.push_back(static_cast<int16_t>(coords[i]));
  // Settings that vary nothing (a face without those axes) leave the face's
  // own font, which shapes alike without forwarding every glyph look-up
  // through the sub font.
  unsigned face_coord_count = 0;
  hb_font_get_var_coords_normalized(face_font, &face_coord_count);
  if (coord_count == 0 && face_coord_count == 0) made.font.reset(hb_font_reference(face_font));
  made.metrics = read_metrics(made.font.get());
  return made;
}

}  // namespace

const ShapingFont& ShapingFonts::get(hb_font_t* face_font,
                                     std::span<const FontVariation> variations) {
  for (const Entry& entry : entries_) {
    if (entry.face_font.get() == face_font && same_settings(entry.variations, variations))
      return entry.shaping;
  }
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_.push_back({HbFont(hb_font_reference(face_font)),
                      std::vector<FontVariation>(variations.begin(), variations.end()),
                      make_shaping_font(face_font, variations)});
  return entries_.back().shaping;
}

}  // namespace textlayout
