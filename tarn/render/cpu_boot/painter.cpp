/*
 * Paints a frame bin by bin on the CPU and repaints only the bins whose content hash no longer
 * matches the pixels in the target. paint_cpu_frame first tries paint_fast, which patches the held
 * records, signatures and hashes when a few records changed in place. Otherwise paint_full builds
 * a new layout, hashes every bin, may copy a scrolled area, and rasters what is left. Both paths
 * share the state in CpuBootRenderer, which describes the target's pixels, so the target must
 * still hold the last painted frame unless forget_pixels was called. The result is the damaged
 * rects, and nullopt means nothing was painted.
 */
#include "tarn/render/cpu_boot/painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/int_math.h"
#include "tarn-core/geometry_ops.h"
#include "tarn-core/instance_views.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn/render/cpu_boot/backdrop.h"
#include "tarn/render/cpu_boot/damage.h"
#include "tarn/render/cpu_boot/raster.h"
#include "tarn/render/cpu_boot/scroll.h"

namespace tarn {
namespace {

// A blur whose plan comes back empty still uses up one of these.
constexpr size_t kMaxBackdrops = 4;
// One extra thread is asked for per this many bins: 100 bins ask for 4, 23 bins for none.
constexpr uint32_t kBinsPerThread = 24;
// The records and bins each participant claims at a time in a full
// paint's set-up, which is shared by the pool like the painting.
constexpr uint32_t kRecordsPerPart = 64;
constexpr uint32_t kBinsPerPart = 32;
// Fewer bins than this are repainted rather than looked at for a scroll.
constexpr size_t kMinScrollBins = 16;

// The last row needs its pixels but not a full pitch: 100 × 10 pixels at a pitch of 512 need 512 ×
// 9 + 400 = 5008 bytes. A height of 0 counts as one row, so that rows - 1 can't wrap.
bool target_fits(const CpuPaintInput& input, const FrameTarget& target) {
  if (target.width != input.width || target.height != input.height) return false;
  const uint64_t row = uint64_t{input.width} * 4;
  if (target.pitch < row) return false;
  const uint64_t rows = std::max<uint64_t>(input.height, 1);
  return target.length >= target.pitch * (rows - 1) + row;
}

// The seed is the raw bits of the clear colour, so 0.0 and -0.0 give different seeds although they
// compare equal.
FrameSeed seed_of(const Vec4& clear) {
  FrameSeed seed;
  uint64_t words[2];
  std::memcpy(words, &clear, sizeof words);
  seed.lo = words[0];
  seed.hi = words[1];
  return seed;
}

// The negated test sends NaN to 0 along with negative values. The limit is applied before the
// cast, because casting a float that doesn't fit the integer is undefined.
int32_t clamp_edge(float v, uint32_t limit) {
  if (!(v > 0.0f)) return 0;
  return static_cast<int32_t>(std::min(v, float(limit)));
}

// The pixels a clip-only scope lets through.
PixelBounds clip_pixels(const Vec4& clip, uint32_t width, uint32_t height) {
  // Rounding outwards keeps pixels that are partly inside: a clip from 10.2 to 20.1 gives the
  // half-open range 10 to 21.
  return PixelBounds{clamp_edge(std::floor(clip.x), width), clamp_edge(std::floor(clip.y), height),
                     clamp_edge(std::ceil(clip.z), width), clamp_edge(std::ceil(clip.w), height)};
}

// An open scope. Its rect is already cut to the scopes around it, so the top of the stack alone is
// enough to cut a record. Its layer is the innermost real layer, which a clip-only scope passes on
// from outside.
struct ScopeEntry {
  PixelBounds rect;
  uint32_t layer = kNoLayer;
};

// Cuts every record's bounds to its enclosing scopes and finds the layer it
// is drawn into.
void walk_scopes(std::span<const Instance> instances, BinLayout& layout, uint32_t width,
                 uint32_t height) {
  const PixelBounds frame{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  std::vector<ScopeEntry> stack;
  layout.layer.assign(instances.size(), kNoLayer);
  for (uint32_t i = 0; i < instances.size(); ++i) {
    const uint32_t scope = layout.plan.scope_of[i];
    PixelBounds& bounds = layout.bounds[i];
    // Read before anything is pushed, so a record that opens a layer belongs to the layer around
    // it and not to its own.
    layout.layer[i] = stack.empty() ? kNoLayer : stack.back().layer;
    if (scope == kNoLayer) {
      if (!stack.empty()) bounds = intersect(bounds, stack.back().rect);
      continue;
    }
    const LayerRecord& record = layout.plan.layers[scope];
    if (record.close == i) {
      const ScopeEntry popped = stack.back();
      stack.pop_back();
      // The closing record of a layer takes the layer's whole rect and so is listed in every bin
      // the layer may show in, unless a later box covers that bin. The end of a clip-only scope
      // has nothing to draw and gets empty bounds.
      bounds = record.mode == LayerMode::Layer ? popped.rect : PixelBounds{};
      layout.layer[i] = stack.empty() ? kNoLayer : stack.back().layer;
      continue;
    }
    const PixelBounds top = stack.empty() ? frame : stack.back().rect;
    if (record.mode == LayerMode::Skip) {
      // With a close of 0 the skip runs to the last record.
      const uint32_t last = record.close == 0 ? uint32_t(instances.size()) - 1 : record.close;
      for (uint32_t j = i; j <= last; ++j)
        layout.bounds[j] = PixelBounds{};
      // The loop's own step then moves past the scope's last record, so a skipped scope is neither
      // pushed nor popped.
      i = last;
      continue;
    }
    if (record.mode == LayerMode::Layer) {
      bounds = intersect(record.bounds, top);
      stack.push_back({bounds, scope});
      continue;
    }
    const Vec4& clip = instances[i].clip;
    // An unbounded clip adds no limit of its own and keeps the enclosing rect. The opening record
    // itself draws nothing, hence the empty bounds below, while its clip lives on in the stack
    // entry.
    const PixelBounds rect = clip == kUnboundedClip ? top : clip_pixels(clip, width, height);
    bounds = PixelBounds{};
    stack.push_back({intersect(rect, top), layout.layer[i]});
  }
}

struct BinRange {
  uint32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

// The bins a region of frame pixels touches.
BinRange bins_touched(const BinLayout& layout, const Vec4& region) {
  // Starts round down and ends round up, giving half-open ranges: x from 60 to 130 with bins 64
  // wide gives columns 0 to 3, that is 0, 1 and 2. The cut to across and down keeps indexes inside
  // the per-bin arrays.
  return BinRange{
      std::min(base::saturating_cast<uint32_t>(std::floor(region.x)) / kBinWidth, layout.across),
      std::min((base::saturating_cast<uint32_t>(std::ceil(region.z)) + kBinWidth - 1) / kBinWidth,
               layout.across),
      std::min(base::saturating_cast<uint32_t>(std::floor(region.y)) / kBinHeight, layout.down),
      std::min((base::saturating_cast<uint32_t>(std::ceil(region.w)) + kBinHeight - 1) / kBinHeight,
               layout.down)};
}

// Only sets flags and never clears them, so the marks of several regions add up. The flags need
// one entry per bin of the layout.
void mark_bins(const BinLayout& layout, std::vector<uint8_t>& flags, const Vec4& region) {
  const BinRange range = bins_touched(layout, region);
  for (uint32_t r = range.r0; r < range.r1; ++r) {
    for (uint32_t c = range.c0; c < range.c1; ++c)
      flags[c + r * layout.across] = 1;
  }
}

// Stops at the first bin that passes the test. A region that touches no bin gives false.
bool any_bin(const BinLayout& layout, const Vec4& region, const auto& test) {
  const BinRange range = bins_touched(layout, region);
  for (uint32_t r = range.r0; r < range.r1; ++r) {
    for (uint32_t c = range.c0; c < range.c1; ++c) {
      if (test(c + r * layout.across)) return true;
    }
  }
  return false;
}

// Gives the first few blurs their bounds and plans and marks the bins their regions touch. It has
// to run after walk_scopes, whose bounds it replaces, and before find_covers and the listing,
// which read both the marks and the bounds.
void place_backdrops(const CpuPaintInput& input, BinLayout& layout) {
  size_t taken = 0;
  for (uint32_t i = 0; i < input.instances.size(); ++i) {
    const Instance& r = input.instances[i];
    if (kind_of(r) != InstanceKind::BackdropBlur) continue;
    // Blurs past the limit keep the bounds walk_scopes left them, but get no plan and mark no
    // bins.
    if (taken++ >= kMaxBackdrops) continue;
    const Vec4 cut{std::max(r.rect.x, r.clip.x), std::max(r.rect.y, r.clip.y),
                   std::min(r.rect.x + r.rect.z, r.clip.z),
                   std::min(r.rect.y + r.rect.w, r.clip.w)};
    const PixelBounds b{
        clamp_edge(std::floor(cut.x), input.width), clamp_edge(std::floor(cut.y), input.height),
        clamp_edge(std::ceil(cut.z), input.width), clamp_edge(std::ceil(cut.w), input.height)};
    // A rect and clip that don't overlap give crossed edges, which are stored as plain empty
    // bounds.
    layout.bounds[i] = b.empty() ? PixelBounds{} : b;
    const std::optional<BackdropPlan> plan = plan_backdrop_blur(r, input.width, input.height);
    if (!plan) continue;
    mark_bins(layout, layout.backdrop_bin, plan->region);
    layout.backdrops.push_back({i, *plan});
  }
}

// Per bin, the last top-level opaque box that covers it whole, as index + 1.
std::vector<uint32_t> find_covers(const CpuPaintInput& input, const BinLayout& layout) {
  std::vector<uint32_t> cover(size_t{layout.across} * layout.down, 0);
  for (uint32_t i = 0; i < input.instances.size(); ++i) {
    const Instance& r = input.instances[i];
    const PixelBounds& b = layout.bounds[i];
    // A box inside a layer is opaque only within that layer, so it can't hide what lies below in
    // the frame. The negated comparison also turns away a NaN alpha.
    if (kind_of(r) != InstanceKind::Box || layout.layer[i] != kNoLayer || b.empty() ||
        !(r.fill.w >= 1.0f))
      continue;
    // Here starts round up and ends round down, the reverse of bins_touched, because a bin must
    // lie wholly inside: a box from x 10 to 200 leaves columns 1 and 2, pixels 64 to 192.
    const uint32_t c0 = (uint32_t(b.x0) + kBinWidth - 1) / kBinWidth;
    const uint32_t c1 = std::min(uint32_t(b.x1) / kBinWidth, layout.across);
    const uint32_t r0 = (uint32_t(b.y0) + kBinHeight - 1) / kBinHeight;
    const uint32_t r1 = std::min(uint32_t(b.y1) / kBinHeight, layout.down);
    if (c0 >= c1 || r0 >= r1) continue;
    const InteriorShape shape = box_interior_shape(r);
    const ClipRecord clip = decode_clip(r, input.modes.clip_stops);
    for (uint32_t row = r0; row < r1; ++row) {
      for (uint32_t c = c0; c < c1; ++c) {
        const uint32_t bin = c + row * layout.across;
        // No cover is recorded where a blur's region lies, so the records under a box stay listed
        // there for the blur to draw on.
        if (layout.backdrop_bin[bin] != 0) continue;
        const PixelRect rect{c * kBinWidth, row * kBinHeight, c * kBinWidth + kBinWidth,
                             row * kBinHeight + kBinHeight};
        // Records are walked in order, so a later box replaces an earlier one and the topmost
        // cover stays. Storing the index plus one leaves 0 free for no cover.
        if (covers_rect(shape, clip, rect)) cover[bin] = i + 1;
      }
    }
  }
  return cover;
}

// Calls `each(i, bin)` for every record i and bin its bounds touch that no
// later opaque box covers whole, in record order.
void for_each_listed(const CpuPaintInput& input, const BinLayout& layout,
                     const std::vector<uint32_t>& cover, const auto& each) {
  for (uint32_t i = 0; i < input.instances.size(); ++i) {
    const PixelBounds& b = layout.bounds[i];
    if (b.empty()) continue;
    const uint32_t c0 = uint32_t(b.x0) / kBinWidth;
    const uint32_t c1 = std::min((uint32_t(b.x1) + kBinWidth - 1) / kBinWidth, layout.across);
    const uint32_t r0 = uint32_t(b.y0) / kBinHeight;
    const uint32_t r1 = std::min((uint32_t(b.y1) + kBinHeight - 1) / kBinHeight, layout.down);
    for (uint32_t r = r0; r < r1; ++r) {
      for (uint32_t c = c0; c < c1; ++c) {
        const uint32_t bin = c + r * layout.across;
        // The covering box itself stays listed: a cover value of 5 stands for record 4, so records
        // 0 to 3 are dropped and 4 onwards kept. A value of 0 drops nothing.
        if (i + 1 >= cover[bin]) each(i, bin);
      }
    }
  }
}

// The bins' lists as one array: counted first, then filled in place, so
// that no list of its own is grown per bin.
void list_bins(const CpuPaintInput& input, BinLayout& layout, const std::vector<uint32_t>& cover) {
  const size_t bins = size_t{layout.across} * layout.down;
  layout.offsets.assign(bins + 1, 0);
  // Counts are stored one slot up so that the running sum turns them into starts: counts 2, 0, 3
  // become offsets 0, 2, 2, 5, and bin b owns the entries from offsets[b] up to offsets[b + 1].
  for_each_listed(input, layout, cover, [&](uint32_t, uint32_t bin) { ++layout.offsets[bin + 1]; });
  for (size_t bin = 0; bin < bins; ++bin)
    layout.offsets[bin + 1] += layout.offsets[bin];
  layout.entries.resize(layout.offsets[bins]);
  // The fill moves these cursors and leaves the offsets as they are. Both passes must visit the
  // same pairs, or the fill would run into a neighbour's entries; visiting in record order also
  // keeps each bin's list in paint order.
  std::vector<uint32_t> next(layout.offsets.begin(), layout.offsets.end() - 1);
  for_each_listed(input, layout, cover,
                  [&](uint32_t i, uint32_t bin) { layout.entries[next[bin]++] = i; });
  layout.cover_bin.assign(bins, 0);
  for (size_t bin = 0; bin < bins; ++bin)
    layout.cover_bin[bin] = cover[bin] != 0 ? 1 : 0;
}

// The steps depend on their order: bounds come first, walk_scopes cuts them by the layer plan,
// place_backdrops marks the blur bins, find_covers reads all of that, and the lists are built last
// from the final bounds and covers.
BinLayout build_layout(const CpuPaintInput& input, PaintPool& pool) {
  BinLayout layout;
  layout.across = (input.width + kBinWidth - 1) / kBinWidth;
  layout.down = (input.height + kBinHeight - 1) / kBinHeight;
  const size_t bins = size_t{layout.across} * layout.down;
  layout.bounds.resize(input.instances.size());
  // Each index is written by the part that claimed it, so the parts can fill the shared array
  // without a lock.
  cpu_pool_for(pool, pool.workers(), uint32_t(input.instances.size()), kRecordsPerPart,
               [&](uint32_t first, uint32_t end) {
                 for (uint32_t i = first; i < end; ++i)
                   layout.bounds[i] =
                       instance_pixel_bounds(input.instances[i], input.width, input.height);
               });
  layout.plan = plan_layers(input.instances, input.width, input.height);
  walk_scopes(input.instances, layout, input.width, input.height);
  layout.backdrop_bin.assign(bins, 0);
  place_backdrops(input, layout);
  list_bins(input, layout, find_covers(input, layout));
  return layout;
}

std::vector<SolidInterior> solid_interiors(std::span<const Instance> instances) {
  std::vector<SolidInterior> solids;
  for (uint32_t i = 0; i < instances.size(); ++i) {
    if (auto solid = solid_interior(instances[i], i)) solids.push_back(*solid);
  }
  return solids;
}

// Decides whether a bin's pixels in the target can stay. It holds references, so flags marked
// after it was built still count, and it must be asked before paint_full swaps the current and
// previous hashes.
struct Reuse {
  const CpuBootRenderer& renderer;
  const BinLayout& layout;
  const std::vector<uint8_t>& flags;
  uint32_t width, height;
  bool previous_frame;
  bool resized;

  [[nodiscard]] bool needs_paint(uint32_t bin) const {
    return flags[bin] != 0 || hash_needs_paint(bin);
  }

  // The rule without the flags.
  [[nodiscard]] bool hash_needs_paint(uint32_t bin) const {
    if (!previous_frame) return true;
    const uint64_t hash = renderer.current_hashes[bin];
    if (!resized) return renderer.previous_hashes[bin] != hash;
    const uint32_t c = bin % layout.across;
    const uint32_t r = bin / layout.across;
    const uint32_t x1 = c * kBinWidth + kBinWidth;
    const uint32_t y1 = r * kBinHeight + kBinHeight;
    // After a resize only a bin that lies whole inside both frames can be compared. Going from
    // width 100 to 120, column 1 ends at 128 and is painted again, while column 0 may be kept.
    if (x1 > width || x1 > renderer.previous_width || y1 > height || y1 > renderer.previous_height)
      return true;
    // Bin numbers depend on the column count: column 1 of row 2 is bin 21 with 10 columns but bin
    // 25 with 12, so the old number is worked out again.
    const uint32_t previous_across = (renderer.previous_width + kBinWidth - 1) / kBinWidth;
    return renderer.previous_hashes[c + r * previous_across] != hash;
  }
};

std::vector<uint64_t> all_signatures(const CpuPaintInput& input, const BinLayout& layout,
                                     PaintPool& pool) {
  std::vector<uint64_t> signatures(input.instances.size());
  // The image spans go in because a record's picture can change while its own bytes stay the same;
  // paint_fast relies on this for dirty image rows.
  const SignatureSources sources{input.images, input.atlas_generation};
  cpu_pool_for(pool, pool.workers(), uint32_t(input.instances.size()), kRecordsPerPart,
               [&](uint32_t first, uint32_t end) {
                 for (uint32_t i = first; i < end; ++i)
                   signatures[i] =
                       instance_signature(input.instances, i, layout.bounds, layout.plan, sources);
               });
  return signatures;
}

uint32_t extra_threads(const CpuBootRenderer& renderer, size_t bins) {
  return static_cast<uint32_t>(std::min<size_t>(renderer.pool.workers(), bins / kBinsPerThread));
}

// The rects are half-open, so two that merely share an edge, one ending at 64 and the other
// starting there, don't meet.
bool meets(const PixelRect& bin, const PixelRect& rect) {
  return bin.x0 < rect.x1 && rect.x0 < bin.x1 && bin.y0 < rect.y1 && rect.y0 < bin.y1;
}

// The whole 64 × 32 box of a bin, not cut to the frame.
PixelRect bin_box(uint32_t bin, uint32_t across) {
  const uint32_t x0 = (bin % across) * kBinWidth;
  const uint32_t y0 = (bin / across) * kBinHeight;
  return PixelRect{x0, y0, x0 + kBinWidth, y0 + kBinHeight};
}

// A vertical move of the content that copying pixels serves better than
// painting, with its bins already copied; none otherwise.
std::optional<ScrollPlan> reuse_scroll(CpuBootRenderer& renderer, const CpuPaintInput& input,
                                       const BinLayout& layout, const FrameTarget& target,
                                       const Reuse& reuse, size_t needed) {
  // The caller has to make sure that previous_instances is set and that the frame size is
  // unchanged.
  const std::optional<ScrollVote> vote =
      detect_scroll(*renderer.previous_instances, input.instances, input.height);
  if (!vote) return std::nullopt;
  ScrollPlan plan;
  plan.dy = vote->offset;
  plan.rect = scroll_rect(vote->clip, plan.dy, input.width, input.height);
  // The blit flags are indexed by bin, so a bin number has to mean the same column in both
  // layouts.
  if (plan.rect.x0 >= plan.rect.x1 || plan.rect.y0 >= plan.rect.y1 ||
      layout.across != renderer.layout.across)
    return std::nullopt;
  plan.blit =
      scroll_blit_flags(LaidOutFrame{input.instances, layout},
                        LaidOutFrame{*renderer.previous_instances, renderer.layout}, plan.dy,
                        input.width, input.height, input.modes.clip_stops, renderer.pool);
  // The cost is the number of bins still to paint if the scroll is taken: inside the rect those
  // that can't be copied or belong to a blur, outside it those the usual rule asks for.
  size_t cost = 0;
  for (uint32_t bin = 0; bin < plan.blit.size(); ++bin) {
    if (meets(bin_box(bin, layout.across), plan.rect)) {
      cost += layout.backdrop_bin[bin] != 0 || plan.blit[bin] == 0 ? 1 : 0;
    } else {
      cost += reuse.needs_paint(bin) ? 1 : 0;
    }
  }
  // On a tie the copy would be extra work. With 200 bins needed, a cost of 60 goes ahead and a
  // cost of 200 doesn't.
  if (cost >= needed) return std::nullopt;
  const auto flagged = static_cast<size_t>(std::count(plan.blit.begin(), plan.blit.end(), 1));
  // This is the first write to the target, so every earlier return leaves the old pixels in place
  // for the usual path. It must also come before any painting, since it moves the previous frame's
  // pixels.
  copy_scrolled_bins(target, plan, layout.across, renderer.pool, extra_threads(renderer, flagged));
  return plan;
}

// Must stay the same rule as the cost count in reuse_scroll, or the choice would rest on a wrong
// count. Inside the rect the hashes aren't asked, because the copy decides what those bins hold.
bool needs_paint_scrolled(const Reuse& reuse, const ScrollPlan& plan, const BinLayout& layout,
                          uint32_t bin) {
  if (!meets(bin_box(bin, layout.across), plan.rect)) return reuse.needs_paint(bin);
  return layout.backdrop_bin[bin] != 0 || plan.blit[bin] == 0;
}

// Per record, 1 for a shadow whose bounds meet a bin to paint.
std::vector<uint8_t> shadows_painted(std::span<const Instance> instances, const BinLayout& layout,
                                     std::span<const uint32_t> bins) {
  std::vector<uint8_t> painted(instances.size(), 0);
  // The bin list is spread into one flag per bin, so each shadow looks its bins up directly and
  // the list isn't searched again for every shadow.
  std::vector<uint8_t> flags(size_t{layout.across} * layout.down, 0);
  for (const uint32_t bin : bins)
    flags[bin] = 1;
  for (uint32_t i = 0; i < instances.size(); ++i) {
    const PixelBounds& b = layout.bounds[i];
    if (kind_of(instances[i]) != InstanceKind::Shadow || b.empty()) continue;
    const Vec4 region{float(b.x0), float(b.y0), float(b.x1), float(b.y1)};
    painted[i] = any_bin(layout, region, [&](uint32_t bin) { return flags[bin] != 0; }) ? 1 : 0;
  }
  return painted;
}

// Keeps the painting threads awake through a full paint, which posts its
// set-up and its painting as several short jobs: a thread woken from sleep
// for each would come tens of microseconds late (up to a millisecond on a
// busy machine), after most of the job was done without it.
// Assigning {} would keep the capacity.
template <typename T>
void release_memory(std::vector<T>& records) {
  std::vector<T>().swap(records);
}

// The destructor rests the pool on every way out of the scope. Copying is off so that each warm
// call is matched by one rest.
struct WarmPool {
  explicit WarmPool(PaintPool& pool) : pool(pool) { cpu_pool_warm(pool); }
  ~WarmPool() { cpu_pool_rest(pool); }
  WarmPool(const WarmPool&) = delete;
  WarmPool& operator=(const WarmPool&) = delete;
  PaintPool& pool;
};

// Paints from a new layout and leaves the renderer describing the new frame. The previous layout,
// records and hashes are needed until the bins are chosen, so they are replaced only after that.
CpuDamage paint_full(CpuBootRenderer& renderer, const CpuPaintInput& input,
                     const FrameTarget& target) {
  const WarmPool warm(renderer.pool);
  renderer.modes = input.modes;
  BinLayout layout = build_layout(input, renderer.pool);
  const size_t bins = size_t{layout.across} * layout.down;
  renderer.signatures = all_signatures(input, layout, renderer.pool);
  const std::vector<SolidInterior> solids = solid_interiors(input.instances);
  const FrameSeed seed = seed_of(input.clear_color);
  renderer.current_hashes.resize(bins);
  cpu_pool_for(renderer.pool, renderer.pool.workers(), uint32_t(bins), kBinsPerPart,
               [&](uint32_t first, uint32_t end) {
                 for (uint32_t bin = first; bin < end; ++bin)
                   renderer.current_hashes[bin] = bin_hash(
                       seed, layout, bin, input.width, input.height, renderer.signatures, solids);
               });
  // With another pitch the old rows lie at other offsets, so the old hashes say nothing about this
  // target. Clearing them before Reuse is built makes every bin count as needing paint.
  if (target.pitch != renderer.previous_pitch) renderer.previous_hashes.clear();
  std::vector<uint8_t> flags(bins, 0);
  const Reuse reuse{
      renderer,
      layout,
      flags,
      input.width,
      input.height,
      !renderer.previous_hashes.empty(),
      input.width != renderer.previous_width || input.height != renderer.previous_height};
  for (const BackdropRegion& region : layout.backdrops) {
    // One changed bin in a blur's region marks the whole region, as a blurred pixel depends on its
    // neighbours.
    const bool needed = any_bin(layout, region.plan.region,
                                [&](uint32_t bin) { return reuse.hash_needs_paint(bin); });
    if (needed) mark_bins(layout, flags, region.plan.region);
  }
  // This count without a scroll is the figure a scroll has to beat.
  size_t needed = 0;
  for (uint32_t bin = 0; bin < bins; ++bin)
    needed += reuse.needs_paint(bin) ? 1 : 0;
  std::optional<ScrollPlan> scroll;
  // A scroll needs old pixels at the same size to copy from, and enough bins to be worth the
  // search.
  if (needed >= kMinScrollBins && reuse.previous_frame && !reuse.resized &&
      renderer.previous_instances)
    scroll = reuse_scroll(renderer, input, layout, target, reuse, needed);
  renderer.bins_to_paint.clear();
  for (uint32_t bin = 0; bin < bins; ++bin) {
    const bool paint =
        scroll ? needs_paint_scrolled(reuse, *scroll, layout, bin) : reuse.needs_paint(bin);
    if (paint) renderer.bins_to_paint.push_back(bin);
  }
  renderer.scrolled = scroll.has_value();
  // From here on previous_hashes describes the frame being painted, so the reuse rule can't be
  // asked again.
  std::swap(renderer.previous_hashes, renderer.current_hashes);
  // A frame far smaller than an earlier one gives that frame's bin records
  // back; the spare hashes are overwritten whole by the next frame.
  if (renderer.current_hashes.capacity() > 4 * bins) release_memory(renderer.current_hashes);
  // Shrunk and not released, because the list is still read below.
  if (renderer.bins_to_paint.capacity() > 4 * bins) renderer.bins_to_paint.shrink_to_fit();
  renderer.previous_width = input.width;
  renderer.previous_height = input.height;
  renderer.previous_pitch = target.pitch;
  renderer.previous_generation = input.atlas_generation;
  // The masks wait until the bins are final, so that only shadows meeting a painted bin are
  // flagged for preparing.
  const std::vector<const ShadowMask*> masks = renderer.shadow_masks.prepare(
      input.instances, shadows_painted(input.instances, layout, renderer.bins_to_paint));
  raster_frame(renderer.stats, input, layout, target, renderer.bins_to_paint, renderer.pool,
               extra_threads(renderer, renderer.bins_to_paint.size()), masks);
  CpuDamage damage =
      damage_rects_from_bins(renderer.bins_to_paint, layout.across, input.width, input.height);
  // Copied bins aren't in bins_to_paint although their pixels changed, so the scrolled rect, cut
  // to the frame, is added as damage of its own.
  if (scroll) {
    const PixelRect& r = scroll->rect;
    damage.push_back({int32_t(r.x0), int32_t(r.y0), int32_t(std::min(r.x1, input.width)),
                      int32_t(std::min(r.y1, input.height))});
    merge_damage_rects(damage);
  }
  // The input only lends its records, so a copy is kept for the next frame's comparison and scroll
  // search.
  renderer.previous_instances.emplace(input.instances.begin(), input.instances.end());
  // Moved last, since the raster and damage calls above still read the local layout.
  renderer.layout = std::move(layout);
  return damage;
}

// Comparing bytes treats a NaN as equal to itself and 0.0 as different from -0.0, which at worst
// causes a needless repaint.
bool same_words(const Vec4& a, const Vec4& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same_words(const UVec4& a, const UVec4& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same_record(const Instance& a, const Instance& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether a changed record leaves the binned layout valid.
bool change_keeps_layout(const Instance& before, const Instance& after) {
  const std::optional<InstanceKind> kind = kind_of(after);
  const auto same = [&](auto member) { return same_words(before.*member, after.*member); };
  const auto same_param = [&](float Vec4::*field) {
    return std::memcmp(&(before.params.*field), &(after.params.*field), sizeof(float)) == 0;
  };
  // These fields fix where a record lies and how it is cut, so a change in one of them could alter
  // its bounds or the bins it covers.
  const bool place = same(&Instance::rect) && same(&Instance::radii) && same(&Instance::uv) &&
                     same(&Instance::clip) && same(&Instance::fade);
  if (!place) return false;
  if (kind == InstanceKind::Box) {
    // find_covers uses this same threshold. A fill alpha going from 0.5 to 0.7 keeps the bin lists
    // valid, while 0.9 to 1.0 could make the box a new cover.
    const bool opaque_before = before.fill.w >= 1.0f;
    const bool opaque_after = after.fill.w >= 1.0f;
    return same_param(&Vec4::x) && same_param(&Vec4::y) && same_param(&Vec4::z) &&
           opaque_before == opaque_after;
  }
  if (kind == InstanceKind::Shadow || kind == InstanceKind::InsetShadow ||
      kind == InstanceKind::Stroke || kind == InstanceKind::Triangle || kind == InstanceKind::Image)
    return same(&Instance::border) && same(&Instance::params);
  if (kind == InstanceKind::Glyph)
    return same(&Instance::border) && same_param(&Vec4::x) && same_param(&Vec4::y) &&
           same_param(&Vec4::z);
  if (kind == InstanceKind::VerticalGradient || kind == InstanceKind::DashedBorder ||
      kind == InstanceKind::GradientStop)
    return same(&Instance::params);
  // Other kinds, scopes and backdrop blurs among them, go through the full paint.
  return false;
}

bool no_dirty_images(std::span<const ImageRowSpan> images) {
  return std::none_of(images.begin(), images.end(),
                      [](const ImageRowSpan& s) { return (s.dirty & 1u) != 0; });
}

// Repaints the bins of a few changed records on the held layout. Each nullopt is returned before
// the held records, signatures, hashes or target are touched, so paint_full can take over from the
// same state. The caller must have checked fast_path_applies.
std::optional<CpuDamage> paint_fast(CpuBootRenderer& renderer, const CpuPaintInput& input,
                                    const FrameTarget& target) {
  std::vector<Instance>& held = *renderer.previous_instances;
  const auto& now = input.instances;
  // The empty test keeps memcmp from being called with pointers that may be null.
  if (no_dirty_images(input.images) &&
      (now.empty() || std::memcmp(held.data(), now.data(), now.size() * sizeof(Instance)) == 0))
    return CpuDamage{};
  const BinLayout& layout = renderer.layout;
  const SignatureSources sources{input.images, input.atlas_generation};
  renderer.changed.clear();
  std::vector<uint64_t> fresh;
  for (uint32_t j = 0; j < now.size(); ++j) {
    const bool identical = same_record(held[j], now[j]);
    uint64_t signature = 0;
    if (identical) {
      // A record with unchanged bytes matters only if it is an image whose rows were changed. The
      // cheap row test comes first, then the signature settles whether the record really differs.
      if (kind_of(now[j]) != InstanceKind::Image || !image_rows_dirty(input.images, now[j]))
        continue;
      signature = instance_signature(now, j, layout.bounds, layout.plan, sources);
      if (signature == renderer.signatures[j]) continue;
    }
    // Tested before the push, so exactly kMaxChangedInstances changes still pass and one more
    // falls back to the full paint.
    if (renderer.changed.size() == kMaxChangedInstances) return std::nullopt;
    if (!identical && !change_keeps_layout(held[j], now[j])) return std::nullopt;
    renderer.changed.push_back(j);
  }
  const size_t bins = size_t{layout.across} * layout.down;
  renderer.dirty_bins.assign(bins, 0);
  for (const uint32_t j : renderer.changed) {
    // The held bounds serve for the old and the new record alike, because change_keeps_layout lets
    // no record through that moved.
    const PixelBounds& b = layout.bounds[j];
    if (b.empty()) continue;
    mark_bins(layout, renderer.dirty_bins,
              Vec4{float(b.x0), float(b.y0), float(b.x1), float(b.y1)});
  }
  // Blurs are walked in record order, so bins marked for an earlier blur can also set off a later
  // one whose region overlaps.
  for (const BackdropRegion& region : layout.backdrops) {
    const auto dirty = [&](uint32_t bin) { return renderer.dirty_bins[bin] != 0; };
    if (any_bin(layout, region.plan.region, dirty))
      mark_bins(layout, renderer.dirty_bins, region.plan.region);
  }
  renderer.bins_to_paint.clear();
  for (uint32_t bin = 0; bin < bins; ++bin) {
    if (renderer.dirty_bins[bin] != 0) renderer.bins_to_paint.push_back(bin);
  }
  // The held records become this frame's before the solid interiors and bin hashes below are taken
  // from them.
  for (const uint32_t j : renderer.changed) {
    held[j] = now[j];
    renderer.signatures[j] = instance_signature(held, j, layout.bounds, layout.plan, sources);
  }
  const std::vector<SolidInterior> solids = solid_interiors(held);
  const FrameSeed seed = seed_of(input.clear_color);
  for (const uint32_t bin : renderer.bins_to_paint) {
    // Written straight into previous_hashes: bins that aren't painted keep theirs, and the next
    // frame compares against a complete set.
    renderer.previous_hashes[bin] =
        bin_hash(seed, layout, bin, input.width, input.height, renderer.signatures, solids);
  }
  if (!renderer.bins_to_paint.empty()) {
    const std::vector<const ShadowMask*> masks =
        renderer.shadow_masks.prepare(held, shadows_painted(held, layout, renderer.bins_to_paint));
    raster_frame(renderer.stats, input, layout, target, renderer.bins_to_paint, renderer.pool,
                 extra_threads(renderer, renderer.bins_to_paint.size()), masks);
  }
  return damage_rects_from_bins(renderer.bins_to_paint, layout.across, input.width, input.height);
}

// Equal record counts let paint_fast compare the two lists index by index. The presence tests
// stand before the reads that depend on them, so their order matters.
bool fast_path_applies(const CpuBootRenderer& renderer, const CpuPaintInput& input,
                       const FrameTarget& target) {
  return renderer.modes && *renderer.modes == input.modes && renderer.previous_instances &&
         !renderer.previous_hashes.empty() && input.width == renderer.previous_width &&
         input.height == renderer.previous_height && target.pitch == renderer.previous_pitch &&
         input.instances.size() == renderer.previous_instances->size() &&
         input.atlas_generation == renderer.previous_generation;
}

}  // namespace

CpuBootRenderer::CpuBootRenderer(uint32_t pool_size) : pool(pool_size) {}

// Call this when the target no longer holds the last frame. With no previous hashes the fast path
// is refused and the next full paint repaints every bin. The shadow masks are kept.
void CpuBootRenderer::forget_pixels() {
  release_memory(previous_hashes);
  release_memory(current_hashes);
  release_memory(signatures);
  release_memory(bins_to_paint);
  release_memory(changed);
  release_memory(dirty_bins);
  previous_instances.reset();
  layout = BinLayout{};
}

uint64_t CpuBootRenderer::held_bytes() const {
  // Counts capacity and not size, since that is what stays allocated between frames.
  const auto bytes = [](const auto& v) { return uint64_t{v.capacity()} * sizeof(v[0]); };
  return bytes(previous_hashes) + bytes(current_hashes) + bytes(signatures) + bytes(bins_to_paint) +
         bytes(changed) + bytes(dirty_bins) + bytes(layout.bounds) + bytes(layout.layer) +
         bytes(layout.backdrop_bin) + bytes(layout.cover_bin) + bytes(layout.offsets) +
         bytes(layout.entries);
}

// params.x is the index into the images, and uv.y and uv.w give the first row and the row count.
// Rows are rounded outwards into a half-open range: 10.5 to 20.2 becomes 10 to 21, which a dirty
// range starting at 21 doesn't meet.
bool image_rows_dirty(std::span<const ImageRowSpan> images, const Instance& r) {
  const uint64_t index = base::saturating_cast<uint64_t>(r.params.x);
  if (index >= images.size()) return false;
  const ImageRowSpan& span = images[index];
  if ((span.dirty & 1u) == 0) return false;
  const uint32_t first = base::saturating_cast<uint32_t>(std::floor(std::max(r.uv.y, 0.0f)));
  const uint32_t end = base::saturating_cast<uint32_t>(std::ceil(std::max(r.uv.y + r.uv.w, 0.0f)));
  return span.first_dirty_row < end && first < span.end_dirty_row;
}

bool cpu_can_paint(const CpuPaintInput& input) {
  if (input.modes.native_surfaces || input.modes.text_render_mode == TextRenderMode::OutlineExact)
    return false;
  // Counts the Layer records still open, whatever mode they have.
  uint32_t depth = 0;
  for (const Instance& r : input.instances) {
    const std::optional<InstanceKind> kind = kind_of(r);
    if (!kind) return false;
    // An outline glyph needs the outline records at hand, and two-ray coverage is refused even
    // with them.
    if (kind == InstanceKind::Glyph && GlyphView{r}.from_outline() &&
        (!input.outline_records || GlyphView{r}.outline_coverage() == OutlineCoverage::TwoRays))
      return false;
    if (kind == InstanceKind::Layer) {
      if (r.params.z != 0.0f || r.border.y != 0.0f) return false;
      ++depth;
    }
    // An end with no open layer leaves the depth at 0, as the unsigned count would wrap otherwise.
    if (kind == InstanceKind::ScopeEnd && depth > 0) --depth;
    if (kind == InstanceKind::Effect && input.modes.effect_hook) return false;
    // Backdrop blurs are accepted only at the top level, outside every layer.
    if (kind == InstanceKind::BackdropBlur && depth > 0) return false;
  }
  return true;
}

std::optional<CpuDamage> paint_cpu_frame(CpuBootRenderer& renderer, const CpuPaintInput& input,
                                         const FrameTarget& target) {
  // Reset first, so that a refused frame doesn't report the last frame's path.
  renderer.fast_path_taken = false;
  renderer.scrolled = false;
  if (!target_fits(input, target)) return std::nullopt;
  // The fast path is tried before cpu_can_paint, which saves the scan over all records when little
  // has changed.
  if (fast_path_applies(renderer, input, target)) {
    if (auto damage = paint_fast(renderer, input, target)) {
      renderer.fast_path_taken = true;
      return damage;
    }
  }
  if (!cpu_can_paint(input)) return std::nullopt;
  return paint_full(renderer, input, target);
}

// The input borrows the instances, the images and the atlas's data, so these must outlive the
// paint. The modes aren't set here and keep their defaults until the caller changes them.
CpuPaintInput build_paint_input(std::span<const Instance> instances,
                                std::span<const ImageRowSpan> images, const GlyphAtlas& atlas,
                                uint32_t width, uint32_t height, const Vec4& clear_color) {
  CpuPaintInput input;
  // Pages are added in number order, so a page's number is also its index in atlas_pages.
  for (size_t i = 0; i < atlas.page_count(); ++i)
    input.atlas_pages.emplace_back(atlas.page(static_cast<uint16_t>(i)).texels);
  input.images = images;
  input.instances = instances;
  input.width = width;
  input.height = height;
  input.clear_color = clear_color;
  input.atlas_generation = atlas.generation;
  input.outline_records = atlas.outlines.texels();
  return input;
}

}  // namespace tarn
