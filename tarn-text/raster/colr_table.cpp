/*
 * Decodes the big-endian COLR table on demand, straight from its bytes. read keeps the header's
 * counts and offsets; base_paint and layers_v0 then find a glyph's entry in the version 1 and
 * version 0 lists, and clip_box its bounds. A walker starts from the paint position base_paint
 * returns, passes it to paint, and gets back a value holding the positions of child paints to
 * decode next, while layer_paint turns layer list indices into such positions. Positions count
 * from the start of the table, whereas stored offsets count from the list or paint that holds
 * them, so each lookup adds its own base and checks the result.
 */
#include "tarn-text/raster/colr_table.h"

#include <cmath>
#include <numbers>

namespace tarn {
namespace {

// Table sizes of the COLR format, in bytes.
constexpr uint32_t kHeaderV0 = 14;
constexpr uint32_t kHeaderV1 = 34;
constexpr uint32_t kBaseRecord = 6;
constexpr uint32_t kLayerRecord = 4;
constexpr uint32_t kBasePaintRecord = 6;
// First glyph, last glyph and a 24-bit box offset.
constexpr uint32_t kClipRecord = 7;
constexpr uint32_t kColorStop = 6;
// A plain stop followed by a four-byte variation index.
constexpr uint32_t kVarColorStop = 10;
constexpr uint32_t kAffine = 24;

// The fixed size of each paint format 1..32 (0: not a format).
constexpr uint8_t kPaintSize[33] = {0,  6,  5,  9, 16, 20, 16, 20, 12, 16, 6,  3, 7,  7,  8,  12, 8,
                                    12, 12, 16, 6, 10, 10, 14, 6,  10, 10, 14, 8, 12, 12, 16, 8};

// Big-endian access to the table. Only has() checks bounds; the other readers index directly, so
// the range they touch must have passed has() first.
struct Reader {
  std::span<const uint8_t> b;

  // Comparing `at` first keeps the subtraction from wrapping, and no sum of the two arguments is
  // formed that could overflow.
  bool has(uint64_t at, uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  uint8_t u8(uint32_t at) const { return b[at]; }
  uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
  int16_t i16(uint32_t at) const { return static_cast<int16_t>(u16(at)); }
  uint32_t u24(uint32_t at) const {
    return uint32_t{b[at]} << 16 | uint32_t{b[at + 1]} << 8 | b[at + 2];
  }
  uint32_t u32(uint32_t at) const { return uint32_t{u16(at)} << 16 | u16(at + 2); }
  float f2dot14(uint32_t at) const { return static_cast<float>(i16(at)) / 16384.0f; }
  float fword(uint32_t at) const { return static_cast<float>(i16(at)); }
  float ufword(uint32_t at) const { return static_cast<float>(u16(at)); }
  float fixed(uint32_t at) const {
    // Divided as a double, so the 32-bit value is rounded only once, on the way to float.
    return static_cast<float>(static_cast<int32_t>(u32(at)) / 65536.0);
  }
  Point point(uint32_t at) const { return {fword(at), fword(at + 2)}; }
};

// Applies the linear part of m about c by choosing the translation that maps c to itself; m's own
// dx and dy are dropped. Scaling by 2 about (10, 0) gives dx = 10 − 20 = −10, and x = 10 maps to
// 20 − 10 = 10.
ColrTransform around(const ColrTransform& m, Point c) {
  ColrTransform t = m;
  t.dx = c.x - (m.xx * c.x + m.xy * c.y);
  t.dy = c.y - (m.yx * c.x + m.yy * c.y);
  return t;
}

// The angle is in half turns, as F2DOT14 stores it: 0.5 is 90° and sends (1, 0) to (0, 1),
// counter-clockwise with y up.
ColrTransform rotation(float half_turns) {
  const double a = half_turns * std::numbers::pi;
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  return {c, s, -s, c, 0, 0};
}

// A positive x skew leans the y axis towards negative x; a positive y
// skew raises the x axis.
ColrTransform skew(float x_half_turns, float y_half_turns) {
  return {1,
          static_cast<float>(std::tan(y_half_turns * std::numbers::pi)),
          static_cast<float>(-std::tan(x_half_turns * std::numbers::pi)),
          1,
          0,
          0};
}

}  // namespace

std::optional<ColrTable> ColrTable::read(std::span<const uint8_t> bytes) {
  const Reader r{bytes};
  if (!r.has(0, kHeaderV0)) return std::nullopt;
  const uint16_t version = r.u16(0);
  if (version > 1) return std::nullopt;
  ColrTable t(bytes);
  t.num_base_records_ = r.u16(2);
  t.base_records_ = r.u32(4);
  t.layer_records_ = r.u32(8);
  t.num_layer_records_ = r.u16(12);
  // An array that does not fit counts as empty rather than failing the table, so layers_v0 can
  // index records without further checks while version 1 data stays usable.
  if (!r.has(t.base_records_, uint64_t{t.num_base_records_} * kBaseRecord)) t.num_base_records_ = 0;
  if (!r.has(t.layer_records_, uint64_t{t.num_layer_records_} * kLayerRecord))
    t.num_layer_records_ = 0;
  // The list offsets are stored unchecked; each lookup tests its own list and treats offset 0 as
  // an absent list.
  if (version == 1 && r.has(0, kHeaderV1)) {
    t.base_list_ = r.u32(14);
    t.layer_list_ = r.u32(18);
    t.clip_list_ = r.u32(22);
  }
  return t;
}

std::optional<uint32_t> ColrTable::base_paint(uint32_t glyph) const {
  const Reader r{bytes_};
  if (base_list_ == 0 || !r.has(base_list_, 4)) return std::nullopt;
  const uint64_t count = r.u32(base_list_);
  // The count is 64 bits wide so that the product cannot wrap. Once the whole array is known to
  // fit, the search below needs no check per record.
  if (!r.has(uint64_t{base_list_} + 4, count * kBasePaintRecord)) return std::nullopt;
  // Binary search over the half-open range lo..hi, which relies on the records being sorted by
  // glyph id.
  uint64_t lo = 0, hi = count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const uint32_t at = static_cast<uint32_t>(base_list_ + 4 + mid * kBasePaintRecord);
    const uint16_t id = r.u16(at);
    if (id == glyph) {
      const uint64_t paint = uint64_t{base_list_} + r.u32(at + 2);
      if (!r.has(paint, 1)) return std::nullopt;
      return static_cast<uint32_t>(paint);
    }
    if (id < glyph)
      lo = mid + 1;
    else
      hi = mid;
  }
  return std::nullopt;
}

std::vector<ColrLayerRecord> ColrTable::layers_v0(uint32_t glyph) const {
  const Reader r{bytes_};
  uint32_t lo = 0, hi = num_base_records_;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint32_t at = base_records_ + mid * kBaseRecord;
    const uint16_t id = r.u16(at);
    if (id == glyph) {
      const uint32_t first = r.u16(at + 2), count = r.u16(at + 4);
      std::vector<ColrLayerRecord> layers;
      // The run is cut at the end of the layer records: first 5 and count 4 with 7 records gives
      // layers 5 and 6.
      for (uint32_t i = first; i < first + count && i < num_layer_records_; ++i) {
        const uint32_t layer = layer_records_ + i * kLayerRecord;
        layers.push_back({r.u16(layer), r.u16(layer + 2)});
      }
      return layers;
    }
    if (id < glyph)
      lo = mid + 1;
    else
      hi = mid;
  }
  return {};
}

std::optional<ColrBox> ColrTable::clip_box(uint32_t glyph) const {
  const Reader r{bytes_};
  if (clip_list_ == 0 || !r.has(clip_list_, 5) || r.u8(clip_list_) != 1) return std::nullopt;
  const uint64_t count = r.u32(clip_list_ + 1);
  if (!r.has(uint64_t{clip_list_} + 5, count * kClipRecord)) return std::nullopt;
  // Scanned in order, so the first range holding the glyph decides, even when its box turns out to
  // be unreadable. Both ends of a range are inclusive.
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t at = static_cast<uint32_t>(clip_list_ + 5 + i * kClipRecord);
    if (glyph < r.u16(at) || glyph > r.u16(at + 2)) continue;
    const uint64_t box = uint64_t{clip_list_} + r.u24(at + 4);
    if (!r.has(box, 9)) return std::nullopt;
    const uint32_t b = static_cast<uint32_t>(box);
    const uint8_t format = r.u8(b);
    if (format != 1 && format != 2) return std::nullopt;
    // Format 2 only appends a variation index to these four coordinates, so both formats are read
    // alike and give the default box.
    return ColrBox{r.fword(b + 1), r.fword(b + 3), r.fword(b + 5), r.fword(b + 7)};
  }
  return std::nullopt;
}

base::Result<uint32_t> ColrTable::layer_paint(uint32_t index) const {
  const Reader r{bytes_};
  if (layer_list_ == 0 || !r.has(layer_list_, 4)) return base::err("no layer list");
  if (index >= r.u32(layer_list_)) return base::err("layer index beyond the layer list");
  const uint64_t at = uint64_t{layer_list_} + 4 + uint64_t{index} * 4;
  // Only the entry asked for is checked, so a list cut short still serves the indices that fit.
  if (!r.has(at, 4)) return base::err("layer list beyond the table");
  const uint64_t paint = uint64_t{layer_list_} + r.u32(static_cast<uint32_t>(at));
  if (!r.has(paint, 1)) return base::err("layer paint beyond the table");
  return static_cast<uint32_t>(paint);
}

// Reads the 24-bit offset at `field` without a check, so the caller must already have checked the
// paint's fixed size, as paint() does. Offsets count from the parent and 0 is refused, which puts
// a child strictly after its parent: child links alone cannot form a cycle.
base::Result<uint32_t> ColrTable::child(uint32_t paint, uint32_t field) const {
  const uint32_t offset = Reader{bytes_}.u24(paint + field);
  if (offset == 0) return base::err("missing child paint");
  const uint64_t at = uint64_t{paint} + offset;
  if (!Reader{bytes_}.has(at, 1)) return base::err("child paint beyond the table");
  return static_cast<uint32_t>(at);
}

namespace {

struct ColorLine {
  ColrExtend extend = ColrExtend::Pad;
  std::vector<ColrStop> stops;
};

base::Result<ColorLine> read_color_line(const Reader& r, uint64_t at, bool variable) {
  if (!r.has(at, 3)) return base::err("colour line beyond the table");
  const uint32_t line = static_cast<uint32_t>(at);
  const uint8_t extend = r.u8(line);
  const uint32_t count = r.u16(line + 1);
  // Variable stops are stepped over at their full 10 bytes, but only the first 6 are read, which
  // are laid out like a plain stop.
  const uint32_t stride = variable ? kVarColorStop : kColorStop;
  if (!r.has(uint64_t{line} + 3, uint64_t{count} * stride))
    return base::err("colour stops beyond the table");
  ColorLine out;
  // Unknown extend modes are read as pad, as the format asks.
  out.extend = extend <= 2 ? static_cast<ColrExtend>(extend) : ColrExtend::Pad;
  // Stops keep the table's order and raw offsets, with no sorting or clamping; a count of 0
  // succeeds with an empty list.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t s = line + 3 + i * stride;
    out.stops.push_back({r.f2dot14(s), r.u16(s + 2), r.f2dot14(s + 4)});
  }
  return out;
}

}  // namespace

// Decodes one paint without descending into its children. Variable formats share a case with their
// plain partners and yield the default values, since the variation data is not applied.
base::Result<ColrPaint> ColrTable::paint(uint32_t at) const {
  const Reader r{bytes_};
  if (!r.has(at, 1)) return base::err("paint beyond the table");
  const uint8_t format = r.u8(at);
  if (format == 0 || format > 32) return base::err("unknown paint format");
  // Covers the fixed fields read below. Data reached through an offset, such as colour lines,
  // matrices and children, gets a check of its own.
  if (!r.has(at, kPaintSize[format])) return base::err("paint beyond the table");
  const bool variable = format % 2 == 1 && format >= 3 && format <= 31;
  const auto line = [&]() -> base::Result<ColorLine> {
    return read_color_line(r, uint64_t{at} + r.u24(at + 1), variable);
  };
  const auto transformed = [&](ColrTransform t) -> base::Result<ColrPaint> {
    return ColrPaintTransform{TRY(child(at, 1)), t};
  };
  switch (format) {
    case 1:
      return ColrPaintLayers{r.u32(at + 2), r.u8(at + 1)};
    case 2:
    case 3:
      return ColrSolid{r.u16(at + 1), r.f2dot14(at + 3)};
    case 4:
    case 5: {
      ColorLine l = TRY(line());
      return ColrPaintLinear{l.extend, std::move(l.stops), r.point(at + 4), r.point(at + 8),
                             r.point(at + 12)};
    }
    case 6:
    case 7: {
      ColorLine l = TRY(line());
      return ColrRadial{l.extend,         r.point(at + 4),   r.ufword(at + 8),
                        r.point(at + 10), r.ufword(at + 14), std::move(l.stops)};
    }
    case 8:
    case 9: {
      ColorLine l = TRY(line());
      // Sweep angles carry a bias of 180°, so that 0..360° fits F2DOT14.
      return ColrPaintSweep{l.extend, std::move(l.stops), r.point(at + 4),
                            (r.f2dot14(at + 8) + 1) * 180.0f, (r.f2dot14(at + 10) + 1) * 180.0f};
    }
    case 10:
      return ColrPaintGlyph{TRY(child(at, 1)), r.u16(at + 4)};
    case 11:
      return ColrPaintColrGlyph{r.u16(at + 1)};
    case 12:
    case 13: {
      const uint64_t affine = uint64_t{at} + r.u24(at + 4);
      if (!r.has(affine, kAffine)) return base::err("transform beyond the table");
      const uint32_t m = static_cast<uint32_t>(affine);
      // The table stores xx, yx, xy, yy, dx, dy, the same order as ColrTransform's fields, so the
      // values go in unswapped.
      return transformed({r.fixed(m), r.fixed(m + 4), r.fixed(m + 8), r.fixed(m + 12),
                          r.fixed(m + 16), r.fixed(m + 20)});
    }
    case 14:
    case 15:
      return transformed({1, 0, 0, 1, r.fword(at + 4), r.fword(at + 6)});
    case 16:
    case 17:
      return transformed({r.f2dot14(at + 4), 0, 0, r.f2dot14(at + 6), 0, 0});
    case 18:
    case 19:
      return transformed(
          around({r.f2dot14(at + 4), 0, 0, r.f2dot14(at + 6), 0, 0}, r.point(at + 8)));
    case 20:
    case 21:
      // A uniform scale stores one factor, read here for both axes; that is why the centre of
      // formats 22 and 23 sits at byte 6 and not at 8.
      return transformed({r.f2dot14(at + 4), 0, 0, r.f2dot14(at + 4), 0, 0});
    case 22:
    case 23:
      return transformed(
          around({r.f2dot14(at + 4), 0, 0, r.f2dot14(at + 4), 0, 0}, r.point(at + 6)));
    case 24:
    case 25:
      return transformed(rotation(r.f2dot14(at + 4)));
    case 26:
    case 27:
      return transformed(around(rotation(r.f2dot14(at + 4)), r.point(at + 6)));
    case 28:
    case 29:
      return transformed(skew(r.f2dot14(at + 4), r.f2dot14(at + 6)));
    case 30:
    case 31:
      return transformed(around(skew(r.f2dot14(at + 4), r.f2dot14(at + 6)), r.point(at + 8)));
    default:
      // Only format 32 gets here, as 0 and values above 32 were refused earlier. The source offset
      // is at byte 1, the mode at 4 and the backdrop offset at 5; the mode byte is passed on
      // unchecked.
      return ColrPaintComposite{TRY(child(at, 1)), r.u8(at + 4), TRY(child(at, 5))};
  }
}

}  // namespace tarn
