/*
 * Builds a vertically scrolling area with an overlaid scroll bar and runs the bar's behaviour.
 * Each build looks up a ScrollAreaState that outlives the element tree, binds the bar's frames,
 * fill and opacity to its live cells, and hands the same state to the handlers. Scroll metrics,
 * hover and bar drags then update that state and write new targets into the cells, while scrolling
 * itself is requested through HandlerCx by the viewport's path. Handlers change the drag and near
 * flags before they ask for a fade or a thumb refresh, because both are worked out from those
 * flags.
 */
#include "tarn-kit/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "tarn/el/build_record.h"
#include "tarn/el/el.h"
#include "tarn/runtime/input/shortcut.h"
#include "tarn/states/action_context.h"
#include "tarn/states/handler_cx.h"

namespace tarn::kit {
namespace {

// Beyond this many states the registry starts again.
constexpr std::size_t kRegistryLimit = 255;
// The hover zone reaches this far in from the trailing edge.
constexpr float kHoverZone = 20.0f;
constexpr float kThumbRadius = 5.0f;
// A held press on the track pages once at once, asks for the first repeat after 300 ms and for
// later ones every 60 ms.
constexpr std::chrono::milliseconds kFirstPageRepeat{300};
constexpr std::chrono::milliseconds kPageRepeat{60};

using Registry = std::map<std::pair<std::uint64_t, std::string>, std::shared_ptr<ScrollAreaState>>;

// Each thread has its own map, so no lock is needed, and a state looked up on another thread would
// be a different one.
Registry& registry() {
  thread_local Registry map;
  return map;
}

// Live cells carry four floats, so a colour travels as a Rect with r, g, b, a in the places of x,
// y, width, height.
Rect rect_of(const Color& c) {
  return Rect{c.r, c.g, c.b, c.a};
}

// Any drag counts as well as hovering, so the thumb stays thick when the pointer slips off the bar
// while still holding it.
bool wide(const ScrollAreaState& s) {
  return s.hot || s.drag != BarDrag::Idle;
}

const ScrollBarStyle& style_of(const ScrollAreaState& s) {
  static const ScrollBarStyle kDefault{};
  return s.style ? *s.style : kDefault;
}

BarGeometry geometry_now(const ScrollAreaState& s) {
  return bar_geometry(style_of(s), s.metrics, wide(s));
}

// Uses the same two conditions as BarGeometry::visible: over half a unit to scroll, and a track
// that can hold the smallest thumb.
bool scrollable(const ScrollAreaState& s) {
  return s.metrics.max_offset_y > 0.5f && geometry_now(s).track >= style_of(s).min_thumb;
}

// A write with motion goes through the binding's transition; one at once
// jumps.
void write(const LiveRect& cell, const Rect& r, bool with_motion) {
  if (with_motion) {
    (void)cell.set(r.x, r.y, r.width, r.height);
  } else {
    (void)cell.snap(r);
  }
}

void send(ScrollAreaState& s, const FadeStep& step) {
  // The fade state advances even when the step carries no command; returning before this would
  // lose the transition.
  s.fade = step.next;
  if (!step.command) return;
  const OpacityCommand& c = *step.command;
  switch (c.kind) {
    case OpacityCommand::Kind::Animate:
      write(s.opacity, Rect{c.value, 0, 0, 0}, true);
      break;
    case OpacityCommand::Kind::Set:
      write(s.opacity, Rect{c.value, 0, 0, 0}, false);
      break;
    case OpacityCommand::Kind::ShowHoldFade:
      s.opacity.animate(Rect{0, 0, 0, 0}, Rect{1, 0, 0, 0}, c.hold);
      break;
  }
}

void activate(ScrollAreaState& s) {
  send(s, fade_on_activate(s.fade));
}

void release(ScrollAreaState& s) {
  // Callers must have updated drag and near already. Leaving the hover zone in mid-drag therefore
  // reports not idle, and the release that counts comes from end_drag.
  const bool idle = s.drag == BarDrag::Idle && !s.near;
  send(s, fade_on_release(s.fade, idle, s.last_time, style_of(s).hold));
}

void refresh_thumb(ScrollAreaState& s, bool with_motion) {
  const ScrollBarStyle& style = style_of(s);
  write(s.thumb_rect, geometry_now(s).thumb, with_motion);
  write(s.thumb_fill, rect_of(wide(s) ? style.thumb_active_color : style.thumb_color), with_motion);
}

void end_drag(ScrollAreaState& s) {
  if (s.drag == BarDrag::Idle) return;
  // Cleared first, since refresh_thumb picks thickness and colour from it and release derives idle
  // from it.
  s.drag = BarDrag::Idle;
  refresh_thumb(s, true);
  release(s);
}

void touch(ScrollAreaState& s, HandlerCx& cx) {
  // Keeps the later of the two times, so a handler with an older clock cannot move last_time back;
  // on_metrics assigns it outright.
  s.last_time = std::max(s.last_time, cx.clock);
  cx.handled = true;
}

// The pointer is still beyond the thumb in the paging direction.
bool beyond_thumb(const ScrollAreaState& s, float y) {
  // While paging, grab holds a direction, -1 for up and 1 for down, rather than a distance.
  const BarGeometry g = geometry_now(s);
  return s.grab < 0.0f ? y < g.thumb_position : y > g.thumb_position + g.thumb_length;
}

// Maps the thumb's free travel onto the scroll range. With a track of 200, a thumb of 50 and a
// maximum offset of 600, travel is 150; a pointer at 95 with grab 20 gives 75 / 150 * 600 = 300.
// When the thumb fills the track there is no travel, and the current offset is kept instead of
// dividing by zero.
void drag_thumb_to(const ScrollAreaState& s, float y, const std::string& path, HandlerCx& cx) {
  const BarGeometry g = geometry_now(s);
  const float travel = std::max(g.track, 0.0f) - g.thumb_length;
  const float max = s.metrics.max_offset_y;
  const float offset =
      travel > 0.0f ? std::clamp((y - s.grab) / travel * max, 0.0f, max) : s.metrics.offset_y;
  cx.push_scroll_to(path, s.metrics.offset_x, offset);
}

// Decides what the whole drag will be. On the thumb, grab is the distance from its top, so the
// content does not shift under the press. Elsewhere the preference and Shift are compared: exactly
// one of them being set means jump, while both or neither means page by page.
void press(ScrollAreaState& s, float y, bool jump_pref, const std::string& path, HandlerCx& cx) {
  const BarGeometry g = geometry_now(s);
  const bool jump_modifier = (cx.modifiers & kShortcutShift) != 0;
  if (y >= g.thumb_position && y <= g.thumb_position + g.thumb_length) {
    s.drag = BarDrag::Thumb;
    s.grab = y - g.thumb_position;
  } else if (jump_pref != jump_modifier) {
    s.drag = BarDrag::Thumb;
    // Half the length puts the thumb's centre under the pointer, as far as the ends of the track
    // allow.
    s.grab = g.thumb_length / 2.0f;
  } else {
    s.drag = BarDrag::Paging;
    s.grab = y < g.thumb_position ? -1.0f : 1.0f;
  }
  activate(s);
  refresh_thumb(s, true);
  if (s.drag == BarDrag::Paging) {
    cx.push_pages(path, static_cast<std::int32_t>(s.grab));
    cx.drag_repeat_delay = kFirstPageRepeat;
  } else {
    drag_thumb_to(s, y, path, cx);
  }
}

void move(ScrollAreaState& s, float y, const std::string& path, HandlerCx& cx) {
  if (s.drag == BarDrag::Thumb) {
    drag_thumb_to(s, y, path, cx);
  } else if (s.drag == BarDrag::Paging && cx.drag_repeat) {
    // The delay is set even when no page is pushed, so a thumb that has reached the pointer does
    // not end the repeats; paging goes on if the pointer moves further the same way. The direction
    // never flips during one drag.
    cx.drag_repeat_delay = kPageRepeat;
    if (beyond_thumb(s, y)) cx.push_pages(path, static_cast<std::int32_t>(s.grab));
  }
}

// Every press, and every move of a drag, tells the area's move handler
// that the drag is still delivered.
void note_drag_event(ScrollAreaState& s, Point at) {
  // Bar events are local to the bar. Adding the bar's origin gives area coordinates, which
  // recover_stale_drag can compare with the positions the area's move handler receives.
  const Rect bar = s.bar_rect.get();
  s.drag_event_seen = true;
  s.drag_pos = Point{at.x + bar.x, at.y + bar.y};
  s.hover_move_seen = false;
}

// A drag whose release never came: moves reach the area twice without the
// bar's handler in between.
void recover_stale_drag(ScrollAreaState& s, Point at) {
  if (s.drag == BarDrag::Idle) return;
  // The area sees the same pointer move as the bar, so a position equal to the last drag event
  // proves nothing. Otherwise the first unmatched move is only remembered, and a second at a
  // different point ends the drag. A bar event in between clears hover_move_seen and the count
  // starts over.
  if (s.drag_event_seen && at == s.drag_pos) return;
  if (s.hover_move_seen && !(at == s.hover_pos)) {
    s.drag = BarDrag::Idle;
    refresh_thumb(s, true);
    release(s);
    return;
  }
  s.hover_move_seen = true;
  s.hover_pos = at;
}

bool autohide_now(const el::BuildRecord& b) {
  if (!b.window_frame) return true;
  switch (b.scroll_bar_mode) {
    case el::ScrollBarMode::Automatic:
      return b.hide_when_idle;
    case el::ScrollBarMode::WhenScrolling:
      return true;
    case el::ScrollBarMode::Always:
      break;
  }
  return false;
}

// An empty rise leaves the binding without a spring, as for the bar's own frame. Only the opacity
// passes a separate fall, so it can fade out at another pace than it fades in.
LiveBinding binding(const std::shared_ptr<LivePlayback>& playback, std::uint8_t kind,
                    std::optional<KitSpring> rise, std::optional<KitSpring> fall = std::nullopt) {
  LiveBinding b{playback->sample.cell, std::nullopt, std::nullopt, kind,
                std::nullopt,          std::nullopt, playback};
  if (rise) {
    b.spring_duration = rise->duration;
    b.spring_bounce = rise->bounce;
  }
  if (fall) {
    b.fall_duration = fall->duration;
    b.fall_bounce = fall->bounce;
  }
  return b;
}

// Three nested boxes split the work: the bar holds the track's place, the slot moves along it with
// the scroll offset, and the thumb changes thickness inside the slot. Each frame is relative to
// its parent.
El bar_parts(const ScrollAreaState& s, const ScrollBarStyle& style, std::string path) {
  const auto origin = [](El e) {
    return std::move(e).inset(Dimension::points(0), Dimension::automatic(), Dimension::points(0),
                              Dimension::automatic());
  };
  El thumb = origin(El{}.key("thumb"))
                 .radius(kThumbRadius)
                 .upsert_channel_entry(binding(s.thumb_play, LiveBinding::kFrame, style.resize))
                 .upsert_channel_entry(binding(s.fill_play, LiveBinding::kFill, style.resize));
  El slot = origin(El{}.key("thumb-slot"))
                .upsert_channel_entry(binding(s.slot_play, LiveBinding::kFrame, style.resize))
                .child(std::move(thumb));
  El bar = origin(El{}.key("scroll-bar"))
               .upsert_channel_entry(binding(s.bar_play, LiveBinding::kFrame, std::nullopt))
               .upsert_channel_entry(
                   binding(s.opacity_play, LiveBinding::kOpacity, style.fade_in, style.fade_out))
               .decorative();
  bar.semantics_mut().scroll_target = std::move(path);
  return std::move(bar).child(std::move(slot));
}

void bind_handlers(El& area, El& viewport, El& bar, const std::shared_ptr<ScrollAreaState>& s,
                   const std::string& path, bool jump_pref, bool autohide) {
  // The lambdas hold the state by shared_ptr, so elements already built keep working after the
  // registry drops its entry.
  Handlers& a = area.handlers_mut();
  a.on_hover_change = SharedStateFn<void(bool, HandlerCx&)>::make(
      [s](const StatesView&, bool entered, HandlerCx& cx) {
        scroll_bar::on_hover(*s, entered, cx);
      });
  a.on_pointer_move_local = SharedStateFn<void(const Point&, HandlerCx&)>::make(
      [s](const StatesView&, const Point& at, HandlerCx& cx) {
        scroll_bar::on_pointer_move(*s, at, cx);
      });
  bar.handlers_mut().on_drag = SharedStateFn<void(DragRecord&, HandlerCx&)>::make(
      [s, path, jump_pref](const StatesView&, DragRecord& r, HandlerCx& cx) {
        scroll_bar::on_bar_pointer(*s, r.phase, r.position, jump_pref, path, cx);
      });
  viewport = std::move(viewport).on_scroll_metrics([s, autohide](const ScrollMetrics& m) {
    // The metrics callback gets no HandlerCx, so the time and the reason for the change come from
    // the current action context.
    const ActionContext& frame = current_action_context();
    scroll_bar::on_metrics(*s, m, frame.clock, frame.kind == 1, frame.tree_changed != 0, autohide);
  });
}

}  // namespace

float ScrollBarStyle::bar_thickness() const {
  return std::fmax(bar_width, 2.0f * thumb_padding + slot_width());
}

// The slot is as wide as the thicker thumb, so switching between thin and thick never moves the
// slot itself.
float ScrollBarStyle::slot_width() const {
  return std::fmax(thin, thick);
}

ScrollBarStyle scroll_bar_style(const KitTheme& theme) {
  ScrollBarStyle style;
  style.thumb_color = theme.colors[45];
  style.thumb_active_color = theme.colors[46];
  return style;
}

// Pure arithmetic from style and metrics. With zero insets, a shown height of 400 and a maximum
// offset of 1200, the track is 400 and the thumb 400 * 400 / 1600 = 100, if min_thumb is no
// larger; at offset 600 it sits at 0.5 * 300 = 150.
BarGeometry bar_geometry(const ScrollBarStyle& style, const ScrollMetrics& m, bool wide) {
  const float B = style.bar_thickness();
  const float S = style.slot_width();
  const float W = m.shown_width;
  const float H = m.shown_height;
  const float max = m.max_offset_y;
  BarGeometry g;
  g.track = H - style.start_inset - 2.0f * style.end_inset;
  g.visible = max > 0.5f && g.track >= style.min_thumb;
  const float track = std::max(g.track, 0.0f);
  // The cap by the track comes last, so a min_thumb larger than a short track cannot push the
  // thumb past its end.
  g.thumb_length =
      std::fmin(std::fmax(track * H / std::fmax(H + max, 1.0f), style.min_thumb), track);
  g.thumb_position =
      max > 0.0f ? std::clamp(m.offset_y / max, 0.0f, 1.0f) * (track - g.thumb_length) : 0.0f;
  const float bar_x = m.right_to_left ? style.edge_inset : W - style.edge_inset - B;
  g.bar = Rect{bar_x, style.end_inset + style.start_inset, B, g.visible ? g.track : 0.0f};
  const float slot_x = B - style.thumb_padding - S;
  const float slot_height =
      g.visible ? std::fmax(g.thumb_length - 2.0f * style.thumb_inset, 0.0f) : 0.0f;
  g.slot = Rect{m.right_to_left ? B - slot_x - S : slot_x, style.thumb_inset + g.thumb_position, S,
                slot_height};
  const float K = wide ? style.thick : style.thin;
  // The thumb hugs the trailing edge and grows inwards. In a slot 10 wide, a thumb of 6 sits at x
  // 4, or at x 0 when right to left.
  const float thumb_x = S - K;
  g.thumb = Rect{m.right_to_left ? S - thumb_x - K : thumb_x, 0.0f, K, slot_height};
  return g;
}

std::shared_ptr<ScrollAreaState> scroll_area_state(std::uint64_t window_id,
                                                   const std::string& area_key) {
  Registry& map = registry();
  auto key = std::make_pair(window_id, area_key);
  if (auto found = map.find(key); found != map.end()) return found->second;
  // Checked only when a new key is about to be added, so the map can reach 256 entries before it
  // is emptied. An area still on screen then gets a fresh state at its next build and loses its
  // drag, hover and metrics.
  if (map.size() > kRegistryLimit) map.clear();
  return map.emplace(std::move(key), std::make_shared<ScrollAreaState>()).first->second;
}

std::size_t scroll_area_registry_size() {
  return registry().size();
}

El scroll_area(const KitTheme& theme, std::string_view id, El content) {
  std::string area_key = std::string(id) + "-scroll-area";
  std::string path = area_key + "/scroll";
  const el::BuildRecord& build = el::build_record();
  const bool autohide = autohide_now(build);
  const bool jump_pref = build.window_frame && build.jump_to_clicked_spot;
  const std::shared_ptr<ScrollAreaState> state = scroll_area_state(build.window_id, area_key);

  ScrollBarStyle style = scroll_bar_style(theme);
  const bool same = state->style && *state->style == style;
  // Stored before the geometry below is computed, because geometry_now reads the style from the
  // state. On a first build or a changed style the cells jump to their values; an unchanged style
  // leaves running motion alone.
  state->style = style;
  if (!same) {
    write(state->thumb_fill, rect_of(wide(*state) ? style.thumb_active_color : style.thumb_color),
          false);
    const BarGeometry g = geometry_now(*state);
    write(state->bar_rect, g.bar, false);
    write(state->slot_rect, g.slot, false);
    write(state->thumb_rect, g.thumb, false);
  }

  El viewport = El{}.key("scroll")
                    .column()
                    .width(Dimension::percent(1.0f))
                    .flex_shrink(1.0f)
                    .min_width(Dimension::points(0))
                    .min_height(Dimension::points(0))
                    .scroll_vertical()
                    // Rows scrolled out of the viewport must not draw over
                    // the window around the list.
                    .clip()
                    .child(std::move(content));
  El bar = bar_parts(*state, style, path);
  El area = El{}.key(std::move(area_key));
  // Must come before the elements are moved into the tree, as it writes handlers into all three.
  bind_handlers(area, viewport, bar, state, path, jump_pref, autohide);
  return std::move(area)
      .width(Dimension::percent(1.0f))
      .flex_shrink(1.0f)
      .min_width(Dimension::points(0))
      .min_height(Dimension::points(0))
      .child(std::move(viewport))
      .child(std::move(bar));
}

namespace scroll_bar {

void on_metrics(ScrollAreaState& s, const ScrollMetrics& metrics, double now, bool scrolling,
                bool tree_changed, bool autohide) {
  // The old height and range are read before the new metrics replace them. A viewport shrinking
  // from 400 to 300 over 600 of content moves the maximum from 200 to 300, yet counts as resized
  // and not as changed content; differences up to half a unit are ignored.
  const float old_height = s.metrics.shown_height;
  const float old_max = s.metrics.max_offset_y;
  s.metrics = metrics;
  s.last_time = now;
  const BarGeometry g = geometry_now(s);
  write(s.bar_rect, g.bar, true);
  const bool resized = std::fabs(old_height - metrics.shown_height) > 0.5f;
  const bool max_moved = std::fabs(old_max - metrics.max_offset_y) > 0.5f;
  const MetricsMessage message{.hold = style_of(s).hold,
                               .now = now,
                               .visible = g.visible,
                               .autohide = autohide,
                               .scrolling = scrolling,
                               .tree_changed = tree_changed,
                               .resized = resized,
                               .content_changed = !resized && max_moved,
                               .geometry_changed = resized || max_moved,
                               .dragging = s.drag != BarDrag::Idle,
                               .active = s.near};
  const FadeStep step = fade_on_metrics(s.fade, message);
  send(s, step);
  write(s.slot_rect, g.slot, step.animate);
  // Plain scrolling moves only the slot. The thumb is rewritten when its height differs or the
  // fade step forces it.
  if (!step.force && s.thumb_rect.get().height == g.thumb.height) return;
  write(s.thumb_rect, g.thumb, step.animate);
}

void on_hover(ScrollAreaState& s, bool entered, HandlerCx& cx) {
  touch(s, cx);
  s.inside = entered;
  // Entering only records the fact; whether the pointer is near the bar is settled by the next
  // move.
  if (entered) return;
  if (s.hot) {
    s.hot = false;
    refresh_thumb(s, true);
  }
  // near is cleared before release reads it, and release runs only if the pointer had been in the
  // zone.
  const bool was_near = std::exchange(s.near, false);
  if (was_near) release(s);
}

void on_pointer_move(ScrollAreaState& s, Point at, HandlerCx& cx) {
  touch(s, cx);
  recover_stale_drag(s, at);
  const BarGeometry g = geometry_now(s);
  const ScrollBarStyle& style = style_of(s);
  const float W = s.metrics.shown_width;
  const float B = style.bar_thickness();
  // Mirrored for right-to-left, so the tests below treat the trailing edge as W. With W 300 and a
  // bar 16 thick, x from 280 is near and x from 284 is hot.
  const float x = s.metrics.right_to_left ? W - at.x : at.x;
  const float top = style.end_inset + style.start_inset;
  const bool along = at.y >= top && at.y <= top + g.track;
  const bool in_zone = g.visible && along && x >= W - std::fmax(B, kHoverZone) && x <= W;
  const bool hot = in_zone && x >= W - B;
  if (hot != s.hot) {
    s.hot = hot;
    refresh_thumb(s, true);
  }
  // near shows or releases the bar, while hot thickens the thumb. Only crossing the zone's border
  // triggers a fade step, not every move within it.
  const bool was_near = std::exchange(s.near, in_zone);
  if (in_zone && !was_near) activate(s);
  if (!in_zone && was_near) release(s);
}

void on_bar_pointer(ScrollAreaState& s, std::uint8_t phase, Point at, bool jump_pref,
                    const std::string& path, HandlerCx& cx) {
  touch(s, cx);
  // Content can shrink or the window can grow during a drag; once there is nothing to scroll, the
  // drag ends here whatever the phase.
  if (!scrollable(s)) {
    end_drag(s);
    return;
  }
  switch (phase) {
    case DragRecord::kStart:
      note_drag_event(s, at);
      press(s, at.y, jump_pref, path, cx);
      break;
    case DragRecord::kMove:
      // After a drag was ended early, its remaining moves are ignored until a new start arrives.
      if (s.drag == BarDrag::Idle) return;
      note_drag_event(s, at);
      move(s, at.y, path, cx);
      break;
    // Every phase other than start and move ends the drag; end_drag does nothing when none is
    // running.
    default:
      end_drag(s);
      break;
  }
}

}  // namespace scroll_bar

}  // namespace tarn::kit
