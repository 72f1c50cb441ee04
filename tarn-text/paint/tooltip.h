#pragma once

// Tooltip layout: rows of a label and key caps, measured in points, placed
// beside the anchor inside the window, and the pivot it grows from.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/tooltip_side.h"

namespace tarn {

struct ImageAtlas;

enum class TooltipShadowKind : uint8_t { Shadow, Empty };

struct TooltipShadow {
  float offset_x = 0, offset_y = 0, blur = 0, spread = 0;
  SpanColor color;
  TooltipShadowKind kind = TooltipShadowKind::Empty;
};

struct TooltipStyle {
  TextStyle label_style;
  TextStyle cap_style;
  SpanColor cap_fill;
  SpanColor cap_text_color;
  float cap_size = 16;
  float cap_padding = 4;
  float cap_radius = 3;
  float cap_gap = 2;
  float label_gap = 6;
  bool upper_case_caps = false;
  std::optional<float> border_width = 1;
  SpanColor border_color;
  std::optional<float> content_width_limit = 300;
  std::array<TooltipShadow, 4> shadows{};
  SpanColor panel_fill;
  SpanColor label_color;
  float horizontal_padding = 7;
  float vertical_padding = 4;
  float anchor_gap = 6;
  float side_gap = 4;
  float panel_radius = 5;
  float window_margin = 4;
  float row_gap = 4;
};

// The automatic style on a light or a dark background.
TooltipStyle automatic_tooltip_style(bool dark);

struct TooltipCap {
  TextLayout layout;
  float width = 0;  // points
};

struct TooltipRow {
  std::vector<TooltipCap> caps;
  std::optional<TextLayout> label;
  float label_width = 0;
  float label_height = 0;
  float height = 0;
  float caps_width = 0;
  bool has_label = false;
};

struct TooltipLayout {
  std::vector<TooltipRow> rows;
  float width = 0;       // points, padding included
  float height = 0;      // points
  float label_wrap = 0;  // the content width limit
};

struct PointRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PointRect&) const = default;
};

// Rows split at U+001E, cells at U+001F; the first cell labels the row,
// every further one is a key cap.
TooltipLayout measure_tooltip(TextContext& context, const TooltipStyle& style,
                              std::string_view text, float scale, float window_width);

// Places a tooltip of size (width, height) beside the anchor (left, top,
// right, bottom) and confines it to the window.
PointRect place_tooltip(const TooltipStyle& style, std::array<float, 4> anchor,
                        std::optional<TooltipSide> side, float width, float height,
                        float window_width, float window_height);

// The device-pixel rectangle and the point of the edge facing the anchor
// that the tooltip scales about.
struct TooltipPivot {
  std::array<float, 4> pixels;  // X, Y, Wp, Hp
  float x = 0, y = 0;
};
TooltipPivot tooltip_pivot(const PointRect& placed, std::array<float, 4> anchor, float scale);

// Full Unicode upper-casing of a cap's text.
std::string upper_case(std::string_view text);

// One tooltip the paint builder draws this frame.
struct TooltipRequest {
  std::string_view text{};
  std::array<float, 4> anchor{};  // points: left, top, right, bottom
  float opacity = 1;
  float scale = 1;  // the appear and leave scale, 1 at rest
  std::optional<TooltipSide> side{};
};

// One box shadow of a shape, as the paint pass's shadow painter takes it.
struct BoxShadow {
  TooltipShadow slot{};  // offsets, blur and spread in points
  Vec4 rect{};           // the shape, device pixels
  std::array<float, 4> radii{};
  float scale = 1;  // device scale
  float opacity = 1;
  Vec4 clip = kUnboundedClip;
  ClipFade fade{};
  bool srgb_blend = false;
  bool opaque = false;  // the shape's own fill is opaque
};
using ShadowPainter = std::function<void(std::vector<Instance>& list, const BoxShadow& shadow)>;

// Whether the window's frame shows a light or a dark background, which the
// automatic tooltip style follows; undecided, it follows the appearance.
enum class FrameBackground : uint8_t { Light = 0, Dark = 1, Undecided = 2 };

// What tooltip painting takes from the runtime.
struct TooltipRuntime {
  std::vector<Instance>& display_list;
  TextContext& context;
  ImageAtlas* images;  // none: inline pictures are not drawn
  std::vector<GlyphQuad>& quads;
  ShadowPainter paint_shadow{};
  float window_width = 0, window_height = 0;  // points
  float scale = 1;                            // device scale s
  bool srgb_blend = false;
  bool rtl_layout = false;              // the process-wide right-to-left layout flag
  const TooltipStyle* style = nullptr;  // the application's; none: the automatic style
  FrameBackground frame_background = FrameBackground::Undecided;
  bool appearance_dark = false;
};

// Lays the tooltip out, places it beside its anchor and appends its
// shadows, panel, labels and key caps, grown about the pivot by the
// request's scale. Returns its rectangle in points before that scale.
PointRect paint_tooltip(const TooltipRuntime& runtime, const TooltipRequest& request);

}  // namespace tarn
