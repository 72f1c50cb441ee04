/*
 * Finds a vertical scroll between two frames and reuses the old pixels for it. detect_scroll lets
 * boxes and glyphs vote for a whole-row offset per clip, and scroll_rect gives the part of that
 * clip whose source rows also lie inside it. scroll_blit_flags marks the bins whose records,
 * paired in order, either moved by the offset or look the same on each row involved.
 * copy_scrolled_bins then moves the marked bins within the target itself, so the target must still
 * hold the previous frame, and the order of the rows matters.
 */
#include "tarn/render/cpu_boot/scroll.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/fx_hash.h"
#include "base/int_math.h"
#include "tarn-core/instance_views.h"

namespace tarn {
namespace {

constexpr uint32_t kMinVotes = 8;
constexpr float kContinuousExtent = 1.5286648f;

// A record of unknown kind gives nullopt, which equals neither value, so it takes no part in the
// vote.
bool keyed(const Instance& r) {
  const std::optional<InstanceKind> kind = kind_of(r);
  return kind == InstanceKind::Box || kind == InstanceKind::Glyph;
}

// The record's hash without the words a vertical move changes: rect.y,
// clip.y0 and clip.y1.
uint64_t scroll_key(const Instance& r) {
  uint32_t words[32];
  std::memcpy(words, &r, sizeof words);
  uint64_t h = 0;
  for (size_t i = 0; i < 32; ++i) {
    // The indices count 4-byte words from the start of the record, so a change to the field order
    // of Instance must be followed here.
    if (i == 1 || i == 25 || i == 27) continue;
    h = base::fx_add(h, words[i]);
  }
  return h;
}

bool same_clip_bits(const Vec4& a, const Vec4& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A whole offset below the frame height, or none.
std::optional<float> offset_between(const Instance& now, const Instance& before, uint32_t height) {
  // Equal keys do not prove equal clips, since the key leaves out the clip's rows. A vote needs
  // content that moved under a clip that stayed.
  if (!(now.clip == before.clip)) return std::nullopt;
  const float d = now.rect.y - before.rect.y;
  // NaN fails the first test and infinity the second. A move of 10.5 rows gives none, because a
  // plain row copy cannot reproduce it.
  if (d != std::floor(d) || !(std::fabs(d) < float(height))) return std::nullopt;
  return d;
}

// An empty intersection becomes the default value, so that two records that both miss their
// rectangle compare equal whatever their bounds were.
PixelBounds cut(const PixelBounds& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const PixelBounds r{int32_t(std::max<int64_t>(b.x0, x0)), int32_t(std::max<int64_t>(b.y0, y0)),
                      int32_t(std::min<int64_t>(b.x1, x1)), int32_t(std::min<int64_t>(b.y1, y1))};
  return r.empty() ? PixelBounds{} : r;
}

// Compares the planned layers rather than the records: same mode, blending, hole and columns, with
// the rows d further down. The sums are 64-bit so that y0 + d cannot overflow.
bool layer_moved_by(const LaidOutFrame& current, const LaidOutFrame& previous, uint32_t q,
                    uint32_t o, int32_t d) {
  const uint32_t a = current.layout.plan.scope_of[q];
  const uint32_t b = previous.layout.plan.scope_of[o];
  if (a == kNoLayer || b == kNoLayer) return false;
  const LayerRecord& now = current.layout.plan.layers[a];
  const LayerRecord& before = previous.layout.plan.layers[b];
  return now.mode == before.mode && now.additive == before.additive && now.hole == before.hole &&
         now.bounds.x0 == before.bounds.x0 && now.bounds.x1 == before.bounds.x1 &&
         int64_t{now.bounds.y0} == int64_t{before.bounds.y0} + d &&
         int64_t{now.bounds.y1} == int64_t{before.bounds.y1} + d;
}

// For a bin moved up by 10, the band is rows [y0, y1 + 10). Whatever stays in place must look
// alike over all of it.
struct Band {
  uint32_t x0, x1;
  float top, bottom;  // rows of the destination and the source together
  [[nodiscard]] float first_centre() const { return top + 0.5f; }
  [[nodiscard]] float last_centre() const { return bottom - 0.5f; }
};

// Shifts the old record by dy and compares the bytes. A clip that moved along takes its edges with
// it; a clip that stayed must be fully opaque over the band, or its soft or round edges would be
// copied to the wrong rows.
bool moved_record(const Instance& q, const Instance& o, int32_t dy, const Band& band,
                  ClipStops stops) {
  Instance shifted = o;
  shifted.rect.y = o.rect.y + float(dy);
  const bool clip_moved = q.clip.y == o.clip.y + float(dy) && q.clip.w == o.clip.w + float(dy);
  const bool clip_still = q.clip.y == o.clip.y && q.clip.w == o.clip.w;
  if (!clip_moved && !clip_still) return false;
  // The float comparisons above treat 0.0 and -0.0 as equal; taking q's bits keeps memcmp from
  // rejecting such a pair.
  shifted.clip.y = q.clip.y;
  shifted.clip.w = q.clip.w;
  if (std::memcmp(&shifted, &q, sizeof q) != 0) return false;
  return clip_moved ||
         clip_opaque_rows(decode_clip(q, stops), band.first_centre(), band.last_centre());
}

// For a record that kept its place while the pixels under it move: copying is right only where its
// look does not change from row to row. Kinds other than box and shadow, glyphs among them, do not
// qualify.
bool unmoved_qualifies(const Instance& q, const Band& band, ClipStops stops) {
  const std::optional<InstanceKind> kind = kind_of(q);
  const ClipRecord clip = decode_clip(q, stops);
  const float a = band.first_centre();
  const float b = band.last_centre();
  if (kind == InstanceKind::Box) {
    const PixelRect rect{band.x0, uint32_t(band.top), band.x1, uint32_t(band.bottom)};
    if (covers_rect(box_interior_shape(q), clip, rect)) return true;
    const BoxView box{q};
    if (box.border_width() > 0.0f && box.has_side_widths()) return false;
    const float radius = std::max(
        {std::fabs(q.radii.x), std::fabs(q.radii.y), std::fabs(q.radii.z), std::fabs(q.radii.w)});
    // The distance from the top and bottom edges beyond which the box varies only with x. Softness
    // 0, border 1 and radius 8 give 4 × (0.5 + 1) + 8 + 4 = 18 rows.
    const float m = 4.0f * (std::max(box.softness(), 0.5f) + std::max(box.border_width(), 0.0f)) +
                    radius + 4.0f;
    return a >= q.rect.y + m && b <= q.rect.y + q.rect.w - m && clip_opaque_rows(clip, a, b);
  }
  if (kind == InstanceKind::Shadow) {
    if (q.uv.z > 0.0f) return false;
    // With params.z = 4 and a radius of 10 in a large rect this is 24 + 10 + 1 = 35 rows.
    const float m = 6.0f * std::max(q.params.z, 0.01f) +
                    std::min({std::fabs(q.radii.x), q.rect.z / 2.0f, q.rect.w / 2.0f}) + 1.0f;
    return a >= q.rect.y + m && b <= q.rect.y + q.rect.w - m && clip_opaque_rows(clip, a, b);
  }
  return false;
}

bool pair_qualifies(const LaidOutFrame& current, const LaidOutFrame& previous, uint32_t qi,
                    uint32_t oi, int32_t dy, const Band& band, ClipStops stops) {
  const Instance& q = current.instances[qi];
  const Instance& o = previous.instances[oi];
  const std::optional<InstanceKind> kind = kind_of(q);
  const bool layer_kind = kind == InstanceKind::Layer || kind == InstanceKind::ScopeEnd;
  const bool moves = kind == InstanceKind::Box || kind == InstanceKind::Shadow ||
                     kind == InstanceKind::Glyph || kind == InstanceKind::InsetShadow ||
                     kind == InstanceKind::VerticalGradient || kind == InstanceKind::Image ||
                     kind == InstanceKind::DashedBorder || kind == InstanceKind::GradientStop ||
                     layer_kind;
  if (!moves) return false;
  // A layer record's bytes do not show its planned bounds, so the layer kinds must have moved in
  // the plan as well.
  if (moved_record(q, o, dy, band, stops) &&
      (!layer_kind || layer_moved_by(current, previous, qi, oi, dy)))
    return true;
  if (std::memcmp(&q, &o, sizeof q) != 0) return false;
  if (layer_kind) {
    // Passing this also proves that scope_of[qi] is not kNoLayer, which the index below relies on.
    if (!layer_moved_by(current, previous, qi, oi, 0)) return false;
    const LayerRecord& layer = current.layout.plan.layers[current.layout.plan.scope_of[qi]];
    if (layer.mode != LayerMode::Layer) return true;
    const Instance& opener = current.instances[layer.open];
    // A layer that stayed must span the whole band without a hole and under an opaque clip, so
    // that none of its edges lies on a copied row.
    return layer.hole.w <= 0.0f && float(layer.bounds.y0) <= band.top &&
           float(layer.bounds.y1) >= band.bottom &&
           clip_opaque_rows(decode_clip(opener, stops), band.first_centre(), band.last_centre());
  }
  return unmoved_qualifies(q, band, stops);
}

// The previous frame's records that can supply the source rows of a bin.
std::vector<uint32_t> old_candidates(const LaidOutFrame& previous, uint32_t c, int64_t src_y0,
                                     int64_t src_y1, int64_t x0, int64_t x1) {
  const BinLayout& layout = previous.layout;
  std::vector<uint32_t> out;
  // The source is at most kBinHeight rows tall, so it meets at most two bin rows. src_y0 must not
  // be negative; bin_can_blit checks that before the call.
  const auto row = static_cast<uint32_t>(src_y0 / kBinHeight);
  for (uint32_t r = row; r <= row + 1 && r < layout.down; ++r) {
    if (r == row + 1 && int64_t{r} * kBinHeight >= src_y1) break;
    for (const uint32_t i : layout.bin_entries(c + r * layout.across)) {
      const PixelBounds& b = layout.bounds[i];
      if (b.x0 < x1 && x0 < b.x1 && b.y0 < src_y1 && src_y0 < b.y1) out.push_back(i);
    }
  }
  // A record that crosses both bin rows is listed twice. Sorting and dropping repeats leaves
  // record order, which bin_can_blit needs to pair the two lists by position.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool bin_can_blit(const LaidOutFrame& current, const LaidOutFrame& previous, uint32_t bin,
                  int32_t dy, uint32_t width, uint32_t height, ClipStops stops) {
  const BinLayout& layout = current.layout;
  if (layout.backdrop_bin[bin] != 0) return false;
  const uint32_t r = bin / layout.across;
  const uint32_t c = bin % layout.across;
  const int64_t y0 = int64_t{r} * kBinHeight;
  const int64_t y1 = std::min<int64_t>(height, y0 + kBinHeight);
  const int64_t src_y0 = y0 - dy;
  const int64_t src_y1 = y1 - dy;
  // Rows that scroll in from outside the frame have no old pixels to copy.
  if (src_y0 < 0 || src_y1 > height) return false;
  const int64_t x0 = int64_t{c} * kBinWidth;
  const int64_t x1 = std::min<int64_t>(width, x0 + kBinWidth);
  const Band band{uint32_t(x0), uint32_t(x1), float(std::min(y0, src_y0)),
                  float(std::max(y1, src_y1))};
  const std::span<const uint32_t> now = layout.bin_entries(bin);
  const std::vector<uint32_t> before = old_candidates(previous, c, src_y0, src_y1, x0, x1);
  if (now.size() != before.size()) return false;
  for (size_t k = 0; k < now.size(); ++k) {
    const PixelBounds a = cut(layout.bounds[now[k]], x0, y0, x1, y1);
    PixelBounds b = cut(previous.layout.bounds[before[k]], x0, src_y0, x1, src_y1);
    // An empty cut keeps its default value; shifted, it would no longer equal an empty a.
    if (!b.empty()) {
      b.y0 += dy;
      b.y1 += dy;
    }
    if (!(a == b)) return false;
    if (!pair_qualifies(current, previous, now[k], before[k], dy, band, stops)) return false;
  }
  return true;
}

}  // namespace

std::optional<ScrollVote> detect_scroll(std::span<const Instance> previous,
                                        std::span<const Instance> current, uint32_t height) {
  std::vector<std::pair<uint64_t, uint32_t>> keys;
  for (uint32_t i = 0; i < previous.size(); ++i) {
    if (keyed(previous[i])) keys.emplace_back(scroll_key(previous[i]), i);
  }
  // The sort is stable so that, of two old records equally far away, the earlier one in the frame
  // is chosen.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ScrollVote> votes;
  for (const Instance& r : current) {
    if (!keyed(r)) continue;
    const uint64_t key = scroll_key(r);
    auto it = std::lower_bound(keys.begin(), keys.end(), key,
                               [](const auto& p, uint64_t k) { return p.first < k; });
    std::optional<float> chosen;
    for (; it != keys.end() && it->first == key; ++it) {
      const std::optional<float> d = offset_between(r, previous[it->second], height);
      if (!d) continue;
      // Identical records in a column share one key, so the nearest is taken: offsets of -20 and 5
      // give 5.
      if (!chosen || std::fabs(*d) < std::fabs(*chosen)) chosen = d;
    }
    if (!chosen) continue;
    const int32_t offset = base::saturating_cast<int32_t>(*chosen);
    const auto vote = std::find_if(votes.begin(), votes.end(), [&](const ScrollVote& v) {
      return v.offset == offset && same_clip_bits(v.clip, r.clip);
    });
    if (vote != votes.end()) {
      ++vote->count;
    } else {
      votes.push_back({offset, r.clip, 1});
    }
  }
  const ScrollVote* best = nullptr;
  for (const ScrollVote& v : votes) {
    // Standing still is no candidate, and a tie goes to the later entry.
    if (v.offset != 0 && (best == nullptr || v.count >= best->count)) best = &v;
  }
  if (best == nullptr || best->count < kMinVotes) return std::nullopt;
  for (const ScrollVote& v : votes) {
    // Records that stayed under the same clip can veto the scroll: 12 moved and 12 unmoved give
    // none, 12 and 11 give the move.
    if (v.offset == 0 && same_clip_bits(v.clip, best->clip) && v.count >= best->count)
      return std::nullopt;
  }
  return *best;
}

// Keeps the rows whose centres lie at least half a pixel inside the clip both at the destination
// and at the source. Clip rows 10 to 110 with dy = -20 in a taller frame give [10, 90), read from
// [30, 110). A clip shorter than the move gives y1 <= y0.
PixelRect scroll_rect(const Vec4& clip, int32_t dy, uint32_t width, uint32_t height) {
  const float left = clip.x + 0.5f;
  const float top = std::max(clip.y + 0.5f, 0.0f);
  const float right = std::min(clip.z - 0.5f, float(width));
  const float bottom = std::min(clip.w - 0.5f, float(height));
  const float d = float(dy);
  const uint32_t x0 = base::saturating_cast<uint32_t>(std::ceil(std::max(left, 0.0f) - 0.5f));
  const uint32_t x1 = base::saturating_cast<uint32_t>(std::floor(right - 0.5f) + 1.0f);
  const uint32_t y0 = base::saturating_cast<uint32_t>(std::ceil(std::max(top, top + d) - 0.5f));
  const uint32_t y1 =
      base::saturating_cast<uint32_t>(std::floor(std::min(bottom, bottom + d) - 0.5f) + 1.0f);
  return PixelRect{x0, y0, x1, y1};
}

std::vector<uint8_t> scroll_blit_flags(const LaidOutFrame& current, const LaidOutFrame& previous,
                                       int32_t dy, uint32_t width, uint32_t height, ClipStops stops,
                                       PaintPool& pool) {
  const BinLayout& layout = current.layout;
  std::vector<uint8_t> flags(size_t{layout.across} * layout.down, 0);
  std::atomic<uint32_t> next_row{0};
  // Threads claim whole bin rows from the counter and write separate bytes, so the flags need no
  // lock.
  cpu_pool_run(pool, pool.workers(), [&] {
    for (;;) {
      const uint32_t r = next_row.fetch_add(1);
      if (r >= layout.down) return;
      for (uint32_t c = 0; c < layout.across; ++c) {
        const uint32_t bin = c + r * layout.across;
        flags[bin] = bin_can_blit(current, previous, bin, dy, width, height, stops) ? 1 : 0;
      }
    }
  });
  return flags;
}

namespace {

bool bin_row_flagged(const ScrollPlan& plan, uint32_t across, uint32_t y) {
  const uint8_t* flags = plan.blit.data() + size_t{y / kBinHeight} * across;
  return std::any_of(flags, flags + across, [](uint8_t f) { return f != 0; });
}

// Rows in copying order: away from the source, so that no row is read after
// it was written.
void copy_serially(const RowCopy& copy, const ScrollPlan& plan, uint32_t height) {
  // Row y is the destination and y - dy its source. When content moves up the source lies below,
  // so the walk goes down; otherwise it goes up.
  if (plan.dy < 0) {
    for (uint32_t y = 0; y < height; ++y) {
      if (bin_row_flagged(plan, copy.across, y)) copy_flagged_row(copy, y, plan.dy);
    }
  } else {
    for (uint32_t y = height; y-- > 0;) {
      if (bin_row_flagged(plan, copy.across, y)) copy_flagged_row(copy, y, plan.dy);
    }
  }
}

// Bands of |dy| rows never overlap their source, so each band's rows can be
// copied in any order; the bands go in copying order.
void copy_in_bands(const RowCopy& copy, const ScrollPlan& plan, uint32_t height, PaintPool& pool,
                   uint32_t extra) {
  const auto step = static_cast<uint32_t>(std::abs(int64_t{plan.dy}));
  const auto band = [&](uint32_t first, uint32_t end) {
    bool flagged = false;
    // Flags are kept per bin row, so one test at each bin boundary is enough.
    for (uint32_t y = first; y < end && !flagged; y += kBinHeight - y % kBinHeight)
      flagged = bin_row_flagged(plan, copy.across, y);
    if (flagged) copy_rows_parallel(copy, pool, extra, first, end, plan.dy);
  };
  if (plan.dy < 0) {
    // Height 1000 and dy = -300 give [0, 300), [300, 600) and [600, 700). The subtraction needs
    // |dy| below the height, which copy_scrolled_bins ensures.
    for (uint32_t t = 0; t < height - step; t += step)
      band(t, std::min(t + step, height - step));
  } else {
    // The same height with dy = 300 gives [700, 1000), [400, 700) and [300, 400); rows above 300
    // have no source.
    for (uint32_t e = height; e > step; e -= std::min(step, e - step))
      band(std::max(e - step, step), e);
  }
}

}  // namespace

void copy_scrolled_bins(const FrameTarget& target, const ScrollPlan& plan, uint32_t across,
                        PaintPool& pool, uint32_t extra) {
  // Widened before abs, because the lowest int32_t has no positive counterpart.
  if (plan.dy == 0 || std::abs(int64_t{plan.dy}) >= target.height || target.width == 0) return;
  const RowCopy copy{target.pixels, target.pitch, target.width, plan.blit, across};
  // A band is only |dy| rows tall, so a short move would leave little for the threads to share
  // between synchronisations.
  if (extra == 0 || std::abs(int64_t{plan.dy}) < 64) {
    copy_serially(copy, plan, target.height);
  } else {
    copy_in_bands(copy, plan, target.height, pool, extra);
  }
}

// Whether the clip lets the rows with centres a to b through whole, apart from its left and right
// edges. With the smallest inset of 0.5 this means that both centres lie within the clip's rows.
bool clip_opaque_rows(const ClipRecord& clip, float a, float b) {
  const auto inset = [&](size_t edge) {
    return clip.offsets[edge] >= 1.0f || clip.widths[edge] == 0.0f
               ? 0.5f
               : std::max(std::fabs(clip.widths[edge]), 0.5f);
  };
  float top = inset(1);
  float bottom = inset(3);
  if (clip.rounded) {
    const float g = std::min(clip.rect.z - clip.rect.x, clip.rect.w - clip.rect.y) / 2.0f;
    const auto extent = [&](float r) {
      // A negative radius marks the corner form that reaches further along the edge. When g is at
      // least 10, a radius of 10 gives an inset of 11 and -10 gives about 16.3.
      return r >= 0.0f ? std::min(r, g) : kContinuousExtent * std::min(-r, g);
    };
    top = std::max(top, std::max({extent(clip.radii[0]), extent(clip.radii[1]), 0.5f}) + 1.0f);
    bottom =
        std::max(bottom, std::max({extent(clip.radii[3]), extent(clip.radii[2]), 0.5f}) + 1.0f);
  }
  return clip.rect.y + top <= a + 0.5f && b - 0.5f <= clip.rect.w - bottom;
}

}  // namespace tarn
