/*
 * Keeps glyph outlines and hint values in one growing texel array and hands out start indices into
 * it. Both lookups try a map first and call `append_texels` on a miss, which also widens the dirty
 * page range that `take_dirty` hands over. Records are appended and not moved or removed, so a
 * start index stays valid while the array grows; a span from `texels()` may not.
 */
#include "tarn-text/outline/store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/fx_hash.h"
#include "tarn-core/trace.h"

namespace tarn {
namespace {

OutlineResult status_only(OutlineStatus status) {
  OutlineResult result;
  result.status = status;
  return result;
}

}  // namespace

uint64_t hash_glyph_outline_key(const GlyphOutlineKey& key) {
  uint64_t h = 0;
  h = base::fx_add(h, key.font_id);
  h = base::fx_add(h, key.face_index);
  h = base::fx_add(h, key.glyph);
  h = base::fx_add(h, key.instance_key);
  h = base::fx_add(h, key.skew);
  h = base::fx_add(h, key.hint);
  return h;
}

size_t OutlineStore::HintBitsHash::operator()(const std::array<uint32_t, 11>& bits) const {
  uint64_t h = 0;
  for (const uint32_t b : bits)
    h = base::fx_add(h, b);
  return static_cast<size_t>(h);
}

OutlineStore::OutlineStore() : texels_(kOutlinePageTexels) {}

OutlineStore::Append OutlineStore::append_texels(std::span<const OutlineTexel> texels,
                                                 bool relocate) {
  const uint64_t count = texels.size();
  // A refused append sets `full_` but leaves the array as it was; a later, smaller one can still
  // fit.
  if (used_ + count > kOutlineTexelLimit) {
    full_ = true;
    return {};
  }
  if (texels_.size() < used_ + count) {
    // Rounds up to whole pages: 1000 used plus 100 new makes 1100 texels, so (1100 + 1023) / 1024
    // = 2 pages.
    const uint64_t pages = (used_ + count + kOutlinePageTexels - 1) / kOutlinePageTexels;
    texels_.resize(pages * kOutlinePageTexels);
  }
  const auto start = static_cast<uint32_t>(used_);
  std::copy(texels.begin(), texels.end(), texels_.begin() + start);
  if (relocate && count > 0) {
    // Indices in the record count from its own first texel: with start 1000, a word 0 of 5 becomes
    // 1005. The minimum keeps the loop inside the record if word 1 claims more texels than were
    // passed.
    const uint64_t n = std::min<uint64_t>(uint64_t{texels[0].words[1]} + 1, count);
    for (uint64_t i = 0; i < n; ++i)
      texels_[start + i].words[0] += start;
  }
  used_ += count;
  OutlineDirtyPages pages{
      start / kOutlinePageTexels,
      static_cast<uint32_t>((used_ + kOutlinePageTexels - 1) / kOutlinePageTexels)};
  // A single range is kept, so it also takes in unchanged pages lying between two changed ones.
  if (dirty_) {
    pages.first = std::min(pages.first, dirty_->first);
    pages.end = std::max(pages.end, dirty_->end);
  }
  dirty_ = pages;
  return {true, start};
}

std::optional<OutlineDirtyPages> OutlineStore::take_dirty() {
  return std::exchange(dirty_, std::nullopt);
}

void OutlineStore::mark_all_dirty() {
  dirty_ = OutlineDirtyPages{0, static_cast<uint32_t>(texels_.size() / kOutlinePageTexels)};
}

uint32_t OutlineStore::hint_record(const HintTransform& v) {
  // Narrowing first lets doubles that round to the same floats share a record. The map compares
  // bits, so 0.0 and -0.0 get separate ones.
  const std::array<float, 11> values{
      static_cast<float>(v.neg_d), static_cast<float>(v.lo),     static_cast<float>(v.x),
      static_cast<float>(v.xt),    static_cast<float>(v.middle), static_cast<float>(v.mt),
      static_cast<float>(v.cap),   static_cast<float>(v.ct),     static_cast<float>(v.s1),
      static_cast<float>(v.s2),    static_cast<float>(v.s3)};
  std::array<uint32_t, 11> bits{};
  for (size_t i = 0; i < bits.size(); ++i)
    bits[i] = std::bit_cast<uint32_t>(values[i]);
  if (auto it = hints_.find(bits); it != hints_.end()) return it->second;
  const std::array<OutlineTexel, 3> record{{
      {{bits[0], bits[1], bits[2], bits[3]}},
      {{bits[4], bits[5], bits[6], bits[7]}},
      {{bits[8], bits[9], bits[10], 0}},
  }};
  // No relocation: word 0 holds float bits here, and adding the start would corrupt them.
  const Append appended = append_texels(record, false);
  if (!appended.accepted) return 0;
  hints_.emplace(bits, appended.start);
  return appended.start;
}

OutlineResult OutlineStore::glyph_outline(const GlyphOutlineKey& key, const OutlineSource& source) {
  // A hit does not look at `source`, so the key must tell apart everything in it that shapes the
  // outline.
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    const GlyphOutlineEntry& e = it->second;
    if (!e.present) return status_only(OutlineStatus::NoOutline);
    return {OutlineStatus::Ready, e.bounds, e.first_texel, e.units_per_em};
  }
  const TextTimer timer = text_timer_start("text.outline_ns");
  std::optional<OutlineRecord> record;
  float units_per_em = 0;
  if (std::optional<ScaledGlyphPath> path = scaler_glyph_path(
          source.font, source.face_index, source.coords, source.glyph, source.mode, source.size)) {
    units_per_em = static_cast<float>(path->units_per_em);
    // Hinted paths come in pixels and need a factor back to font units: 2048 units per em at size
    // 16 gives 128.
    const double factor = source.mode == OutlineHintMode::None
                              ? 1.0
                              : static_cast<double>(path->units_per_em) / source.size;
    const double shear = source.skew == 0 ? 0.0 : std::tan(source.skew * std::numbers::pi / 180.0);
    record = build_outline_record_from_path(path->path, factor, shear);
  }
  text_timing_mark(timer);
  if (!record) {
    glyphs_.emplace(key, GlyphOutlineEntry{});
    return status_only(OutlineStatus::NoOutline);
  }
  const Append appended = append_texels(record->texels, true);
  // Unlike a missing outline, this is not remembered, so the next lookup builds the record again.
  if (!appended.accepted) return status_only(OutlineStatus::Unavailable);
  glyphs_.emplace(key, GlyphOutlineEntry{true, record->bounds, appended.start, units_per_em});
  return {OutlineStatus::Ready, record->bounds, appended.start, units_per_em};
}

}  // namespace tarn
