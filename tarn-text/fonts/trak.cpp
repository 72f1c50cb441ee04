/*
 * Turns a font's trak table into letter-spacing corrections and sorts faces into kinds by the
 * tables they carry. read_trak_curve checks the table's bounds, picks the tracks around value 0
 * and has track_curve blend them into points. TrakCurve::value interpolates between those points,
 * and adjustment converts the outcome into a spacing change. TrakCache shares one parsed result
 * per font and face until it is cleared.
 */
#include "tarn-text/fonts/trak.h"

#include <cmath>

#include "tarn-text/fonts/font_tables.h"

namespace tarn {

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23

// The cast to a signed type comes first so that negative values survive: 0x00018000 gives 1.5 and
// 0xFFFF0000 gives -1.
float fixed_16_16(uint32_t v) {
  return static_cast<float>(static_cast<int32_t>(v)) / 65536.0f;
}

std::optional<uint32_t> units_per_em_of(std::span<const uint8_t> data, uint32_t offset) {
  auto head = find_table(data, offset, tag_of("head"));
  if (!head) return std::nullopt;
  std::optional<uint16_t> upem = read_u16(*head, 18);
  // Zero is rejected because adjustment divides by this value.
  if (!upem || *upem == 0) return std::nullopt;
  return *upem;
}

struct TrackEntry {
  float value;
  uint16_t offset;
};

// The n size values of one track, or n zeros when they lie outside.
std::vector<float> track_size_values(std::span<const uint8_t> trak, uint16_t offset, uint16_t n) {
  if (size_t{offset} + 2 * size_t{n} > trak.size()) return std::vector<float>(n, 0.0f);
  return read_track_values(trak.subspan(offset, 2 * size_t{n}), 2);
}

}  // namespace

std::vector<float> read_track_values(std::span<const uint8_t> bytes, size_t stride) {
  std::vector<float> values;
  for (size_t at = 0; stride > 0 && at + stride <= bytes.size(); at += stride) {
    // The cast to int16_t restores the sign: bytes FF F6 give -10.
    values.push_back(static_cast<float>(static_cast<int16_t>(bytes[at] << 8 | bytes[at + 1])));
  }
  return values;
}

std::vector<TrakPoint> track_curve(std::span<const uint8_t> size_table,
                                   std::span<const float> lower, std::span<const float> upper,
                                   float blend) {
  std::vector<TrakPoint> points;
  size_t sizes = size_table.size() / 4;
  for (size_t j = 0; j < lower.size() && j < sizes; ++j) {
    float size = fixed_16_16(*read_u32(size_table, 4 * j));
    // An empty upper means a single track is in use, and its values are taken unblended.
    float value = j < upper.size() ? lower[j] + (upper[j] - lower[j]) * blend : lower[j];
    points.push_back({size, value});
  }
  return points;
}

// Expects points in ascending size and holds the end values outside their range. Between (12, 0)
// and (24, -20), size 18 gives 0 + -20 * 6 / 12 = -10.
float TrakCurve::value(float s) const {
  if (points.empty()) return 0;
  if (s <= points.front().size) return points.front().tracking;
  if (s > points.back().size) return points.back().tracking;
  for (size_t i = 1; i < points.size(); ++i) {
    const TrakPoint& q = points[i];
    if (q.size < s) continue;
    const TrakPoint& p = points[i - 1];
    // Two points of practically equal size would divide by almost zero below, so their trackings
    // are averaged.
    if (std::fabs(q.size - p.size) < kTiny) return (p.tracking + q.tracking) / 2;
    return p.tracking + (q.tracking - p.tracking) * (s - p.size) / (q.size - p.size);
  }
  return points.back().tracking;
}

float TrakCurve::adjustment(float size, float reference_size, bool use_reference) const {
  float current = std::round(value(size));
  float target = use_reference ? std::trunc(value(reference_size)) : 0;
  return size * (target - current) / units_per_em;
}

std::optional<TrakCurve> read_trak_curve(std::span<const uint8_t> data, uint32_t face_index) {
  std::optional<uint32_t> offset = face_offset(data, face_index);
  if (!offset || !find_table(data, *offset, tag_of("STAT"))) return std::nullopt;
  auto trak = find_table(data, *offset, tag_of("trak"));
  std::optional<uint32_t> upem = units_per_em_of(data, *offset);
  if (!trak || !upem || trak->size() < 8) return std::nullopt;
  uint16_t horizontal = *read_u16(*trak, 6);
  // A zero offset means the table has no horizontal tracking data.
  if (horizontal == 0) return std::nullopt;
  std::optional<uint16_t> n_tracks = read_u16(*trak, horizontal);
  std::optional<uint16_t> n_sizes = read_u16(*trak, size_t{horizontal} + 2);
  std::optional<uint32_t> size_offset = read_u32(*trak, size_t{horizontal} + 4);
  if (!n_tracks || !n_sizes || !size_offset || *n_tracks == 0 || *n_sizes == 0) return std::nullopt;
  size_t entries = size_t{horizontal} + 8;
  // The two checks cover the whole track and size arrays, so the unchecked dereferences in the
  // loop and in track_curve find their bytes.
  if (entries + 8 * size_t{*n_tracks} > trak->size()) return std::nullopt;
  if (uint64_t{*size_offset} + 4 * uint64_t{*n_sizes} > trak->size()) return std::nullopt;
  std::vector<TrackEntry> tracks;
  for (size_t t = 0; t < *n_tracks; ++t) {
    tracks.push_back(
        {fixed_16_16(*read_u32(*trak, entries + 8 * t)), *read_u16(*trak, entries + 8 * t + 6)});
  }
  // With tracks in ascending value, lo becomes the last one at or below 0 and hi the first at or
  // above 0. Values -1, 0, 1 put both on the middle track; if all lie on one side, both land on
  // the track nearest 0.
  size_t lo = 0;
  while (lo + 1 < tracks.size() && tracks[lo + 1].value <= 0)
    ++lo;
  size_t hi = tracks.size() - 1;
  while (hi > 0 && tracks[hi - 1].value >= 0)
    --hi;
  std::vector<float> a = track_size_values(*trak, tracks[lo].offset, *n_sizes);
  std::vector<float> b =
      hi == lo ? std::vector<float>{} : track_size_values(*trak, tracks[hi].offset, *n_sizes);
  float gap = tracks[hi].value - tracks[lo].value;
  // The blend is where 0 falls between the two tracks: values -1 and 3 give 1 / 4 = 0.25.
  float blend = hi == lo || std::fabs(gap) < kTiny ? 0 : -tracks[lo].value / gap;
  TrakCurve curve;
  curve.points = track_curve(trak->subspan(*size_offset, 4 * size_t{*n_sizes}), a, b, blend);
  curve.units_per_em = static_cast<float>(*upem);
  return curve;
}

std::shared_ptr<const TrakCurve> TrakCache::trak_curve(const textlayout::FontData& data,
                                                       uint32_t face_index) {
  auto key = std::make_pair(data.id(), face_index);
  if (auto it = curves_.find(key); it != curves_.end()) return it->second;
  std::shared_ptr<const TrakCurve> curve;
  if (std::optional<TrakCurve> read = read_trak_curve(data.bytes(), face_index)) {
    curve = std::make_shared<const TrakCurve>(std::move(*read));
  }
  // A null pointer is stored for a face without a curve, so it is not parsed again, and callers
  // must check for null.
  curves_.emplace(key, curve);
  return curve;
}

FontKind classify_font(std::span<const uint8_t> data, uint32_t face_index) {
  std::optional<uint32_t> offset = face_offset(data, face_index);
  if (!offset) return FontKind::Plain;
  // The order of the tests decides: a colour table wins over the CJK bits, and those win over
  // fpgm.
  for (uint32_t tag : {tag_of("COLR"), tag_of("CBDT"), tag_of("sbix"), tag_of("SVG ")}) {
    if (find_table(data, *offset, tag)) return FontKind::Colour;
  }
  if (auto os2 = find_table(data, *offset, tag_of("OS/2")); os2 && os2->size() >= 50) {
    // This word holds Unicode range bits 32 to 63, so the mask tests bits 49, 56 and 59; one of
    // them is enough.
    uint32_t range2 = *read_u32(*os2, 46);
    if (range2 & ((1u << 17) | (1u << 24) | (1u << 27))) return FontKind::Cjk;
  }
  if (find_table(data, *offset, tag_of("fpgm"))) return FontKind::Hinted;
  return FontKind::Plain;
}

}  // namespace tarn
