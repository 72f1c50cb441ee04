#include "tarn/runtime/tree/plain_records.h"

#include <algorithm>

#include "tarn/el/extras.h"
#include "tarn/el/semantics.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/tree/pointer_styling.h"

namespace tarn {

namespace {

// Links answer the pointer with their own colours, and pictures are drawn
// from atlas places that can move, so a text with either is painted anew.
bool plain_text(const TextSpec& spec) {
  if (!spec.extras) return true;
  const TextExtras& x = **spec.extras;
  return x.links.empty() && std::ranges::none_of(x.inline_spans, [](const InlineSpan& s) {
           return s.payload && s.payload->image;
         });
}

// A loop changes the node's paint by itself, from frame to frame.
bool plain_semantics(const Semantics& s) {
  return !s.edit_field && s.scroll == ScrollSetting::None && s.live_bindings.empty() && !s.memo &&
         !s.loop;
}

// Pictures and icons are drawn from atlas places that can move, and
// animated ones change from frame to frame, so they are painted anew; a
// video's player is stepped at every frame that draws it.
bool plain_visual(const ElVisual& v) {
  return !v.gradient && !v.shape && !v.hover_style && v.edge_widths.flag == 0 &&
         v.edge_record.flag == 0 && v.backdrop_blur == 0.0f && !v.image && v.icon == nullptr &&
         !v.video;
}

}  // namespace

// A text-input target is visited every pass: the window host reads the
// area it sets after each frame.
bool is_plain_node(const RetainedNode& node) {
  if (node.semantics && !plain_semantics(**node.semantics)) return false;
  if (node.extras && (*node.extras)->text_input_target != 0) return false;
  if (node.aux_factor != 1.0f) return false;
  if (node.visual && !plain_visual(**node.visual)) return false;
  if (node.decor && (*node.decor)->border_width > 0.0f) return false;
  return !node.text || plain_text(**node.text);
}

bool far_plain_visual(const ElVisual& v) {
  return v.clip_content == 0 && !v.clip_radii && !v.soft_clip && !v.cutout &&
         v.opacity_group == 0 && v.cache_layer == 0 && v.z == 0 && v.stuck_shade == 0.0f &&
         v.backdrop_blur == 0.0f && v.shadows.empty() && !v.transition_pair &&
         !v.root_transition_pair && !v.shape && !v.grid && !v.image && !v.video;
}

std::uint8_t far_plain_of(const RetainedNode& node) {
  if (node.visual && !far_plain_visual(**node.visual)) return 0;
  if ((node.el_flags & El::kOnTop) != 0) return 0;
  return !node.extras || (*node.extras)->text_input_target == 0;
}

std::optional<float> glyph_line_height_of(const RetainedNode& node) {
  if (!node.text || !text_draws_glyphs_alone(**node.text)) return std::nullopt;
  return text_line_height(**node.text);
}

bool draws_at_presences(const RetainedNode& node) {
  const bool fills =
      node.decor && ((*node.decor)->hover_fill.a > 0.0f || (*node.decor)->press_fill.a > 0.0f);
  return fills || (node.visual && (*node.visual)->press_wash);
}

bool placed_plain_of(const RetainedNode& node) {
  if (node.anchor() != nullptr || (node.semantics && (*node.semantics)->sticky)) return false;
  if (!node.visual) return true;
  const ElVisual& v = **node.visual;
  const bool hover_group = v.hover_style && (*v.hover_style)->group;
  return !v.state_opacity && v.stuck_shade == 0.0f && !v.press_wash && !hover_group &&
         v.shadows.empty();
}

bool holds_bare_text(const RetainedNode& node) {
  return node.text && !(*node.text)->extras && (*node.text)->secure == 0;
}

void mark_plain_records(RetainedNode& node) {
  node.far_plain = far_plain_of(node);
  node.keep_plain = is_plain_node(node);
  node.glyph_line_height = glyph_line_height_of(node);
  node.presence_plain = draws_at_presences(node) ? 0 : 1;
  node.placed_plain = placed_plain_of(node) ? 1 : 0;
  node.pointer_plain = takes_pointer_styling(node) ? 0 : 1;
  node.bare_text = holds_bare_text(node) ? 1 : 0;
}

}  // namespace tarn
