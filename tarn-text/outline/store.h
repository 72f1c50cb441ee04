#pragma once

// The outline store of a text context: the texel array that holds every
// glyph's outline record and the vertical hint records, which glyphs were
// looked up (with or without an outline), and which pages of the array
// changed since the last upload.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "tarn-text/outline/build.h"
#include "tarn-text/outline/coverage.h"
#include "tarn-text/outline/scaler.h"

namespace tarn {

inline constexpr uint32_t kOutlinePageTexels = 1024;
inline constexpr uint64_t kOutlineTexelLimit = 4'194'304;  // 4096 pages

struct GlyphOutlineKey {
  uint64_t font_id = 0;
  uint32_t face_index = 0;
  uint32_t glyph = 0;
  uint64_t instance_key = 0;
  uint8_t skew = 0;  // whole degrees
  // 0 unhinted; else the pixel size's f32 bits, and the hinting kind in the
  // high word (0 scaler, 1 automatic, 2 the face's own).
  uint64_t hint = 0;
  friend bool operator==(const GlyphOutlineKey&, const GlyphOutlineKey&) = default;
};

[[nodiscard]] uint64_t hash_glyph_outline_key(const GlyphOutlineKey& key);

struct GlyphOutlineKeyHash {
  size_t operator()(const GlyphOutlineKey& key) const {
    return static_cast<size_t>(hash_glyph_outline_key(key));
  }
};

struct GlyphOutlineEntry {
  bool present = false;  // false: the glyph has no outline
  OutlineBounds bounds;
  uint32_t first_texel = 0;
  float units_per_em = 0;
};

enum class OutlineStatus : uint32_t {
  Ready = 0,        // a record is stored
  NoOutline = 1,    // nothing to draw
  Unavailable = 2,  // no record: draw the glyph another way
};

struct OutlineResult {
  OutlineStatus status = OutlineStatus::Unavailable;
  OutlineBounds bounds;      // Ready only, font units
  uint32_t first_texel = 0;  // Ready only
  float units_per_em = 0;    // Ready only
  // Set by `outline_for_glyph` when the scaler hinted the outline: such
  // glyphs are placed on whole pixels horizontally.
  bool whole_pixel = false;
};

// What the scaler is asked for when a glyph is first looked up.
struct OutlineSource {
  std::span<const uint8_t> font;
  uint32_t face_index = 0;
  std::span<const int16_t> coords;  // normalised, 2.14
  uint32_t glyph = 0;
  uint8_t skew = 0;  // whole degrees
  OutlineHintMode mode = OutlineHintMode::None;
  float size = 0;  // pixels per em
};

// Pages of the texel array changed since the last upload; end exclusive.
struct OutlineDirtyPages {
  uint32_t first = 0;
  uint32_t end = 0;
  friend bool operator==(const OutlineDirtyPages&, const OutlineDirtyPages&) = default;
};

class OutlineStore {
 public:
  // One zeroed page; texel 0 is never part of a record, so index 0 means
  // none (and, as a hint, unhinted).
  OutlineStore();

  struct Append {
    bool accepted = false;
    uint32_t start = 0;
  };
  // With `relocate`, word 0 of the head and of the band entries (the first
  // word-1 + 1 texels) is made absolute.
  Append append_texels(std::span<const OutlineTexel> texels, bool relocate);
  // The first texel of the hint record with these values, stored once per
  // distinct set of f32 values; 0 when the store is full.
  uint32_t hint_record(const HintTransform& values);
  // Finds or builds the record of one glyph; failures to find an outline
  // are remembered too.
  OutlineResult glyph_outline(const GlyphOutlineKey& key, const OutlineSource& source);

  [[nodiscard]] std::span<const OutlineTexel> texels() const { return texels_; }
  [[nodiscard]] uint64_t used() const { return used_; }
  [[nodiscard]] bool full() const { return full_; }
  [[nodiscard]] const std::optional<OutlineDirtyPages>& dirty() const { return dirty_; }
  // The pending dirty pages, cleared, for an upload.
  std::optional<OutlineDirtyPages> take_dirty();
  // Every page of the texel array is to be uploaded again: the renderer
  // lost its copy.
  void mark_all_dirty();

 private:
  struct HintBitsHash {
    size_t operator()(const std::array<uint32_t, 11>& bits) const;
  };

  std::vector<OutlineTexel> texels_;
  uint64_t used_ = 1;
  std::unordered_map<GlyphOutlineKey, GlyphOutlineEntry, GlyphOutlineKeyHash> glyphs_;
  std::unordered_map<std::array<uint32_t, 11>, uint32_t, HintBitsHash> hints_;
  std::optional<OutlineDirtyPages> dirty_;
  bool full_ = false;
};

}  // namespace tarn
