#include "tarn/runtime/paint/content/content.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/fatal.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn-text/lazy_paragraphs.h"
#include "tarn-text/paragraphs/style_runs.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/build/primitives/icon.h"
#include "tarn/runtime/paint/content/content_color.h"
#include "tarn/runtime/paint/content/field_paint.h"
#include "tarn/runtime/paint/content/glyph_runs.h"
#include "tarn/runtime/paint/content/image.h"
#include "tarn/runtime/paint/content/inline_items.h"
#include "tarn/runtime/paint/content/links.h"
#include "tarn/runtime/paint/content/node_icon.h"
#include "tarn/runtime/paint/content/placement.h"
#include "tarn/runtime/paint/content/selection.h"
#include "tarn/runtime/paint/content/text_boxes.h"
#include "tarn/runtime/paint/content/text_grid.h"
#include "tarn/runtime/paint/content/vector_shape.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/selection_rects.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/tree/text_alignment.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// The corner radius of span backgrounds, logical pixels; as link boxes.
constexpr float kSpanBoxRadius = 4.0f;

// A node's text as the text block draws it.
struct TextBlock {
  const TextSpec& spec;
  const EditField* field = nullptr;  // the node is an edit field
  TextPlacement place;
  float left = 0.0f;         // the node's left edge inside its padding
  float right_limit = 0.0f;  // the node's right edge inside its padding
  float raster_scale = 1.0f;
  float band_margin = 0.0f;  // in the text's units
  std::array<float, 2> shift{};
  Color color;
  std::vector<TextSpan> runs;  // the text's style runs over the displayed bytes
  std::vector<LinkPaint> links;
  const NodeTextRange* selection = nullptr;  // source bytes
  SelectionColors selection_colors;
  std::optional<Vec4> glyph_clip;  // a scrolled field culls its glyphs to its inside
};

// One paragraph to draw, or the single layout (`view` null).
struct VisibleParagraph {
  const TextLayout& layout;
  std::optional<ParagraphView> view;
  float top = 0.0f;
  std::vector<TextSpan> runs;
};

// The paragraphs of a text in view. A single layout, as every label is,
// stands alone rather than in a list of its own: a list would be a heap
// block for each text drawn.
struct VisibleText {
  std::optional<VisibleParagraph> single;
  std::vector<VisibleParagraph> paragraphs;

  [[nodiscard]] std::span<const VisibleParagraph> all() const {
    return single ? std::span<const VisibleParagraph>(&*single, 1) : paragraphs;
  }
};

// A band of the text's own units: [top, bottom].
struct TextBand {
  float top = -kInf;
  float bottom = kInf;
};

bool encodes_colors(const PaintCx& px) {
  return px.paint.srgb_colors == SrgbColors::On;
}

TextBand text_band(const ContentPaintCx& cx, const TextPlacement& place, float band_margin) {
  const float k = place.scale;
  if (k <= 0.0001f) return {};
  return {(cx.band_top - place.y) / k - band_margin, (cx.band_bottom - place.y) / k + band_margin};
}

// How far past the band, in the text's units, glyphs are still drawn: a
// pixel of the raster and two lines.
float glyph_band_margin(const PaintCx& px, float line_height, float raster_scale) {
  return 2.0f / raster_scale + 2.0f * line_height * px.metrics.scale_factor;
}

std::vector<TextSpan> displayed_runs(std::span<const TextSpan> runs,
                                     const std::optional<ByteRange>& cut) {
  std::vector<TextSpan> out(runs.begin(), runs.end());
  if (!cut) return out;
  for (TextSpan& r : out) {
    r.start = elided_offset(r.start, cut, false);
    r.end = std::max(elided_offset(r.end, cut, true), r.start);
  }
  return out;
}

std::span<const TextLink> links_of(const TextSpec& spec) {
  if (!spec.extras) return {};
  return (*spec.extras)->links;
}

std::span<const StyleSpan> span_colors_of(const TextSpec& spec) {
  if (!spec.extras) return {};
  return (*spec.extras)->style_spans;
}

TextBlock prepare_text_block(const PaintCx& px, std::uint32_t node, const ContentPaintCx& cx,
                             std::span<const NodeTextRange> selection) {
  const RetainedNode& n = px.tree.nodes[node];
  const TextSpec& spec = **n.text;
  const float raster_scale = content_raster_scale(cx);
  std::vector<TextSpan> runs = displayed_runs(spec.runs, n.text_cut);
  std::vector<LinkPaint> links =
      link_paint_records(links_of(spec), hovered_link(px, node), runs, spec.color, n.text_cut);
  const EditField* field = edit_field_of(n);
  TextPlacement place =
      text_placement(cx, {n.insets[0], n.insets[1]}, px.metrics.scale_factor, field != nullptr);
  const float left = place.x;
  const float right_limit = cx.box_max[0] - n.insets[2] * place.scale * px.metrics.scale_factor;
  place.x = aligned_text_start(n, left, right_limit, place.scale);
  return TextBlock{
      .spec = spec,
      .field = field,
      .place = place,
      .left = left,
      .right_limit = right_limit,
      .raster_scale = raster_scale,
      .band_margin = glyph_band_margin(px, text_line_height(spec), raster_scale),
      .shift = subpixel_shift(cx),
      .color = content_color(px.motion.scene, n.node_id, spec.color, std::nullopt, cx),
      .runs = std::move(runs),
      .links = std::move(links),
      // Edit fields draw their own selection.
      .selection =
          spec.selectable != 0 && field == nullptr ? first_range_of(selection, node) : nullptr,
      .selection_colors = selection_colors(spec, px.window.activity == WindowActivity::Active),
      .glyph_clip = std::nullopt,
  };
}

bool intersects(const Paragraph& p, const TextBand& band) {
  return p.top <= band.bottom && p.top + p.height >= band.top;
}

// Shapes the estimated paragraphs a long text shows in the band before
// they are drawn; asks for another frame while some stay estimated.
void lay_out_visible_paragraphs(const PaintCx& px, RetainedNode& n, const TextBand& band) {
  if (!n.measured_text) return;
  auto* list = std::get_if<SharedParagraphs>(&*n.measured_text);
  if (list == nullptr) return;
  auto unshaped_in_band = [&](const ParagraphList& l) {
    return std::any_of(l.paragraphs.begin(), l.paragraphs.end(),
                       [&](const Paragraph& p) { return !p.laid_out && intersects(p, band); });
  };
  if (!unshaped_in_band(**list)) return;
  VisibleLayout laid =
      layout_visible(*px.text, *list, kFrameFillBudget, band.top, band.bottom, 0.0f, px.text_clock);
  if (laid.state != 2) *list = laid.list;
  if (unshaped_in_band(**list)) px.paint.content.layout_pending = true;
}

std::optional<SelectedText> selected_text(const TextBlock& t, const RetainedNode& n) {
  if (t.selection == nullptr || !t.selection_colors.selected_text) return std::nullopt;
  const auto start = static_cast<std::uint32_t>(t.selection->start);
  const auto end = static_cast<std::uint32_t>(t.selection->end);
  const std::uint32_t shown = elided_offset(start, n.text_cut, false);
  return SelectedText{shown, std::max(elided_offset(end, n.text_cut, true), shown),
                      *t.selection_colors.selected_text};
}

// The flight draws the new text, fading it in as it arrives.
bool is_flight_destination(const PaintCx& px, const RetainedNode& n) {
  if (!n.key) return false;
  return std::ranges::any_of(px.paint.text_flights, [&](const TextFlight& f) {
    return key_path_matches(f.destination_path, n.path, *n.key);
  });
}

// The words of a node's text that are still fading in, if it reveals them.
const RevealPhase* reveal_of(const PaintCx& px, std::uint64_t node_id) {
  const auto& reveals = px.paint.loops.reveals;
  if (reveals.empty()) return nullptr;
  const auto found = reveals.find(node_id);
  return found != reveals.end() && found->second.words ? &found->second : nullptr;
}

NodeGlyphs node_glyphs(const PaintCx& px, const RetainedNode& n, const ContentPaintCx& cx,
                       const TextBlock& t, std::optional<SelectedText> field_selected,
                       std::uint64_t& draw_items) {
  const std::uint64_t node_id = n.node_id;
  ContentPaintState& state = px.paint.content;
  return NodeGlyphs{
      .text = *px.text,
      .images = px.paint.images,
      .out = px.paint.display_list.instances,
      .cache = state.glyph_runs,
      .scaled_texts = state.scaled_texts,
      .quads = state.quads,
      .node_id = node_id,
      .colors = {.content = t.color,
                 .selected = field_selected ? field_selected : selected_text(t, n),
                 .span_colors = span_colors_of(t.spec),
                 .links = t.links,
                 .opacity = cx.opacity,
                 .encode = encodes_colors(px)},
      .reveal = reveal_of(px, node_id),
      .now = px.motion.scene.store().owner_time(node_id),
      .origin_x = t.place.x,
      .origin_y = t.place.y,
      .node_scale = t.place.scale,
      .raster_scale = t.raster_scale,
      .device_scale = px.metrics.scale_factor,
      .raster_mode = cx.raster_mode,
      .shift = t.shift,
      .clip = cx.clip,
      .fade = cx.clip_fade,
      .band_top = cx.band_top,
      .band_bottom = cx.band_bottom,
      .band_margin = t.band_margin,
      .direct = t.spec.secure != 0 || (t.field != nullptr && t.field->display_buffer.secure),
      .flight_destination = is_flight_destination(px, n),
      .cull = true,
      .cull_clip = t.glyph_clip,
      .draw_items = draw_items,
      .slide_boxes = open_slide_text_boxes(px.paint.cycle.slides),
  };
}

ParagraphView paragraph_view(const ParagraphList& list, std::size_t i) {
  const Paragraph& p = list.paragraphs[i];
  return {&p.marks, p.start,  p.end,       i,          p.layout.get(),
          p.top,    p.height, p.direction, p.laid_out, list.spans_ordered,
          false};
}

// The paragraphs from the first whose bottom reaches the band to the last
// whose top is not below it.
std::pair<std::size_t, std::size_t> visible_paragraphs(const ParagraphList& list,
                                                       const TextBand& band) {
  const auto& ps = list.paragraphs;
  auto first = std::partition_point(
      ps.begin(), ps.end(), [&](const Paragraph& p) { return p.top + p.height < band.top; });
  auto end = std::partition_point(first, ps.end(),
                                  [&](const Paragraph& p) { return p.top <= band.bottom; });
  return {static_cast<std::size_t>(first - ps.begin()), static_cast<std::size_t>(end - ps.begin())};
}

VisibleText visible_text(const MeasuredText& measured, const TextBlock& t, const TextBand& band) {
  VisibleText out;
  if (const auto* layout = std::get_if<TextLayout>(&measured)) {
    out.single.emplace(VisibleParagraph{*layout, std::nullopt, 0.0f, t.runs});
    return out;
  }
  const ParagraphList& list = *std::get<SharedParagraphs>(measured);
  auto [first, end] = visible_paragraphs(list, band);
  for (std::size_t i = first; i < end; ++i) {
    const ParagraphView view = paragraph_view(list, i);
    out.paragraphs.push_back({list.paragraphs[i].layout, view, list.paragraphs[i].top,
                              paragraph_style_runs(view, t.runs)});
  }
  return out;
}

// A text whose glyphs are all it draws: one layout, not a field, with no
// selection or marks, links, inline items or span boxes. The tree's summary
// answers for the field, and the node for its text records where the
// flatten found them so, as this is asked of every far text: its records
// are long out of the cache.
bool draws_glyphs_alone(const RetainedTree& tree, std::uint32_t index) {
  const RetainedNode& n = tree.nodes[index];
  return std::holds_alternative<TextLayout>(*n.measured_text) &&
         !node_holds_edit_field(tree, index) &&
         (n.glyph_line_height || text_draws_glyphs_alone(**n.text));
}

// The line height of a text drawn by glyphs alone.
float glyph_line_height(const RetainedNode& n) {
  return n.glyph_line_height ? *n.glyph_line_height : text_line_height(**n.text);
}

// Whether the band reaches a line of the node's single layout, placed and
// widened as the text block places it and its glyphs widen it. The band
// reads only the placement's height and scale, so the text is not placed
// across: the test is asked of every far text node.
bool band_reaches_layout(const PaintCx& px, const RetainedNode& n, const ContentPaintCx& cx) {
  const TextPlacement place{.y = text_origin(cx, 1, n.insets[1], px.metrics.scale_factor, false),
                            .scale = text_scale(cx)};
  // The glyphs of a text at no scale (or none that compares) are looked
  // for without a band.
  if (!(place.scale > 0.0001f)) return true;
  const TextBand band =
      text_band(cx, place, glyph_band_margin(px, glyph_line_height(n), content_raster_scale(cx)));
  return band_reaches_lines(*std::get<TextLayout>(*n.measured_text), band.top, band.bottom);
}

// Boxes are collected at the device scale about the text's origin and
// drawn at the node's scale.
void scale_boxes(std::vector<DecorationRect>& boxes, const TextPlacement& place) {
  if (place.scale == 1.0f) return;
  for (DecorationRect& b : boxes) {
    b.x = place.x + (b.x - place.x) * place.scale;
    b.y = place.y + (b.y - place.y) * place.scale;
    b.width *= place.scale;
    b.height *= place.scale;
    b.radius *= place.scale;
    if (b.outline != 0) b.outline_width *= place.scale;
  }
}

void paint_text_boxes(const PaintCx& px, const RetainedNode& n, const ContentPaintCx& cx,
                      const TextBlock& t, std::span<const VisibleParagraph> paragraphs) {
  std::vector<DecorationRect> boxes;
  const float d = px.metrics.scale_factor;
  for (const VisibleParagraph& p : paragraphs) {
    const std::size_t first = boxes.size();
    build_span_decorations(*p.layout, p.runs, {}, kSpanBoxRadius, d, {t.place.x, t.place.y + p.top},
                           boxes);
    const auto start = static_cast<std::uint32_t>(p.view ? p.view->start : 0);
    for (std::size_t i = first; i < boxes.size(); ++i)
      boxes[i].last_byte += start;
  }
  push_link_boxes(text_ref_of(*n.measured_text), t.links, d, {t.place.x, t.place.y}, boxes);
  if (boxes.empty()) return;
  if (has_decoration_runs(t.runs) && boxes.size() > 1) sort_text_boxes(boxes);
  scale_boxes(boxes, t.place);
  push_text_boxes(px.paint.display_list.instances, boxes,
                  {.opacity = cx.opacity,
                   .encode = encodes_colors(px),
                   .shift = t.shift,
                   .reveal = reveal_of(px, n.node_id),
                   .now = px.motion.scene.store().owner_time(n.node_id),
                   .clip = cx.clip,
                   .fade = cx.clip_fade});
}

// After the text boxes: the icons of the text's inline spans, then their
// pictures.
void paint_inline_items(const PaintCx& px, const RetainedNode& n, const ContentPaintCx& cx,
                        const TextBlock& t, std::span<const VisibleParagraph> paragraphs) {
  if (!t.spec.extras || (*t.spec.extras)->inline_spans.empty()) return;
  const InlineItemPlace place{t.place.x, t.place.y, t.place.scale, t.shift};
  std::vector<PlacedInlineItem> items;
  for (const VisibleParagraph& p : paragraphs) {
    const auto first = static_cast<std::uint32_t>(p.view ? p.view->start : 0);
    std::ranges::move(
        placed_inline_items((*t.spec.extras)->inline_spans, {p.layout, first, p.top}, place),
        std::back_inserter(items));
  }
  const UVec4 fade = pack_clip_fade(cx.clip_fade, cx.clip);
  for (const PlacedInlineItem& item : items) {
    const InlinePayload& payload = *item.span->payload;
    if (payload.image || payload.icon == nullptr) continue;
    const float laid = item.box.w / item.node_scale;
    const auto pixels =
        static_cast<std::uint32_t>(std::max(std::round(t.raster_scale * laid), 1.0f));
    push_icon(*px.text, px.paint.icons, px.paint.display_list, px.motion.reduced_motion != 0,
              {.icon = payload.icon,
               .pixel_size = pixels,
               .exact_size = t.raster_scale * laid,
               .placement = {.x = item.box.x,
                             .y = item.box.y,
                             .size = item.box.w,
                             .tint = item.span->color.value_or(t.color),
                             .clip = cx.clip,
                             .fade = fade},
               .node_key = n.node_id,
               .frame_time = px.motion.clock},
              {.opacity = cx.opacity, .srgb_encode = encodes_colors(px)});
  }
  if (px.paint.images == nullptr) return;
  const InlineImageStyle style{.device_scale = px.metrics.scale_factor,
                               .opacity = cx.opacity,
                               .clip = cx.clip,
                               .fade = fade};
  for (const PlacedInlineItem& item : items) {
    if (item.span->payload->image)
      push_inline_image(px.paint.display_list, *px.paint.images, item, style);
  }
}

SelectionPlacement highlight_placement(const PaintCx& px, const ContentPaintCx& cx,
                                       const TextBlock& t, const Color& color) {
  return {.origin = {t.place.x + t.shift[0], t.place.y + t.shift[1]},
          .scale = t.place.scale,
          .fill = srgb_encode_color(color, cx.opacity, encodes_colors(px)),
          .clip = cx.clip,
          .fade = cx.clip_fade};
}

// Points: the selection's corners round by twice this, and a gap of forty
// times it still joins two selected pieces of one line.
constexpr float kSelectionCornerUnit = 1.0f;

// Text marks, then the selection, over a selectable text.
void paint_marks_and_selection(const PaintCx& px, std::uint32_t node, const RetainedNode& n,
                               const ContentPaintCx& cx, const TextBlock& t,
                               std::span<const NodeTextRange> marks) {
  if (t.spec.selectable == 0) return;
  const TextRef text = text_ref_of(*n.measured_text);
  std::optional<ByteSpan> cut;
  if (n.text_cut) cut = ByteSpan{n.text_cut->start, n.text_cut->end};
  const SelectionPlacement mark = highlight_placement(px, cx, t, mark_color(t.spec));
  for (const NodeTextRange& m : marks) {
    if (m.node == node)
      push_selection_rects(px.paint.display_list, text, t.spec.text, m.start, m.end, cut, mark);
  }
  if (t.selection == nullptr) return;
  SelectionPlacement at = highlight_placement(px, cx, t, t.selection_colors.highlight);
  at.corner_unit = kSelectionCornerUnit;
  push_selection_rects(px.paint.display_list, text, t.spec.text, t.selection->start,
                       t.selection->end, cut, at, HighlightJoin::Merged);
}

void paint_text_glyphs(NodeGlyphs& glyphs, std::span<const VisibleParagraph> paragraphs) {
  for (const VisibleParagraph& p : paragraphs) {
    paint_paragraph_glyphs(
        glyphs,
        {.layout = p.layout, .view = p.view ? &*p.view : nullptr, .top = p.top, .runs = p.runs});
  }
}

void record_painted_band(const PaintCx& px, std::uint64_t node_id, const MeasuredText& measured,
                         const TextBand& band) {
  if (!std::holds_alternative<SharedParagraphs>(measured)) return;
  px.paint.content.visible_bands[node_id] = ParagraphBand{band.top, band.bottom};
}

// A field's text moves left to keep its caret in view; the overlays are
// then drawn over the moved text.
std::optional<FieldPaint> prepare_field(const PaintCx& px, const RetainedNode& n,
                                        const ContentPaintCx& cx, TextBlock& t) {
  if (t.field == nullptr) return std::nullopt;
  const EditBuffer& buffer = t.field->display_buffer;
  const FieldScroll scroll = field_scroll(n, buffer, cx, t.left, t.right_limit);
  t.place.x -= scroll.offset;
  t.glyph_clip = scroll.glyph_clip;
  const bool hidden = flight_hides_field(px, n);
  return FieldPaint{
      .px = px,
      .node = n,
      .field = *t.field,
      .cx = cx,
      .text = text_ref_of(*n.measured_text),
      .place = t.place,
      .left = t.left,
      .right_limit = t.right_limit,
      .raster_scale = t.raster_scale,
      .shift = t.shift,
      .content_color = t.color,
      .selection_colors = t.selection_colors,
      .shows = field_overlays(buffer, !t.field->placeholder.empty(), hidden, cx.caret_on,
                              t.field->spellcheck != 0),
  };
}

void paint_text_block(const PaintCx& px, std::uint32_t node, const ContentPaintCx& cx,
                      std::span<const NodeTextRange> selection,
                      std::span<const NodeTextRange> marks, std::uint64_t& draw_items) {
  RetainedNode& n = px.tree.nodes[node];
  if (!n.text || !n.measured_text || !px.text) return;
  // Most texts of a long list lie out of the band and draw nothing: one
  // that would draw glyphs alone needs no colours, runs or boxes.
  if (draws_glyphs_alone(px.tree, node) && !band_reaches_layout(px, n, cx)) return;
  TextBlock t = prepare_text_block(px, node, cx, selection);
  const TextBand band = text_band(cx, t.place, t.band_margin);
  lay_out_visible_paragraphs(px, n, band);
  record_painted_band(px, n.node_id, *n.measured_text, band);
  const std::optional<FieldPaint> field = prepare_field(px, n, cx, t);
  std::optional<SelectedText> field_selected;
  if (field) {
    paint_placeholder(*field, draw_items);
    field_selected = paint_field_selection(*field);
    paint_composition(*field);
    paint_spelling(*field);
  }
  const VisibleText visible = visible_text(*n.measured_text, t, band);
  const std::span<const VisibleParagraph> paragraphs = visible.all();
  paint_text_boxes(px, n, cx, t, paragraphs);
  paint_inline_items(px, n, cx, t, paragraphs);
  paint_marks_and_selection(px, node, n, cx, t, marks);
  NodeGlyphs glyphs = node_glyphs(px, n, cx, t, field_selected, draw_items);
  paint_text_glyphs(glyphs, paragraphs);
  if (field) paint_field_caret(*field);
}

void paint_grid(const PaintCx& px, const RetainedNode& n, const ContentPaintCx& cx,
                std::uint64_t& draw_items) {
  if (!n.visual || !(*n.visual)->grid || !px.text) return;
  paint_text_grid(**(*n.visual)->grid, {.text = *px.text,
                                        .images = px.paint.images,
                                        .list = px.paint.display_list,
                                        .node_id = n.node_id,
                                        .rtl = n.rtl,
                                        .device_scale = px.metrics.scale_factor,
                                        .origin = cx.box_min,
                                        .content = cx.content_min,
                                        .clip = cx.clip,
                                        .fade = cx.clip_fade,
                                        .opacity = cx.opacity,
                                        .encode = encodes_colors(px),
                                        .draw_items = draw_items});
}

}  // namespace

bool node_has_content(const RetainedNode& node) {
  if (node.text) return true;
  if (!node.visual) return false;
  const ElVisual& v = **node.visual;
  return v.grid || v.shape || v.image || v.icon != nullptr;
}

bool content_draws_nothing(const PaintCx& px, std::uint32_t node, const ContentPaintCx& cx) {
  const RetainedNode& n = px.tree.nodes[node];
  if (n.visual) {
    // An icon is drawn in place of the text, after any grid, shape or
    // picture.
    const ElVisual& v = **n.visual;
    return !v.grid && !v.shape && !v.image && v.icon != nullptr && icon_draws_nothing(px, n, cx);
  }
  if (!n.text || !n.measured_text || !px.text) return true;
  return draws_glyphs_alone(px.tree, node) && !band_reaches_layout(px, n, cx);
}

void note_content_raster(const PaintCx& px, RasterMode mode) {
  if (mode == RasterMode::Quantized) px.paint.content.raster_flag = true;
}

void paint_content(const PaintCx& px, std::uint32_t node, const ContentPaintCx& cx,
                   std::span<const NodeTextRange> selection, std::span<const NodeTextRange> marks,
                   std::uint64_t& draw_items) {
  if (node >= px.tree.nodes.size())
    base::fatal(fmt::format("index out of bounds: node {} of {}", node, px.tree.nodes.size()));
  note_content_raster(px, cx.raster_mode);
  paint_grid(px, px.tree.nodes[node], cx, draw_items);
  paint_vector_shape(px, px.tree.nodes[node], cx);
  paint_node_image(px, px.tree.nodes[node], cx);
  if (!paint_node_icon(px, px.tree.nodes[node], cx))
    paint_text_block(px, node, cx, selection, marks, draw_items);
}

}  // namespace tarn
