#include "tarn/el/el.h"

namespace tarn {

El&& El::image(LiveImage picture) && {
  ElVisual& v = visual_mut();
  v.image = std::move(picture);
  v.image_fitting.fit = ImageFit::Fill;
  return std::move(*this);
}

El&& El::image_fitting(ImageFitting fitting) && {
  visual_mut().image_fitting = fitting;
  return std::move(*this);
}

}  // namespace tarn
