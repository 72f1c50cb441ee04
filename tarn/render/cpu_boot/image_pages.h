#pragma once

// The image atlas's pages as the CPU renderer's images.

#include <vector>

#include "tarn/render/cpu_boot/shade.h"

namespace tarn {

struct ImageAtlas;

// One span per page, in page order, with the rows changed since the last
// call; taking them clears the pages' marks. The spans borrow the pages.
[[nodiscard]] std::vector<ImageRowSpan> take_image_pages(ImageAtlas& atlas);

}  // namespace tarn
