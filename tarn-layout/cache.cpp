#include "tarn-layout/cache.h"

#include "tarn-layout/cached_requests.h"
#include "tarn-layout/store.h"

#include <bit>
#include <cmath>
#include <utility>

namespace tarn {

using flexgrid::AvailableSpace;
using flexgrid::LayoutOutput;
using flexgrid::LayoutRequest;
using flexgrid::RequestedAxis;
using flexgrid::RunMode;

namespace {

constexpr std::uint32_t kSlotValidMask = 0x1FF;
constexpr std::uint32_t kFinalValid = 1u << 9;
constexpr int kReferencedShift = 10;
constexpr int kCursorShift = 19;
constexpr std::uint32_t kCursorMask = 0xFu << kCursorShift;
constexpr int kModeShift = 23;
constexpr std::uint32_t kModeMask = 0x7u << kModeShift;
// The final layout's output has a rest in the extra; without it the rest
// there is stale and unread.
constexpr std::uint32_t kFinalRest = 1u << 26;
constexpr int kFinalKindShift = 30;

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

std::uint32_t axis_key(std::optional<float> known, AvailableSpace available) {
  if (known) return bits(*known);
  switch (available.kind) {
    case AvailableSpace::MinContent:
      return 0xFF800000u;
    case AvailableSpace::MaxContent:
      return 0x7F800000u;
    default:
      return bits(available.value) + 0x80000000u;
  }
}

std::uint32_t parent_half(std::optional<float> v) {
  return v ? bits(*v) & 0x7FFFFFFFu : 0x7F800000u;
}

bool mode_matches(std::uint32_t flags, const LayoutRequest& request) {
  return ((flags & kModeMask) >> kModeShift) == cache_mode(request);
}

std::uint32_t slot_kind(const LayoutNode& c, int slot) {
  if (slot < kInlineSlots) return (c.cache.slot_kinds >> (2 * slot)) & 3u;
  return (c.cache_extra->slot_kinds >> (2 * (slot - kInlineSlots))) & 3u;
}

void set_slot_kind(LayoutNode& c, int slot, std::uint32_t kind) {
  if (slot < kInlineSlots) {
    int shift = 2 * slot;
    c.cache.slot_kinds =
        static_cast<std::uint8_t>((c.cache.slot_kinds & ~(3u << shift)) | (kind << shift));
    return;
  }
  int shift = 2 * (slot - kInlineSlots);
  c.cache_extra->slot_kinds =
      static_cast<std::uint16_t>((c.cache_extra->slot_kinds & ~(3u << shift)) | (kind << shift));
}

const CacheSlot& slot_at(const LayoutNode& c, int slot) {
  return slot < kInlineSlots ? c.cache.slots[static_cast<std::size_t>(slot)]
                             : c.cache_extra->slots[static_cast<std::size_t>(slot - kInlineSlots)];
}

CacheSlot& slot_at(LayoutNode& c, int slot) {
  return const_cast<CacheSlot&>(slot_at(std::as_const(c), slot));
}

bool slot_valid(const LayoutNode& c, int slot) {
  return (c.cache_flags >> slot) & 1u;
}
bool slot_referenced(const LayoutNode& c, int slot) {
  return (c.cache_flags >> (kReferencedShift + slot)) & 1u;
}
void set_referenced(LayoutNode& c, int slot, bool on) {
  std::uint32_t bit = 1u << (kReferencedShift + slot);
  c.cache_flags = on ? (c.cache_flags | bit) : (c.cache_flags & ~bit);
}

int slots_in_use(const LayoutNode& c) {
  return c.cache_extra ? kCacheSlots : kInlineSlots;
}

// The valid slots, one bit each: lookups visit only these, in slot order,
// rather than test every slot. A slot past the inline ones is marked valid
// only once the extra holding it is made, and nothing drops an extra
// without clearing the flags (a node is remade whole), so the flags alone
// tell, and the lookup reads no pointer from another line of the node.
std::uint32_t valid_slots(const LayoutNode& c) {
  return c.cache_flags & kSlotValidMask;
}

// The request's axis rides in the sign bits of the parent key.
std::uint64_t axis_bits(std::uint64_t parent_key) {
  return parent_key & 0x8000000080000000u;
}

bool axis_answers(std::uint64_t stored, std::uint64_t requested) {
  std::uint64_t s = axis_bits(stored);
  return s == 0x8000000080000000u || s == axis_bits(requested);
}

// The node's `baseline` keeps a first baseline along y; NaN stands for
// none, so a NaN baseline itself needs the record.
bool output_is_plain(const LayoutOutput& o) {
  bool y_inline = !o.first_baselines.y || !std::isnan(*o.first_baselines.y);
  return !o.first_baselines.x && y_inline && o.top_margin.is_zero() && o.bottom_margin.is_zero() &&
         !o.margins_collapse_through && o.pending.empty();
}

std::optional<LayoutOutput> get_final(const LayoutNode& c, const LayoutRequest& request) {
  if (!(c.cache_flags & kFinalValid)) return std::nullopt;
  if (c.cache.final_size_key != cache_size_key(request) ||
      c.cache.final_parent_key != cache_parent_key(request) ||
      (c.cache_flags >> kFinalKindShift) != cache_kind(request)) {
    return std::nullopt;
  }
  LayoutOutput out = LayoutOutput::of_size(c.cache.final_size);
  out.content_size = c.cache.final_content_size;
  if ((c.cache_flags & kFinalRest) != 0) {
    const CacheFinalRest& rest = *c.cache_extra->final_rest;
    out.first_baselines = rest.first_baselines;
    out.top_margin = rest.top_margin;
    out.bottom_margin = rest.bottom_margin;
    out.margins_collapse_through = rest.margins_collapse_through;
    out.pending = rest.pending;
  } else if (!std::isnan(c.baseline)) {
    out.first_baselines.y = c.baseline;
  }
  return out;
}

std::optional<LayoutOutput> get_size(LayoutNode& c, const LayoutRequest& request) {
  std::uint64_t size_key = cache_size_key(request);
  std::uint64_t parent_key = cache_parent_key(request);
  std::uint32_t kind = cache_kind(request);
  for (std::uint32_t valid = valid_slots(c); valid != 0; valid &= valid - 1) {
    const int i = std::countr_zero(valid);
    const CacheSlot& s = slot_at(c, i);
    if (s.size_key != size_key || slot_kind(c, i) != kind) continue;
    if (((s.parent_key ^ parent_key) >> 32 & 0x7FFFFFFFu) != 0) continue;
    if (!axis_answers(s.parent_key, parent_key)) continue;
    set_referenced(c, i, true);
    return LayoutOutput::of_size({s.width, s.height});
  }
  return std::nullopt;
}

void store_final(LayoutNode& c, const LayoutRequest& request, const LayoutOutput& output) {
  c.cache.final_size_key = cache_size_key(request);
  c.cache.final_parent_key = cache_parent_key(request);
  c.cache.final_size = output.size;
  c.cache.final_content_size = output.content_size;
  c.baseline = output.first_baselines.y.value_or(NAN);
  c.cache_flags = (c.cache_flags & ~(3u << kFinalKindShift) & ~kFinalRest) | kFinalValid |
                  (cache_kind(request) << kFinalKindShift);
  // Most outputs are plain: they leave the extra, if any, unread.
  if (output_is_plain(output)) return;
  c.cache_flags |= kFinalRest;
  if (!c.cache_extra) c.cache_extra = std::make_unique<CacheExtra>();
  c.cache_extra->final_rest =
      CacheFinalRest{output.first_baselines, output.top_margin, output.bottom_margin,
                     output.margins_collapse_through, output.pending};
}

void store_size(LayoutNode& c, const LayoutRequest& request, const LayoutOutput& output) {
  if (!output.top_margin.is_zero() || !output.bottom_margin.is_zero() ||
      output.margins_collapse_through) {
    return;
  }
  std::uint64_t size_key = cache_size_key(request);
  std::uint64_t parent_key = cache_parent_key(request);
  std::uint32_t kind = cache_kind(request);
  for (std::uint32_t valid = valid_slots(c); valid != 0; valid &= valid - 1) {
    const int i = std::countr_zero(valid);
    CacheSlot& s = slot_at(c, i);
    if (s.size_key == size_key && s.parent_key == parent_key && slot_kind(c, i) == kind) {
      s.width = output.size.width;
      s.height = output.size.height;
      set_referenced(c, i, true);
      return;
    }
  }
  // Second chance: pass over referenced slots, clearing their marks.
  int cursor = static_cast<int>((c.cache_flags & kCursorMask) >> kCursorShift);
  while (slot_referenced(c, cursor)) {
    set_referenced(c, cursor, false);
    cursor = cursor == kCacheSlots - 1 ? 0 : cursor + 1;
  }
  // A text leaf in a flex column is asked under three keys (its content
  // size, at a known height, at the width its container gives it): the
  // third slot inline spares each such leaf an extra, whose allocation and
  // lines cost more than the slot's bytes on every node.
  if (cursor >= kInlineSlots && !c.cache_extra) c.cache_extra = std::make_unique<CacheExtra>();
  CacheSlot& s = slot_at(c, cursor);
  s = {size_key, parent_key, output.size.width, output.size.height};
  set_slot_kind(c, cursor, kind);
  c.cache_flags |= 1u << cursor;
  set_referenced(c, cursor, true);
  int next = cursor == kCacheSlots - 1 ? 0 : cursor + 1;
  c.cache_flags =
      (c.cache_flags & ~kCursorMask) | (static_cast<std::uint32_t>(next) << kCursorShift);
}

// The known size or the available space an axis key stands for.
struct AxisRequest {
  std::optional<float> known;
  AvailableSpace available;
};

AxisRequest axis_of_key(std::uint32_t key) {
  if (key == 0xFF800000u) return {std::nullopt, AvailableSpace::min_content()};
  if (key == 0x7F800000u) return {std::nullopt, AvailableSpace::max_content()};
  if ((key & 0x80000000u) != 0)
    return {std::nullopt, AvailableSpace::definite(std::bit_cast<float>(key - 0x80000000u))};
  const float known = std::bit_cast<float>(key);
  return {known, AvailableSpace::definite(known)};
}

std::optional<float> parent_of_half(std::uint32_t half) {
  half &= 0x7FFFFFFFu;
  if (half == 0x7F800000u) return std::nullopt;
  return std::bit_cast<float>(half);
}

// A request with an entry's keys, if one has them all.
std::optional<LayoutRequest> request_of_keys(std::uint64_t size_key, std::uint64_t parent_key,
                                             std::uint32_t kind, std::uint32_t flags,
                                             RunMode mode) {
  const AxisRequest w = axis_of_key(static_cast<std::uint32_t>(size_key >> 32));
  const AxisRequest h = axis_of_key(static_cast<std::uint32_t>(size_key));
  const bool horizontal = (parent_key & 0x8000000000000000u) != 0;
  const bool vertical = (parent_key & 0x80000000u) != 0;
  if (!horizontal && !vertical) return std::nullopt;
  LayoutRequest r;
  r.known = {w.known, h.known};
  r.available = {w.available, h.available};
  r.parent = {parent_of_half(static_cast<std::uint32_t>(parent_key >> 32)),
              parent_of_half(static_cast<std::uint32_t>(parent_key))};
  r.indefinite = {w.known && (kind & 1u) != 0, h.known && (kind & 2u) != 0};
  r.axis = !vertical     ? RequestedAxis::Horizontal
           : !horizontal ? RequestedAxis::Vertical
                         : RequestedAxis::Both;
  r.mode = mode;
  const std::uint32_t collapse = (flags & kModeMask) >> kModeShift;
  r.collapse_margins = {(collapse & 2u) != 0, (collapse & 4u) != 0};
  if (cache_size_key(r) != size_key || cache_parent_key(r) != parent_key || cache_kind(r) != kind ||
      cache_mode(r) != collapse) {
    return std::nullopt;
  }
  return r;
}

}  // namespace

std::optional<std::vector<LayoutRequest>> cached_requests(const LayoutNode& c) {
  // The cursor reaches the last slot only on its way round, after which a
  // store may have taken a slot that held an answer.
  if (c.cache_extra && slot_valid(c, kCacheSlots - 1)) return std::nullopt;
  std::vector<LayoutRequest> requests;
  for (int i = 0; i < slots_in_use(c); ++i) {
    if (!slot_valid(c, i)) continue;
    const CacheSlot& s = slot_at(c, i);
    const std::optional<LayoutRequest> r = request_of_keys(
        s.size_key, s.parent_key, slot_kind(c, i), c.cache_flags, RunMode::SizeOnly);
    if (!r) return std::nullopt;
    requests.push_back(*r);
  }
  if ((c.cache_flags & kFinalValid) != 0) {
    const std::optional<LayoutRequest> r =
        request_of_keys(c.cache.final_size_key, c.cache.final_parent_key,
                        c.cache_flags >> kFinalKindShift, c.cache_flags, RunMode::Full);
    if (!r) return std::nullopt;
    requests.push_back(*r);
  }
  return requests;
}

std::uint64_t cache_size_key(const LayoutRequest& r) {
  return (std::uint64_t{axis_key(r.known.width, r.available.width)} << 32) |
         axis_key(r.known.height, r.available.height);
}

std::uint64_t cache_parent_key(const LayoutRequest& r) {
  std::uint64_t key =
      (std::uint64_t{parent_half(r.parent.width)} << 32) | parent_half(r.parent.height);
  if (r.axis != RequestedAxis::Vertical) key |= 0x8000000000000000u;
  if (r.axis != RequestedAxis::Horizontal) key |= 0x80000000u;
  return key;
}

// The engine's per-axis flags: a known size that is not definite.
std::uint32_t cache_kind(const LayoutRequest& r) {
  return (r.indefinite.width || !r.known.width ? 1u : 0u) |
         (r.indefinite.height || !r.known.height ? 2u : 0u);
}

// The engine's mode flags: the two margin-collapsing edges of a block box.
std::uint32_t cache_mode(const LayoutRequest& r) {
  return (r.collapse_margins.start ? 2u : 0u) + (r.collapse_margins.end ? 4u : 0u);
}

std::optional<LayoutOutput> cache_get(LayoutNode& cache, const LayoutRequest& request) {
  if ((cache.cache_flags & 0x3FFu) == 0 || !mode_matches(cache.cache_flags, request))
    return std::nullopt;
  switch (request.mode) {
    case RunMode::Full:
      return get_final(cache, request);
    case RunMode::SizeOnly:
      return get_size(cache, request);
    default:
      return std::nullopt;
  }
}

void cache_store(LayoutNode& cache, const LayoutRequest& request, const LayoutOutput& output) {
  if (request.mode == RunMode::Hidden) return;
  if (!mode_matches(cache.cache_flags, request)) {
    clear_node_cache(cache);
    cache.cache_flags = (cache.cache_flags & ~kModeMask) | (cache_mode(request) << kModeShift);
  }
  if (request.mode == RunMode::Full) {
    store_final(cache, request, output);
  } else {
    store_size(cache, request, output);
  }
}

bool node_cache_empty(const LayoutNode& cache) {
  return (cache.cache_flags & 0x3FFu) == 0;
}

void clear_node_cache(LayoutNode& cache) {
  if (node_cache_empty(cache)) return;
  cache.cache_flags &= kModeMask;
  if (cache.cache_extra) {
    cache.cache_extra->slot_kinds = 0;
    cache.cache_extra->final_rest.reset();
  }
}

}  // namespace tarn
