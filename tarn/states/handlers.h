#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/rc.h"
#include "tarn-core/live.h"
#include "tarn-core/rect.h"
#include "tarn-core/shape.h"
#include "tarn/states/cursor_request.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/states.h"
#include "tarn/states/wheel_record.h"

namespace tarn {

// What an on_scroll_metrics handler is told of its scroll container after
// layout: its offsets (the vertical one with the container's displacement)
// and their maxima, its size as laid out and as the motion scene shows it.
struct ScrollMetrics {
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float max_offset_x = 0.0f;
  float max_offset_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float shown_width = 0.0f;
  float shown_height = 0.0f;
  bool right_to_left = false;
  // The user moved an offset since the last report.
  bool moved = false;
};

// One step of a pointer drag: the pointer in the dragged element's own
// coordinates and in the window's. `scratch` starts at 0 and keeps what
// the handler left in it for the later steps of the same drag. A handle
// that moves under the pointer places itself by `window`: its own
// coordinates shift with every layout the drag causes.
struct DragRecord {
  enum Phase : std::uint8_t { kStart = 0, kMove = 1, kUp = 2 };

  Phase phase = kStart;
  Point position;
  float scratch = 0.0f;
  Point window;
};

// A handler told, the first time and whenever it flips, whether more than
// the threshold remains before its scroll container's end. The threshold is
// at least the height of the nearest enclosing element keyed `key`, or of
// the container itself when there is none.
struct NearEndGroup {
  std::optional<base::Rc<std::string>> key;
  float threshold = 0.0f;
  SharedStateFn<bool(bool more)> handler;
};

// What an element hands the window system to drag out of the window: files,
// and a text or a PNG picture beside them. Nothing starts when it is empty.
struct DragOutPayload {
  std::vector<std::string> files;
  std::optional<std::string> text;
  std::optional<std::string> png;
  // Lays the drag's picture over this colour (linear light), for an
  // element whose own pixels are see-through.
  std::optional<Color> opaque_background;
};

[[nodiscard]] bool has_drag_out_data(const DragOutPayload& payload);

// One trackpad gesture step as a handler sees it: the amount (a scale
// step for magnify, degrees for rotate, none for smart magnify), the point
// in the element's own coordinates and the host's phase byte.
struct GestureRecord {
  double amount = 0.0;
  Point position;
  std::uint32_t phase = 0;
};

// The extra buttons an element takes: bit b - 2 for button b.
enum ExtraButton : std::uint8_t {
  kExtraMiddle = 1u << 0,
  kExtraBack = 1u << 1,
  kExtraForward = 1u << 2,
  kExtraOther = 1u << 3,
};

// Wheel and trackpad handlers with the extra-button mask, held only by the
// elements that bind one of them. on_wheel answers false when it left the
// step alone, which then counts as no state change.
struct PointerExtras {
  template <class Sig>
  using Slot = base::OptRc<StateFn<Sig>>;

  Slot<bool(const WheelRecord&, HandlerCx&)> on_wheel;
  Slot<void(const GestureRecord&, HandlerCx&)> on_magnify;
  Slot<void(const GestureRecord&, HandlerCx&)> on_rotate;
  Slot<void(const GestureRecord&, HandlerCx&)> on_smart_magnify;
  std::uint8_t buttons = 0;
};

// What an element does with files dragged over it from other programs.
// Without `on_drop_files` every path is rejected; with it, a path is
// accepted unless `drop_filter` answers false. Hover handlers hear true
// when a drag starts hovering the element and false when it stops; the
// context's `drop_point` tells where the pointer is.
struct DropHandlers {
  template <class Sig>
  using Slot = base::OptRc<StateFn<Sig>>;
  using Paths = std::vector<std::filesystem::path>;

  Slot<void(const Paths& accepted, HandlerCx&)> on_drop_files;
  base::OptRc<std::function<bool(const std::filesystem::path&)>> drop_filter;
  Slot<void(bool entering, HandlerCx&)> on_drop_hover;
  Slot<void(const Paths& rejected, HandlerCx&)> on_drop_rejected;
  Slot<void(bool entering, HandlerCx&)> on_drop_rejected_hover;
  Slot<void(const Point& local, const Point& window, HandlerCx&)> on_drop_move;
};

// The slots few elements bind, behind one pointer of their handlers: the
// handlers record of every element that binds one is built, compared and
// dropped each build, and these slots in place would make it two thirds
// larger.
struct SpellcheckPreference {
  bool on = true;
  base::Rc<StateFn<void(bool on, HandlerCx&)>> toggle;
};

struct RareHandlers {
  // The cursor over the element; unset leaves the choice to its ancestors.
  std::optional<CursorRequest> cursor;
  std::optional<PointerExtras> pointer_extras;
  std::optional<NearEndGroup> near_end;
  // Receives the painted rectangle every painted frame.
  std::optional<LiveRect> live_rect;
  // Answers the text a copy of a selection inside the element puts on the
  // clipboard; none keeps the joined text.
  base::OptRc<StateFn<std::optional<std::string>(const SelectionSnapshot&)>> on_copy;
  std::optional<DropHandlers> drop;
  // The spellcheck preference the menus of the fields inside offer to
  // switch, and what switching runs with the new value; none: not set here.
  std::optional<SpellcheckPreference> spellcheck_preference;
  // Runs with the new list of language tags when a field menu inside adds
  // or removes a spelling language.
  base::OptRc<StateFn<void(const std::vector<std::string>& tags, HandlerCx&)>>
      on_spellcheck_languages;
};

// Modes of the dismiss slot and of the other kind bytes.
enum class DismissMode : std::uint8_t { EscapeOnly = 0, EscapeOrPressOutside = 1, Empty = 2 };

// The event handlers of one element, a slot per kind of event. Every slot
// but the last few receives the states first and the handler context last.
// A slot is one pointer and the plain fields come first: a record is built,
// compared and dropped for each element that binds a handler, every build.
struct Handlers {
  template <class Sig>
  using Slot = base::OptRc<StateFn<Sig>>;

  DismissMode dismiss_mode = DismissMode::Empty;
  // A touch drag reaches on_drag only when set.
  std::uint8_t touch_drag = 0;
  // 1: the press is delivered when the button goes down, not on release.
  std::uint8_t press_on_down = 0;
  // While both are 0, hover changes are delivered in the frame they happen.
  float hover_delays[2] = {0.0f, 0.0f};
  // How far a press travels before drag_out_source is asked; 4 when unset.
  std::optional<float> drag_out_threshold;
  // What the pressed element's press channel moves to (a scale, say).
  std::optional<float> press_value;
  Slot<void(bool focused, HandlerCx&)> on_window_focus;
  Slot<void(HandlerCx&)> dismiss;
  Slot<void(HandlerCx&)> on_press;
  Slot<void(HandlerCx&)> on_double_press;
  Slot<void(const Point&, HandlerCx&)> on_secondary_press;
  Slot<void(HandlerCx&)> on_middle_press;
  Slot<void(HandlerCx&)> on_hover;
  Slot<void(bool hovered, HandlerCx&)> on_hover_change;
  Slot<void(const Point&, HandlerCx&)> on_pointer_move_local;
  Slot<void(DragRecord&, HandlerCx&)> on_drag;
  Slot<void(HandlerCx&)> on_drag_start;
  Slot<void(std::uint8_t outcome, HandlerCx&)> on_drag_end;
  // Asked, without a context, once a press travelled past the drag-out
  // threshold; nothing means nothing to drag.
  Slot<std::optional<DragOutPayload>()> drag_out_source;
  // Window coordinates; reported when a side moved by more than half a pixel.
  Slot<void(const Rect&, HandlerCx&)> on_layout_tx;
  Slot<void(const Rect&)> on_screen_layout_tx;
  Slot<void(const Rect&, HandlerCx&)> on_drawn_layout_tx;
  Slot<void(bool visible, HandlerCx&)> on_visible;
  Slot<void(const std::optional<base::Rc<SelectionSnapshot>>&, HandlerCx&)> on_selection_change;
  // Offered a key pressed while the element or one inside it has focus;
  // true consumes it.
  Slot<bool(const KeyEvent& key, HandlerCx&)> on_key;
  // The slots below run without a context; their answer tells dispatch
  // whether the event finished without a state change.
  Slot<bool(bool at_end)> on_scroll_end;
  Slot<bool(std::uint64_t first, std::uint64_t end)> on_visible_range;
  base::OptRc<std::move_only_function<void(const ScrollMetrics&) const>> on_scroll_metrics;
  base::OptRc<RareHandlers> rare;

  // The rare slots, all unset when none is bound.
  [[nodiscard]] const RareHandlers& rare_slots() const;
  // Writable rare slots, copied first when another record shares them.
  RareHandlers& rare_mut();
};

// The element without a record reads this one, so the two never differ.
const Handlers& empty_handlers();

enum class DismissTrigger : std::uint8_t { Escape, PressOutside };

// Whether the focused element is dismissed: Escape always closes a bound
// panel, a press outside it only in mode 1.
[[nodiscard]] bool dismisses(const Handlers& handlers, DismissTrigger trigger);

}  // namespace tarn
