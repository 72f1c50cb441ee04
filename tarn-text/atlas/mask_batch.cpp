/*
 * Serialises rasterised glyph masks into one binary batch and reads such a batch back as a lookup
 * table. Writing resolves each job entry to a font hash and pixel bytes, gathers records and
 * pixels in two parallel buffers, then joins them behind a header. The blob stores no pixel
 * offsets: pixels lie in record order and the reader adds up sizes, so both sides must compute a
 * mask's size alike. A mutex-guarded process-wide slot hands a finished table from its publisher
 * to readers.
 */
#include "tarn-text/atlas/mask_batch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/fatal.h"
#include "base/fx_hash.h"
#include "tarn-text/fonts/fingerprint.h"

namespace tarn {
namespace {

static_assert(std::endian::native == std::endian::little,
              "mask batch records are copied as they lie in memory");

constexpr std::string_view kMagic = "TARNMSK1";
constexpr uint32_t kVersion = 2;
// The low 30 bits of the placement word hold the width and the top two bits are flags. A four-byte
// Subpixel mask 20 wide packs to 0xC0000014.
constexpr uint32_t kWidthBits = (uint32_t{1} << 30) - 1;
constexpr uint32_t kFourBytesBit = uint32_t{1} << 30;
constexpr uint32_t kSubpixelBit = uint32_t{1} << 31;

// The width is widened before multiplying, so a product past 32 bits is kept: 70000 by 70000 at
// four bytes is 19,600,000,000.
uint64_t pixel_size(const MaskPlacement& p) {
  return uint64_t{p.width} * p.height * (p.four_bytes ? 4 : 1);
}

MaskBatchRecord record_of(const MaskBatchKey& key, const std::optional<MaskPlacement>& placement) {
  // Value-initialised, so a record without a placement keeps a zero placement word, which
  // placement_of takes as the mark of a blank glyph.
  MaskBatchRecord r{};
  r.font_hash = key.font_hash;
  r.instance_key = key.instance_key;
  r.face_index = key.face_index;
  r.glyph = key.glyph;
  r.size_bits = key.size_bits;
  r.tuning = key.tuning;
  r.x_phase = key.x_phase;
  r.y_phase = key.y_phase;
  r.raster_config = key.raster_config;
  r.skew = key.skew;
  r.embolden = key.embolden;
  r.color = key.color;
  if (placement) {
    r.placement = (placement->width & kWidthBits) | (placement->four_bytes ? kFourBytesBit : 0) |
                  (placement->format == MaskFormat::Subpixel ? kSubpixelBit : 0);
    r.height = placement->height;
    r.left = placement->left;
    r.top = placement->top;
  }
  return r;
}

MaskBatchKey key_of(const MaskBatchRecord& r) {
  return {r.font_hash, r.instance_key, r.face_index,    r.glyph, r.size_bits, r.tuning,
          r.x_phase,   r.y_phase,      r.raster_config, r.skew,  r.embolden,  r.color};
}

MaskPlacement placement_of(const MaskBatchRecord& r) {
  if (r.placement == 0) return {};
  return {r.placement & kWidthBits,
          r.height,
          r.left,
          r.top,
          (r.placement & kSubpixelBit) != 0 ? MaskFormat::Subpixel : MaskFormat::Alpha,
          (r.placement & kFourBytesBit) != 0};
}

template <class T>
void append(std::vector<uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

template <class T>
T read_at(std::span<const uint8_t> bytes, size_t at) {
  // Copied out because fields may be unaligned: the 64-bit build stamp lies at byte 12. Bounds are
  // the caller's to check first.
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Hashes a font's bytes at most once per batch through `known`; a font given as a ready hash skips
// that work. A font the job does not hold yields nullopt, and its entries are left out of the
// batch.
std::optional<uint64_t> font_hash(const MaskBatchJob& job, uint64_t font_id,
                                  std::unordered_map<uint64_t, uint64_t>& known) {
  if (auto it = known.find(font_id); it != known.end()) return it->second;
  auto font = job.fonts.find(font_id);
  if (font == job.fonts.end()) return std::nullopt;
  const uint64_t hash = std::holds_alternative<uint64_t>(font->second)
                            ? std::get<uint64_t>(font->second)
                            : fold_hash_font_prefix(std::get<1>(font->second)->bytes());
  known.emplace(font_id, hash);
  return hash;
}

// Each fill request's coverage, by request index.
std::vector<std::vector<uint8_t>> fill_masks(const MaskBatchJob& job) {
  // Sized to the requests even when nothing is filled, so a request index still finds a slot, then
  // an empty one.
  std::vector<std::vector<uint8_t>> masks(job.fill_requests.size());
  if (job.fill_requests.empty() || !job.outline_texels) return masks;
  for (const std::vector<uint32_t>& group : group_fill_requests(job.fill_requests)) {
    std::vector<std::vector<uint8_t>> filled(group.size());
    fill_group({group, filled, job.fill_requests, *job.outline_texels, nullptr});
    // Results come back by position in the group. For a group {4, 7}, filled[0] goes to masks[4]
    // and filled[1] to masks[7].
    for (size_t i = 0; i < group.size(); ++i)
      masks[group[i]] = std::move(filled[i]);
  }
  return masks;
}

void write_entry(const MaskBatchEntry& entry, uint64_t hash,
                 const std::vector<std::vector<uint8_t>>& fills, MaskBatchBuffers& batch) {
  const MaskBatchSource& source = entry.source;
  if (const auto* owned = std::get_if<MaskBatchSource::Owned>(&source.pixels)) {
    write_mask_record(mask_batch_key(entry.key, hash, owned->color), entry.placement, owned->bytes,
                      batch);
  } else if (const auto* shared =
                 std::get_if<std::shared_ptr<const std::vector<uint8_t>>>(&source.pixels)) {
    write_mask_record(mask_batch_key(entry.key, hash, false), entry.placement, **shared, batch);
  } else if (const auto* fill = std::get_if<MaskBatchSource::Fill>(&source.pixels)) {
    // The index must name a request of this same job; a mismatch ends the program rather than
    // storing another glyph's pixels.
    if (fill->request >= fills.size()) base::fatal("mask batch entry names a fill it lacks");
    write_mask_record(mask_batch_key(entry.key, hash, false), entry.placement, fills[fill->request],
                      batch);
  } else {
    // A source without pixels is still recorded, as a blank, so a later lookup can tell a known
    // empty glyph from an unknown one.
    write_mask_record(mask_batch_key(entry.key, hash, false), std::nullopt, {}, batch);
  }
}

std::mutex& published_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const PrebuiltMaskTable>& published_table() {
  static std::shared_ptr<const PrebuiltMaskTable> table;
  return table;
}

}  // namespace

// The font's content hash takes the place of the key's font_id. The size is kept as its bit
// pattern, so sizes match only when bit-identical: 16.0f becomes 0x41800000.
MaskBatchKey mask_batch_key(const GlyphMaskKey& key, uint64_t font_hash, bool color) {
  return {font_hash,
          key.instance_key,
          key.face_index,
          key.glyph,
          std::bit_cast<uint32_t>(key.size),
          key.tuning,
          key.x_phase,
          key.y_phase,
          key.raster_config,
          key.skew,
          key.embolden,
          static_cast<uint8_t>(color ? 1 : 0)};
}

size_t MaskBatchKeyHash::operator()(const MaskBatchKey& k) const {
  return static_cast<size_t>(base::fx_hash(k.font_hash, k.face_index, k.glyph, k.size_bits,
                                           k.instance_key, k.tuning, k.x_phase, k.y_phase,
                                           k.raster_config, k.skew, k.embolden, k.color));
}

void write_mask_record(const MaskBatchKey& key, const std::optional<MaskPlacement>& placement,
                       std::span<const uint8_t> pixels, MaskBatchBuffers& batch) {
  // A mask that would pass the limit is dropped silently, before its key is noted, so a smaller
  // mask after it can still be taken.
  if (batch.pixels.size() + pixels.size() > kMaskBatchPixelLimit) return;
  const MaskBatchRecord record = record_of(key, placement);
  std::array<uint8_t, 38> seen;
  std::memcpy(seen.data(), &record, seen.size());
  // The record's first 38 bytes decide duplicates, and the first writer wins. Returning before
  // either append keeps records and pixels in step.
  if (!batch.keys.insert(seen).second) return;
  append(batch.records, record);
  batch.pixels.insert(batch.pixels.end(), pixels.begin(), pixels.end());
}

std::optional<std::span<const uint8_t>> PrebuiltMaskTable::pixels(const PrebuiltMask& mask) const {
  const uint64_t size = pixel_size(mask.placement);
  // Compares by subtraction, after the offset is known to be inside, so that no sum can wrap. A
  // blank mask gives an empty span, not nullopt.
  if (mask.offset > blob.size() || size > blob.size() - mask.offset) return std::nullopt;
  return std::span<const uint8_t>(blob).subspan(mask.offset, size);
}

// A wrong magic, wrong version or cut-off record array fails the whole read, whereas missing pixel
// data only loses the masks it touches.
base::Result<PrebuiltMaskTable> read_mask_batch(std::vector<uint8_t> blob) {
  const std::span<const uint8_t> bytes(blob);
  if (bytes.size() < kMaskBatchHeader ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic)
    return base::err("not a mask batch");
  if (const uint32_t version = read_at<uint32_t>(bytes, 8); version != kVersion)
    return base::err("mask batch version " + std::to_string(version) + " is not 2");
  const uint32_t count = read_at<uint32_t>(bytes, 20);
  // Computed in 64 bits, so a huge count cannot wrap round and pass the size check below.
  const uint64_t records_end = kMaskBatchHeader + uint64_t{count} * kMaskBatchRecord;
  if (records_end > bytes.size())
    return base::err("mask batch holds fewer than its " + std::to_string(count) + " records");

  PrebuiltMaskTable table;
  table.build_stamp = read_at<uint64_t>(bytes, 12);
  uint64_t offset = records_end;
  for (uint32_t i = 0; i < count; ++i) {
    const auto record =
        read_at<MaskBatchRecord>(bytes, kMaskBatchHeader + size_t{i} * kMaskBatchRecord);
    const PrebuiltMask mask{offset, placement_of(record)};
    const uint64_t size = pixel_size(mask.placement);
    const bool inside = offset <= bytes.size() && size <= bytes.size() - offset;
    // The offset moves on even for records skipped below, as their pixels still occupy the blob.
    // After an overrun it is parked past the end: in a 100-byte blob, 20 bytes at offset 90 set it
    // to 101, and every later record then fails too, even a blank one.
    offset = inside ? offset + size : bytes.size() + 1;
    const MaskBatchKey key = key_of(record);
    if (!inside || (key.color != 0 && !mask.placement.four_bytes)) continue;
    // The first of two equal keys is kept, and `order` gains just the keys that entered the map,
    // so mask_batch_blob can look each up with at().
    if (!table.entries.try_emplace(key, mask).second) continue;
    table.order.push_back(key);
    table.has_color = table.has_color || key.color != 0;
  }
  // Moved last, since `bytes` views this buffer during the loop. Masks hold offsets rather than
  // pointers, so they stay valid in the table.
  table.blob = std::move(blob);
  return table;
}

std::vector<uint8_t> mask_batch_blob(const MaskBatchJob& job) {
  const std::vector<std::vector<uint8_t>> fills = fill_masks(job);
  MaskBatchBuffers batch;
  std::unordered_map<uint64_t, uint64_t> hashes;
  for (const MaskBatchEntry& entry : job.entries) {
    if (const std::optional<uint64_t> hash = font_hash(job, entry.key.font_id, hashes))
      write_entry(entry, *hash, fills, batch);
  }
  // Earlier masks come after the job's own, so a fresh mask wins over an old one with the same key
  // and has first call on the pixel limit.
  if (job.prebuilt) {
    for (const MaskBatchKey& key : job.prebuilt->order) {
      const PrebuiltMask& mask = job.prebuilt->entries.at(key);
      if (const auto pixels = job.prebuilt->pixels(mask))
        write_mask_record(key,
                          mask.placement.width == 0 && mask.placement.height == 0
                              ? std::nullopt
                              : std::optional(mask.placement),
                          *pixels, batch);
    }
  }
  std::vector<uint8_t> blob(kMaskBatchHeader + batch.records.size() + batch.pixels.size());
  const auto count = static_cast<uint32_t>(batch.records.size() / kMaskBatchRecord);
  std::memcpy(blob.data(), kMagic.data(), kMagic.size());
  std::memcpy(blob.data() + 8, &kVersion, sizeof kVersion);
  std::memcpy(blob.data() + 12, &job.build_stamp, sizeof job.build_stamp);
  std::memcpy(blob.data() + 20, &count, sizeof count);
  std::copy(batch.records.begin(), batch.records.end(), blob.begin() + kMaskBatchHeader);
  std::copy(batch.pixels.begin(), batch.pixels.end(),
            blob.begin() + static_cast<std::ptrdiff_t>(kMaskBatchHeader + batch.records.size()));
  return blob;
}

void build_mask_batch(MaskBatchJob job) {
  std::vector<uint8_t> blob = mask_batch_blob(job);
  if (job.sink) job.sink(std::move(blob));
  // Stored after the sink returns, with release order: a thread that sees the flag with an acquire
  // load also sees what the sink did.
  if (job.done) job.done->store(true, std::memory_order_release);
}

void publish_prebuilt_mask_table(std::shared_ptr<const PrebuiltMaskTable> table) {
  std::lock_guard lock(published_lock());
  published_table() = std::move(table);
}

// Returns its own reference, so a table in use outlives a later publish that replaces it. Null
// until something is published.
std::shared_ptr<const PrebuiltMaskTable> published_prebuilt_mask_table() {
  std::lock_guard lock(published_lock());
  return published_table();
}

}  // namespace tarn
