/*
 * Finds the rectangles of a window that must be drawn again by comparing a frame's records with
 * the previous frame's. classify_damage trims the equal ends of both lists, matches the middles by
 * hash and joins the boxes of the unmatched records into at most four rectangles, or answers that
 * the whole frame is needed. loop_only_damage is the shorter path for a caller that knows which
 * indices changed. Both work on one DamageState: classify_damage stores each frame it is given
 * whatever the verdict, while loop_only_damage replaces just the records that differ.
 */
#include "tarn/window/host/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarn::window_damage {

namespace {

// Past this many unmatched records a frame is drawn whole.
constexpr std::size_t kUnmatchedLimit = 256;
// In pixels, the widest gap on either axis across which two rectangles are still joined.
constexpr std::uint32_t kMergeReach = 16;
constexpr std::size_t kMostRects = 4;
// The share of the frame's area above which the damage is given up for a whole draw: 480000 pixels
// of a 1000 by 800 frame.
constexpr float kMostOfIt = 0.6f;

// Bytes are compared, not values: 0.0 and -0.0 count as a change, which costs only a redraw, and a
// NaN with the same bits counts as equal.
bool same_record(const Instance& a, const Instance& b) {
  return std::memcmp(&a, &b, sizeof(Instance)) == 0;
}

// A bound that is not a number takes the other operand.
float max_of(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}
float min_of(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

std::uint32_t saturated(float v) {
  // The negated test sends NaN to 0 together with the negatives; converting either directly could
  // be undefined.
  if (!(v > 0.0f)) return 0;
  // As a float this limit rounds up to 2^32, so every value that passes it fits the cast.
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

struct Bounds {
  float lo_x, lo_y, hi_x, hi_y;
};

// The rect holds x, y, width and height: with x 10, width 20 and g 1 the box runs from 9 to 31.
Bounds grown(const Instance& r, float g) {
  return {r.rect.x - g, r.rect.y - g, r.rect.x + r.rect.z + g, r.rect.y + r.rect.w + g};
}

// The rectangle turned by `angle` about (cx, cy): its bounding box.
Bounds turned(Bounds b, float angle, float cx, float cy) {
  const float c = std::abs(std::cos(angle));
  const float s = std::abs(std::sin(angle));
  const float w = b.hi_x - b.lo_x;
  const float h = b.hi_y - b.lo_y;
  const float mid_x = (b.lo_x + b.hi_x) / 2.0f;
  const float mid_y = (b.lo_y + b.hi_y) / 2.0f;
  // The box's centre turns about the pivot, the box about its centre.
  const float sn = std::sin(angle);
  const float cs = std::cos(angle);
  const float tx = cx + (mid_x - cx) * cs - (mid_y - cy) * sn;
  const float ty = cy + (mid_x - cx) * sn + (mid_y - cy) * cs;
  // The absolute sine and cosine give the extent of the turned box: 100 by 20 at a quarter turn
  // becomes 20 by 100.
  const float half_w = (c * w + s * h) / 2.0f;
  const float half_h = (c * h + s * w) / 2.0f;
  return {tx - half_w, ty - half_h, tx + half_w, ty + half_h};
}

// None for a record that covers no pixels of its own: a scope's end, or a
// record of no kind, which no renderer draws.
std::optional<Bounds> drawn_bounds(const Instance& r) {
  const std::optional<InstanceKind> kind = kind_of(r);
  if (!kind) return std::nullopt;
  const float z = r.params.z;
  switch (*kind) {
    case InstanceKind::Glyph: {
      const Bounds b = grown(r, 0.0f);
      if (r.params.x == 0.0f) return b;
      // A glyph turns about its own middle, a layer about the point held in its border.z and
      // border.w.
      return turned(b, r.params.x, (b.lo_x + b.hi_x) / 2.0f, (b.lo_y + b.hi_y) / 2.0f);
    }
    case InstanceKind::ScopeEnd:
      return std::nullopt;
    case InstanceKind::Layer: {
      const Bounds b = grown(r, 1.0f);
      if (r.border.y == 0.0f) return b;
      return turned(b, r.border.y, r.border.z, r.border.w);
    }
    case InstanceKind::Shadow:
      // The reach grows with z: a shadow with z 4 spreads 13 pixels past its rect on each side.
      return grown(r, 1.0f + 3.0f * z);
    case InstanceKind::InsetShadow:
    case InstanceKind::Stroke:
    case InstanceKind::Triangle:
    case InstanceKind::Image:
    case InstanceKind::BackdropBlur:
      return grown(r, 1.0f);
    case InstanceKind::Effect:
      // A negative z must not shrink the box below its one-pixel margin.
      return grown(r, 1.0f + std::max(z, 0.0f));
    case InstanceKind::Box:
    case InstanceKind::VerticalGradient:
    case InstanceKind::DashedBorder:
    case InstanceKind::GradientStop:
      return grown(r, 1.0f + 2.0f * z);
  }
  return std::nullopt;
}

DamageRect union_of(const DamageRect& a, const DamageRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

std::uint64_t area(const DamageRect& r) {
  // Widening the first factor keeps the product from overflowing 32 bits. The edges must be in
  // order, since an unsigned difference would wrap.
  return std::uint64_t{r.right - r.left} * (r.bottom - r.top);
}

bool near(const DamageRect& a, const DamageRect& b) {
  // Sums are made in 64 bits so that an edge near the 32-bit maximum does not wrap. With one box
  // ending at 100, another starting at 116 is near and one at 117 is not.
  return !(std::uint64_t{a.left} > std::uint64_t{b.right} + kMergeReach ||
           std::uint64_t{b.left} > std::uint64_t{a.right} + kMergeReach ||
           std::uint64_t{a.top} > std::uint64_t{b.bottom} + kMergeReach ||
           std::uint64_t{b.top} > std::uint64_t{a.bottom} + kMergeReach);
}

// The last entry fills the gap, so the order of the list is not kept.
void take_out(std::vector<DamageRect>& rects, std::size_t at) {
  rects[at] = rects.back();
  rects.pop_back();
}

struct Middles {
  std::span<const Instance> old_middle;
  std::span<const Instance> new_middle;
};

Middles trim_common_ends(std::span<const Instance> old_list, std::span<const Instance> new_list) {
  const std::size_t shorter = std::min(old_list.size(), new_list.size());
  std::size_t prefix = 0;
  while (prefix < shorter && same_record(old_list[prefix], new_list[prefix]))
    ++prefix;
  std::size_t suffix = 0;
  // The suffix stops where the prefix ended, so no record is counted at both ends. Old A against
  // new A A gives prefix 1 and suffix 0, leaving one A in the new middle.
  while (suffix < shorter - prefix && same_record(old_list[old_list.size() - 1 - suffix],
                                                  new_list[new_list.size() - 1 - suffix]))
    ++suffix;
  return {old_list.subspan(prefix, old_list.size() - prefix - suffix),
          new_list.subspan(prefix, new_list.size() - prefix - suffix)};
}

// Fills the counts; false past the unmatched limit.
bool count_values(DamageState& state) {
  state.counts.clear();
  for (std::size_t k = 0; k < state.old_hashes.size(); ++k) {
    // The index names the first record with this hash; records of the new middle are numbered on
    // from the old middle's end.
    auto [at, inserted] = state.counts.try_emplace(
        state.old_hashes[k], DamageState::Count{0, static_cast<std::uint32_t>(k)});
    ++at->second.balance;
  }
  std::size_t unmatched = 0;
  const std::size_t old_length = state.old_hashes.size();
  for (std::size_t k = 0; k < state.new_hashes.size(); ++k) {
    auto [at, inserted] = state.counts.try_emplace(
        state.new_hashes[k], DamageState::Count{0, static_cast<std::uint32_t>(old_length + k)});
    // Old records add one and new ones take one away, so zero means fully matched. Only new
    // records without an old partner count towards the limit: old A A against new A B leaves A at
    // 1, B at -1 and one unmatched. Stopping early leaves the counts incomplete, so the caller
    // must not use them.
    if (--at->second.balance < 0 && ++unmatched > kUnmatchedLimit) return false;
  }
  return true;
}

// Matched records must keep their order, because swapping two that overlap can change the picture
// without changing any count. Old X A Y against new P A Q passes; old A B against new B A fails.
// The lookup relies on count_values having entered every hash of both lists.
bool balanced_in_order(const DamageState& state) {
  const auto balanced = [&](std::uint64_t hash) { return state.counts.at(hash).balance == 0; };
  std::size_t n = 0;
  for (const std::uint64_t hash : state.old_hashes) {
    if (!balanced(hash)) continue;
    while (n < state.new_hashes.size() && !balanced(state.new_hashes[n]))
      ++n;
    if (n == state.new_hashes.size() || state.new_hashes[n] != hash) return false;
    ++n;
  }
  for (; n < state.new_hashes.size(); ++n) {
    if (balanced(state.new_hashes[n])) return false;
  }
  return true;
}

void collect_boxes(DamageState& state, const Middles& middles, std::uint32_t width,
                   std::uint32_t height) {
  state.boxes.clear();
  for (const auto& [hash, count] : state.counts) {
    // Each unmatched hash gives one box however many copies it has, as equal records cover the
    // same pixels.
    if (count.balance == 0) continue;
    // With three records in the old middle, index 5 means the third record of the new middle.
    const Instance& record = count.index < middles.old_middle.size()
                                 ? middles.old_middle[count.index]
                                 : middles.new_middle[count.index - middles.old_middle.size()];
    if (auto box = record_damage_box(record, width, height)) state.boxes.push_back(*box);
  }
}

void record_frame(DamageState& state, std::span<const Instance> frame, std::uint32_t width,
                  std::uint32_t height, const std::array<float, 4>& clear_colour,
                  std::uint64_t swap_chain) {
  // The frame must not point into state.previous, which is overwritten here.
  state.previous.assign(frame.begin(), frame.end());
  ++state.list;
  state.width = width;
  state.height = height;
  state.clear_colour = clear_colour;
  state.swap_chain = swap_chain;
  state.has_previous = true;
}

DamageVerdict compare_with_previous(DamageState& state, std::span<const Instance> frame,
                                    std::uint32_t width, std::uint32_t height) {
  const Middles middles = trim_common_ends(state.previous, frame);
  state.old_hashes.clear();
  state.new_hashes.clear();
  for (const Instance& r : middles.old_middle)
    state.old_hashes.push_back(record_hash(r));
  for (const Instance& r : middles.new_middle)
    state.new_hashes.push_back(record_hash(r));
  if (!count_values(state)) return Whole{kManyChanged};
  if (!balanced_in_order(state)) return Whole{kReordered};
  collect_boxes(state, middles, width, height);
  const float frame_area = static_cast<float>(width) * static_cast<float>(height);
  // Removed records are not held to the limit in count_values, so there can be more boxes than
  // that. One box around them all is tried first, which may settle the verdict without joining
  // them one by one.
  if (state.boxes.size() > kUnmatchedLimit) {
    DamageRect all = state.boxes.front();
    for (const DamageRect& box : state.boxes)
      all = union_of(all, box);
    if (static_cast<float>(area(all)) > kMostOfIt * frame_area) return Whole{kMostChanged};
  }
  // The result of the joining depends on the order in which boxes arrive, so they are put in order
  // from the top, then from the left.
  std::ranges::stable_sort(state.boxes, [](const DamageRect& a, const DamageRect& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  Damage damage;
  for (const DamageRect& box : state.boxes)
    add_damage_rect(damage.rects, box);
  // Changes that touch no visible pixel still yield a one-pixel rectangle, so a Damage verdict
  // never has an empty list.
  if (damage.rects.empty()) return Damage{{DamageRect{0, 0, 1, 1}}};
  std::uint64_t covered = 0;
  for (const DamageRect& r : damage.rects)
    covered += area(r);
  // Rectangles that overlap have already been joined, so the sum counts no pixel twice.
  if (static_cast<float>(covered) > kMostOfIt * frame_area) return Whole{kMostChanged};
  return damage;
}

}  // namespace

std::uint64_t record_hash(const Instance& instance) {
  // The copy needs an Instance of at most 128 bytes; words past its end stay zero and so do not
  // vary between records.
  std::array<std::uint32_t, 32> words{};
  std::memcpy(words.data(), &instance, sizeof(Instance));
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint32_t word : words) {
    hash ^= word;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::optional<DamageRect> record_damage_box(const Instance& r, std::uint32_t width,
                                            std::uint32_t height) {
  std::optional<Bounds> drawn = drawn_bounds(r);
  if (!drawn) return std::nullopt;
  Bounds b = *drawn;
  const float kind = r.params.y;
  // For these two kinds a negative uv.z marks a part of the rect: uv.x and uv.y are its near
  // offsets, -uv.z and uv.w its far ones. With rect.x 100, uv.x 10 and uv.z -50 the box narrows to
  // 110 through 150.
  if ((kind == 0.0f || kind == 1.0f) && r.uv.z < 0.0f) {
    b.lo_x = std::max(b.lo_x, r.rect.x + r.uv.x);
    b.lo_y = std::max(b.lo_y, r.rect.y + r.uv.y);
    // The outer max keeps the far edge from falling before the near one; a box left empty is
    // dropped below.
    b.hi_x = std::max(std::min(b.hi_x, r.rect.x - r.uv.z), b.lo_x);
    b.hi_y = std::max(std::min(b.hi_y, r.rect.y + r.uv.w), b.lo_y);
  }
  if (!(b.hi_x > b.lo_x) || !(b.hi_y > b.lo_y)) return std::nullopt;
  // A clip side that is NaN does not limit the box on that side.
  const float clipped_left = max_of(b.lo_x, r.clip.x);
  const float clipped_top = max_of(b.lo_y, r.clip.y);
  const float clipped_right = min_of(b.hi_x, r.clip.z);
  const float clipped_bottom = min_of(b.hi_y, r.clip.w);
  // A record its clip hides draws nothing, margin or not.
  if (!(clipped_right > clipped_left) || !(clipped_bottom > clipped_top)) return std::nullopt;
  // One pixel of margin is added and the edges are rounded outwards: 10.3 to 20.2 becomes 9 to 22.
  const float left = std::floor(clipped_left - 1.0f);
  const float top = std::floor(clipped_top - 1.0f);
  const float right = std::ceil(clipped_right + 1.0f);
  const float bottom = std::ceil(clipped_bottom + 1.0f);
  const auto clamp_low = [](float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); };
  const auto clamp_high = [](float v, std::uint32_t limit) {
    const auto l = static_cast<float>(limit);
    return std::isnan(v) ? l : std::min(v, l);
  };
  const float l = clamp_low(left);
  const float t = clamp_low(top);
  const float rr = clamp_high(right, width);
  const float bb = clamp_high(bottom, height);
  // A box wholly outside the frame ends up with its edges crossed and is dropped here, so the
  // returned rectangles have a positive width and height.
  if (!(l < rr) || !(t < bb)) return std::nullopt;
  return DamageRect{saturated(l), saturated(t), saturated(rr), saturated(bb)};
}

// Keeps the list at four rectangles or fewer, with no two of them near each other, provided it was
// so before.
void add_damage_rect(std::vector<DamageRect>& rects, DamageRect box) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (!near(rects[i], box)) continue;
    const DamageRect joined = union_of(rects[i], box);
    take_out(rects, i);
    // The joined box may now reach others, so it is added afresh. With 0 to 10 and 40 to 50 in one
    // row, adding 20 to 30 first makes 0 to 30, then 0 to 50. Each round takes one entry out,
    // which ends the recursion.
    add_damage_rect(rects, joined);
    return;
  }
  if (rects.size() >= kMostRects) {
    std::size_t best = 0;
    std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < rects.size(); ++i) {
      // With the list full, the box goes to the rectangle whose area grows least by taking it in;
      // on a tie the earlier one wins.
      const std::uint64_t cost = area(union_of(rects[i], box)) - area(rects[i]);
      if (cost < best_cost) {
        best = i;
        best_cost = cost;
      }
    }
    const DamageRect joined = union_of(rects[best], box);
    take_out(rects, best);
    add_damage_rect(rects, joined);
    return;
  }
  rects.push_back(box);
}

std::optional<std::vector<DamageRect>> loop_only_damage(DamageState& state,
                                                        std::span<const Instance> frame,
                                                        std::span<const std::uint32_t> changed,
                                                        std::uint32_t width, std::uint32_t height,
                                                        const std::array<float, 4>& clear_colour,
                                                        std::uint64_t swap_chain) {
  // The records are compared index by index, so the stored frame must have the same length as well
  // as the same size, colour and swap chain.
  if (!state.has_previous || state.width != width || state.height != height ||
      state.clear_colour != clear_colour || state.swap_chain != swap_chain ||
      clear_colour[3] != 1.0f || state.previous.size() != frame.size())
    return std::nullopt;
  // For each record that differs: its old form, then its new one.
  std::vector<Instance> records;
  std::vector<std::uint32_t> differing;
  for (const std::uint32_t i : changed) {
    // No return up to here has touched the state, so a caller that gets nothing can still pass the
    // frame to classify_damage.
    if (i >= frame.size()) return std::nullopt;
    const std::optional<InstanceKind> kind = kind_of(frame[i]);
    if (kind == InstanceKind::Effect || kind == InstanceKind::BackdropBlur) return std::nullopt;
    if (std::memcmp(&state.previous[i], &frame[i], sizeof(Instance)) == 0) continue;
    // The old form covers the pixels the record leaves, the new form those it enters.
    records.push_back(state.previous[i]);
    records.push_back(frame[i]);
    differing.push_back(i);
  }
  std::vector<DamageRect> rects;
  for (const PixelBounds& b : present_damage_rects(records, width, height)) {
    if (b.empty()) continue;
    const auto side = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    rects.push_back({side(b.x0), side(b.y0), side(b.x1), side(b.y1)});
  }
  if (rects.empty()) rects.push_back({0, 0, 1, 1});
  // Only the listed indices are brought up to date. A record that changed but was not in the list
  // would leave the stored frame out of step with the one drawn.
  for (const std::uint32_t i : differing)
    state.previous[i] = frame[i];
  return rects;
}

DamageVerdict classify_damage(DamageState& state, std::span<const Instance> frame,
                              std::uint32_t width, std::uint32_t height,
                              const std::array<float, 4>& clear_colour, std::uint64_t swap_chain,
                              bool in_place, bool whole_frames) {
  const auto judge = [&]() -> DamageVerdict {
    if (!in_place || whole_frames) return Whole{kNotInPlace};
    // A colour component that is not a number never equals itself.
    if (!state.has_previous || state.width != width || state.height != height ||
        state.swap_chain != swap_chain || !(state.clear_colour == clear_colour))
      return Whole{kNewSize};
    return compare_with_previous(state, frame, width, height);
  };
  // The verdict has to come before record_frame, which replaces the very frame it is compared
  // with. A whole verdict is recorded too, so the next frame has something to compare with.
  DamageVerdict verdict = judge();
  record_frame(state, frame, width, height, clear_colour, swap_chain);
  return verdict;
}

}  // namespace tarn::window_damage
