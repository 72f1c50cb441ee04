#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/rc.h"
#include "tarn-core/shape.h"
#include "tarn/states/states.h"

namespace tarn {

struct HandlerCx;

// The element a drag from another program would drop on, and whether it
// accepts any of the paths.
struct DropTargetKey {
  std::string path;
  bool accepted = false;

  friend bool operator==(const DropTargetKey&, const DropTargetKey&) = default;
};

// A drag from another program over the window, from its entry to its drop
// or departure.
struct ExternalDrag {
  std::vector<std::filesystem::path> paths;
  std::optional<DropTargetKey> target;
  std::optional<Point> last_point;
  // A move event is queued and not yet handled: moves are coalesced.
  bool move_pending = false;
};

// The target last told it is hovered, with the hover handler it was told
// through: that handler still hears that the drag left when its element
// is gone.
struct DropHover {
  DropTargetKey key;
  base::OptRc<StateFn<void(bool entering, HandlerCx&)>> handler;
};

}  // namespace tarn
