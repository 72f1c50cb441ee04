#pragma once

// SDL's side of the cursor. SDL shows one cursor for the whole program, on
// the window the pointer is over, so "a window's cursor" is the program's
// while that window has the pointer.

#include <array>
#include <memory>

#include "base/result.h"
#include "platform/wsys/cursor.h"

struct SDL_Cursor;

namespace wsys {

// The named cursors, made on first use; picture cursors outlive this only
// as handles that no longer free anything, since SDL frees them itself
// when it quits. Lives on the loop's thread, between SDL_Init and SDL_Quit.
class SdlCursors {
 public:
  SdlCursors();
  ~SdlCursors();
  SdlCursors(const SdlCursors&) = delete;
  SdlCursors& operator=(const SdlCursors&) = delete;

  void show_system(SystemCursor cursor);
  void show_custom(const CustomCursorHandle& cursor);
  [[nodiscard]] base::Result<CustomCursorHandle> create(const CursorPixels& pixels);

 private:
  static constexpr std::size_t kSystemCursors = static_cast<std::size_t>(SystemCursor::ZoomOut) + 1;
  std::array<SDL_Cursor*, kSystemCursors> system_{};
  // Gone once SDL is about to quit, so late handles leave SDL alone.
  std::shared_ptr<bool> alive_;
};

}  // namespace wsys
