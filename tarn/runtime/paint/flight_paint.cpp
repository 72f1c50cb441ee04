/*
 * Draws texts in flight from an old place to a new one by cross-fading two sets of glyph records.
 * paint_text_flights runs a FlightPaint for each flight, which finds the destination node, moves
 * the box between source and destination, and appends the old and then the new glyphs to the
 * display list. The old glyphs come from the flight's stored records, while the new ones are
 * emitted afresh from the node's measured text. It reads the bounds and clips in the current
 * display list, so the walk must have written those first. Finished flights are erased after all
 * have been drawn.
 */
#include "tarn/runtime/paint/flight_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/float_math.h"
#include "tarn-text/context.h"
#include "tarn-text/glyph_emission.h"
#include "tarn-text/paint/glyph_record.h"
#include "tarn-text/paragraphs/records.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/glyph_run_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/text_flights.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// A cross-fade this far along has ended (the largest f32 below 1).
constexpr float kCrossFadeEnd = 0.99999997f;
// Floor for the divisor in clip(), so a source box of zero width gives a finite ratio.
constexpr float kMinWidth = 0.01f;
// A height change past this hands the text over faster: the old text is
// gone before the new one wraps differently in view.
constexpr float kWrapChange = 2.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Nearest integer, halves away from zero.
float grid(float v, float steps) {
  // With 128 steps, 10.003 becomes 1280.384, rounds to 1280 and comes back as 10.0.
  return std::round(v * steps) / steps;
}

FlightRect lerp(const FlightRect& a, const FlightRect& b, float t) {
  return {base::lerp(a.x, b.x, t), base::lerp(a.y, b.y, t), base::lerp(a.width, b.width, t),
          base::lerp(a.height, b.height, t)};
}

FlightPlacement placement_of(const FlightRect& r) {
  return {r.x, r.y, r.width};
}

// The smallest glyph pen position and the largest one past its advance,
// device pixels; empty (max below min) for a text without glyphs.
struct InkExtent {
  float min = kInf;
  float max = -kInf;
};

// Widens the extent by each glyph's pen position and advance, not by its outline. A cluster's
// justification space moves the pen only after its glyphs, so space after the last glyph is not
// counted: from pen 5, clusters of advance 10 and 8 with 2 extra between them give 5 to 25.
void add_ink(const textlayout::Layout& layout, float top_x, InkExtent& ink) {
  for (const textlayout::Line& line : layout.lines) {
    for (std::uint32_t i = line.items.start; i < line.items.end; ++i) {
      const textlayout::LineItem& item = layout.line_items[i];
      if (item.kind != textlayout::LineItem::Kind::Run) continue;
      float pen = top_x + line.offset + line.indent + item.x;
      for (std::uint32_t c = item.clusters.start; c < item.clusters.end; ++c) {
        const textlayout::Cluster& cluster = layout.clusters[c];
        for (std::uint32_t g = cluster.glyphs.start; g < cluster.glyphs.end; ++g) {
          const textlayout::Glyph& glyph = layout.glyphs[g];
          ink.min = std::min(ink.min, pen);
          ink.max = std::max(ink.max, pen + glyph.advance);
          pen += glyph.advance;
        }
        pen += layout.justify_extra(line, cluster);
      }
    }
  }
}

InkExtent ink_extent(const MeasuredText& text) {
  InkExtent ink;
  if (const auto* layout = std::get_if<TextLayout>(&text)) {
    add_ink(**layout, 0.0f, ink);
    return ink;
  }
  for (const Paragraph& p : std::get<SharedParagraphs>(text)->paragraphs) {
    // A NaN top marks the first paragraph without a position; the ones after it are left out too.
    if (std::isnan(p.top)) break;
    add_ink(*p.layout, 0.0f, ink);
  }
  return ink;
}

// The height of the text's lines, device pixels.
float layout_height(const MeasuredText& text) {
  if (const auto* layout = std::get_if<TextLayout>(&text)) return (*layout)->height;
  float height = 0.0f;
  for (const Paragraph& p : std::get<SharedParagraphs>(text)->paragraphs)
    height += p.layout->height;
  return height;
}

float flight_line_height(const TextSpec& spec) {
  // The spec's line height is a multiple of the font size, so 1.5 at size 16 is 24 logical units;
  // zero or less selects the automatic height.
  const float size = spec.style.size;
  return spec.line_height > 0.0f ? spec.line_height * size : automatic_line_height(size);
}

// One flight's drawing this frame.
class FlightPaint {
 public:
  FlightPaint(const PaintCx& px, TextFlight& flight) : px_(px), f_(flight) {}

  // A flight whose destination is not in the tree waits for it; one whose
  // destination is no single-layout text ends undrawn.
  void run() {
    const std::optional<std::uint32_t> node =
        first_key_path_node(px_.tree.nodes, f_.destination_path);
    if (!node) return;
    const RetainedNode& n = px_.tree.nodes[*node];
    if (!n.text || !n.measured_text || !std::holds_alternative<TextLayout>(*n.measured_text)) {
      finished = true;
      return;
    }
    node_ = *node;
    // The order matters: move() aims at the destination just placed, and clip() blends by the
    // progress that fade() stores. Arrival is noted before drawing but does not skip it, so a
    // flight is still drawn in the frame that ends it.
    place_destination();
    move();
    finished = arrived();
    snap_current();
    fade();
    clip();
    draw_old_text();
    draw_new_text();
  }

  bool finished = false;

 private:
  [[nodiscard]] bool reduced() const { return px_.motion.reduced_motion != 0; }
  [[nodiscard]] float device_scale() const { return px_.metrics.scale_factor; }

  // Runs anew each frame, so the flight follows a destination whose layout or position changes on
  // the way. A node beyond the bounds table gets a zero rectangle.
  void place_destination() {
    const DisplayList& list = px_.paint.display_list;
    FlightRect bounds;
    if (node_ < list.painted_bounds.size()) {
      const Vec4& b = list.painted_bounds[node_];
      bounds = {b.x, b.y, b.z, b.w};
    }
    const RetainedNode& n = px_.tree.nodes[node_];
    const FlightTextBox box = flight_text_box(n, *n.measured_text, bounds, device_scale());
    f_.destination = box.box;
    origin_x_ = box.origin_x;
    origin_y_ = box.origin_y;
  }

  void move() {
    // Under reduced motion the box sits at the destination from the first frame, and only the
    // cross-fade plays.
    const float v = reduced() ? 1.0f : text_flight_progress(f_, px_.motion.time, false);
    f_.current = lerp(f_.source, f_.destination, v);
  }

  [[nodiscard]] bool arrived() const {
    if (reduced()) {
      return text_flight_progress(f_, px_.motion.time, true) >= kCrossFadeEnd;
    }
    // A settled track ends at minus infinity: at once.
    return px_.motion.time >= f_.progress.end;
  }

  // The last frames of a flight draw it at its destination's size exactly,
  // and every edge on the fine grid, so the text does not shimmer.
  void snap_current() {
    // The grid is 1/64 of a device pixel: at scale 2 that is 128 steps a logical unit, so a width
    // within 1/128 of the destination's takes it over.
    const float steps = 64.0f * device_scale();
    FlightRect& c = f_.current;
    if (std::abs(c.width - f_.destination.width) < 1.0f / steps) c.width = f_.destination.width;
    if (std::abs(c.height - f_.destination.height) < 1.0f / steps) c.height = f_.destination.height;
    const float x0 = grid(c.x, steps);
    const float y0 = grid(c.y, steps);
    // The far edges are rounded and the size derived from them; rounding the size instead could
    // leave the right and bottom edges off the grid.
    const float x1 = grid(c.x + c.width, steps);
    const float y1 = grid(c.y + c.height, steps);
    c = {x0, y0, x1 - x0, y1 - y0};
  }

  void fade() {
    p_ = text_flight_progress(f_, px_.motion.time, reduced());
    if (reduced()) {
      f_.source_alpha = 1.0f - p_;
      f_.destination_alpha = p_;
      return;
    }
    // At progress 0.2 a wrapping change gives the old text 0.2 and the new about 0.33, with the
    // old gone at 0.25 and the new full at 0.4. Otherwise they have 0.5 and 0.4, with the old gone
    // at 0.4 and the new full at 0.5.
    if (std::abs(f_.destination.height - f_.source.height) > kWrapChange) {
      f_.source_alpha = 1.0f - 4.0f * p_;
      f_.destination_alpha = (p_ - 0.1f) / 0.3f;
    } else {
      f_.source_alpha = 1.0f - p_ / 0.4f;
      f_.destination_alpha = 2.0f * p_;
    }
    // The ramps overshoot by design of their slopes: at progress 1 the faster pair gives -3 and 3
    // before this.
    f_.source_alpha = std::clamp(f_.source_alpha, 0.0f, 1.0f);
    f_.destination_alpha = std::clamp(f_.destination_alpha, 0.0f, 1.0f);
  }

  // The old clip travels with the text and opens up to the whole window;
  // without motion the new text keeps its parent's clip.
  void clip() {
    const float w = px_.metrics.logical_width;
    const float h = px_.metrics.logical_height;
    if (reduced()) {
      Vec4 c = kUnboundedClip;
      const std::optional<std::uint32_t> parent = px_.tree.nodes[node_].parent;
      if (parent && *parent < px_.paint.display_list.records.size()) {
        const SoftClip& soft = px_.paint.display_list.records[*parent].clip.visible;
        // The parent's record holds device pixels, while flights work in logical units, so the
        // clip and its fade widths are divided by the scale.
        const float s = device_scale();
        c = {soft.clip.x / s, soft.clip.y / s, soft.clip.z / s, soft.clip.w / s};
        parent_fades_ = {soft.fade_widths.x / s, soft.fade_widths.y / s, soft.fade_widths.z / s,
                         soft.fade_widths.w / s};
      }
      f_.current_clip = {std::clamp(c.x, 0.0f, w), std::clamp(c.y, 0.0f, h),
                         std::clamp(c.z, 0.0f, w), std::clamp(c.w, 0.0f, h)};
      return;
    }
    const FlightRect& src = f_.source;
    const FlightRect& cur = f_.current;
    // One ratio, taken from the widths, scales the clip on both axes. With a source 100 wide and
    // now 150, a clip edge 10 left of the text travels 15 left of it. The clip's z and w are its
    // right and bottom edges, not sizes.
    const float k = cur.width / std::max(src.width, kMinWidth);
    const Vec4& sc = f_.source_clip;
    const Vec4 carried{cur.x + (sc.x - src.x) * k, cur.y + (sc.y - src.y) * k,
                       cur.x + (sc.z - src.x) * k, cur.y + (sc.w - src.y) * k};
    f_.current_clip = {base::lerp(carried.x, 0.0f, p_), base::lerp(carried.y, 0.0f, p_),
                       base::lerp(carried.z, w, p_), base::lerp(carried.w, h, p_)};
  }

  void draw_old_text() {
    if (!(f_.source_alpha > 0.0f)) return;
    const FlightPlacement from = placement_of(f_.source);
    // Under reduced motion the old text stays where it was, under its own clip, and only fades.
    const FlightPlacement to = reduced() ? from : placement_of(f_.current);
    const Vec4& clip = reduced() ? f_.source_clip : f_.current_clip;
    std::vector<Instance>& out = px_.paint.display_list.instances;
    for (const Instance& r : f_.source_instances)
      out.push_back(remap_instance(r, from, to, f_.source_scale, f_.source_alpha, clip, {}));
  }

  void draw_new_text() {
    std::vector<Instance>& glyphs = px_.paint.content.flight_glyphs;
    // The buffer is shared by all flights and text_glyph_instances only appends, so without this a
    // flight would draw the previous one's glyphs again.
    glyphs.clear();
    text_glyph_instances(px_, node_, origin_x_, origin_y_, glyphs);
    // The glyphs are laid out at the destination, so that box is the starting placement and the
    // current one the target.
    const FlightPlacement from = placement_of(f_.destination);
    const FlightPlacement to = placement_of(f_.current);
    const std::array<float, 4> fades = reduced() ? parent_fades_ : std::array<float, 4>{};
    const float s = device_scale();
    std::vector<Instance>& out = px_.paint.display_list.instances;
    for (const Instance& r : glyphs)
      out.push_back(remap_instance(r, from, to, s, f_.destination_alpha, f_.current_clip, fades));
  }

  PaintCx px_;
  // Refers into the flights vector, so nothing may be added to or erased from it while this object
  // is in use.
  TextFlight& f_;
  std::uint32_t node_ = 0;
  float origin_x_ = 0.0f, origin_y_ = 0.0f;
  float p_ = 0.0f;
  std::array<float, 4> parent_fades_{};
};

}  // namespace

std::optional<std::uint32_t> first_key_path_node(std::span<const RetainedNode> nodes,
                                                 std::string_view key_path) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& n = nodes[i];
    const std::optional<std::string_view> key =
        n.key ? std::optional<std::string_view>(*n.key) : std::nullopt;
    if (key_path_matches(key_path, n.path, key)) return i;
  }
  return std::nullopt;
}

// Returns the box around the glyphs together with the origin the text is drawn from. Ink and
// layout heights are device pixels, bounds and insets logical units. At scale 2, ink from 4 to 204
// with a content edge at 10 gives x 12 and width 100, cut at the content's right edge.
FlightTextBox flight_text_box(const RetainedNode& node, const MeasuredText& text,
                              const FlightRect& bounds, float device_scale) {
  const float s = device_scale;
  const auto [left_inset, top_inset, right_inset, bottom_inset] = node.insets;
  const InkExtent ink = ink_extent(text);
  // The layout's lines carry their alignment, so the text is drawn from the
  // content box's left edge as the walk draws it.
  const float left = bounds.x + left_inset;
  const float right = bounds.x + bounds.width - right_inset;
  // The taller of the spec's line and the laid-out text counts: 48 against 50.4 device pixels
  // gives 51 after rounding up, or 25.5 logical units at scale 2.
  float line = std::max(flight_line_height(**node.text) * s, layout_height(text));
  // Text is not laid on the fine grid here, so its line ends on a whole pixel.
  line = std::ceil(line) / s;
  // Without glyphs the extent keeps its infinities, which must not reach the box.
  const bool empty = ink.max < ink.min;
  FlightTextBox out;
  out.box.x = empty ? 0.0f : ink.min / s + left;
  out.box.y = bounds.y + top_inset;
  out.box.width =
      empty ? 0.0f : std::max(std::min((ink.max - ink.min) / s, right - out.box.x), 0.0f);
  out.box.height = std::min(line, bounds.height - top_inset - bottom_inset);
  // The origin is the content edge, not the ink's left edge: the glyph positions already include
  // their offset, which would otherwise be added twice.
  out.origin_x = left;
  out.origin_y = out.box.y;
  return out;
}

void text_glyph_instances(const PaintCx& px, std::uint32_t index, float x, float y,
                          std::vector<Instance>& out) {
  if (!px.text) return;
  const RetainedNode& n = px.tree.nodes[index];
  // The caller must have checked that the node has both text and measured text, as run() does
  // before drawing.
  const TextSpec& spec = **n.text;
  TextContext& text = *px.text;
  const float s = px.metrics.scale_factor;
  std::vector<GlyphQuad>& quads = px.paint.content.quads;
  quads.clear();
  text.set_paint_colors(SpanColor{spec.color.r, spec.color.g, spec.color.b, spec.color.a}, {});
  if (const auto* layout = std::get_if<TextLayout>(&*n.measured_text)) {
    emit_glyph_run(text, **layout, x * s, y * s, s, false, -kInf, kInf, quads);
  } else {
    // Each laid-out paragraph below the last, as the text draws them; the
    // estimated ones draw nothing yet.
    for (const Paragraph& p : std::get<SharedParagraphs>(*n.measured_text)->paragraphs) {
      if (std::isnan(p.top)) break;
      if (p.laid_out)
        emit_glyph_run(text, *p.layout, x * s, (y + p.top) * s, s, false, -kInf, kInf, quads);
    }
  }
  // Glyphs are built here without the flight's fade or clip; draw_new_text passes those to
  // remap_instance.
  const Vec4 fill = srgb_encode_color(spec.color, 1.0f, px.paint.srgb_colors == SrgbColors::On);
  for (const GlyphQuad& q : quads) {
    if (const std::optional<Instance> r =
            glyph_quad_draw_item(q, text, px.paint.images, fill, kUnboundedClip, {}))
      out.push_back(*r);
  }
}

bool paint_text_flights(const PaintCx& px) {
  std::vector<TextFlight>& flights = px.paint.text_flights;
  if (flights.empty()) return false;
  // Flights are only marked in the loop and erased afterwards, so indices and references stay
  // valid while drawing.
  std::vector<bool> finished(flights.size(), false);
  for (std::size_t i = 0; i < flights.size(); ++i) {
    FlightPaint paint(px, flights[i]);
    paint.run();
    finished[i] = paint.finished;
  }
  // Erasing from the back keeps the lower indices in step with the marks: with 1 and 3 finished, 3
  // goes first and 1 is still in its place.
  for (std::size_t i = flights.size(); i-- > 0;)
    if (finished[i]) flights.erase(flights.begin() + static_cast<std::ptrdiff_t>(i));
  // No spring moves a flight's records.
  DisplayList& list = px.paint.display_list;
  if (px.paint.pass.owner_tags) list.spring_ids.resize(list.instances.size(), 0);
  // Flights still waiting for their destination node count as well, although they drew nothing.
  return !flights.empty();
}

}  // namespace tarn
