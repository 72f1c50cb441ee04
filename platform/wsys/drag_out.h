#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wsys {

// The picture that follows the pointer during a drag out of a window:
// premultiplied BGRA rows, and the pixel of it that stays under the
// pointer.
struct DragPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
  std::int32_t hot_x = 0;
  std::int32_t hot_y = 0;
};

// What a drag out of a window offers other programs. Without `self_drop`
// the program's own windows pass the drag over.
struct DragOut {
  std::vector<std::filesystem::path> files;
  std::optional<std::string> text;
  std::optional<std::string> png;
  bool self_drop = false;
  std::optional<DragPicture> picture;
};

enum class DragOutEnd : std::uint8_t { Copied = 0, Moved = 1, Linked = 2, Cancelled = 3 };

// Called once, on the loop's thread, with how the drag ended.
using DragOutDone = std::move_only_function<void(DragOutEnd)>;

}  // namespace wsys
