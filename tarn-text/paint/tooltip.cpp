/*
 * Measures a tooltip's text, places it by its anchor and appends its shadows, panel, labels and
 * key caps to the display list. Measuring and placing work in points, while shaped layouts and
 * painting use device pixels, so the device scale is divided out or multiplied in at each
 * crossing. Painting starts from unscaled pixel positions and maps them about the pivot last, so
 * the appear and leave scale never affects layout.
 */
#include "tarn-text/paint/tooltip.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "platform/textlayout/layout.h"
#include "tarn-text/paint/text_records.h"

namespace tarn {

namespace {

constexpr char kRowSeparator = '\x1e';
constexpr char kCellSeparator = '\x1f';

// The result has at least one part, even for empty text, so callers may read the first element
// unchecked. Neighbouring separators give empty parts. The views point into the given text and
// must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (;;) {
    size_t at = text.find(separator, from);
    parts.push_back(
        text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

TextStyle text_style(float size, float weight, float line_height) {
  TextStyle style;
  style.font_size = size;
  style.weight = weight;
  style.line_height = line_height;
  return style;
}

// Shaping at the device scale makes the layout's width and height device pixels, and max_width
// must be in the same unit. Without a maximum the text stays on one line.
TextLayout shape_plain(TextContext& cx, const TextStyle& style, std::string_view text, float scale,
                       std::optional<float> max_width) {
  ShapeRequest r;
  r.text = text;
  r.style = style;
  r.scale = scale;
  r.max_width = max_width;
  r.no_wrap = !max_width;
  return cx.shape(r);
}

}  // namespace

// The mapping follows ICU's default locale and can change the length: "ß" becomes "SS". A cap must
// therefore be converted before it is shaped and measured.
std::string upper_case(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  s.toUpper().toUTF8String(out);
  return out;
}

TooltipStyle automatic_tooltip_style(bool dark) {
  // One grey, t, serves text, caps and label at different alphas, so a cap's fill is a faint tint
  // of the label colour; p is the panel's grey.
  float t = dark ? 0.93f : 0.11f, p = dark ? 0.17f : 0.98f;
  TooltipStyle style;
  style.label_style = text_style(12, 400, 16);
  style.cap_style = text_style(11, 500, 11);
  style.cap_fill = {t, t, t, 0.08f};
  style.cap_text_color = {t, t, t, 0.7f};
  style.border_color = dark ? SpanColor{1, 1, 1, 0.14f} : SpanColor{0, 0, 0, 0.16f};
  style.panel_fill = {p, p, p, 1};
  style.label_color = {t, t, t, 1};
  return style;
}

TooltipLayout measure_tooltip(TextContext& cx, const TooltipStyle& style, std::string_view text,
                              float s, float window_width) {
  TooltipLayout out;
  float c = style.content_width_limit.value_or(window_width - 2 * style.window_margin -
                                               2 * style.horizontal_padding);
  // Without a limit, a 200 point window with the default margin 4 and padding 7 leaves 178 points.
  // The floor of 1 keeps a tiny window from giving a zero or negative wrap width.
  c = std::max(c, 1.0f);
  out.label_wrap = c;
  float widest = 0, height = 0;
  std::vector<std::string_view> rows = split(text, kRowSeparator);
  for (std::string_view row_text : rows) {
    std::vector<std::string_view> cells = split(row_text, kCellSeparator);
    TooltipRow row;
    for (size_t i = 1; i < cells.size(); ++i) {
      std::string cell = style.upper_case_caps ? upper_case(cells[i]) : std::string(cells[i]);
      TextLayout layout = shape_plain(cx, style.cap_style, cell, s, std::nullopt);
      // A cap is never narrower than cap_size. A 13 pixel layout at scale 2 rounds up to 7 points,
      // padding makes it 15, and the default minimum raises it to 16.
      float width = std::max(style.cap_size, std::ceil(layout->width / s) + 2 * style.cap_padding);
      row.caps.push_back({layout, width});
    }
    row.has_label = !cells[0].empty();
    // The check also keeps size() - 1 from wrapping round for a row without caps. The total
    // includes the gap to the label: two 16 point caps beside a label take 32 + 2 + 6 = 40 points
    // with the default gaps.
    if (!row.caps.empty()) {
      for (const TooltipCap& cap : row.caps)
        row.caps_width += cap.width;
      row.caps_width += static_cast<float>(row.caps.size() - 1) * style.cap_gap +
                        (row.has_label ? style.label_gap : 0);
    }
    if (row.has_label) {
      // Caps are measured first because the label wraps in the width they leave, which is kept to
      // at least one point.
      TextLayout label =
          shape_plain(cx, style.label_style, cells[0], s, std::max(c - row.caps_width, 1.0f) * s);
      row.label_width = std::ceil(label->width / s);
      row.label_height = std::ceil(label->height / s);
      row.label = label;
    }
    row.height = row.caps.empty() ? row.label_height : std::max(style.cap_size, row.label_height);
    widest = std::max(widest, row.label_width + row.caps_width);
    height += row.height;
    out.rows.push_back(std::move(row));
  }
  out.width = widest + 2 * style.horizontal_padding;
  out.height =
      height + static_cast<float>(rows.size() - 1) * style.row_gap + 2 * style.vertical_padding;
  return out;
}

PointRect place_tooltip(const TooltipStyle& style, std::array<float, 4> anchor,
                        std::optional<TooltipSide> side, float w, float h, float ww, float wh) {
  auto [l, t, r, b] = anchor;
  float m = style.window_margin;
  float x = (l + r - w) / 2, y = 0;
  // The tooltip flips above just when it overflows below and fits above; otherwise it stays below
  // for the final clamp to move. In a window 100 high with an anchor from 70 to 90, a height of 20
  // and the default gap and margin, y = 96 overflows and becomes 44.
  auto below = [&] {
    y = b + style.anchor_gap;
    if (y + h > wh - m && t - style.anchor_gap - h >= m) y = t - style.anchor_gap - h;
  };
  switch (side.value_or(TooltipSide::Below)) {
    case TooltipSide::Left:
      x = l - style.side_gap - w;
      if (x < m && r + style.side_gap + w <= ww - m) x = r + style.side_gap;
      y = (t + b - h) / 2;
      break;
    case TooltipSide::Right:
      x = r + style.side_gap;
      if (r + style.side_gap + w > ww - m && l - style.side_gap - w >= m)
        x = l - style.side_gap - w;
      y = (t + b - h) / 2;
      break;
    case TooltipSide::Above:
      y = t - style.side_gap - h;
      // The fallback replaces y altogether and measures from anchor_gap instead of side_gap.
      if (y < m) below();
      break;
    case TooltipSide::Below:
      below();
  }
  // The upper bound is never below the margin, so a tooltip too large for the window is pinned to
  // the left or top margin and overruns the opposite side.
  x = std::min(std::max(x, m), std::max(m, ww - w - m));
  y = std::min(std::max(y, m), std::max(m, wh - h - m));
  return {x, y, w, h};
}

TooltipPivot tooltip_pivot(const PointRect& p, std::array<float, 4> anchor, float s) {
  auto [l, t, r, b] = anchor;
  // Position and size are rounded separately to whole device pixels. The panel and rows are
  // painted from this rectangle, not from the one in points.
  TooltipPivot pivot{{std::round(p.x * s), std::round(p.y * s), std::round(p.width * s),
                      std::round(p.height * s)}};
  auto [x, y, wp, hp] = pivot.pixels;
  float middle_y = std::clamp((t + b) / 2 * s, y, y + hp);
  // A tooltip wholly right of the anchor pivots on its left edge, and one wholly left of it on its
  // right edge. The clamps keep the pivot on the tooltip after confinement to the window has
  // shifted it away from the anchor's middle.
  if (p.x >= r) {
    pivot.x = x;
    pivot.y = middle_y;
  } else if (l >= p.x + p.width) {
    pivot.x = x + wp;
    pivot.y = middle_y;
  } else {
    pivot.x = std::clamp((l + r) / 2 * s, x, x + wp);
    // An anchor bottom at 30 with the tooltip at 36 picks the top edge; a tooltip starting above
    // the anchor's bottom pivots on its own bottom edge.
    pivot.y = b > p.y ? y + hp : y;
  }
  return pivot;
}

namespace {

// The appear and leave scale: a point p of the tooltip is drawn at
// pivot + (p − pivot) × a, a size at size × a.
struct PivotScale {
  // The pivot maps to itself: with x = 100 and a = 0.5, a point at 120 lands at 110.
  float x = 0, y = 0, a = 1;

  [[nodiscard]] float map_x(float v) const { return x + (v - x) * a; }
  [[nodiscard]] float map_y(float v) const { return y + (v - y) * a; }
  [[nodiscard]] Vec4 map(const Vec4& r) const { return {map_x(r.x), map_y(r.y), r.z * a, r.w * a}; }
};

struct TooltipFills {
  Vec4 panel, border, label, cap, cap_text;
};

// Paints one tooltip. It keeps references to the runtime, style and layout, so these must outlive
// it. The paint methods append to a shared list, so the order they are called in is the stacking
// order: shadows, panel, rows.
class TooltipPainter {
 public:
  TooltipPainter(const TooltipRuntime& rt, const TooltipStyle& style, const TooltipLayout& layout,
                 const TooltipPivot& pivot, float opacity, float a)
      : rt_(rt),
        style_(style),
        layout_(layout),
        pixels_(pivot.pixels),
        pivot_{pivot.x, pivot.y, a},
        s_(rt.scale),
        opacity_(opacity),
        target_{rt.display_list, rt.context, rt.images, rt.quads},
        fills_{fill(style.panel_fill), fill(style.border_color), fill(style.label_color),
               fill(style.cap_fill), fill(style.cap_text_color)} {}

  void paint_shadows() const {
    Vec4 panel = pivot_.map(pixel_rect());
    float radius = style_.panel_radius * s_ * pivot_.a;
    for (const TooltipShadow& slot : style_.shadows) {
      // The negated comparison also skips a colour whose alpha is not a number.
      if (slot.kind == TooltipShadowKind::Empty || !(slot.color.a > 0)) continue;
      rt_.paint_shadow(rt_.display_list, {.slot = slot,
                                          .rect = panel,
                                          .radii = {radius, radius, radius, radius},
                                          .scale = s_,
                                          .opacity = opacity_,
                                          .srgb_blend = rt_.srgb_blend,
                                          .opaque = style_.panel_fill.a >= 1});
    }
  }

  void paint_panel() const {
    Instance panel = box_record(pivot_.map(pixel_rect()), style_.panel_radius * s_ * pivot_.a,
                                fills_.panel, kUnboundedClip, unclipped());
    panel.border = fills_.border;
    // A border that is set is at least one device pixel thick, and the tooltip's own scale does
    // not thin it. An unset width leaves the zero from box_record.
    if (style_.border_width) panel.params.x = std::max(1.0f, *style_.border_width * s_);
    rt_.display_list.push_back(panel);
  }

  void paint_rows() const {
    auto [x, y, wp, hp] = pixels_;
    float top = y + style_.vertical_padding * s_;
    float left = x + style_.horizontal_padding * s_;
    float right = x + wp - style_.horizontal_padding * s_;
    for (const TooltipRow& row : layout_.rows) {
      float label_x = left, caps_x = left;
      // In right-to-left layout the label ends at the right padding and the caps stand to its
      // left. caps_width already holds the label gap, so subtracting it leaves that gap between
      // them; the left-to-right branch has to add it explicitly.
      if (rt_.rtl_layout) {
        label_x = right - row.label_width * s_;
        caps_x = label_x - row.caps_width * s_;
      } else if (row.has_label) {
        caps_x = label_x + (row.label_width + style_.label_gap) * s_;
      }
      if (row.label) paint_label(row, label_x, top);
      paint_caps(row, caps_x, top);
      top += (row.height + style_.row_gap) * s_;
    }
  }

 private:
  void paint_label(const TooltipRow& row, float x, float top) const {
    const textlayout::Layout& label = **row.label;
    // A right-to-left label stands at the end of its wrapping width.
    if (label.rtl) x -= std::max(layout_.label_wrap - row.caps_width, 1.0f) * s_ - label.width;
    float y = top + std::round((row.height - row.label_height) / 2 * s_);
    paint_text(label, x, y, style_.label_color, fills_.label);
  }

  void paint_caps(const TooltipRow& row, float x, float top) const {
    for (const TooltipCap& cap : row.caps) {
      // The box snaps to whole pixels, but x advances unrounded below, so rounding errors do not
      // build up along the row. The snap precedes the pivot mapping, which may land between pixels
      // again.
      Vec4 rect{std::round(x), std::round(top + (row.height - style_.cap_size) / 2 * s_),
                std::round(cap.width * s_), std::round(style_.cap_size * s_)};
      rt_.display_list.push_back(box_record(pivot_.map(rect), style_.cap_radius * s_ * pivot_.a,
                                            fills_.cap, kUnboundedClip, unclipped()));
      // The cap's layout is already in device pixels, so it is centred in the rounded box without
      // another multiplication by the device scale.
      paint_text(*cap.layout, rect.x + std::round((rect.z - cap.layout->width) / 2),
                 rect.y + std::round((rect.w - cap.layout->height) / 2), style_.cap_text_color,
                 fills_.cap_text);
      x += (cap.width + style_.cap_gap) * s_;
    }
  }

  // Glyphs placed at (x, y) before the scale, drawn grown about the pivot.
  void paint_text(const textlayout::Layout& layout, float x, float y, const SpanColor& color,
                  const Vec4& fill) const {
    // The layout was shaped at the device scale, so the emission scale is the pivot's factor
    // alone. Position and size are then already final, and no quad mapping is passed.
    paint_layout_glyphs(target_, layout, pivot_.map_x(x), pivot_.map_y(y), pivot_.a,
                        {color, fill, kUnboundedClip, {}, std::nullopt});
  }

  [[nodiscard]] Vec4 pixel_rect() const { return {pixels_[0], pixels_[1], pixels_[2], pixels_[3]}; }
  [[nodiscard]] Vec4 fill(const SpanColor& c) const {
    return prepared_span_fill(c, opacity_, rt_.srgb_blend);
  }
  [[nodiscard]] static UVec4 unclipped() { return pack_clip_fade({}, kUnboundedClip); }

  const TooltipRuntime& rt_;
  const TooltipStyle& style_;
  const TooltipLayout& layout_;
  std::array<float, 4> pixels_;
  PivotScale pivot_;
  float s_, opacity_;
  TextPaintTarget target_;
  // Members are initialised in declaration order, and fill() reads rt_ and opacity_, so the fills
  // must stay declared after both.
  TooltipFills fills_;
};

bool automatic_style_is_dark(const TooltipRuntime& rt) {
  return rt.frame_background == FrameBackground::Undecided
             ? rt.appearance_dark
             : rt.frame_background == FrameBackground::Dark;
}

}  // namespace

PointRect paint_tooltip(const TooltipRuntime& rt, const TooltipRequest& request) {
  // Declared at function scope because the style reference, and the painter through it, may point
  // into this object until painting ends.
  std::optional<TooltipStyle> automatic;
  if (rt.style == nullptr) automatic = automatic_tooltip_style(automatic_style_is_dark(rt));
  const TooltipStyle& style = rt.style != nullptr ? *rt.style : *automatic;
  TooltipLayout layout =
      measure_tooltip(rt.context, style, request.text, rt.scale, rt.window_width);
  PointRect placed = place_tooltip(style, request.anchor, request.side, layout.width, layout.height,
                                   rt.window_width, rt.window_height);
  TooltipPivot pivot = tooltip_pivot(placed, request.anchor, rt.scale);
  TooltipPainter painter(rt, style, layout, pivot, request.opacity, request.scale);
  painter.paint_shadows();
  painter.paint_panel();
  painter.paint_rows();
  return placed;
}

}  // namespace tarn
