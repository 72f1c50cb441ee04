#include "tarn/states/cursor_request.h"

namespace tarn {

bool same_cursor_image(const CursorImage& a, const CursorImage& b) {
  return a.hot_x == b.hot_x && a.hot_y == b.hot_y && a.pixelated == b.pixelated &&
         (base::Rc<std::string>::ptr_eq(a.bytes, b.bytes) || *a.bytes == *b.bytes);
}

bool same_cursor(const CursorRequest& a, const CursorRequest& b) {
  if (a.index() != b.index()) return false;
  if (const auto* kind = std::get_if<CursorKind>(&a)) return *kind == std::get<CursorKind>(b);
  return same_cursor_image(std::get<CursorImage>(a), std::get<CursorImage>(b));
}

}  // namespace tarn
