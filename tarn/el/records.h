#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/rc.h"
#include "tarn-core/color.h"
#include "tarn-core/image.h"
#include "tarn-core/live.h"
#include "tarn-core/native_surface.h"
#include "tarn-core/shape.h"
#include "tarn-image/fit.h"
#include "tarn-media/video_player.h"
#include "tarn-text/layout/direction.h"
#include "tarn-text/paint/text_colors.h"
#include "tarn-text/style/text_style.h"
#include "tarn/el/text_grid.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/states.h"

namespace tarn {

struct El;
namespace icon {
struct IconSource;
}

namespace el {

// Font choice, size and weight; applied to a text record as a whole. The
// text engine's base style of the same name is `tarn::TextStyle`.
struct TextStyle {
  std::uint64_t family = 0;  // 0: the default family
  float size = 13.0f;
  float weight = 400.0f;
  // Points; 0 keeps the text record's own line-height factor.
  float line_height = 0.0f;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

inline constexpr TextStyle kDefaultTextStyle{};

}  // namespace el

// How a link looks while hovered, pressed or focused; an absent colour
// leaves that part as the text draws it. The width is in logical pixels.
struct LinkStyle {
  std::optional<Color> text_color;
  std::optional<Color> background;
  std::optional<Color> border;
  std::optional<Color> underline;
  float border_width = 0.0f;
};

// A link over a byte range of a text element.
struct TextLink {
  std::string target;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::optional<LinkStyle> hover_style;
  std::optional<LinkStyle> pressed_style;
  std::optional<LinkStyle> focus_style;
};

// A span whose edges split the style runs.
struct StyleSpan {
  Color color;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct StrikeSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  Color color;
  float thickness = 0.0f;
};

struct TextAnnotation {
  std::uint64_t value = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// A picture an inline span shows in place of its text, fitted into the
// span's box; `frame` (points) widens that box on every side and `radius`
// (points) rounds the picture's corners.
struct InlineImage {
  LiveImage picture;
  float frame = 0.0f;
  float radius = 0.0f;
};

// What an inline span draws in place of its text: a picture, an icon in
// the span's colour (else the text's), or a sized box.
struct InlinePayload {
  std::optional<InlineImage> image;
  const icon::IconSource* icon = nullptr;
  std::optional<InlineItemBox> box;
};

// An inline span: a payload, or a run of its own colours (a link's).
struct InlineSpan {
  std::optional<InlinePayload> payload;
  std::optional<Color> color;
  std::optional<Color> hover_color;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Unicode's explicit isolates (UAX #9, section 2.4).
enum class IsolateKind : std::uint8_t { LeftToRight = 0, RightToLeft = 1, FirstStrong = 2 };

struct IsolateRequest {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  IsolateKind kind = IsolateKind::FirstStrong;
};

// The last text sampled from a live text, with its version.
struct LiveSnapshot {
  std::shared_ptr<const std::string> text;
  std::uint64_t version = 0;
};

// What few text elements carry beyond their text and runs; absent means
// every list is empty. Shared and copied on write.
// A range of the text with an optional name: reveals and scroll requests
// find the text by the name.
struct TextMark {
  std::optional<std::string> name;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct TextExtras {
  std::vector<TextLink> links;
  std::vector<TextMark> marks;
  // Run when a link is activated, with its target; the secondary form also
  // gets the window point where the secondary button was released.
  std::optional<SharedStateFn<void(const std::string&, HandlerCx&)>> on_link;
  std::optional<SharedStateFn<void(const std::string&, float, float, HandlerCx&)>>
      on_link_secondary;
  std::vector<ByteSpan> hidden;  // inserted control characters, sorted by start
  std::vector<StyleSpan> style_spans;
  std::vector<StrikeSpan> strike_spans;
  std::vector<TextAnnotation> annotations;
  std::vector<std::uint8_t> extras_bytes;
  std::vector<std::uint32_t> extras_words;
  std::vector<InlineSpan> inline_spans;
  std::vector<IsolateRequest> isolate_requests;  // sorted by start
  std::optional<TextColors> color_override;
  std::optional<Color> inline_span_color;  // for inline spans without their own
  std::optional<LiveText> live_text;
  std::optional<LiveSnapshot> live_snapshot;
  std::uint8_t reveal = 0;  // 1: a secure element shows its text in clear
  // Seconds each word appended to the text takes to fade in; 0: new text
  // shows at once.
  float reveal_fade = 0.0f;
  // What a copy of the selected text leaves out (decorations), sorted by
  // start; the text put before the element's copy (a list bullet); the
  // line breaks a copy sets before and after it, at least one between
  // elements that are not side by side.
  std::vector<ByteSpan> copy_excluded;
  std::string copy_prefix;
  std::uint8_t newlines_before = 0;
  std::uint8_t newlines_after = 0;
};

// The text before a case transform, and for each of its characters where it
// starts in both texts, closed by the two lengths.
struct CaseMap {
  struct Pair {
    std::uint32_t source = 0;
    std::uint32_t mapped = 0;

    friend bool operator==(const Pair&, const Pair&) = default;
  };

  std::string source;
  std::vector<Pair> pairs;
};

enum class CaseTransform : std::uint8_t { Lower = 0, Upper = 1, None = 2 };

// Where a text's lines stand across its box; start and end follow the
// text's base direction.
enum class TextAlign : std::uint8_t { Start = 0, Center = 1, End = 2 };

// The text of a text element and how it is set.
struct TextSpec {
  enum TruncateAt : std::uint8_t { kCutEnd = 0, kCutMiddle = 1, kCutStart = 2 };

  // The layout key, current while `key_valid` and computed at `key_scale`.
  std::uint8_t key_valid = 0;
  float key_scale = 0.0f;
  std::uint64_t layout_key = 0;
  el::TextStyle style;
  std::uint8_t italic = 0;
  std::string text;  // as displayed
  std::vector<TextSpan> runs;
  Color color = kWhite;
  float aux_limit = -1.0f;
  float line_height = 1.5f;
  // 1: the element chose its colour, so a colour handed down does not replace it.
  std::uint8_t color_set = 0;
  // A wrapping text's lines are aligned inside its box by the layout; a
  // text that does not wrap is placed in its box as a block.
  TextAlign align = TextAlign::Start;
  std::uint8_t wrap = 1;
  std::uint8_t layout_option = 0;
  std::uint64_t line_option = 0;  // 0: none
  // Either keeps the text off the paragraph path.
  std::uint8_t single_line = 0;
  std::uint8_t line_limit = 0;
  std::uint8_t truncate_at = kCutEnd;
  // 1: a line that runs past its box fades out over its trailing edge.
  std::uint8_t truncate_fade = 0;
  std::optional<CaseMap> case_map;
  std::optional<base::Rc<TextExtras>> extras;
  DirectionSource direction = DirectionSource::Unspecified;
  std::uint8_t rtl = 0;
  // 1: the text takes part in text selection; `no_selection` refuses it
  // whatever else says so.
  std::uint8_t selectable = 0;
  std::uint8_t no_selection = 0;
  std::uint8_t secure = 0;
  // 1: the text is code; a copy as HTML keeps it as a code block.
  std::uint8_t code = 0;
  std::uint8_t paragraphs = 0;  // lay out as a list of paragraphs
  CaseTransform case_transform = CaseTransform::None;
};

// A ring drawn around an element's edge, `offset` out from it; a negative
// offset draws inside.
struct FocusRing {
  Color color;
  float width = 0.0f;
  float offset = 0.0f;

  friend bool operator==(const FocusRing&, const FocusRing&) = default;
};

// One shadow entry: offsets, blur and spread in layout units.
struct Shadow {
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float blur = 0.0f;
  float spread = 0.0f;
  Color color;  // straight
  bool inset = false;

  friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Fill, border and corner radii; all zero when new. The hover fill is
// drawn over the fill while the pointer is over the element, the press fill
// over that while it is pressed; a transparent one draws nothing.
struct Decor {
  Color border_color;
  Color fill_color;
  Color color_c;
  Color hover_fill;
  Color press_fill;
  std::array<float, 4> corner_radii{};  // used while the element's radius is NaN
  float border_width = 0.0f;
};

// How one change of an element moves: a spring, or instant.
struct TransitionSpec {
  enum Kind : std::uint8_t { kSpring = 0, kInstant = 3 };

  std::uint64_t form = 0;
  std::uint8_t kind = kSpring;
  float duration = 0.0f;  // seconds
  float bounce = 0.0f;

  friend bool operator==(const TransitionSpec&, const TransitionSpec&) = default;
};

struct TransitionPair {
  TransitionSpec first;
  TransitionSpec second;
};

// A per-edge override: `flag` 1 while the four values apply.
struct EdgeRecord {
  std::uint32_t flag = 0;
  std::array<float, 4> values{};
};

// How an element shows hover and press: the strengths paint blends in and
// the hover group it lights up with. An element whose `group_marker` is 1
// is itself a hover group: while it is the innermost group under the
// pointer, every element of its group name shows hover and its ancestors
// do not. The hover code collects the styles under the pointer.
struct HoverStyle {
  float hover_strength = 0.0f;
  float press_strength = 0.0f;
  std::optional<Color> press_color;
  std::optional<base::Rc<std::string>> group;
  std::uint8_t group_marker = 0;
};

// A clip inside the element's box with soft edges: how far each edge lies
// in from the box and how wide its fade is, in points, left, top, right,
// bottom. A positive width fades smoothly, a negative one linearly over
// its magnitude, 0 is a hard edge.
struct SoftEdgeClip {
  std::array<float, 4> insets{};
  std::array<float, 4> fades{};

  friend bool operator==(const SoftEdgeClip&, const SoftEdgeClip&) = default;
};

// A round hole through the element's layer, in points from the element's
// top left corner: clear within `clear`, whole from `whole`.
struct CutoutCircle {
  float x = 0.0f;
  float y = 0.0f;
  float clear = 0.0f;
  float whole = 0.0f;

  friend bool operator==(const CutoutCircle&, const CutoutCircle&) = default;
};

// The element's scale as paint reads it, four floats that a scale track
// hands over whole; the first two are the horizontal and vertical factors.
struct ScaleRecord {
  std::array<float, 4> values{1.0f, 1.0f, 0.0f, 0.0f};

  friend bool operator==(const ScaleRecord&, const ScaleRecord&) = default;
};

// How a vector shape meets the node's box: drawn at the node's scale, or
// stretched over the box from its own size.
enum class ShapeFit : std::uint8_t { AtScale = 0, Stretch = 1 };

// A dashed border: dash and gap lengths and where the pattern starts along
// the edge, in layout units; the border's width and colours draw it.
struct DashPattern {
  float dash = 0.0f;
  float gap = 0.0f;
  float phase = 0.0f;

  friend bool operator==(const DashPattern&, const DashPattern&) = default;
};

struct ColorStop {
  float t = 0.0f;
  Color color;  // straight

  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

// A multi-stop gradient: angled linear (0 points up, a quarter turn runs
// left to right) or radial about a centre given in fractions of the box.
struct StopGradient {
  bool linear = true;
  float angle = 0.0f;  // radians
  float center_x = 0.5f;
  float center_y = 0.5f;
  float radius_x = 0.0f;  // layout units
  float radius_y = 0.0f;

  friend bool operator==(const StopGradient&, const StopGradient&) = default;
};

// A multi-stop gradient over the whole box; fewer than two stops draw
// nothing.
struct StopGradientFill {
  StopGradient geometry;
  std::vector<ColorStop> stops;

  friend bool operator==(const StopGradientFill&, const StopGradientFill&) = default;
};

// A place in the record stream for an effect the renderer draws there; the
// flag, value and parameters pass through to it, and id 0 takes the
// element's own.
struct Effect {
  float value = 0.0f;
  std::array<float, 4> params{};
  std::uint8_t flag = 0;
  std::uint32_t id = 0;

  friend bool operator==(const Effect&, const Effect&) = default;
};

// Drawn content beyond decoration: gradient, vector shape, text grid, icon
// tint, per-edge borders, the element's transitions and how it clips and
// layers what it draws.
// A player's pictures drawn in the element's box.
struct ElVideo {
  // Counted while the element shows it.
  std::shared_ptr<VideoPlayer> player;
  std::shared_ptr<NativeSurface> surface;
  // Fit (1: cover, else contain), then the horizontal and vertical
  // alignment of a contained picture (0 start, 128 centre, 255 end).
  std::array<std::uint8_t, 3> layout{};
  std::uint8_t mode = 0;
  friend bool operator==(const ElVideo&, const ElVideo&) = default;
};

struct ElVisual {
  std::optional<Color> tint;  // icon tint; El::color replaces it only when present
  std::optional<std::array<Color, 2>> gradient;  // top, bottom
  std::optional<base::Rc<StopGradientFill>> stop_gradient;
  // The border is drawn dashed.
  std::optional<DashPattern> dashes;
  std::optional<Effect> effect;
  // Two colours a property track can animate apart.
  std::optional<std::array<Color, 2>> color_pair;
  // The element's opacity at rest and while its parent is hovered or it
  // holds focus (rest, active); it multiplies the element's own.
  std::optional<std::array<float, 2>> state_opacity;
  // The point the element scales about, in fractions of its size; absent,
  // the point its motion keeps.
  std::optional<std::array<float, 2>> transform_origin;
  // A colour washed over the subtree as far as it is pressed.
  std::optional<Color> press_wash;
  // Over this many points of its parent's stuck offset the element shades
  // in while the parent sticks to its scroll container's edge; 0: never.
  float stuck_shade = 0.0f;
  // 1: children drawn partly transparent are composited as one layer with
  // the element's, so they do not show through each other.
  std::uint8_t opacity_group = 0;
  std::optional<base::Rc<Shape>> shape;
  std::optional<base::Rc<TextGrid>> grid;
  std::optional<base::Rc<TransitionPair>> transition_pair;
  std::optional<base::Rc<TransitionPair>> root_transition_pair;
  EdgeRecord edge_record;
  EdgeRecord edge_widths;  // flag 1 when the four border widths differ
  std::uint8_t tint_set = 0;
  // 1: the border widths are snapped to whole device pixels.
  std::uint8_t border_snap = 0;
  std::optional<base::Rc<HoverStyle>> hover_style;
  // 1: the hover code tracks whether the pointer is over the element.
  std::uint8_t hover_tracking = 0;

  // 1: the content is clipped to the box, rounded by the element's own
  // corners, or by `clip_radius` on every corner when those are all 0.
  std::uint8_t clip_content = 0;
  float clip_radius = 0.0f;
  // Corner radii of the content clip that replace the element's own.
  std::optional<std::array<float, 4>> clip_radii;
  std::optional<SoftEdgeClip> soft_clip;
  std::optional<CutoutCircle> cutout;
  // 1: the subtree is drawn into a layer the renderer keeps while nothing
  // inside changes.
  std::uint8_t cache_layer = 0;
  // Siblings paint in ascending z, then in tree order.
  std::int16_t z = 0;

  // Outer and inset shadows, in drawing order.
  std::vector<Shadow> shadows;
  // A ring drawn whatever the focus.
  std::optional<FocusRing> outline;
  // Blurs what is drawn behind the box, this wide in layout units; 0: none.
  float backdrop_blur = 0.0f;

  // The icon drawn in place of the text (identified by its record's
  // address), its rotation in radians when no motion turns it, whether its
  // raster is mirrored, and whether a coloured icon is drawn all in the
  // content colour.
  const icon::IconSource* icon = nullptr;
  float icon_rotation = 0.0f;
  std::uint8_t icon_mirror = 0;
  std::uint8_t icon_single_color = 0;

  // Pictures and shapes of content paint, and the scale a track carries.
  std::optional<LiveImage> image;
  ImageFitting image_fitting;
  std::optional<ElVideo> video;
  Point shape_size;  // the shape's own size, for ShapeFit::Stretch
  ShapeFit shape_fit = ShapeFit::AtScale;
  ScaleRecord scale;
};

}  // namespace tarn
