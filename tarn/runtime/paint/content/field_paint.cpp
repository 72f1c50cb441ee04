/*
 * Draws what an edit field shows besides its own glyphs: hint, selection, composition underlines,
 * spelling marks and caret. Each painter takes the same FieldPaint, returns at once when its flag
 * in `shows` is off, and otherwise appends to the frame's display list, so the order of the calls
 * is the order of the records. Selection, underlines and marks follow one path: byte ranges are
 * brought into the displayed text, clamped to it, measured into rectangles on the laid-out text,
 * and pushed as records. The hint is shaped here instead and goes through the glyph painter.
 */
#include "tarn/runtime/paint/content/field_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn-text/context.h"
#include "tarn-text/layout/line_breaking.h"
#include "tarn/el/semantics.h"
#include "tarn/el/text_prepare.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/field/caret_offset.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/content/glyph_runs.h"
#include "tarn/runtime/paint/content/spell_results.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/selection_rects.h"
#include "tarn/runtime/paint/text_flights.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/text_alignment.h"

namespace tarn {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

bool encodes_colors(const PaintCx& px) {
  return px.paint.srgb_colors == SrgbColors::On;
}

PaintColors paint_colors(const FieldPaint& f) {
  return {f.cx.opacity, encodes_colors(f.px)};
}

UVec4 packed_fade(const ContentPaintCx& cx) {
  return pack_clip_fade(cx.clip_fade, cx.clip);
}

OverlayFrame overlay_frame(const FieldPaint& f) {
  return {f.place, f.px.metrics.scale_factor, f.cx.clip, packed_fade(f.cx)};
}

// Valid only for a node that has a text; the optional is not tested here.
const TextSpec& spec_of(const FieldPaint& f) {
  return **f.node.text;
}

bool single_line(const EditBuffer& buffer) {
  return buffer.single_line();
}

// The old text's alpha while a flight carries it away.
float flight_source_alpha(const TextFlight& flight, double now, bool reduced_motion) {
  const float p = text_flight_progress(flight, now, reduced_motion);
  if (reduced_motion) return 1.0f - p;
  // The old text is gone at a quarter of the flight when the heights differ by more than 2, else
  // at 0.4 of it. At p = 0.3 the first gives -0.2 and the second 0.25; results below zero are not
  // clamped, so callers compare with zero.
  if (std::abs(flight.destination.height - flight.source.height) > 2.0f) return 1.0f - 4.0f * p;
  return 1.0f - p / 0.4f;
}

// An empty field whose first paragraph is a list item, a quote or a code
// block shows its hint where that paragraph's text would start, in device
// pixels.
float hint_indent(const FieldPaint& f) {
  const std::vector<BlockStyle>& blocks = f.buffer().blocks;
  if (blocks.empty()) return 0.0f;
  // The unit is rounded to whole device pixels before the node's scale is applied: 18.5 at device
  // scale 1.5 becomes 28, and 14 at a node scale of 0.5.
  const float unit = block_indent(blocks.front(), spec_of(f).style.size).unit;
  return std::round(unit * f.px.metrics.scale_factor) * f.place.scale;
}

// The placeholder at a device scale, wrapped inside the field (less its
// indent) unless the field is single-line; a text that cannot be selected
// keeps its line limit for its hint too.
TextLayout shape_placeholder(const FieldPaint& f) {
  const TextSpec& spec = spec_of(f);
  ShapeRequest request;
  request.text = f.field.placeholder;
  request.style = shaping_style(spec);
  request.scale = f.px.metrics.scale_factor;
  if (spec.selectable == 0) request.line_limit = spec.line_limit;
  request.alignment = layout_alignment(spec);
  if (single_line(f.buffer())) {
    request.no_wrap = true;
  } else {
    // The layout is scaled by the node when it is placed, so the wrap width is divided by that
    // scale: 320 free pixels at scale 2 wrap at 160. The two lower bounds keep the width positive
    // and the division finite in a collapsed field.
    request.max_width =
        std::max(f.right_limit - f.left - hint_indent(f), 1.0f) / std::max(f.place.scale, 0.0001f);
  }
  return f.px.text->shape(request);
}

// A selectable field's hint set in the other direction than the field
// mirrors the field's paddings: the right padding takes the left one's
// place, and the other way round.
float mirrored_padding_shift(const FieldPaint& f, const textlayout::Layout& hint) {
  // With insets of 8 on the left and 20 on the right and k = 2, the hint moves 24 pixels to the
  // right; a larger left inset moves it left.
  if (spec_of(f).selectable == 0 || hint.rtl == (f.node.rtl != 0)) return 0.0f;
  const float k = f.place.scale * f.px.metrics.scale_factor;
  return (f.node.insets[2] - f.node.insets[0]) * k;
}

// A wrapped hint's layout aligns its lines inside the field less its
// indent, which stands before a left-to-right hint. An unwrapped hint is
// placed as the field's empty text would be, its indent on its start side.
float placeholder_x(const FieldPaint& f, const textlayout::Layout& hint) {
  const float shift = mirrored_padding_shift(f, hint);
  const float indent = hint_indent(f);
  if (!single_line(f.buffer())) return f.left + shift + (hint.rtl ? 0.0f : indent);
  // Rounds the width up to 1/64 pixel. Taking off 0.001 first keeps float noise from adding a
  // step: 10.0005 gives 10, where a plain round-up would give 10.0156.
  const float width = std::ceil((hint.width * f.place.scale - 0.001f) * 64.0f) / 64.0f;
  const float left = f.left + (hint.rtl ? 0.0f : indent);
  const float right = f.right_limit - (hint.rtl ? indent : 0.0f);
  return align_block(spec_of(f).align, hint.rtl, width, left, right) + shift;
}

// The caret colour: the field's accent when the application gave one,
// else the colour of its text.
Color caret_color(const FieldPaint& f) {
  if (f.field.accent_colors_set != 0) return f.field.accent_colors[0];
  return f.content_color;
}

}  // namespace

const EditBuffer& FieldPaint::buffer() const {
  return field.display_buffer;
}

const EditField* edit_field_of(const RetainedNode& node) {
  // The result points into the node's semantics and must not be kept longer than they live.
  if (!node.semantics || !(*node.semantics)->edit_field) return nullptr;
  return &*(*node.semantics)->edit_field;
}

bool flight_hides_field(const PaintCx& px, const RetainedNode& node) {
  std::optional<std::string_view> key;
  if (node.key) key = *node.key;
  return std::any_of(
      px.paint.text_flights.begin(), px.paint.text_flights.end(), [&](const TextFlight& f) {
        return key_path_matches(f.source_path, node.path, key) &&
               flight_source_alpha(f, px.motion.clock, px.motion.reduced_motion != 0) > 0.0f;
      });
}

FieldScroll field_scroll(const RetainedNode& node, const EditBuffer& buffer,
                         const ContentPaintCx& cx, float left, float right_limit) {
  if (!single_line(buffer) || !node.measured_text || !node.text) return {};
  // Only a text measured as one TextLayout scrolls; any other kind of measured text gets no offset
  // and no clip.
  const auto* layout = std::get_if<TextLayout>(&*node.measured_text);
  if (layout == nullptr) return {};
  FieldScroll out;
  out.offset = cx.field_shift;
  // The offset applies whether or not the text overflows, the clip only when it does. A layout 150
  // wide at scale 2 needs 300 pixels; in a field from 20 to 220 it is cut to that span, or less
  // where the node's clip is tighter. The top and bottom edges stay those of the node's clip.
  if ((*layout)->width * cx.scale > right_limit - left) {
    out.glyph_clip =
        Vec4{std::max(cx.clip.x, left), cx.clip.y, std::min(cx.clip.z, right_limit), cx.clip.w};
  }
  return out;
}

void paint_placeholder(const FieldPaint& f, std::uint64_t& draw_items) {
  // Shaping dereferences the text context, so without one there is no hint.
  if (!f.shows.placeholder || !f.px.text) return;
  const TextLayout hint = shape_placeholder(f);
  ContentPaintState& state = f.px.paint.content;
  // With an unbounded band and culling off, the hint does not depend on which part of the node the
  // walk found visible.
  NodeGlyphs glyphs{
      .text = *f.px.text,
      .images = f.px.paint.images,
      .out = f.px.paint.display_list.instances,
      .cache = state.glyph_runs,
      .scaled_texts = state.scaled_texts,
      .quads = state.quads,
      .node_id = f.node.node_id,
      .colors = {.content = f.field.placeholder_color,
                 .selected = std::nullopt,
                 .span_colors = {},
                 .links = {},
                 .opacity = f.cx.opacity,
                 .encode = encodes_colors(f.px)},
      .reveal = nullptr,
      .now = 0.0,
      .origin_x = placeholder_x(f, *hint),
      .origin_y = f.place.y,
      .node_scale = f.place.scale,
      .raster_scale = f.raster_scale,
      .device_scale = f.px.metrics.scale_factor,
      .raster_mode = f.cx.raster_mode,
      .shift = f.shift,
      .clip = f.cx.clip,
      .fade = f.cx.clip_fade,
      .band_top = -kInf,
      .band_bottom = kInf,
      .band_margin = 0.0f,
      .direct = true,
      .flight_destination = false,
      .cull = false,
      .cull_clip = std::nullopt,
      .draw_items = draw_items,
  };
  paint_paragraph_glyphs(glyphs, {.layout = hint, .view = nullptr, .top = 0.0f, .runs = {}});
}

// Has to run before the field's glyphs are painted, since they need the returned range to pick
// their colour.
std::optional<SelectedText> paint_field_selection(const FieldPaint& f) {
  if (!f.shows.selection) return std::nullopt;
  const FieldSelection sel = field_selection(f.buffer());
  const std::vector<DisplayRange> shown = f.buffer().display_ranges(sel.start, sel.end);
  if (shown.empty()) return std::nullopt;
  const std::string& text = spec_of(f).text;
  // The displayed ranges are joined from the first start to the last end: 2 to 5 and 6 to 9 in a
  // text of 8 bytes become 2 to 8. The start is limited first because std::clamp needs a lower
  // bound no greater than its upper one.
  const std::uint64_t start = std::min<std::uint64_t>(shown.front().start, text.size());
  const std::uint64_t end = std::clamp<std::uint64_t>(shown.back().end, start, text.size());
  const SelectionPlacement at{
      .origin = {f.place.x + f.shift[0], f.place.y + f.shift[1]},
      .scale = f.place.scale,
      .fill = srgb_encode_color(f.selection_colors.highlight, f.cx.opacity, encodes_colors(f.px)),
      .clip = f.cx.clip,
      .fade = f.cx.clip_fade};
  push_selection_rects(f.px.paint.display_list, f.text, text, start, end, std::nullopt, at);
  // The highlight is already drawn at this point; an empty result only means that the glyphs keep
  // their own colours.
  if (!f.selection_colors.selected_text) return std::nullopt;
  return SelectedText{start, end, *f.selection_colors.selected_text};
}

void paint_composition(const FieldPaint& f) {
  if (!f.shows.underlines) return;
  const std::string& text = spec_of(f).text;
  // Clause offsets count from the composition's start, so with a start of 5 a clause from 2 to 4
  // covers bytes 7 to 9 of the displayed text. A clause that yields several rectangles gets an
  // underline for each.
  const std::uint64_t start = composition_start(f.buffer(), text);
  std::vector<ClauseBox> boxes;
  for (const CompositionClause& clause : composition_clauses(f.buffer())) {
    const std::uint64_t from = std::min<std::uint64_t>(start + clause.start, text.size());
    const std::uint64_t to = std::min<std::uint64_t>(start + clause.end, text.size());
    for (const SelectionRect& r : paragraphs_selection_rects(f.text, from, to)) {
      boxes.push_back({static_cast<float>(r.x0), static_cast<float>(r.x1), static_cast<float>(r.y1),
                       clause.selected != 0});
    }
  }
  push_composition_underlines(f.px.paint.display_list, boxes, overlay_frame(f), f.content_color,
                              paint_colors(f));
}

void paint_spelling(const FieldPaint& f) {
  if (!f.shows.spelling) return;
  const EditBuffer& buffer = f.buffer();
  // Results are looked up for the buffer's own text, so these ranges are buffer offsets. The word
  // at the caret is dropped while they still are, because the caret is one too; only then are they
  // mapped to the displayed text.
  const std::vector<ByteSpan> misspelled = spell_results_for(f.px, buffer.text);
  const std::uint64_t size = spec_of(f).text.size();
  std::vector<MarkBox> boxes;
  for (const ByteSpan& range : marked_misspellings(misspelled, buffer)) {
    for (const DisplayRange& shown : buffer.display_ranges(range.start, range.end)) {
      const std::uint64_t from = std::min<std::uint64_t>(shown.start, size);
      const std::uint64_t to = std::clamp<std::uint64_t>(shown.end, from, size);
      for (const SelectionRect& r : paragraphs_selection_rects(f.text, from, to))
        boxes.push_back({static_cast<float>(r.x0), static_cast<float>(r.x1), r.baseline});
    }
  }
  push_spelling_marks(f.px.paint.display_list, boxes, overlay_frame(f), paint_colors(f));
}

void paint_field_caret(const FieldPaint& f) {
  if (!f.shows.caret) return;
  // The rectangle is used as the walk gave it, with no scroll, scale or shift added here.
  push_caret(f.px.paint.display_list, f.cx.caret_rect, caret_color(f), paint_colors(f), f.cx.clip,
             packed_fade(f.cx));
}

}  // namespace tarn
