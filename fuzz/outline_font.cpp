// A font file from the user or the system drawn through outline records:
// its face checks and vertical metrics, the records of its first glyphs,
// small masks filled from them and boxes evaluated over them; the masks of
// those glyphs through FreeType's outlines, slanted, darkened, aligned and
// flattened; and the same bytes read as a damaged texel array, which must
// give wrong coverage at worst, never a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tarn-text/outline/fill_requests.h"
#include "tarn-text/outline/store.h"
#include "tarn-text/outline/vertical_hint.h"
#include "tarn-text/raster/outline_mask.h"

namespace {

void check_coverage(float c) {
  if (!(c >= 0 && c <= 1)) std::abort();
}

void fill_small(std::span<const tarn::OutlineTexel> texels, uint32_t record, uint32_t hint,
                float scale, float radius, uint32_t mode) {
  using namespace tarn;
  const FillParams fill{3.25f, 9.5f, record, hint, scale, radius, mode};
  std::vector<uint8_t> mask;
  fill_one(texels, fill, 2, 5, 12, 14, mask);
  if (mask.size() != 12 * 14) std::abort();
  for (float y = -4; y < 12; y += 1.7f)
    check_coverage(outline_coverage(texels, record, hint, {y * 0.8f, y}, scale, radius, 0.5f));
}

// Every switch of the own rasteriser on, the glyph slanted when odd.
void outline_masks(std::span<const uint8_t> bytes, uint16_t glyph) {
  using namespace tarn;
  VerticalMetricsCache metrics;
  for (const float size : {12.0f, 31.5f}) {
    const GlyphRasterRequest request{.font = bytes,
                                     .darkening = 0.4,
                                     .size = size,
                                     .x_offset = 0.25f,
                                     .y_offset = 0.5f,
                                     .glyph = glyph,
                                     .oblique = static_cast<uint8_t>(glyph % 2 == 1 ? 12 : 0),
                                     .hint_reference = textlayout::HintReference{1100, 1480}};
    const std::optional<GlyphMask> mask = outline_glyph_mask(
        {.darkening = true, .flatten_curves = true, .vertical_alignment = true}, metrics, request);
    if (mask && mask->coverage.size() != size_t{mask->width} * mask->height) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  const std::span<const uint8_t> bytes(data, size);

  std::vector<OutlineTexel> raw(size / 16);
  if (!raw.empty()) std::memcpy(raw.data(), data, raw.size() * 16);
  for (uint32_t record : {0u, 1u, 2u})
    fill_small(raw, record, raw.size() > 6 ? 3 : 0, 0.01f, 0.3f, record);

  if (const auto metrics = face_vertical_metrics(bytes, 0, textlayout::HintReference{1100, 1480}))
    (void)fit_vertical_hint(*metrics, 12, 0.1);

  OutlineStore store;
  for (uint32_t glyph = 0; glyph < 4; ++glyph) {
    outline_masks(bytes, static_cast<uint16_t>(glyph));
    for (const OutlineHintMode mode : {OutlineHintMode::None, OutlineHintMode::Native}) {
      OutlineSource source;
      source.font = bytes;
      source.glyph = glyph;
      source.mode = mode;
      source.size = 12;
      GlyphOutlineKey key;
      key.glyph = glyph;
      key.hint = static_cast<uint64_t>(mode);
      const OutlineResult r = store.glyph_outline(key, source);
      if (r.status != OutlineStatus::Ready) continue;
      const float scale = r.units_per_em > 0 ? 12 / r.units_per_em : 1;
      fill_small(store.texels(), r.first_texel, 0, scale, 0.2f, 0);
    }
  }
  return 0;
}
