/*
 * Builds the window's own caption buttons as elements, each with a glyph drawn as a shape.
 * caption_row picks the kinds and rounds the button size to whole device pixels; each button then
 * takes its colours from the caption state, its glyph box from caption_glyph and its drawing from
 * glyph_shape. Glyphs are worked out in device pixels and divided by the device scale at the end,
 * so straight edges can lie on the pixel grid. A press changes no state here: the handler leaves
 * its request in the HandlerCx.
 */
#include "tarn/runtime/commit/caption_button.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/states/handler_cx.h"

namespace tarn {
namespace {

// Halves away from zero, as the window system rounds pixel sizes.
float round_half_away(float v) {
  return std::round(v);
}

constexpr float kButtonPixels = 46.0f;
// These alphas are factors: faded multiplies them onto the colour's own alpha, so a glyph at alpha
// 0.5 gets a hover wash of about 0.05.
constexpr float kDisabledAlpha = 92.0f / 255.0f;
constexpr float kHoverAlpha = 26.0f / 255.0f;
constexpr float kPressAlpha = 0.2f;
constexpr float kClosePressAlpha = 152.0f / 255.0f;
constexpr Color kCloseRed{0.8075f, 0.0058f, 0.0169f, 1.0f};
constexpr Color kNoBackground{0.0f, 0.0f, 0.0f, 0.0f};
// The focus ring: its width, and how far inside the button's edge it lies.
constexpr float kRingWidth = 2.0f;
constexpr float kRingInset = 3.0f;

// `c` with its alpha times `factor`.
Color faded(Color c, float factor) {
  c.a *= factor;
  return c;
}

bool enabled(const CaptionState& state, CaptionButton button) {
  switch (button) {
    case CaptionButton::Minimise:
      return state.minimise_box;
    case CaptionButton::Maximise:
      return state.maximise_box;
    case CaptionButton::Close:
      break;
  }
  return true;
}

// A square outline from `x0`, `y0` of side `side`, its corners rounded by
// `radius`; the arcs are three segments each, enough at glyph sizes.
std::vector<Point> rounded_square(float x0, float y0, float side, float radius) {
  radius = std::clamp(radius, 0.0f, side / 2.0f);
  const std::array<Point, 4> centres{
      Point{x0 + side - radius, y0 + radius}, Point{x0 + side - radius, y0 + side - radius},
      Point{x0 + radius, y0 + side - radius}, Point{x0 + radius, y0 + radius}};
  std::vector<Point> points;
  constexpr int kSteps = 3;
  for (std::size_t corner = 0; corner < centres.size(); ++corner) {
    // Corners run clockwise from the top right, y pointing down: corner 0 sweeps from -90 to 0
    // degrees, corner 1 from 0 to 90. Each adds four points, 16 in all, and the straight sides
    // join one arc's end to the next one's start.
    const float start = (static_cast<float>(corner) - 1.0f) * std::numbers::pi_v<float> / 2.0f;
    for (int i = 0; i <= kSteps; ++i) {
      const float angle = start + static_cast<float>(i) * std::numbers::pi_v<float> / 2.0f / kSteps;
      points.push_back(Point{centres[corner].x + radius * std::cos(angle),
                             centres[corner].y + radius * std::sin(angle)});
    }
  }
  return points;
}

// The glyph's drawing in device pixels inside its `g.side` box.
Shape glyph_shape(CaptionButton button, bool maximised, const CaptionGlyph& g, float glyph_scale,
                  Color color) {
  const float w = g.side;
  const float s = g.stroke;
  const float half = s / 2.0f;
  const float radius = std::floor(1.5f * glyph_scale);
  Shape shape;
  switch (button) {
    case CaptionButton::Close:
      return std::move(shape)
          .stroke({{0.0f, 0.0f}, {w, w}}, false, 1.05f * s, false, color)
          .stroke({{w, 0.0f}, {0.0f, w}}, false, 1.05f * s, false, color);
    case CaptionButton::Minimise: {
      // The floor and the whole-number stroke keep the bar on whole pixels: in a 15-pixel box with
      // stroke 2 it fills from 7 to 9.
      const float top = std::floor(w / 2.0f);
      shape.items.emplace_back(
          ShapeFill{{{0.0f, top}, {w, top}, {w, top + s}, {0.0f, top + s}}, color});
      return shape;
    }
    case CaptionButton::Maximise:
      break;
  }
  if (!maximised) {
    // The path lies half a stroke in from each edge: with w 10 and s 1 it runs from 0.5 to 9.5, so
    // a stroke centred on it ends at the box's edges.
    return std::move(shape).stroke(rounded_square(half, half, w - s, radius), true, s, false,
                                   color);
  }
  // Restore: a front square at the bottom left and, behind it, the parts
  // of a second one that show above it and to its right.
  const float shift = 2.0f * glyph_scale;
  // At glyph scale 1, with w 10 and s 1, the front path spans 0.5 to 7.5 across and 2.5 to 9.5
  // down. The back one is an open line from (2.5, 2.5) on the front's top edge, round by (9.5,
  // 0.5), to (7.5, 7.5) on its right edge, so it never crosses the front square.
  const float side = w - shift;
  const float front_top = shift + half;
  const float front_right = side - half;
  return std::move(shape)
      .stroke(rounded_square(half, front_top, side - s, radius), true, s, false, color)
      .stroke({{shift + half, front_top},
               {shift + half, half},
               {w - half, half},
               {w - half, side - half},
               {front_right, side - half}},
              false, s, false, color);
}

void press_caption_button(CaptionButton button, HandlerCx& cx) {
  switch (button) {
    case CaptionButton::Minimise:
      // The context's optional request slot carries the minimise's order.
      cx.optional_request = next_window_request_order();
      return;
    case CaptionButton::Maximise:
      // One toggle serves maximise and restore, so the handler need not know which state it was
      // built in.
      cx.toggle_maximize = true;
      return;
    case CaptionButton::Close:
      cx.request_exit(ExitRequest::CloseWindow);
      return;
  }
}

}  // namespace

CaptionGlyph caption_glyph(float width, float height, float device_scale, float glyph_scale) {
  // With width 46, height 32 and both scales 1.5, the button is 69 by 48 pixels, the side 15 and
  // the stroke 2; the offsets 27 and 16.5 floor to 27 and 16, so an odd remainder puts the glyph
  // half a pixel off centre.
  const float w = round_half_away(10.0f * glyph_scale);
  const float s = std::max(round_half_away(glyph_scale), 1.0f);
  const float bw = round_half_away(width * device_scale);
  const float bh = round_half_away(height * device_scale);
  return CaptionGlyph{std::floor((bw - w) / 2.0f), std::floor((bh - w) / 2.0f), w, s};
}

// The key depends on the button alone, so it stays the same while the maximise button's label
// switches to Restore.
std::string_view caption_button_key(CaptionButton button) {
  switch (button) {
    case CaptionButton::Minimise:
      return "tarn-caption-minimize";
    case CaptionButton::Maximise:
      return "tarn-caption-maximize";
    case CaptionButton::Close:
      break;
  }
  return "tarn-caption-close";
}

std::string_view caption_button_label(CaptionButton button, bool maximised) {
  switch (button) {
    case CaptionButton::Minimise:
      return "Minimize";
    case CaptionButton::Maximise:
      return maximised ? "Restore" : "Maximize";
    case CaptionButton::Close:
      break;
  }
  return "Close";
}

CaptionColors caption_button_colors(const CaptionState& state, CaptionButton button, Color glyph) {
  // Tested first, so a disabled button shows no hover or press even when the pointer state names
  // it.
  if (!enabled(state, button)) return {faded(glyph, kDisabledAlpha), kNoBackground};
  const bool on_this = state.buttons.button == button;
  const bool hovered = on_this && state.buttons.kind == CaptionPointer::Hovered;
  const bool pressed = on_this && state.buttons.kind == CaptionPointer::Pressed;
  if (button == CaptionButton::Close) {
    if (hovered) return {kWhite, kCloseRed};
    if (pressed) return {kWhite, faded(kCloseRed, kClosePressAlpha)};
    return {glyph, kNoBackground};
  }
  if (hovered) return {glyph, faded(glyph, kHoverAlpha)};
  if (pressed) return {glyph, faded(glyph, kPressAlpha)};
  return {glyph, kNoBackground};
}

El caption_button(const CaptionState& state, CaptionButton button, Color glyph, float width,
                  float height, float device_scale, float glyph_scale) {
  const CaptionColors colors = caption_button_colors(state, button, glyph);
  const CaptionGlyph g = caption_glyph(width, height, device_scale, glyph_scale);
  // A scale of 0 or less counts as 1, since the divisions below need a positive one.
  const float ds = device_scale > 0.0f ? device_scale : 1.0f;
  Shape shape = glyph_shape(button, state.maximised, g, glyph_scale, colors.glyph);
  // The drawing is made in device pixels; the element takes logical ones.
  for (ShapeItem& item : shape.items) {
    // Points are scaled for every kind of item, the width only where the item's type has one.
    std::visit(
        [ds](auto& part) {
          for (Point& p : part.points)
            p = Point{p.x / ds, p.y / ds};
          if constexpr (requires { part.width; }) part.width /= ds;
        },
        item);
  }
  El mark = El{}.key("glyph")
                .width(Dimension::points(g.side / ds))
                .height(Dimension::points(g.side / ds))
                .flex_shrink(0.0f)
                .shape(std::move(shape));
  // The glyph's offset is padding: it stays on the whole device pixel the
  // geometry gives, where centring could land between two.
  El el = El{}.key(std::string(caption_button_key(button)))
              .role("button")
              .label(caption_button_label(button, state.maximised))
              .width(Dimension::points(width))
              .height(Dimension::points(height))
              .padding_left(g.left / ds)
              .padding_top(g.top / ds)
              .disabled(!enabled(state, button));
  if (colors.background.a > 0.0f) el = std::move(el).background(colors.background);
  if (enabled(state, button)) {
    // The lambda captures the button by value, so it refers to nothing in this call and can
    // outlive it. A disabled button gets neither handler nor focus.
    el.handlers_mut().on_press = SharedStateFn<void(HandlerCx&)>::make(
        [button](const StatesView&, HandlerCx& cx) { press_caption_button(button, cx); });
    // Tab reaches the buttons and the keyboard presses them, so they hold
    // focus as any control does; the ring lies inside the box, where the
    // window's edge cannot cut it, in the glyph's colour, which stands out
    // from the caption.
    el = std::move(el).focusable(true).focus_ring(kRingWidth, -(kRingWidth + kRingInset),
                                                  colors.glyph);
  }
  return std::move(el).child(std::move(mark));
}

float caption_button_width(float scale) {
  const float k = scale > 0.0f ? scale : 1.0f;
  // At scale 1.25, 57.5 pixels round to 58, which is 46.4 logical pixels. The minimum of one pixel
  // keeps a tiny scale from giving width 0.
  return std::max(round_half_away(kButtonPixels * k), 1.0f) / k;
}

std::uint32_t caption_button_count(const CaptionState& state) {
  if (state.direction == 2 || state.no_full_caption) return 0;
  // Either box brings all three buttons, the missing one drawn disabled: with minimise_box alone,
  // maximise shows faded.
  return state.minimise_box || state.maximise_box ? 3 : 1;
}

std::vector<El> caption_button_elements(const CaptionState& state,
                                        std::span<const CaptionButton> kinds, Color glyph,
                                        float width, float height, float scale) {
  std::vector<El> buttons;
  buttons.reserve(kinds.size());
  for (const CaptionButton kind : kinds)
    buttons.push_back(caption_button(state, kind, glyph, width, height, scale, scale));
  return buttons;
}

El caption_row(const CaptionState& state, Color glyph, float scale) {
  static constexpr std::array kAll{CaptionButton::Minimise, CaptionButton::Maximise,
                                   CaptionButton::Close};
  const float k = scale > 0.0f ? scale : 1.0f;
  const float width = caption_button_width(k);
  const float height = std::max(round_half_away(state.height * k), 1.0f) / k;
  // last(1) relies on Close standing last in kAll. Only a count of 3 gives the full row, so a
  // count of 0 also yields Close alone; a caller that wants no caption checks the count itself.
  const std::span<const CaptionButton> kinds =
      caption_button_count(state) == 3 ? std::span(kAll) : std::span(kAll).last(1);
  std::vector<El> buttons = caption_button_elements(state, kinds, glyph, width, height, k);
  return El{}
      .key("tarn-caption")
      .row()
      .inset(Dimension::automatic(), Dimension::points(0.0f), Dimension::points(0.0f),
             Dimension::automatic())
      .children(std::move(buttons));
}

}  // namespace tarn
