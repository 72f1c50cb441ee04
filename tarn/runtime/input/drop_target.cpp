/*
 * Turns the window system's drag calls into queued DropEvents and answers each with a drop effect.
 * Entering and dropping read the file list and set the window's drag flag, while moving reads only
 * that flag, so moves are reported only after an enter that found files. Each event is queued
 * before the wake, so the woken loop finds it.
 */
#include "tarn/runtime/input/drop_target.h"

#include <string>

namespace tarn {
namespace {

Point client_points(const DropTargetWindow& window, Point screen) {
  const Point client = window.screen_to_client(screen);
  const std::int32_t dpi = window.dpi();
  // At 144 dpi the scale is 1.5, so client pixel 300 becomes point 200; a dpi of zero or less
  // counts as scale 1.
  const float scale = dpi > 0 ? static_cast<float>(dpi) / 96.0f : 1.0f;
  return Point{client.x / scale, client.y / scale};
}

DropEffect effect_of(bool has_files) {
  return has_files ? DropEffect::Copy : DropEffect::None;
}

// Reads the list, records whether files are over the window, and queues
// the event of `kind` with the paths when there are any.
DropEffect enter_or_drop(DropTargetWindow& window, const DropFileList* files, Point screen,
                         DropKind kind) {
  std::vector<std::filesystem::path> paths = window.read_dropped_paths(files);
  const bool has_files = !paths.empty();
  // A drop clears the flag even when it carries files, because the drag ends with it.
  window.set_drag_flag(kind == DropKind::Entered && has_files);
  if (has_files) {
    window.queue_drop_event(DropEvent{kind, client_points(window, screen), std::move(paths)});
    window.wake();
  }
  return effect_of(has_files);
}

}  // namespace

DropEffect drop_target_drag_enter(DropTargetWindow& window, const DropFileList* files,
                                  Point screen) {
  return enter_or_drop(window, files, screen, DropKind::Entered);
}

DropEffect drop_target_drag_over(DropTargetWindow& window, Point screen) {
  const bool over = window.drag_flag();
  if (over) {
    window.queue_drop_event(DropEvent{DropKind::Moved, client_points(window, screen), {}});
    window.wake();
  }
  return effect_of(over);
}

DropEffect drop_target_drop(DropTargetWindow& window, const DropFileList* files, Point screen) {
  return enter_or_drop(window, files, screen, DropKind::Dropped);
}

std::optional<std::filesystem::path> dropped_file_path(const DropFileList& files,
                                                       std::uint32_t index) {
  const std::uint32_t length = files.name_length(index);
  // One byte more than the name, for the terminating zero that the resize below cuts off again.
  std::string name(std::size_t{length} + 1, '\0');
  if (files.copy_name(index, name) != length) return std::nullopt;
  name.resize(length);
  return std::filesystem::path(std::move(name));
}

}  // namespace tarn
