#pragma once

// The kit's list scroll container: a vertically scrolling viewport with an
// overlay scroll bar along its trailing edge. The bar's moving parts live in
// a shared state the kit finds again on every build, and move through live
// cells without a rebuild.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarn-core/color.h"
#include "tarn-core/live.h"
#include "tarn-core/rect.h"
#include "tarn-kit/scroll_fade.h"
#include "tarn-kit/theme.h"
#include "tarn/el/semantics.h"
#include "tarn/states/handlers.h"

namespace tarn {
struct El;
struct HandlerCx;
}  // namespace tarn

namespace tarn::kit {

// The look and timing of a scroll bar.
struct ScrollBarStyle {
  // How long the bar stays after the last scroll before it fades.
  std::chrono::nanoseconds hold{std::chrono::milliseconds(750)};
  KitSpring fade_in{0.14f, 0.0f};
  KitSpring fade_out{0.28f, 0.0f};
  // Thumb position, size and colour changes.
  KitSpring resize{0.12f, 0.0f};
  float bar_width = 14.0f;  // least thickness of the bar strip
  float thumb_padding = 2.0f;
  float end_inset = 2.0f;  // at each end of the track
  // The shortest thumb, and the shortest track that shows a bar.
  float min_thumb = 24.0f;
  float thumb_inset = 0.0f;
  float start_inset = 0.0f;
  float edge_inset = 0.0f;
  Color thumb_color;
  Color thumb_active_color;  // under the pointer or dragged
  float thin = 6.0f;
  float thick = 10.0f;

  // Floats compare as numbers: a NaN is never equal.
  friend bool operator==(const ScrollBarStyle&, const ScrollBarStyle&) = default;

  [[nodiscard]] float bar_thickness() const;
  [[nodiscard]] float slot_width() const;
};

[[nodiscard]] ScrollBarStyle scroll_bar_style(const KitTheme& theme);

// Where the bar's parts lie for one set of metrics: the bar relative to
// the area, the slot relative to the bar, the thumb relative to the slot.
struct BarGeometry {
  bool visible = false;
  float track = 0.0f;
  float thumb_length = 0.0f;
  float thumb_position = 0.0f;  // from the top of the track
  Rect bar;
  Rect slot;
  Rect thumb;
};

// `wide`: the thumb under the pointer or dragged.
[[nodiscard]] BarGeometry bar_geometry(const ScrollBarStyle& style, const ScrollMetrics& metrics,
                                       bool wide);

enum class BarDrag : std::uint8_t { Idle, Thumb, Paging };

// One scroll area's moving parts, shared by its handlers, its bindings and
// the per-thread registry.
struct ScrollAreaState {
  LiveRect bar_rect = LiveRect::make(0, 0, 0, 0);
  LiveRect slot_rect = LiveRect::make(0, 0, 0, 0);
  LiveRect thumb_rect = LiveRect::make(0, 0, 0, 0);
  LiveRect thumb_fill = LiveRect::make(0, 0, 0, 0);
  LiveRect opacity = LiveRect::make(1, 0, 0, 0);
  // What the window last applied of each cell, kept across builds so that
  // a rebuild does not cut a fade or a glide short.
  std::shared_ptr<LivePlayback> bar_play = std::make_shared<LivePlayback>(bar_rect);
  std::shared_ptr<LivePlayback> slot_play = std::make_shared<LivePlayback>(slot_rect);
  std::shared_ptr<LivePlayback> thumb_play = std::make_shared<LivePlayback>(thumb_rect);
  std::shared_ptr<LivePlayback> fill_play = std::make_shared<LivePlayback>(thumb_fill);
  std::shared_ptr<LivePlayback> opacity_play = std::make_shared<LivePlayback>(opacity);
  FadeState fade = fade::Unset{};
  BarDrag drag = BarDrag::Idle;
  // Thumb: the pointer's distance from the thumb's top at the press;
  // paging: -1 up, +1 down.
  float grab = 0.0f;
  // The last press or move of the drag the bar saw, in area coordinates.
  bool drag_event_seen = false;
  Point drag_pos;
  // A move the area saw since then.
  bool hover_move_seen = false;
  Point hover_pos;
  std::optional<ScrollBarStyle> style;
  double last_time = 0.0;
  ScrollMetrics metrics;
  bool near = false;    // the pointer is in the bar's hover zone
  bool hot = false;     // the pointer is over the bar strip
  bool inside = false;  // the pointer is inside the area
};

// The state of the area keyed `area_key` in the window `window_id`, made
// on first use; the registry forgets every state once it holds 256.
[[nodiscard]] std::shared_ptr<ScrollAreaState> scroll_area_state(std::uint64_t window_id,
                                                                 const std::string& area_key);
[[nodiscard]] std::size_t scroll_area_registry_size();

// The widget: `content` in a viewport keyed "scroll" with its bar, the
// whole keyed `id` + "-scroll-area". Two areas of one id in a window share
// one state.
[[nodiscard]] El scroll_area(const KitTheme& theme, std::string_view id, El content);

// What the area's handlers do, for the runtime and for tests: each takes
// the area's state and the handler context.
namespace scroll_bar {
// After layout: the viewport's metrics, the frame time and whether a scroll
// of it by the user runs.
void on_metrics(ScrollAreaState& s, const ScrollMetrics& metrics, double now, bool scrolling,
                bool tree_changed, bool autohide);
void on_hover(ScrollAreaState& s, bool entered, HandlerCx& cx);
// `at`: the pointer local to the area.
void on_pointer_move(ScrollAreaState& s, Point at, HandlerCx& cx);
// `at`: the pointer local to the bar; `path` the viewport's path.
void on_bar_pointer(ScrollAreaState& s, std::uint8_t phase, Point at, bool jump_pref,
                    const std::string& path, HandlerCx& cx);
}  // namespace scroll_bar

}  // namespace tarn::kit
