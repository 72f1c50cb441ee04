#include "tarn/states/cursor_request.h"

namespace tarn {

bool same_cursor_image(const CursorImage& a, const CursorImage& b) {
  return a.hot_x == b.hot_x && a.hot_y == b.hot_y && a.pixelated == b.pixelated &&
         (base::Rc<std::string>::ptr_eq(a.bytes, b.bytes) || *a.bytes == *b.bytes);
}

namespace {

struct SameCursor {
  bool operator()(CursorKind a, CursorKind b) const { return a == b; }
  bool operator()(const CursorImage& a, const CursorImage& b) const {
    return same_cursor_image(a, b);
  }
  bool operator()(CursorKind, const CursorImage&) const { return false; }
  bool operator()(const CursorImage&, CursorKind) const { return false; }
};

}  // namespace

bool same_cursor(const CursorRequest& a, const CursorRequest& b) {
  return std::visit(SameCursor{}, a, b);
}

}  // namespace tarn
