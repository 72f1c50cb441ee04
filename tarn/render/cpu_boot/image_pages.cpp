/*
 * Turns each atlas page into a span and moves its dirty row range there, so a mark is reported
 * once.
 */
#include "tarn/render/cpu_boot/image_pages.h"

#include "tarn-core/image_atlas.h"

namespace tarn {

std::vector<ImageRowSpan> take_image_pages(ImageAtlas& atlas) {
  std::vector<ImageRowSpan> spans;
  spans.reserve(atlas.pages.size());
  for (image::AtlasPage& page : atlas.pages) {
    // A page with no pixels gets height 0, whatever its own height.
    ImageRowSpan span{.store = {page.pixels, page.width, page.pixels.empty() ? 0 : page.height}};
    if (page.dirty) {
      span.dirty = 1;
      span.first_dirty_row = page.dirty->first;
      span.end_dirty_row = page.dirty->second;
      page.dirty.reset();
    }
    spans.push_back(span);
  }
  return spans;
}

}  // namespace tarn
