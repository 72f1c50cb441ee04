/*
 * Follows files dragged over the window and tells elements about them in two stages. The intake
 * functions record the drag in the pointer state, work out its target and queue an event; delivery
 * later finds the target again in the tree of that moment and runs the handlers. Two records are
 * shared through the pointer state: the drag, with its paths, target and last point, and the
 * hover, with the target last told that the drag entered. Ending or leaving a drag clears the
 * first at once, while the second lasts until the queued event is delivered.
 */
#include "tarn/runtime/input/file_drops.h"

#include <cmath>
#include <string>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/pointer_route_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

using HoverSlot = base::OptRc<StateFn<void(bool entering, HandlerCx&)>>;

const DropHandlers* drop_handlers_of(const RetainedNode& node) {
  const std::optional<DropHandlers>& drop = node.handler_slots().rare_slots().drop;
  return drop ? &*drop : nullptr;
}

// NaN needs its own test because all the comparisons below are false for it, which would count it
// as inside. The right and bottom edges are outside: at a width of 800, x = 799.5 is in and x =
// 800 is out.
bool outside_window(const WindowMetrics& metrics, Point p) {
  if (std::isnan(p.x) || std::isnan(p.y)) return true;
  return p.x < 0.0f || p.y < 0.0f || p.x >= metrics.logical_width || p.y >= metrics.logical_height;
}

// One accepted path is enough to take the drag. If every path is rejected, the element still takes
// it when it has a handler for rejected drops or their hover. With no paths at all both lists are
// empty and the answer is false.
bool takes_drag(const HitCx& cx, std::uint32_t index, const DropPaths& paths) {
  const DropHandlers* drop = drop_handlers_of(cx.tree.nodes[index]);
  if (drop == nullptr || !reachable(cx, index)) return false;
  const DropTarget split = split_drop_paths(cx, index, paths);
  if (!split.accepted.empty()) return true;
  return !split.rejected.empty() && (drop->on_drop_rejected || drop->on_drop_rejected_hover);
}

// The topmost reachable element whose input region holds the point.
std::optional<std::uint32_t> drop_candidate(const HitCx& cx, Point p) {
  // Scanned from the back, as later regions lie on top. A region that holds the point but whose
  // element can't be reached doesn't end the scan, so one beneath it can still be found.
  const std::vector<PointerRegion>& entries = cx.paint.regions.pointer_regions;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::optional<std::uint32_t> index = node_index_of(cx.tree, entries[i].node_id);
    if (!index || !region_holds(cx, entries[i].node_id, entries[i].rect, p)) continue;
    if (reachable(cx, *index)) return index;
  }
  return std::nullopt;
}

// Under a modal mask the fallback is the modal's own root, which keeps a drag from reaching the
// content root behind it.
std::optional<std::uint32_t> fallback_root(const HitCx& cx) {
  if (cx.modal.mask) return cx.modal.trap_root;
  return content_root_index(cx.tree);
}

std::string path_of(const HitCx& cx, std::uint32_t index) {
  return std::string(cx.tree.nodes[index].path.view());
}

QueuedInput drop_event(input::FileDropKind kind, DropPaths paths, std::optional<Point> point) {
  return QueuedInput{input::FileDrop{kind, std::move(paths), point}, current_arrival(), true};
}

// Two absent points count as equal, and an absent one differs from any present one.
bool points_differ(std::optional<Point> a, std::optional<Point> b) {
  if (a.has_value() != b.has_value()) return true;
  return a && !(a->x == b->x && a->y == b->y);
}

bool has_move_handler(const HitCx& cx, const DropTargetKey& key) {
  const std::optional<std::uint32_t> index = find_node_by_path(cx, key.path);
  if (!index) return false;
  const DropHandlers* drop = drop_handlers_of(cx.tree.nodes[*index]);
  return drop != nullptr && static_cast<bool>(drop->on_drop_move);
}

// Runs a drop handler with the pointer's place set for it.
class DropDelivery {
 public:
  DropDelivery(HitCx hit, const WindowMetrics& metrics, PointerInput& pointer, TraceRecord& traces,
               AppHooks& hooks, HandlerCx& cx)
      : hit_(hit), metrics_(metrics), pointer_(pointer), traces_(traces), hooks_(hooks), cx_(cx) {}

  // The hover is brought up to date before the move handler runs, so a new target hears that the
  // drag entered before it gets a position. A move needs an accepted target and a known point. The
  // result is true when a hover or move handler ran.
  bool hover_and_move(const DropPaths& paths, std::optional<Point> point) {
    const std::optional<DropTargetKey> key = drop_target_key(hit_, metrics_, paths, point);
    // The drag may have ended while this event waited in the queue, so its record can be gone.
    if (pointer_.external_drag) pointer_.external_drag->target = key;
    const bool hovered = update_hover(key, point);
    if (!key || !key->accepted || !point) return hovered;
    const std::optional<std::uint32_t> index = find_element_by_path(hit_, key->path);
    const DropHandlers* drop = index ? drop_handlers_of(hit_.tree.nodes[*index]) : nullptr;
    if (drop == nullptr || !drop->on_drop_move) return hovered;
    const auto handler = *drop->on_drop_move;
    const Point local = set_point(key->path, *point);
    format_for_trace(traces_, "drop-move:" + key->path);
    (*handler)(hooks_.state_handle(), local, *point, cx_);
    cx_.drop_point.reset();
    return true;
  }

  // Tells handlers about a change of target, not about each event. Going from A to B, A hears
  // false and then B hears true; the same key again does nothing, and no key just ends the old
  // hover. The new hover is stored before either handler runs, together with its handler slot.
  bool update_hover(const std::optional<DropTargetKey>& key, std::optional<Point> point) {
    const std::optional<DropTargetKey> stored =
        pointer_.drop_hover ? std::optional(pointer_.drop_hover->key) : std::nullopt;
    if (stored == key) return false;
    std::optional<DropHover> old = std::exchange(pointer_.drop_hover, std::nullopt);
    if (key) pointer_.drop_hover = DropHover{*key, hover_slot_of(*key)};
    bool ran = false;
    if (old) ran |= tell_hover(old->key, old->handler, false, std::nullopt);
    if (key) ran |= tell_hover(*key, pointer_.drop_hover->handler, true, point);
    return ran;
  }

  bool drop(const DropPaths& paths, std::optional<Point> point) {
    const std::optional<DropTarget> target = find_drop_target(hit_, metrics_, paths, point);
    // The old hover ends before the files are handed over, and it ends even when the drop has no
    // target.
    bool ran = update_hover(std::nullopt, std::nullopt);
    if (!target) return ran;
    const DropHandlers* drop = drop_handlers_of(hit_.tree.nodes[target->index]);
    if (drop == nullptr) return ran;
    const std::string path = path_of(hit_, target->index);
    const auto handlers = *drop;
    if (point) set_point(path, *point);
    // Both handlers can run for one drop. With three paths of which the filter passes two, the
    // first handler gets two paths and then the rejection handler gets one.
    if (!target->accepted.empty() && handlers.on_drop_files) {
      format_for_trace(traces_,
                       "drop-files:" + std::to_string(target->accepted.size()) + ":" + path);
      const auto handler = *handlers.on_drop_files;
      (*handler)(hooks_.state_handle(), target->accepted, cx_);
      ran = true;
    }
    if (!target->rejected.empty() && handlers.on_drop_rejected) {
      format_for_trace(traces_,
                       "drop-rejected:" + std::to_string(target->rejected.size()) + ":" + path);
      const auto handler = *handlers.on_drop_rejected;
      (*handler)(hooks_.state_handle(), target->rejected, cx_);
      ran = true;
    }
    cx_.drop_point.reset();
    return ran;
  }

 private:
  HoverSlot hover_slot_of(const DropTargetKey& key) {
    const std::optional<std::uint32_t> index = find_element_by_path(hit_, key.path);
    const DropHandlers* drop = index ? drop_handlers_of(hit_.tree.nodes[*index]) : nullptr;
    if (drop == nullptr) return std::nullopt;
    return key.accepted ? drop->on_drop_hover : drop->on_drop_rejected_hover;
  }

  bool tell_hover(const DropTargetKey& key, const HoverSlot& stored, bool entering,
                  std::optional<Point> point) {
    // The element's present handler is preferred. The one stored on entry steps in when the
    // element is gone or has lost its handler, so a hover that was begun can still be ended.
    HoverSlot slot = hover_slot_of(key);
    if (!slot) slot = stored;
    if (!slot) return false;
    const auto handler = *slot;
    format_for_trace(traces_, std::string(key.accepted ? "drop-hover:" : "drop-rejected-hover:") +
                                  (entering ? "true:" : "false:") + key.path);
    // A leaving hover carries no drop point, even if one is known.
    if (entering && point) set_point(key.path, *point);
    (*handler)(hooks_.state_handle(), entering, cx_);
    cx_.drop_point.reset();
    return true;
  }

  // The point in the element's coordinates and the window's, for the
  // handler; none when the element is gone.
  Point set_point(const std::string& path, Point window) {
    // Cleared first so that a missing element can't leave an earlier point behind. The window
    // point is then returned unconverted.
    cx_.drop_point.reset();
    const std::optional<std::uint32_t> index = find_node_by_path(hit_, path);
    if (!index) return window;
    const Point local = pointer_local_point(hit_, *index, window);
    cx_.drop_point = DropPoint{local, window};
    return local;
  }

  // Apart from the hit context, the members are references, so an object of this class must not
  // outlive the delivery call that makes it.
  HitCx hit_;
  const WindowMetrics& metrics_;
  PointerInput& pointer_;
  TraceRecord& traces_;
  AppHooks& hooks_;
  HandlerCx& cx_;
};

}  // namespace

// Without a files handler every path is rejected; with one but no filter every path is accepted.
// Both lists keep the order of the drag.
DropTarget split_drop_paths(const HitCx& cx, std::uint32_t index, const DropPaths& paths) {
  DropTarget split{index, {}, {}};
  const DropHandlers* drop = drop_handlers_of(cx.tree.nodes[index]);
  for (const std::filesystem::path& path : paths) {
    const bool accepted = drop != nullptr && drop->on_drop_files &&
                          (!drop->drop_filter || (**drop->drop_filter)(path));
    (accepted ? split.accepted : split.rejected).push_back(path);
  }
  return split;
}

// Walks from the element under the point up through its parents and picks the first that takes the
// drag, so a plain label inside a drop area leads to the area. The root is tried last, and also
// when the point is unknown or hits nothing. Under a modal mask those two cases give no target at
// all.
std::optional<DropTarget> find_drop_target(const HitCx& cx, const WindowMetrics& metrics,
                                           const DropPaths& paths, std::optional<Point> point) {
  if (point && outside_window(metrics, *point)) return std::nullopt;
  const std::optional<std::uint32_t> candidate =
      point ? drop_candidate(cx, *point) : std::optional<std::uint32_t>();
  if (!candidate && cx.modal.mask) return std::nullopt;
  for (std::optional<std::uint32_t> at = candidate; at && *at < cx.tree.nodes.size();
       at = cx.tree.nodes[*at].parent) {
    if (takes_drag(cx, *at, paths)) return split_drop_paths(cx, *at, paths);
  }
  const std::optional<std::uint32_t> root = fallback_root(cx);
  if (root && *root < cx.tree.nodes.size() && takes_drag(cx, *root, paths))
    return split_drop_paths(cx, *root, paths);
  return std::nullopt;
}

// The target is named by path, not by index, since it is looked up again at delivery and on later
// events. It counts as accepted when at least one path is.
std::optional<DropTargetKey> drop_target_key(const HitCx& cx, const WindowMetrics& metrics,
                                             const DropPaths& paths, std::optional<Point> point) {
  const std::optional<DropTarget> target = find_drop_target(cx, metrics, paths, point);
  if (!target) return std::nullopt;
  return DropTargetKey{path_of(cx, target->index), !target->accepted.empty()};
}

void start_external_drag(DropIntake intake, DropPaths paths, std::optional<Point> point) {
  // Worked out before the paths are moved into the event below.
  std::optional<DropTargetKey> key = drop_target_key(intake.hit, intake.metrics, paths, point);
  intake.pointer.external_drag = ExternalDrag{paths, std::move(key), point, false};
  intake.queue.push_back(drop_event(input::FileDropKind::Hover, std::move(paths), point));
}

// Returns true when an event was queued. A changed target queues a hover; an unchanged one queues
// a move, and just when the point changed, the target accepts the drag and has a move handler, and
// no move is waiting.
bool drag_over(DropIntake intake, std::optional<Point> point) {
  if (!intake.pointer.external_drag) return false;
  ExternalDrag& drag = *intake.pointer.external_drag;
  const bool moved = points_differ(drag.last_point, point);
  std::optional<DropTargetKey> key = drop_target_key(intake.hit, intake.metrics, drag.paths, point);
  // Stored ahead of the early returns, because a waiting move reads this point when delivered. If
  // three steps arrive before delivery, one move is queued and it reports the third position.
  drag.last_point = point;
  if (key == drag.target) {
    if (!key) return false;
    if (!moved || !key->accepted || drag.move_pending || !has_move_handler(intake.hit, *key))
      return false;
    drag.move_pending = true;
    intake.queue.push_back(drop_event(input::FileDropKind::Move, {}, point));
    return true;
  }
  drag.target = std::move(key);
  intake.queue.push_back(drop_event(input::FileDropKind::Hover, drag.paths, point));
  return true;
}

void end_external_drag(DropIntake intake, DropPaths paths, std::optional<Point> point) {
  // The record is dropped here, so the event has to carry the paths itself. The hovered element
  // hears of the end at delivery.
  intake.pointer.external_drag.reset();
  intake.queue.push_back(drop_event(input::FileDropKind::Drop, std::move(paths), point));
}

void leave_external_drag(PointerInput& pointer, std::vector<QueuedInput>& queue) {
  pointer.external_drag.reset();
  queue.push_back(drop_event(input::FileDropKind::Leave, {}, std::nullopt));
}

bool deliver_file_drop(const DropCx& in, AppHooks& hooks, input::FileDrop& event, HandlerCx& cx) {
  DropDelivery delivery(hit_records_of(in), in.metrics, in.pointer, in.traces, hooks, cx);
  switch (event.sub_kind) {
    case input::FileDropKind::Hover:
      return delivery.hover_and_move(event.paths, event.point);
    case input::FileDropKind::Move: {
      if (!in.pointer.external_drag) return false;
      // Cleared before the handlers run, so the next pointer step can queue a new move.
      in.pointer.external_drag->move_pending = false;
      // A copy, so the paths in use don't depend on the drag record while handlers run.
      const DropPaths paths = in.pointer.external_drag->paths;
      return delivery.hover_and_move(paths, in.pointer.external_drag->last_point);
    }
    case input::FileDropKind::Leave:
      return delivery.update_hover(std::nullopt, std::nullopt);
    case input::FileDropKind::Drop:
      return delivery.drop(event.paths, event.point);
  }
  return false;
}

}  // namespace tarn
