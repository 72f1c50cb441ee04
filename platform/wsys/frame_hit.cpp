/*
 * Maps a point to a resize edge or corner by testing it against a band along each side.
 */
#include "platform/wsys/frame_hit.h"

namespace wsys {

FrameHit frame_hit_test(PhysicalSize window, double x, double y, double border, bool maximised) {
  // Written as a negation so that a NaN border also gives Client.
  if (maximised || !(border > 0.0)) return FrameHit::Client;
  const bool left = x < border;
  const bool right = x >= static_cast<double>(window.width) - border;
  const bool top = y < border;
  const bool bottom = y >= static_cast<double>(window.height) - border;
  // Corners go first, since their points pass two edge tests: with border 8, (3, 5) is TopLeft,
  // not Top.
  if (top && left) return FrameHit::TopLeft;
  if (top && right) return FrameHit::TopRight;
  if (bottom && left) return FrameHit::BottomLeft;
  if (bottom && right) return FrameHit::BottomRight;
  if (top) return FrameHit::Top;
  if (bottom) return FrameHit::Bottom;
  if (left) return FrameHit::Left;
  if (right) return FrameHit::Right;
  return FrameHit::Client;
}

}  // namespace wsys
