/*
 * Passes video frames from a player to whoever draws them. present_picture checks a picture and
 * wraps it in a frame, publish swaps that in under the mutex, and readers take a shared pointer
 * that stays valid after later frames replace it.
 */
#include "tarn-core/native_surface.h"

#include <utility>

namespace tarn {
namespace {

base::Result<void> check_picture(const VideoPicture& picture) {
  if (picture.width < 1 || picture.width > kMaxPictureSide || picture.height < 1 ||
      picture.height > kMaxPictureSide)
    return base::err("video size must be 1..16384");
  const std::uint64_t area = std::uint64_t{picture.width} * picture.height;
  std::uint64_t want0 = area * 4;
  std::uint64_t want1 = 0;
  // NV12 stores chroma at half size both ways, hence the even sides: 1920 by 1080 needs 2073600
  // luma and 1036800 chroma bytes. BGRA needs 8294400 and an empty second plane.
  if (picture.layout == PictureLayout::Nv12) {
    if (picture.width % 2 != 0 || picture.height % 2 != 0)
      return base::err("NV12 requires even dimensions");
    want0 = area;
    want1 = area / 2;
  }
  if (picture.plane0.size() != want0 || picture.plane1.size() != want1)
    return base::err("video plane length does not match dimensions");
  return {};
}

}  // namespace

std::shared_ptr<SurfacePlayer> NativeSurface::player() const {
  std::lock_guard lock(mutex_);
  return player_.lock();
}

std::shared_ptr<const SurfaceFrame> NativeSurface::current_frame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

base::Result<void> NativeSurface::present_picture(VideoPicture picture, std::uint64_t sequence,
                                                  PictureOrientation orientation) {
  TRY(check_picture(picture));
  SurfaceFrame frame;
  frame.sequence = sequence;
  frame.width = picture.width;
  frame.height = picture.height;
  frame.orientation = orientation;
  frame.matrix = picture.matrix;
  frame.transfer = picture.transfer;
  // CPU NV12 pictures are always video range.
  frame.range = picture.layout == PictureLayout::Nv12 ? VideoRange::Studio : VideoRange::Rgb;
  // Moved last, since the lines above still read the picture.
  frame.picture = std::move(picture);
  publish(std::move(frame));
  return {};
}

void NativeSurface::publish(SurfaceFrame frame) {
  auto next = std::make_shared<const SurfaceFrame>(std::move(frame));
  // Declared outside the locked block, so a large old frame is freed after the mutex is released.
  std::shared_ptr<const SurfaceFrame> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(frame_, std::move(next));
  }
}

void NativeSurface::set_error(std::optional<std::string> error) {
  // Declared before the guard and therefore destroyed after it, which frees the old text outside
  // the lock.
  std::optional<std::string> previous;
  std::lock_guard lock(mutex_);
  previous = std::exchange(error_, std::move(error));
}

std::optional<std::string> NativeSurface::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace tarn
