/*
 * Decides per frame which blurred shadows are blitted from a stored mask and which are shaded as
 * drawn. A qualifying record is reduced to a bit-exact key; a painted box whose key was also noted
 * without a mask in the previous frame gets its mask placed, filled and stored. State lives across
 * calls in the entries and the list of noted keys, so prepare must run once per frame, with one
 * painted flag per instance. The returned pointers lead into the entries and hold only until the
 * next prepare; mask_origin then turns a mask's relative position into a frame pixel.
 */
#include "tarn/render/cpu_boot/shadow_masks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "tarn/render/cpu_boot/fill.h"
#include "tarn/render/cpu_boot/shade.h"
#include "tarn/render/cpu_boot/vec4_ops.h"

namespace tarn {
namespace {

// Has to equal the value of the 6σ shortcut in shade.h, or a masked shadow would differ from the
// same shadow shaded directly.
constexpr float kMaskInside = 0.99863125f;
// Larger masks are not kept, nor more texels in all (8 bytes each): their
// shadows are shaded as they are drawn.
constexpr uint64_t kMaxMaskTexels = uint64_t{1} << 20;
// 2^22 texels at 8 bytes are 32 MiB, room for four masks of the largest size.
constexpr uint64_t kMaxKeptTexels = uint64_t{1} << 22;

// On the 1/256 grid and small enough that sums of a few such values and a
// pixel centre are exact in a float.
bool on_grid(float v) {
  // 10.25 × 256 = 2624 is whole and passes; 0.1 × 256 = 25.6 does not. Below 8192 such a value
  // needs at most 21 bits of a float's 24, which leaves the room for sums. NaN fails the
  // comparison.
  const float scaled = v * 256.0f;
  return std::fabs(v) < 8192.0f && scaled == std::floor(scaled);
}

bool maskable(const Instance& r) {
  // Covers only the fields that on_grid does not test below, as that already turns away NaN and
  // infinity.
  const bool finite = std::isfinite(r.params.z) && std::isfinite(r.radii.x) &&
                      std::isfinite(r.radii.w) && std::isfinite(r.fill.x) &&
                      std::isfinite(r.fill.y) && std::isfinite(r.fill.z) && std::isfinite(r.fill.w);
  return finite && r.rect.z > 0.0f && r.rect.w > 0.0f && on_grid(r.rect.x) && on_grid(r.rect.y) &&
         on_grid(r.rect.z) && on_grid(r.rect.w) && on_grid(r.uv.x) && on_grid(r.uv.y) &&
         on_grid(r.uv.z) && on_grid(r.uv.w);
}

// Only the fraction of the position goes in, so boxes at x = 10.25 and x = 300.25 share a key. A
// field that comes to affect fill_mask or place_mask must be added here, or a stale mask would be
// reused.
std::array<float, 15> key_of(const Instance& r) {
  return {r.rect.x - std::floor(r.rect.x),
          r.rect.y - std::floor(r.rect.y),
          r.rect.z,
          r.rect.w,
          r.radii.x,
          r.radii.w,
          r.params.z,
          r.uv.x,
          r.uv.y,
          r.uv.z,
          r.uv.w,
          r.fill.x,
          r.fill.y,
          r.fill.z,
          r.fill.w};
}

// Compares bits, so 0 and -0 count as different; that costs a second mask but never gives a wrong
// one.
bool same_key(const std::array<float, 15>& a, const std::array<float, 15>& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// Copying the bytes fixes their order in memory as B, G, R, A whatever the machine's byte order.
uint32_t pack_bytes(const Vec4& c) {
  const uint8_t bytes[4] = {to_byte(c.z), to_byte(c.y), to_byte(c.x), to_byte(c.w)};
  uint32_t word = 0;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The longest run of one word in a row.
std::pair<uint32_t, uint32_t> longest_run(const uint32_t* row, uint32_t width) {
  std::pair<uint32_t, uint32_t> best{0, 0};
  for (uint32_t first = 0; first < width;) {
    uint32_t end = first + 1;
    while (end < width && row[end] == row[first])
      ++end;
    // Strictly longer, so the first of equal runs wins: A A B B B gives {2, 5}, A A B B gives {0,
    // 2}. A width of 0 leaves {0, 0}.
    if (end - first > best.second - best.first) best = {first, end};
    first = end;
  }
  return best;
}

// Coverage as the shadow walk finds it pixel by pixel: the 6σ interior
// value, the row's profile elsewhere, less the hole.
void fill_mask(ShadowMask& mask, const Instance& r) {
  const int64_t left = int64_t(std::floor(r.rect.x)) + mask.x0;
  const int64_t top = int64_t(std::floor(r.rect.y)) + mask.y0;
  const float centre_x = r.rect.x + r.rect.z / 2.0f;
  const bool hole = r.uv.z > 0.0f;
  const Point hole_centre{r.rect.x + r.uv.x + r.uv.z / 2.0f, r.rect.y + r.uv.y + r.uv.w / 2.0f};
  const Point hole_half{r.uv.z / 2.0f, r.uv.w / 2.0f};
  const std::array<float, 4> hole_radii{r.radii.w, r.radii.w, r.radii.w, r.radii.w};
  mask.coverage.resize(size_t{mask.width} * mask.height);
  mask.bytes.resize(mask.coverage.size());
  mask.flat.resize(mask.height);
  std::optional<ShadowRow> last;
  for (uint32_t j = 0; j < mask.height; ++j) {
    const float cy = float(top + j) + 0.5f;
    const ShadowRow row(r, cy);
    const size_t at_row = size_t{j} * mask.width;
    // Rows with one profile have one coverage, as the shadow walk's column
    // cache has it.
    if (!hole && last && last->inside_row() == row.inside_row() &&
        std::memcmp(last->key().data(), row.key().data(), sizeof(float) * 9) == 0) {
      std::copy_n(mask.coverage.begin() + (at_row - mask.width), mask.width,
                  mask.coverage.begin() + at_row);
      std::copy_n(mask.bytes.begin() + (at_row - mask.width), mask.width,
                  mask.bytes.begin() + at_row);
      mask.flat[j] = mask.flat[j - 1];
      continue;
    }
    last = row;
    for (uint32_t i = 0; i < mask.width; ++i) {
      const float px = float(left + i) + 0.5f;
      const float dx = px - centre_x;
      float v = row.inside(dx) ? kMaskInside : row.at(dx);
      if (hole) {
        const Point q{px - hole_centre.x, cy - hole_centre.y};
        // Half a pixel or more inside the hole the factor is 0, on its edge 0.5, and from half a
        // pixel outside it is 1.
        v *= std::clamp(sd_rounded(q, hole_half, hole_radii) + 0.5f, 0.0f, 1.0f);
      }
      const size_t at = size_t{j} * mask.width + i;
      mask.coverage[at] = v;
      mask.bytes[at] = pack_bytes(scale(r.fill, v));
    }
    mask.flat[j] = longest_run(mask.bytes.data() + at_row, mask.width);
  }
}

// The reach of the record as instance_pixel_bounds finds it, with a pixel
// to spare, relative to the whole-pixel part of its position.
bool place_mask(ShadowMask& mask, const Instance& r) {
  // With a fraction of 0.25, σ = 4 and a width of 100 the outset is 14: x0 = floor(-13.75) = -14,
  // x1 = ceil(114.25) = 115, so the mask is 129 texels wide.
  const float outset = 2.0f + 3.0f * r.params.z;
  const float fx = r.rect.x - std::floor(r.rect.x);
  const float fy = r.rect.y - std::floor(r.rect.y);
  mask.x0 = int32_t(std::floor(fx - outset));
  mask.y0 = int32_t(std::floor(fy - outset));
  const auto x1 = int64_t(std::ceil(fx + r.rect.z + outset));
  const auto y1 = int64_t(std::ceil(fy + r.rect.w + outset));
  if (!(outset < 1e4f) || x1 - mask.x0 <= 0 || y1 - mask.y0 <= 0) return false;
  if (uint64_t(x1 - mask.x0) * uint64_t(y1 - mask.y0) > kMaxMaskTexels) return false;
  mask.width = uint32_t(x1 - mask.x0);
  mask.height = uint32_t(y1 - mask.y0);
  return true;
}

}  // namespace

std::vector<const ShadowMask*> ShadowMasks::prepare(std::span<const Instance> instances,
                                                    std::span<const uint8_t> painted) {
  for (Entry& entry : entries_)
    entry.used = false;
  const auto find = [&](const Key& key) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return same_key(e.key, key); });
  };
  const auto seen_before = [&](const Key& key) {
    return std::any_of(seen_.begin(), seen_.end(), [&](const Key& k) { return same_key(k, key); });
  };
  std::vector<Key> seen;
  // Flags rather than pointers, since adding and erasing entries below moves them; the pointers
  // are taken once the list is final.
  std::vector<bool> masked(instances.size(), false);
  uint64_t texels = 0;
  for (size_t i = 0; i < instances.size(); ++i) {
    const Instance& r = instances[i];
    if (kind_of(r) != InstanceKind::Shadow || !maskable(r)) continue;
    const Key key = key_of(r);
    auto it = find(key);
    if (it == entries_.end()) {
      Entry entry;
      entry.key = key;
      // place_mask has to come before the texel sum, which reads the width and height it sets. A
      // refused key is noted for the next frame, so two equal new boxes in one frame both wait.
      if (painted[i] == 0 || !seen_before(key) || !place_mask(entry.mask, r) ||
          texels + uint64_t{entry.mask.width} * entry.mask.height > kMaxKeptTexels) {
        seen.push_back(key);
        continue;
      }
      fill_mask(entry.mask, r);
      entries_.push_back(std::move(entry));
      it = entries_.end() - 1;
    }
    // Counted at the first record that uses the mask, so ten records sharing one add its texels
    // once.
    if (!it->used) texels += uint64_t{it->mask.width} * it->mask.height;
    it->used = true;
    // An unpainted record still keeps its mask alive through `used`, but gets null in the result.
    masked[i] = painted[i] != 0;
  }
  std::erase_if(entries_, [](const Entry& e) { return !e.used; });
  seen_ = std::move(seen);
  std::vector<const ShadowMask*> found(instances.size(), nullptr);
  for (size_t i = 0; i < instances.size(); ++i) {
    if (masked[i]) found[i] = &find(key_of(instances[i]))->mask;
  }
  return found;
}

// Floors as place_mask and key_of do. At x = -3.25 the whole part is -4 and the fraction 0.75;
// truncating to -3 would shift the mask by a pixel.
std::pair<int64_t, int64_t> mask_origin(const ShadowMask& mask, const Instance& r) {
  return {int64_t(std::floor(r.rect.x)) + mask.x0, int64_t(std::floor(r.rect.y)) + mask.y0};
}

}  // namespace tarn
