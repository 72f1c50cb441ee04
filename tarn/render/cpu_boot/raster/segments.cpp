#include "tarn/render/cpu_boot/raster/segments.h"

#include <algorithm>
#include <cmath>

#include "tarn/render/cpu_boot/raster.h"

namespace tarn {

void collect_covers(RasterContext& cx, std::span<const uint32_t> records) {
  cx.covers.clear();
  for (const uint32_t i : records) {
    const Instance& r = cx.input.instances[i];
    const uint32_t layer = cx.layout.layer[i];
    if (layer != kNoLayer && cx.layout.plan.layers[layer].additive) continue;
    if (kind_of(r) != InstanceKind::Box || !(r.fill.w >= 1.0f)) continue;
    const PixelBounds& b = cx.layout.bounds[i];
    const PixelRect cut{std::max(cx.bin.x0, uint32_t(b.x0)), std::max(cx.bin.y0, uint32_t(b.y0)),
                        std::min(cx.bin.x1, uint32_t(b.x1)), std::min(cx.bin.y1, uint32_t(b.y1))};
    if (cut.x0 >= cut.x1 || cut.y0 >= cut.y1) continue;
    cx.covers.push_back(OpaqueCover{decode_clip(r, cx.input.modes.clip_stops), i, layer,
                                    box_interior_shape(r), cut});
  }
}

RowSpans visible_spans(const RasterContext& cx, uint32_t y, uint32_t x0, uint32_t x1) {
  RowSpans out;
  out.spans[0] = {x0, x1};
  out.count = 1;
  const uint32_t layer = cx.layout.layer[cx.instance];
  const auto first =
      std::upper_bound(cx.covers.begin(), cx.covers.end(), cx.instance,
                       [](uint32_t i, const OpaqueCover& c) { return i < c.instance; });
  const float centre = float(y) + 0.5f;
  for (auto it = first; it != cx.covers.end() && out.count > 0; ++it) {
    const OpaqueCover& cover = *it;
    if (cover.layer != layer || y < cover.bounds.y0 || y >= cover.bounds.y1) continue;
    if (cover.bounds.x1 <= x0 || x1 <= cover.bounds.x0) continue;
    const auto [sl, sr] = solid_span(cover.shape, centre);
    const auto [cl, cr] = clip_solid_span(cover.clip, centre);
    const float lo = std::max(sl, cl);
    const float hi = std::min(sr, cr);
    if (!(lo <= hi)) continue;
    const auto [hide_first, hide_end] =
        pixel_centres_between(lo, hi, cover.bounds.x0, cover.bounds.x1);
    if (hide_first >= hide_end) continue;
    RowSpans next;
    bool overflow = false;
    for (const auto& [s, e] : out) {
      const std::pair<uint32_t, uint32_t> pieces[2] = {{s, std::min(e, hide_first)},
                                                       {std::max(s, hide_end), e}};
      for (const auto& piece : pieces) {
        if (piece.first >= piece.second) continue;
        if (next.count == kMaxRowSpans) {
          overflow = true;
          break;
        }
        next.spans[next.count++] = piece;
      }
    }
    if (!overflow) out = next;
  }
  return out;
}

}  // namespace tarn
