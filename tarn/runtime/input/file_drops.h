#pragma once

// Files dragged over the window from other programs. The window host
// reports the drag's entry, moves, drop and departure; these keep the
// runtime's record of the drag, find the element that would take the
// paths at a point, and queue `FileDrop` events whose dispatch tells
// elements that the drag hovers them, moves over them, or drops on them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/interaction/external_drag.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/paint/hit_queries.h"

namespace tarn {

class AppHooks;
struct HandlerCx;
struct DropCx;
struct PointerInput;
struct WindowMetrics;

using DropPaths = std::vector<std::filesystem::path>;

// An element that takes a drag, with the paths split by its filter.
struct DropTarget {
  std::uint32_t index = 0;
  DropPaths accepted;
  DropPaths rejected;
};

// The records the host's drag reports touch: where elements are, the
// window's size, the drag record and the queue the events wait in.
struct DropIntake {
  HitCx hit;
  const WindowMetrics& metrics;
  PointerInput& pointer;
  std::vector<QueuedInput>& queue;
};

// Splits the paths by the element's drop handlers; both keep the drag's
// order. Without `on_drop_files` every path is rejected.
[[nodiscard]] DropTarget split_drop_paths(const HitCx& cx, std::uint32_t index,
                                          const DropPaths& paths);

[[nodiscard]] std::optional<DropTarget> find_drop_target(const HitCx& cx,
                                                         const WindowMetrics& metrics,
                                                         const DropPaths& paths,
                                                         std::optional<Point> point);
[[nodiscard]] std::optional<DropTargetKey> drop_target_key(const HitCx& cx,
                                                           const WindowMetrics& metrics,
                                                           const DropPaths& paths,
                                                           std::optional<Point> point);

// The drag entered the window.
void start_external_drag(DropIntake intake, DropPaths paths, std::optional<Point> point);
// The drag moved; true when an event was queued, so that a frame is due.
bool drag_over(DropIntake intake, std::optional<Point> point);
// The paths were dropped.
void end_external_drag(DropIntake intake, DropPaths paths, std::optional<Point> point);
// The drag left the window without a drop.
void leave_external_drag(PointerInput& pointer, std::vector<QueuedInput>& queue);

// The dispatch of a `FileDrop` event; true when a handler ran.
bool deliver_file_drop(const DropCx& in, AppHooks& hooks, input::FileDrop& event, HandlerCx& cx);

}  // namespace tarn
