/*
 * Turns cursor requests into SDL cursors and sets them as the program's current one. Named cursors
 * are built lazily into a table that the destructor frees, while picture cursors are checked,
 * built and handed out as shared handles that free themselves. The two sides are tied by one
 * token: SdlCursors holds the only lasting strong reference, and each handle keeps a weak one that
 * tells it whether its maker still exists.
 */
#include "platform/wsys/sdl_cursor.h"

#include <SDL2/SDL.h>

#include <climits>
#include <string>

namespace wsys {
namespace {

// SDL has no grab, zoom or column cursors of its own: the nearest it has.
SDL_SystemCursor sdl_cursor_for(SystemCursor cursor) {
  switch (cursor) {
    case SystemCursor::Arrow:
    case SystemCursor::ZoomIn:
    case SystemCursor::ZoomOut:
      return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::Hand:
    case SystemCursor::Grab:
      return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::IBeam:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Grabbing:
    case SystemCursor::Move:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::NotAllowed:
      return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::ColumnResize:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::RowResize:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::Crosshair:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

struct SdlCustomCursor final : CustomCursor {
  SdlCustomCursor(SDL_Cursor* c, std::weak_ptr<bool> a) : cursor(c), alive(std::move(a)) {}
  ~SdlCustomCursor() override {
    // An expired token means the maker is gone, and SDL may have freed the cursor already; freeing
    // it here could be a double free.
    if (!alive.expired()) SDL_FreeCursor(cursor);
  }
  SdlCustomCursor(const SdlCustomCursor&) = delete;
  SdlCustomCursor& operator=(const SdlCustomCursor&) = delete;

  SDL_Cursor* cursor;
  std::weak_ptr<bool> alive;
};

}  // namespace

SdlCursors::SdlCursors() : alive_(std::make_shared<bool>(true)) {}

SdlCursors::~SdlCursors() {
  for (SDL_Cursor* cursor : system_)
    if (cursor != nullptr) SDL_FreeCursor(cursor);
}

void SdlCursors::show_system(SystemCursor cursor) {
  // A reference into the table, so the cursor made below is kept for later calls. A failed
  // creation leaves null and is tried again next time.
  SDL_Cursor*& made = system_[static_cast<std::size_t>(cursor)];
  if (made == nullptr) made = SDL_CreateSystemCursor(sdl_cursor_for(cursor));
  // Without the named cursor, SDL's default one.
  SDL_SetCursor(made != nullptr ? made : SDL_GetDefaultCursor());
}

void SdlCursors::show_custom(const CustomCursorHandle& cursor) {
  // Only a cursor this loop made: an older loop's went with its SDL.
  const auto* built = dynamic_cast<const SdlCustomCursor*>(cursor.get());
  // An expired token locks to null, which never equals alive_, so a stale handle leaves the
  // current cursor as it is.
  if (built != nullptr && built->alive.lock() == alive_) SDL_SetCursor(built->cursor);
}

base::Result<CustomCursorHandle> SdlCursors::create(const CursorPixels& pixels) {
  // The order matters: width is known to be non-zero and width * 4 to fit an int before either is
  // used in the division. A 32 by 32 picture needs exactly 4096 bytes, and its hot spot may reach
  // 31, 31.
  const bool fits = pixels.width > 0 && pixels.height > 0 && pixels.width <= INT_MAX / 4 &&
                    pixels.height <= INT_MAX / (pixels.width * 4) &&
                    pixels.rgba.size() == std::size_t{pixels.width} * pixels.height * 4 &&
                    pixels.hot_x < pixels.width && pixels.hot_y < pixels.height;
  if (!fits) return base::err("the cursor's pixels do not match its size");
  const int w = static_cast<int>(pixels.width);
  const int h = static_cast<int>(pixels.height);
  // SDL only reads the pixels: the colour cursor keeps a copy of its own.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(pixels.rgba.data()), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return base::err(std::string("SDL: ") + SDL_GetError());
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(pixels.hot_x),
                                             static_cast<int>(pixels.hot_y));
  // Released before the null check, so both outcomes free it.
  SDL_FreeSurface(surface);
  if (cursor == nullptr) return base::err(std::string("SDL: ") + SDL_GetError());
  return std::make_shared<const SdlCustomCursor>(cursor, alive_);
}

}  // namespace wsys
