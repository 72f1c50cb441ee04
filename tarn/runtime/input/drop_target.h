#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/shape.h"

// The bodies of a window's file drop target. The window host hands them
// the window through `DropTargetWindow` and the dragged data's file list
// through `DropFileList`; they run on the window's thread inside the
// window system's drag loop and touch nothing but the window.
namespace tarn {

enum class DropKind : std::uint32_t { Entered = 0, Moved = 1, Dropped = 2, Left = 3 };

// Queued for the window by the drop target, drained by the window host.
struct DropEvent {
  DropKind kind = DropKind::Entered;
  std::optional<Point> position;             // logical points of the client area
  std::vector<std::filesystem::path> paths;  // kinds Entered and Dropped
};

enum class DropEffect : std::uint32_t { None = 0, Copy = 1 };

// The files a drag carries, as the window system lists them: each name's
// length in bytes first, then the name itself.
class DropFileList {
 public:
  virtual ~DropFileList() = default;
  [[nodiscard]] virtual std::uint32_t count() const = 0;
  [[nodiscard]] virtual std::uint32_t name_length(std::uint32_t index) const = 0;
  // Copies the name and a terminating zero into the buffer, as much as fits;
  // returns the length of the name copied.
  virtual std::uint32_t copy_name(std::uint32_t index, std::span<char> buffer) const = 0;
};

class DropTargetWindow {
 public:
  virtual ~DropTargetWindow() = default;
  // The dropped paths of the data; empty while a drag of this program runs
  // on this thread or when the data holds no file list (a null one).
  virtual std::vector<std::filesystem::path> read_dropped_paths(const DropFileList* files) = 0;
  // A pointer position from screen into client pixels.
  [[nodiscard]] virtual Point screen_to_client(Point screen) const = 0;
  // The window's dots per inch; 96 is a scale of 1.
  [[nodiscard]] virtual std::int32_t dpi() const = 0;
  // True while a drag that carries files is over the window.
  [[nodiscard]] virtual bool drag_flag() const = 0;
  virtual void set_drag_flag(bool over) = 0;
  virtual void queue_drop_event(DropEvent event) = 0;
  // Wakes the window's event loop.
  virtual void wake() = 0;
};

DropEffect drop_target_drag_enter(DropTargetWindow& window, const DropFileList* files,
                                  Point screen);
DropEffect drop_target_drag_over(DropTargetWindow& window, Point screen);
DropEffect drop_target_drop(DropTargetWindow& window, const DropFileList* files, Point screen);

// One name of the list; none when its length changed between the two
// queries.
[[nodiscard]] std::optional<std::filesystem::path> dropped_file_path(const DropFileList& files,
                                                                     std::uint32_t index);

}  // namespace tarn
