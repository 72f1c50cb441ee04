#include "tarn/runtime/input/pointer.h"

#include <cmath>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/field/press_units.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/drag_select.h"
#include "tarn/runtime/input/hover.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// A field press counts at most a triple press (a paragraph).
constexpr std::uint32_t kMostFieldClicks = 3;
// How far a press travels before a drag-out starts, unless the element
// says otherwise.
constexpr float kDragOutThreshold = 4.0f;

const RetainedNode& node_at(const HitCx& hit, std::uint32_t index) {
  return hit.tree.nodes[index];
}

PressRecord* held_press(PointerState& state) {
  return std::get_if<PressRecord>(&state.press);
}

// Beyond the slop on either axis; a NaN distance counts as beyond.
bool beyond_slop(Point from, Point to) {
  return !(std::abs(to.x - from.x) <= kPressSlop) || !(std::abs(to.y - from.y) <= kPressSlop);
}

bool in_window(Point window_size, Point p) {
  return p.x >= 0.0f && p.y >= 0.0f && p.x < window_size.x && p.y < window_size.y;
}

void blur_when_focused(const FocusRecord& focus, std::vector<QueuedInput>& queue) {
  if (focus.focused_key) queue_input_event(queue, input::Blur{});
}

void forget_field_press(PointerState& state) {
  state.field_clicks = PressCounter{};
  state.field_press_path.reset();
}

// With a modal open, a press that reaches nothing inside it goes no
// further; the modal closes when it asked to on a press outside.
void press_outside_modal(const HitCx& hit, std::vector<QueuedInput>& queue) {
  const std::optional<std::uint32_t> root = hit.modal.trap_root;
  if (!root || *root >= hit.tree.nodes.size()) return;
  const RetainedNode& modal = node_at(hit, *root);
  if (modal.handler_slots().dismiss_mode == DismissMode::EscapeOrPressOutside)
    queue_input_event(queue, input::Dismiss{std::string(modal.path)});
}

bool modal_traps(const HitCx& hit, std::optional<std::uint32_t> target) {
  return hit.modal.mask && (!target || !reachable(hit, *target));
}

PressRecord press_record(const HitCx& hit, std::uint32_t index, Point p, double now) {
  const RetainedNode& node = node_at(hit, index);
  PressRecord record;
  record.path = node.path;
  record.point = p;
  record.time = now;
  record.local = pointer_local_point(hit, index, p);
  record.press_local = record.local;
  record.size = node.size;
  return record;
}

bool is_double_press(const PointerState& state, double now, const RetainedNode& node,
                     const std::optional<LastPress>& last, Point p) {
  if (!node.handler_slots().on_double_press || !last || last->path != node.path) return false;
  return last->time >= now - state.double_click_interval && !beyond_slop(last->point, p);
}

// With Shift held a field press counts one whatever came before it, and
// the press after it starts counting afresh.
std::uint32_t field_press_count(PointerState& state, double now, bool shift, std::string_view path,
                                Point p) {
  if (shift) {
    state.field_clicks = PressCounter{};
    return 1;
  }
  return std::min(press_count_update(state.field_clicks, path, now, p, state.double_click_interval),
                  kMostFieldClicks);
}

void press_field(PointerState& state, std::vector<QueuedInput>& queue, const HitCx& hit,
                 const PointerPress& press, std::uint32_t field, bool double_press) {
  const RetainedNode& node = node_at(hit, field);
  const Point p = press.at;
  const std::uint32_t count = field_press_count(state, press.time, press.shift, node.path, p);
  state.field_press_path = node.path;
  queue_input_event(queue, input::FieldPress{std::string(node.path), p.x, p.y, count, press.shift});
  PressRecord record = press_record(hit, field, p, press.time);
  record.click_count = count;
  record.double_press = double_press;
  box_pointer_event(state.press, std::move(record));
}

bool selectable_text(const RetainedNode& node) {
  return node.text && (*node.text)->selectable != 0;
}

bool focus_flag(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->behaviour &&
         (*(*node.semantics)->behaviour)->focusable != 0;
}

// The element a press focuses: its target when that asks for focus, else
// the nearest ancestor input can reach that does. Clickable elements
// without the flag take none, so a press on a plain button leaves focus
// where it was.
std::optional<std::uint32_t> press_focus_element(const HitCx& hit, std::uint32_t target) {
  const std::vector<RetainedNode>& nodes = hit.tree.nodes;
  for (std::optional<std::uint32_t> at = target; at && *at < nodes.size(); at = nodes[*at].parent) {
    if (*at != target && !reachable(hit, *at)) return std::nullopt;
    if (focus_flag(nodes[*at]) && is_focusable(nodes, *at)) return at;
  }
  return std::nullopt;
}

// A press on something that takes no focus clears it; selectable text
// keeps the press for its selection and clears focus too.
void press_focus(const HitCx& hit, const FocusRecord& focus_record, std::vector<QueuedInput>& queue,
                 std::uint32_t target) {
  const std::vector<RetainedNode>& nodes = hit.tree.nodes;
  const std::optional<std::uint32_t> focus =
      selectable_text(nodes[target]) ? std::nullopt : press_focus_element(hit, target);
  if (focus) {
    queue_input_event(queue, input::FocusPath{std::string(nodes[*focus].path)});
  } else {
    blur_when_focused(focus_record, queue);
  }
}

void run_selection_command(SelectionStore& selection, SelectionTracking& tracking,
                           const SelectableView& view, SelectionCommand command) {
  selection_command(view, selection, tracking, std::move(command));
}

SelectionUnit unit_of_count(std::uint32_t count) {
  if (count >= 3) return SelectionUnit::Paragraph;
  return count == 2 ? SelectionUnit::Word : SelectionUnit::Character;
}

// The selectable text under the point that a press selects in: none on a
// field, a link or anything else.
std::optional<std::uint32_t> pressed_text(const HitCx& hit, const std::optional<LinksCx>& links,
                                          const SelectableView& view, Point p) {
  const std::optional<std::uint32_t> u = topmost_hittable_at(hit, p);
  if (!u || !node_live(view, *u) || !is_text_selectable(view.nodes, *u)) return std::nullopt;
  if (links && link_at_pointer(*links, *u, p)) return std::nullopt;
  return u;
}

// A press on selectable text selects by its click count at the point, or
// with Shift extends the selection there; a press anywhere else clears it.
// An element that drags for itself ends a selection drag.
void press_selection(PointerState& state, const SelectionInputCx& cx,
                     const std::optional<LinksCx>& links, const PointerPress& press,
                     std::uint32_t target) {
  const Point p = press.at;
  const SelectionNodes nodes = selection_nodes(cx.hit);
  const std::optional<std::uint32_t> text = pressed_text(cx.hit, links, nodes.view, p);
  if (!text) {
    state.text_clicks = PressCounter{};
    run_selection_command(cx.store, cx.tracking, nodes.view, selection_command_kind::Clear{});
    return;
  }
  const std::optional<std::uint64_t> offset = text_offset_at_point(cx.hit, *text, p);
  if (!offset) return;
  const RetainedNode& node = node_at(cx.hit, *text);
  const std::uint32_t count =
      press_count_update(state.text_clicks, node.path, press.time, p, state.double_click_interval);
  if (press.shift && selection_range(cx.store) != nullptr) {
    state.text_clicks = PressCounter{};
    run_selection_command(
        cx.store, cx.tracking, nodes.view,
        selection_command_kind::Extend{
            SelectionEndpoint{std::string(node.path), std::string(node_text(node)), {}}, *offset});
  } else {
    const SelectionUnit unit = unit_of_count(count);
    const auto [start, end] = unit_range_at(node, *offset, unit);
    run_selection_command(
        cx.store, cx.tracking, nodes.view,
        selection_command_kind::Start{std::string(node.path), std::string(node_text(node)), start,
                                      end, unit});
  }
  if (node_at(cx.hit, target).handler_slots().on_drag)
    run_selection_command(cx.store, cx.tracking, nodes.view, selection_command_kind::Settle{});
}

// A held press drags an active selection's focus along.
void drag_selection(const HitCx& hit, SelectionStore* selection, SelectionTracking* tracking,
                    PressRecord& record, Point p) {
  if (selection == nullptr || tracking == nullptr) return;
  if (!std::holds_alternative<selection_store::Active>(*selection)) return;
  if (drag_select_to_point(SelectionInputCx{hit, *selection, *tracking}, p))
    record.selection_moved = true;
}

void settle_selection(const HitCx& hit, SelectionStore* selection, SelectionTracking* tracking) {
  if (selection == nullptr || tracking == nullptr) return;
  if (!std::holds_alternative<selection_store::Active>(*selection)) return;
  run_selection_command(*selection, *tracking, selection_nodes(hit).view,
                        selection_command_kind::Settle{});
}

// An element that drags data out of the window gets no drag steps of its
// own while the host can run the system drag.
bool drags_out(bool drag_out_mode, const Handlers& h) {
  return drag_out_mode && h.drag_out_source.has_value();
}

DragRecord drag_record(DragRecord::Phase phase, Point local, Point window) {
  DragRecord record;
  record.phase = phase;
  record.position = local;
  record.window = window;
  return record;
}

// What a press on its target reads and writes: the records of a press
// less the selection's.
struct PressTargetCx {
  PointerState& state;
  std::vector<QueuedInput>& queue;
  const FocusRecord& focus;
  HitCx hit;
  bool drag_out_mode = false;
};

void press_target(const PressTargetCx& cx, std::uint32_t target, const PointerPress& press) {
  const Point p = press.at;
  const double now = press.time;
  const bool synthetic = press.synthetic;
  const RetainedNode& node = node_at(cx.hit, target);
  std::optional<LastPress> last;
  if (auto* memory = std::get_if<LastPress>(&cx.state.press)) last = std::move(*memory);
  if (!std::holds_alternative<PressRecord>(cx.state.press)) cx.state.press = std::monostate{};
  const std::uint32_t count =
      press_count_update(cx.state.plain_clicks, node.path, now, p, cx.state.double_click_interval);
  const bool double_press = is_double_press(cx.state, now, node, last, p);
  if (const std::optional<std::uint32_t> field = press_focus_target(cx.hit, target)) {
    press_field(cx.state, cx.queue, cx.hit, press, *field, double_press);
    return;
  }
  press_focus(cx.hit, cx.focus, cx.queue, target);
  PressRecord record = press_record(cx.hit, target, p, now);
  record.click_count = count;
  record.double_press = double_press;
  record.synthetic = synthetic;
  const Handlers& h = node.handler_slots();
  if (drags_out(cx.drag_out_mode, h)) {
    record.drag_out_armed = true;
    record.drag_out_threshold = h.drag_out_threshold.value_or(kDragOutThreshold);
  } else if (h.on_drag) {
    queue_input_event(cx.queue, input::Drag{std::string(node.path),
                                            drag_record(DragRecord::kStart, record.local, p)});
  }
  if (!synthetic && h.press_on_down != 0 && h.on_press) {
    queue_input_event(cx.queue, input::Press{std::string(node.path)});
    record.pressed_on_down = true;
  }
  box_pointer_event(cx.state.press, std::move(record));
}

// Whether the pointer is off the pressed element: none of its hit entries
// holds the point.
bool off_element(const HitCx& hit, std::uint32_t index, Point p) {
  const std::uint64_t id = node_at(hit, index).node_id;
  for (const PointerRegion& entry : hit.paint.regions.pointer_regions)
    if (entry.node_id == id && region_holds(hit, entry.node_id, entry.rect, p)) return false;
  return true;
}

void move_field_press(PointerState& state, const HitCx& hit, std::vector<QueuedInput>& queue,
                      const PressRecord& record, Point p) {
  if (beyond_slop(record.point, p)) state.field_clicks = PressCounter{};
  const std::optional<std::uint32_t> field = find_node_by_path(hit, *state.field_press_path);
  const Semantics* sem =
      field && node_at(hit, *field).semantics ? &**node_at(hit, *field).semantics : nullptr;
  if (sem != nullptr && sem->edit_field) {
    queue_input_event(queue, input::FieldPress{*state.field_press_path, p.x, p.y});
  } else {
    state.field_press_path.reset();
  }
}

void move_plain_press(const HitCx& hit, std::vector<QueuedInput>& queue, bool drag_out_mode,
                      PressRecord& record, Point p, bool changed, bool deliver_drag) {
  const std::optional<std::uint32_t> index = find_node_by_path(hit, record.path);
  if (!index) return;
  if (changed && record.tracking != PressTracking::NotTracked)
    record.tracking = off_element(hit, *index, p) ? PressTracking::Outside : PressTracking::Inside;
  const Handlers& h = node_at(hit, *index).handler_slots();
  if (deliver_drag && h.on_drag && !drags_out(drag_out_mode, h)) {
    const Point local = pointer_local_point(hit, *index, p);
    queue_input_event(queue, input::Drag{record.path, drag_record(DragRecord::kMove, local, p)});
  }
}

void queue_move_local(const HitCx& hit, std::vector<QueuedInput>& queue, Point p) {
  for (const PointerRegion& entry : hit.paint.regions.pointer_regions) {
    if (!region_holds(hit, entry.node_id, entry.rect, p)) continue;
    const std::optional<std::uint32_t> index = node_index_of(hit.tree, entry.node_id);
    if (!index || !node_at(hit, *index).handler_slots().on_pointer_move_local) continue;
    const Point local = pointer_local_point(hit, *index, p);
    queue_input_event(queue, input::PointerMoveLocal{std::string(node_at(hit, *index).path),
                                                     local.x, local.y, p.x, p.y});
  }
}

// The drawn rectangle cut by the clip its parent hands on: what of the
// element shows, for the drag image.
Rect visible_part(const HitCx& hit, std::uint32_t index) {
  const Vec4 drawn = element_drawn_edges(hit, index);
  const Vec4 clip = element_clip_rect(hit, index);
  const float x = std::max(clip.x, drawn.x);
  const float y = std::max(clip.y, drawn.y);
  return Rect{x, y, std::max(0.0f, std::min(clip.z, drawn.z) - x),
              std::max(0.0f, std::min(clip.w, drawn.w) - y)};
}

std::optional<DragOutPayload> drag_out_payload(AppHooks* hooks, const Handlers& h) {
  if (hooks == nullptr || !h.drag_out_source) return std::nullopt;
  const SharedStateFn<std::optional<DragOutPayload>()> source = *h.drag_out_source;
  std::optional<DragOutPayload> payload = (*source)(hooks->state_handle());
  if (!payload || !has_drag_out_data(*payload)) return std::nullopt;
  return payload;
}

// The press travelled past its threshold: the element's data leaves the
// window through the host's system drag, and the press ends here.
void start_drag_out(const HoverCx& cx, const DragOutCx& drag_out, PressRecord& record) {
  record.drag_out_armed = false;
  const std::optional<std::uint32_t> index = find_node_by_path(cx.hit, record.path);
  if (!index) return;
  std::optional<DragOutPayload> payload =
      drag_out_payload(drag_out.hooks, node_at(cx.hit, *index).handler_slots());
  if (!payload) return;
  if (drag_out.pending)
    queue_input_event(cx.queue,
                      input::DragEnd{drag_out.pending->path, input::DragOutcome::Cancelled});
  queue_input_event(cx.queue, input::DragStart{record.path});
  const Vec4 drawn = element_drawn_edges(cx.hit, *index);
  drag_out.pending =
      DragOutRecord{record.path, *std::move(payload), visible_part(cx.hit, *index),
                    Rect{drawn.x, drawn.y, drawn.z - drawn.x, drawn.w - drawn.y}, record.point};
  cx.state.press = std::monostate{};
  cx.state.held = false;
  pointer_left(cx);
}

bool past_threshold(const PressRecord& record, Point p) {
  const float dx = p.x - record.point.x;
  const float dy = p.y - record.point.y;
  return dx * dx + dy * dy > record.drag_out_threshold * record.drag_out_threshold;
}

// A clean primary press on an element that takes double presses leaves
// what the next press is compared against.
PressSlot slot_after(const PointerState& state, const HitCx& hit, double now,
                     const PressRecord& record, bool field_press) {
  if (field_press || record.double_press || record.tracking == PressTracking::Outside ||
      record.moved || now - record.time > state.double_click_interval)
    return std::monostate{};
  const std::optional<std::uint32_t> index = find_node_by_path(hit, record.path);
  if (!index || !node_at(hit, *index).handler_slots().on_double_press) return std::monostate{};
  return LastPress{record.path, record.time, record.point};
}

// `in_time`: the release came within the double-click interval of the
// press.
void queue_release_events(const HitCx& hit, std::vector<QueuedInput>& queue, bool drag_out_mode,
                          const PressRecord& record, Point p, bool in_time) {
  const std::optional<std::uint32_t> index = find_node_by_path(hit, record.path);
  if (!index) return;
  const Handlers& h = node_at(hit, *index).handler_slots();
  // A press a scroll or a capture took over follows the pointer no more
  // and clicks nothing.
  const bool inside = record.tracking == PressTracking::Inside;
  if (h.on_drag && !drags_out(drag_out_mode, h)) {
    const Point local = pointer_local_point(hit, *index, p);
    queue_input_event(queue, input::Drag{record.path, drag_record(DragRecord::kUp, local, p)});
  }
  if (h.on_press && inside && !record.double_press && !record.pressed_on_down &&
      !record.selection_moved)
    queue_input_event(queue, input::Press{record.path, PointerButton::Primary, 0,
                                          record.synthetic ? std::uint8_t{1} : std::uint8_t{0}});
  if (h.on_double_press && inside && record.double_press && !record.moved && in_time)
    queue_input_event(queue, input::DoublePress{record.path});
}

// Where a held press on an element that drags for itself stands: the
// pointer in the window, or the press point once it left, and that point
// in the element's own units.
struct HeldDrag {
  Point at;
  Point local;
};

std::optional<HeldDrag> held_self_drag(const HitCx& hit, std::optional<Point> pointer,
                                       Point window_size, bool drag_out_mode,
                                       const PressRecord& record) {
  const std::optional<std::uint32_t> index = find_node_by_path(hit, record.path);
  if (!index) return std::nullopt;
  const Handlers& h = node_at(hit, *index).handler_slots();
  if (!h.on_drag || drags_out(drag_out_mode, h)) return std::nullopt;
  const Point at = pointer && in_window(window_size, *pointer) ? *pointer : record.point;
  return HeldDrag{at, pointer_local_point(hit, *index, at)};
}

}  // namespace

void handle_pointer_press(const PointerPressCx& cx, const PointerPress& press) {
  const Point p = press.at;
  cx.state.position = p;
  note_pointer_motion(cx.state, cx.hit);
  cx.focus.focus_visible = 0;
  cx.state.pressed_since_move = true;
  const std::optional<std::uint32_t> target = pointer_target_at(cx.hit, p);
  if (!target || !press_focus_target(cx.hit, *target)) forget_field_press(cx.state);
  if (modal_traps(cx.hit, target)) {
    press_outside_modal(cx.hit, cx.queue);
    return;
  }
  if (!target) {
    blur_when_focused(cx.focus, cx.queue);
    return;
  }
  if (!press.synthetic && cx.selection != nullptr && cx.selection_tracking != nullptr)
    press_selection(cx.state, SelectionInputCx{cx.hit, *cx.selection, *cx.selection_tracking},
                    cx.links, press, *target);
  press_target(PressTargetCx{cx.state, cx.queue, cx.focus, cx.hit, cx.drag_out_mode}, *target,
               press);
  cx.state.held = true;
}

void handle_pointer_move(const PointerCx& cx, const DragOutCx& drag_out, Point p,
                         bool deliver_drag) {
  const bool changed = !cx.state.position || !(*cx.state.position == p);
  if (changed) cx.state.pressed_since_move = false;
  cx.state.position = p;
  note_pointer_motion(cx.state, cx.hit);
  PressRecord* record = held_press(cx.state);
  if (record != nullptr && in_window(cx.window_size, p)) record->left_window = false;
  queue_move_local(cx.hit, cx.queue, p);
  hover_target_update(pointer_hover_records_of(cx));
  if (changed && !cx.state.hover_styling_due)
    cx.state.hover_styling_due = hover_styling_stale({cx.state, cx.hit, cx.focus});
  if (record == nullptr) return;
  if (record->drag_out_armed && past_threshold(*record, p)) {
    start_drag_out(pointer_hover_records_of(cx), drag_out, *record);
    return;
  }
  if (beyond_slop(record->point, p)) record->moved = true;
  if (changed && !cx.state.field_press_path)
    drag_selection(cx.hit, cx.selection, cx.selection_tracking, *record, p);
  if (cx.state.field_press_path) {
    if (deliver_drag) move_field_press(cx.state, cx.hit, cx.queue, *record, p);
    return;
  }
  move_plain_press(cx.hit, cx.queue, cx.drag_out_mode, *record, p, changed, deliver_drag);
}

void handle_primary_release(const PointerCx& cx, const DragOutCx& drag_out, Point p, double now) {
  if (PressRecord* held = held_press(cx.state)) held->drag_out_armed = false;
  const bool changed = !cx.state.position || !(*cx.state.position == p);
  handle_pointer_move(cx, drag_out, p, changed);
  const bool field_press = cx.state.field_press_path.has_value();
  cx.state.field_press_path.reset();
  cx.state.held = false;
  PressRecord* held = held_press(cx.state);
  if (held == nullptr) {
    if (!in_window(cx.window_size, p)) pointer_left(pointer_hover_records_of(cx));
    return;
  }
  PressRecord record = std::move(*held);
  settle_selection(cx.hit, cx.selection, cx.selection_tracking);
  cx.state.press = slot_after(cx.state, cx.hit, now, record, field_press);
  hover_target_update(pointer_hover_records_of(cx));
  if (record.moved) cx.state.plain_clicks = PressCounter{};
  if (!field_press)
    queue_release_events(cx.hit, cx.queue, cx.drag_out_mode, record, p,
                         now - record.time <= cx.state.double_click_interval);
  if (record.left_window || !in_window(cx.window_size, p))
    pointer_left(pointer_hover_records_of(cx));
}

void pointer_left(const HoverCx& cx) {
  if (held_press(cx.state) != nullptr) {
    held_press(cx.state)->left_window = true;
    return;
  }
  cx.state.position.reset();
  cx.state.hovered_path.reset();
  hover_target_update(cx);
}

bool end_pointer_drag(const HeldDragCx& cx) {
  const PressRecord* record = held_press(cx.state);
  if (record == nullptr || cx.state.field_press_path) return false;
  const std::optional<HeldDrag> drag =
      held_self_drag(cx.hit, cx.state.position, cx.window_size, cx.drag_out_mode, *record);
  if (!drag) return false;
  queue_input_event(cx.queue,
                    input::Drag{record->path, drag_record(DragRecord::kUp, drag->local, drag->at)});
  cx.state.press = std::monostate{};
  cx.state.held = false;
  return true;
}

void cancel_pointer_press(const PointerCx& cx) {
  (void)end_pointer_drag(held_drag_records_of(cx));
  cx.state.field_press_path.reset();
  settle_selection(cx.hit, cx.selection, cx.selection_tracking);
  if (held_press(cx.state) != nullptr) cx.state.press = std::monostate{};
  cx.state.held = false;
  pointer_left(pointer_hover_records_of(cx));
}

bool repeat_pointer_drag(const HeldDragCx& cx, const std::string& path) {
  const PressRecord* record = held_press(cx.state);
  if (record == nullptr || record->path != path || cx.state.field_press_path) return false;
  const std::optional<HeldDrag> drag =
      held_self_drag(cx.hit, cx.state.position, cx.window_size, cx.drag_out_mode, *record);
  if (!drag) return false;
  queue_input_event(cx.queue,
                    input::FrameDrag{path, drag_record(DragRecord::kMove, drag->local, drag->at)});
  return true;
}

void field_press_focus_moved(PointerState& state, const std::optional<std::string>& path) {
  if (state.field_press_path && state.field_press_path != path) state.field_press_path.reset();
  if (state.field_clicks.path && state.field_clicks.path != path)
    state.field_clicks = PressCounter{};
}

}  // namespace tarn
