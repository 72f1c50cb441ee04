#include "tarn/render/cpu_boot/raster/segments.h"

#include <algorithm>
#include <cmath>

#include "tarn/render/cpu_boot/raster/columns.h"

namespace tarn {

namespace {

// The columns of each bin row that the box's solid part paints over.
void find_hidden_rows(OpaqueCover& cover, const Instance& r, const ClipStops& stops,
                      const PixelRect& bin) {
  const ClipRecord clip = decode_clip(r, stops);
  const ClipSolidRows clip_rows(clip);
  // A cover hides the columns between its corner squares; a row's solid
  // part reaches into a round corner only where the box fills its own row.
  InteriorShape shape = box_interior_shape(r);
  shape.chord_corners = false;
  // Most rows of a box have the solid columns of the row above.
  std::pair<float, float> last{1.0f, 0.0f};
  std::pair<uint32_t, uint32_t> columns{};
  for (uint32_t y = cover.bounds.y0; y < cover.bounds.y1; ++y) {
    const float centre = float(y) + 0.5f;
    const auto [sl, sr] = solid_span(shape, centre);
    const auto [cl, cr] = clip_rows.at(centre);
    const std::pair<float, float> solid{std::max(sl, cl), std::min(sr, cr)};
    if (!(solid.first <= solid.second)) continue;
    if (solid != last) {
      columns = pixel_centres_between(solid.first, solid.second, cover.bounds.x0, cover.bounds.x1);
      last = solid;
    }
    cover.hidden[y - bin.y0] = columns;
  }
}

const OpaqueCover& as_cover(const OpaqueCover& cover) {
  return cover;
}
const OpaqueCover& as_cover(const OpaqueCover* cover) {
  return *cover;
}

// Whether a cover hides a column of any row.
bool hides_any(const OpaqueCover& cover) {
  return std::any_of(cover.hidden.begin(), cover.hidden.end(),
                     [](const std::pair<uint32_t, uint32_t>& h) { return h.first < h.second; });
}

// [x0, x1) of row y without what the covers of `layer` hide; a cover that
// would split the row into more than kMaxRowSpans pieces hides nothing.
template <class Covers>
RowSpans spans_past_covers(const RasterContext& cx, const Covers& covers, uint32_t layer,
                           uint32_t y, uint32_t x0, uint32_t x1) {
  RowSpans out;
  out.spans[0] = {x0, x1};
  out.count = 1;
  for (const auto& entry : covers) {
    if (out.count == 0) break;
    const OpaqueCover& cover = as_cover(entry);
    if (cover.layer != layer || y < cover.bounds.y0 || y >= cover.bounds.y1) continue;
    if (cover.bounds.x1 <= x0 || x1 <= cover.bounds.x0) continue;
    const auto [hide_first, hide_end] = cover.hidden[y - cx.bin.y0];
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

}  // namespace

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
    OpaqueCover& cover = cx.covers.emplace_back(OpaqueCover{i, layer, cut, {}});
    find_hidden_rows(cover, r, cx.input.modes.clip_stops, cx.bin);
    // A round box whose corners meet hides nothing; rows are not asked
    // about it.
    if (!hides_any(cover)) cx.covers.pop_back();
  }
}

void select_covers(RasterContext& cx, const PixelRect& region) {
  cx.record_covers.clear();
  const auto first =
      std::upper_bound(cx.covers.begin(), cx.covers.end(), cx.instance,
                       [](uint32_t i, const OpaqueCover& c) { return i < c.instance; });
  const uint32_t layer = cx.layout.layer[cx.instance];
  for (auto it = first; it != cx.covers.end(); ++it) {
    const PixelRect& b = it->bounds;
    if (it->layer != layer || b.x1 <= region.x0 || region.x1 <= b.x0 || b.y1 <= region.y0 ||
        region.y1 <= b.y0)
      continue;
    cx.record_covers.push_back(&*it);
  }
}

RowSpans visible_spans(const RasterContext& cx, uint32_t y, uint32_t x0, uint32_t x1) {
  return spans_past_covers(cx, cx.record_covers, cx.layout.layer[cx.instance], y, x0, x1);
}

RowSpans clear_spans(const RasterContext& cx, uint32_t y) {
  return spans_past_covers(cx, cx.covers, kNoLayer, y, cx.bin.x0, cx.bin.x1);
}

}  // namespace tarn
