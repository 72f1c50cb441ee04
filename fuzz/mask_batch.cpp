// A mask batch blob handed back by a host: read into a prebuilt mask
// table, its masks placed in an atlas as the mask cache would, and the
// table written into a new batch that must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/atlas/mask_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  base::Result<PrebuiltMaskTable> read = read_mask_batch(std::vector<uint8_t>(data, data + size));
  if (!read) return 0;
  auto table = std::make_shared<const PrebuiltMaskTable>(std::move(*read));
  GlyphAtlas atlas;
  size_t placed = 0;
  for (const MaskBatchKey& key : table->order) {
    const PrebuiltMask& mask = table->entries.at(key);
    const auto pixels = table->pixels(mask);
    if (!pixels) std::abort();
    const MaskPlacement& p = mask.placement;
    if (key.color == 0 && p.width > 0 && p.height > 0 && placed++ < 16)
      atlas.place_mask(p.width, p.height, *pixels, p.left, p.top);
  }
  MaskBatchJob job;
  job.build_stamp = table->build_stamp;
  job.prebuilt = table;
  base::Result<PrebuiltMaskTable> again = read_mask_batch(mask_batch_blob(job));
  if (!again || again->entries.size() > table->entries.size() ||
      again->build_stamp != table->build_stamp)
    std::abort();
  return 0;
}
