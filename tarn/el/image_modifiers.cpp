/*
 * Sets an element's picture, video and image fitting. image() resets the fit to Fill, so a
 * different fitting has to be chained after it.
 */
#include "tarn/el/el.h"

namespace tarn {

El&& El::image(LiveImage picture) && {
  ElVisual& v = visual_mut();
  v.image = std::move(picture);
  v.image_fitting.fit = ImageFit::Fill;
  return std::move(*this);
}

El&& El::video(std::shared_ptr<VideoPlayer> player, std::uint8_t mode) && {
  ElVisual& v = visual_mut();
  v.video.reset();
  if (player) {
    // The surface is fetched before the player is moved into the record, as the pointer is null
    // after the move. A null player just removes the video.
    std::shared_ptr<NativeSurface> surface = player->surface();
    v.video = ElVideo{std::move(player), std::move(surface), {mode, 128, 128}, mode};
  }
  return std::move(*this);
}

El&& El::image_fitting(ImageFitting fitting) && {
  visual_mut().image_fitting = fitting;
  return std::move(*this);
}

}  // namespace tarn
