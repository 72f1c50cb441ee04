#pragma once

// The mask batch: the glyph masks of a run packed into one self-contained
// blob that a host may keep and hand back in a later run as the prebuilt
// mask table. The blob is outside input when it comes back: reading it
// checks every count and range.
//
// Layout, little-endian: "TARNMSK1", version (u32) 2, build stamp (u64),
// record count n (u32), n 56-byte records, then the records' pixels in
// record order; no record holds an offset.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/textlayout/font_data.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/outline/fill_requests.h"

namespace tarn {

// A mask's identity across processes: its `GlyphMaskKey` with the font's
// fingerprint in place of the process-local font id, and whether its
// pixels are a colour image.
struct MaskBatchKey {
  uint64_t font_hash = 0;
  uint64_t instance_key = 0;
  uint32_t face_index = 0;
  uint32_t glyph = 0;
  uint32_t size_bits = 0;
  uint32_t tuning = 0;
  uint8_t x_phase = 0, y_phase = 0;
  uint8_t raster_config = 0;
  uint8_t skew = 0;
  uint8_t embolden = 0;
  uint8_t color = 0;
  friend bool operator==(const MaskBatchKey&, const MaskBatchKey&) = default;
};

[[nodiscard]] MaskBatchKey mask_batch_key(const GlyphMaskKey& key, uint64_t font_hash, bool color);

struct MaskBatchKeyHash {
  size_t operator()(const MaskBatchKey& key) const;
};

// Where a mask lies against its glyph origin; `four_bytes` for RGBA texels.
struct MaskPlacement {
  uint32_t width = 0, height = 0;
  int32_t left = 0, top = 0;
  MaskFormat format = MaskFormat::Alpha;  // Alpha or Subpixel
  bool four_bytes = false;
  friend bool operator==(const MaskPlacement&, const MaskPlacement&) = default;
};

// One record as it lies in the blob.
struct MaskBatchRecord {
  uint64_t font_hash;
  uint64_t instance_key;
  uint32_t face_index;
  uint32_t glyph;
  uint32_t size_bits;
  uint32_t tuning;
  uint8_t x_phase, y_phase, raster_config, skew, embolden, color;
  uint8_t zero[2];
  // Bits 0–29 width in texels, bit 30 four bytes per texel, bit 31
  // Subpixel; 0 without a placement.
  uint32_t placement;
  uint32_t height;
  int32_t left, top;
};
static_assert(sizeof(MaskBatchRecord) == 56);
static_assert(offsetof(MaskBatchRecord, size_bits) == 24);
static_assert(offsetof(MaskBatchRecord, x_phase) == 32);
static_assert(offsetof(MaskBatchRecord, color) == 37);
static_assert(offsetof(MaskBatchRecord, placement) == 40);
static_assert(offsetof(MaskBatchRecord, top) == 52);

inline constexpr size_t kMaskBatchHeader = 24;
inline constexpr size_t kMaskBatchRecord = sizeof(MaskBatchRecord);
// The pixels of one batch never pass 1 MiB.
inline constexpr size_t kMaskBatchPixelLimit = size_t{1} << 20;

// A batch being written: its records, their pixels and the keys so far
// (the records' first 38 bytes).
struct MaskBatchBuffers {
  std::vector<uint8_t> records;
  std::vector<uint8_t> pixels;
  std::set<std::array<uint8_t, 38>> keys;
};

// Appends the record and its pixels unless they would take the pixels past
// the limit or the key is already in the batch.
void write_mask_record(const MaskBatchKey& key, const std::optional<MaskPlacement>& placement,
                       std::span<const uint8_t> pixels, MaskBatchBuffers& batch);

// The masks of an earlier run, read from its blob: entries by key, with
// the offset of their pixels in the blob.
struct PrebuiltMask {
  uint64_t offset = 0;
  MaskPlacement placement;
};

struct PrebuiltMaskTable {
  uint64_t build_stamp = 0;
  bool has_color = false;
  std::unordered_map<MaskBatchKey, PrebuiltMask, MaskBatchKeyHash> entries;
  std::vector<MaskBatchKey> order;  // the entries in blob order
  std::vector<uint8_t> blob;

  // The entry's pixels; none when they do not lie inside the blob.
  [[nodiscard]] std::optional<std::span<const uint8_t>> pixels(const PrebuiltMask& mask) const;
};

// Reads a blob. A record whose pixels run past the blob, a colour record
// without four bytes per texel and a repeated key are left out; a bad
// header or a record count beyond the blob is an error.
base::Result<PrebuiltMaskTable> read_mask_batch(std::vector<uint8_t> blob);

// What a batch is built from, moved into its worker.
struct MaskBatchSource {
  struct Owned {
    std::vector<uint8_t> bytes;
    bool color = false;
  };
  // A mask that exists only on the GPU: filled on the CPU by the job.
  struct Fill {
    uint32_t request = 0;  // index into the job's fill requests
  };
  // None, an own buffer (with its colour flag), bytes shared with the
  // atlas's copy, or a fill.
  std::variant<std::monostate, Owned, std::shared_ptr<const std::vector<uint8_t>>, Fill> pixels;
};

struct MaskBatchEntry {
  GlyphMaskKey key;
  std::optional<MaskPlacement> placement;
  MaskBatchSource source;
};

// Per font id: its fingerprint when already known, else its bytes.
using MaskBatchFont = std::variant<uint64_t, textlayout::FontDataRef>;

struct MaskBatchJob {
  uint64_t build_stamp = 0;
  std::vector<MaskBatchEntry> entries;
  // The fills of the GPU-only masks, at column and row 0 of their own
  // buffers, and the outline texels they read.
  std::vector<FillRequest> fill_requests;
  std::shared_ptr<const std::vector<OutlineTexel>> outline_texels;
  std::unordered_map<uint64_t, MaskBatchFont> fonts;
  std::shared_ptr<const PrebuiltMaskTable> prebuilt;
  std::function<void(std::vector<uint8_t>)> sink;
  std::shared_ptr<std::atomic<bool>> done;
};

// The blob of the job's masks and then the prebuilt table's, each key once.
[[nodiscard]] std::vector<uint8_t> mask_batch_blob(const MaskBatchJob& job);
// Runs on the batch worker: builds the blob, hands it to the sink, then
// sets the done flag.
void build_mask_batch(MaskBatchJob job);

// The process-wide table a host has published for every text context to
// adopt at its next pump.
void publish_prebuilt_mask_table(std::shared_ptr<const PrebuiltMaskTable> table);
[[nodiscard]] std::shared_ptr<const PrebuiltMaskTable> published_prebuilt_mask_table();

}  // namespace tarn
