/*
 * Converts between the engine's full style and the 64-byte compact record, and implements the
 * record's setters. Packing runs the style through `Packer`, which fills the compact fields and
 * notes whether any value would be lost; if so, the whole full style is boxed as well, and the box
 * is what readers use from then on. Unpacking copies the box or, without one, rebuilds the style
 * through `expand`. Setters write a compact field in place when no box exists and the value fits,
 * and otherwise go through `rewrite`, which unpacks, edits and packs again. Bit positions in
 * `units`, `flex_bits` and `display_bits` must therefore agree between packer, expander and
 * in-place writers.
 */
#include "tarn-layout/packed_style.h"

#include <bit>
#include <cmath>
#include <utility>

#include "platform/flexgrid/style.h"

namespace tarn {

using flexgrid::FullStyle;
using flexgrid::Length;

namespace {

// The bit of `display_bits` that marks a flex basis of zero points.
constexpr std::uint8_t kBasisZero = 0x80;

// Upper half of an f32: the compact form's 16-bit brain-float.
std::uint16_t upper16(float v) {
  // Truncates without rounding, so the value survives only if `lower16_zero` holds: 1.0f is
  // 0x3F800000 and becomes 0x3F80 exactly, while 0.1f (0x3DCCCCCD) would lose 0xCCCD.
  return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(v) >> 16);
}
bool lower16_zero(float v) {
  // Eight significant bits are all the short form has: 256.0f (0x43800000) fits, 257.0f
  // (0x43808000) does not.
  return (std::bit_cast<std::uint32_t>(v) & 0xFFFFu) == 0;
}
float from_upper16(std::uint16_t bits) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(bits) << 16);
}

Length to_length(Dimension d) {
  switch (d.tag) {
    case Dimension::kPoints:
      return Length::points(d.value);
    case Dimension::kPercent:
      return Length::percent(d.value);
    // An unknown tag counts as auto, like `kAuto` itself.
    default:
      return Length::auto_();
  }
}

std::optional<std::uint16_t> size_unit(const Length& l) {
  switch (l.kind()) {
    case Length::Points:
      return PackedStyle::kUnitPoints;
    case Length::Percent:
      return PackedStyle::kUnitPercent;
    case Length::Auto:
      return PackedStyle::kUnitAuto;
    case Length::MaxContent:
      return PackedStyle::kUnitMaxContent;
    // Kinds without a two-bit code give nothing, which `Packer::size` turns into a box.
    default:
      return std::nullopt;
  }
}

Length size_from_unit(std::uint16_t unit, float value) {
  switch (unit) {
    case PackedStyle::kUnitPoints:
      return Length::points(value);
    case PackedStyle::kUnitPercent:
      return Length::percent(value);
    case PackedStyle::kUnitAuto:
      return Length::auto_();
    // Callers mask the code to two bits, so what is left here is `kUnitMaxContent`.
    default:
      return Length::max_content();
  }
}

// Display codes put flex at 0, so that the default style is all zero there.
std::uint8_t display_code(flexgrid::Display d) {
  switch (d) {
    case flexgrid::Display::Flex:
      return 0;
    case flexgrid::Display::Block:
      return 1;
    case flexgrid::Display::Grid:
      return 2;
    case flexgrid::Display::FlowRoot:
      return 3;
    default:
      return 4;
  }
}

flexgrid::Display display_of(std::uint8_t code) {
  switch (code) {
    case 0:
      return flexgrid::Display::Flex;
    case 1:
      return flexgrid::Display::Block;
    case 2:
      return flexgrid::Display::Grid;
    case 3:
      return flexgrid::Display::FlowRoot;
    default:
      return flexgrid::Display::None;
  }
}

// Keyword in bits 0–3, overflow position in bits 4–5: overflow 1 with keyword 9 gives 0x19. The
// result is at most 0x3F, which leaves 255 free to mean an unset `align_self` and bit 7 free for
// the snap-basis mark in `justify_content`.
template <class Keyword>
std::uint8_t align_byte(const flexgrid::Alignment<Keyword>& a) {
  return static_cast<std::uint8_t>(((static_cast<unsigned>(a.overflow) & 3u) << 4) |
                                   (static_cast<unsigned>(a.keyword) & 0xFu));
}

// Keywords past the engine's last (9) and an overflow position of 3 cannot
// come from pack; they decode to the nearest value the engine knows.
template <class Keyword>
flexgrid::Alignment<Keyword> alignment_of(std::uint8_t byte) {
  unsigned overflow = (byte >> 4) & 3u;
  unsigned keyword = byte & 0xFu;
  return flexgrid::Alignment<Keyword>{
      static_cast<flexgrid::OverflowPosition>(overflow == 3 ? 2 : overflow),
      static_cast<Keyword>(keyword > 9 ? 9 : keyword)};
}

// For enums stored in two bits; a value above 3 would lose its upper bits.
template <class E>
unsigned bits_of(E e) {
  return static_cast<unsigned>(e) & 3u;
}

bool is_zero_points(const Length& l) {
  return l == Length::points(0.0f);
}

// The compact form holds everything but these; any of them away from its
// default needs the box.
bool rest_is_default(const FullStyle& full) {
  // Resets the compactly held properties in a copy and compares what remains, so a property added
  // to the full style is covered without a change here. One that gains a compact field must be
  // reset here too, or setting it would still force a box; one reset here without a compact field
  // would be lost silently.
  FullStyle rest = full;
  FullStyle defaults;
  rest.display = defaults.display;
  rest.position = defaults.position;
  rest.flex_direction = defaults.flex_direction;
  rest.flex_wrap = defaults.flex_wrap;
  rest.overflow_x = defaults.overflow_x;
  rest.overflow_y = defaults.overflow_y;
  rest.size = defaults.size;
  rest.min_size = defaults.min_size;
  rest.max_size = defaults.max_size;
  rest.padding = defaults.padding;
  rest.gap = defaults.gap;
  rest.flex_grow = defaults.flex_grow;
  rest.flex_shrink = defaults.flex_shrink;
  rest.flex_basis = defaults.flex_basis;
  rest.align_items = defaults.align_items;
  rest.align_self = defaults.align_self;
  rest.justify_content = defaults.justify_content;
  rest.align_content = defaults.align_content;
  return rest == defaults;
}

// Builds the compact record field by field. `needs_box` is only ever raised: once one value does
// not fit, the compact fields are no longer a faithful copy, and the box has to carry the style.
struct Packer {
  PackedStyle out;
  bool needs_box = false;

  void size(const Length& l, float& value, int field) {
    std::optional<std::uint16_t> unit = size_unit(l);
    if (!unit) {
      needs_box = true;
      // A placeholder; the real length lives in the box.
      unit = PackedStyle::kUnitAuto;
    }
    // Keyword sizes store 0, so that two equal compact styles also match in the byte comparison,
    // whatever value came with the keyword.
    value =
        *unit == PackedStyle::kUnitAuto || *unit == PackedStyle::kUnitMaxContent ? 0.0f : l.value();
    // Two bits per field: a percent min height (field 3) shifts code 1 to 0x40 under mask 0xC0,
    // turning the default units 0x0AAA into 0x0A6A.
    set_units(static_cast<std::uint16_t>(*unit << (2 * field)),
              static_cast<std::uint16_t>(3u << (2 * field)));
  }

  void padding(const Length& l, float& value, int side) {
    // Padding knows just points and percent, so one bit a side is enough, above the twelve size
    // bits: top (side 2) is 0x4000.
    auto bit = static_cast<std::uint16_t>(1u << (12 + side));
    if (l.kind() == Length::Points || l.kind() == Length::Percent) {
      value = l.value();
    } else {
      needs_box = true;
      value = 0.0f;
    }
    set_units(l.kind() == Length::Percent ? bit : 0, bit);
  }

  std::uint16_t gap(const Length& l, std::uint8_t percent_bit) {
    bool percent = l.kind() == Length::Percent;
    // The value is looked at only for points and percent; any other kind needs the box by itself.
    if ((l.kind() != Length::Points && !percent) || !lower16_zero(l.value())) needs_box = true;
    // ORed in, which relies on `display_bits` starting at zero in a new record.
    if (percent) out.display_bits |= percent_bit;
    return l.kind() == Length::Points || percent ? upper16(l.value()) : 0;
  }

  std::uint16_t factor(float v) {
    if (!lower16_zero(v)) needs_box = true;
    return upper16(v);
  }

  void set_units(std::uint16_t bits, std::uint16_t mask) {
    // Clears the field before setting it, since the default code for sizes, auto, is not zero.
    out.units = static_cast<std::uint16_t>((out.units & ~mask) | bits);
  }
};

// The compact fields are all box properties; the grid lists stay default.
template <class Style>
Style expand(const PackedStyle& p) {
  // Meant for a style without a box: with one, the compact fields may hold placeholders or
  // truncated values. Whatever has no compact field keeps the default it is built with here.
  Style s;
  auto unit = [&](int field) { return static_cast<std::uint16_t>((p.units >> (2 * field)) & 3u); };
  s.size = {size_from_unit(unit(0), p.width), size_from_unit(unit(1), p.height)};
  s.min_size = {size_from_unit(unit(2), p.min_width), size_from_unit(unit(3), p.min_height)};
  s.max_size = {size_from_unit(unit(4), p.max_width), size_from_unit(unit(5), p.max_height)};
  auto pad = [&](float v, int side) {
    return (p.units >> (12 + side)) & 1u ? Length::percent(v) : Length::points(v);
  };
  s.padding = {pad(p.padding_left, 0), pad(p.padding_right, 1), pad(p.padding_top, 2),
               pad(p.padding_bottom, 3)};
  auto gap = [&](std::uint16_t bits, std::uint8_t percent_bit) {
    float v = from_upper16(bits);
    return p.display_bits & percent_bit ? Length::percent(v) : Length::points(v);
  };
  s.gap = {gap(p.column_gap, 0x20), gap(p.row_gap, 0x40)};
  s.flex_grow = from_upper16(p.flex_grow);
  s.flex_shrink = from_upper16(p.flex_shrink);
  s.flex_basis = (p.display_bits & kBasisZero) != 0 ? Length::points(0.0f) : Length::auto_();
  s.flex_direction = static_cast<flexgrid::FlexDirection>(p.flex_bits & 3u);
  s.flex_wrap = static_cast<flexgrid::FlexWrap>((p.flex_bits >> 2) & 3u);
  s.overflow_x = static_cast<flexgrid::Overflow>((p.flex_bits >> 4) & 3u);
  s.overflow_y = static_cast<flexgrid::Overflow>((p.flex_bits >> 6) & 3u);
  s.display = display_of(p.display_bits & 7u);
  s.position = static_cast<flexgrid::Position>((p.display_bits >> 3) & 3u);
  s.align_items = alignment_of<flexgrid::ItemAlign>(p.align_items);
  // 255 leaves the optional empty, so the item falls back to its parent's `align_items`.
  if (p.align_self != 255) s.align_self = alignment_of<flexgrid::ItemAlign>(p.align_self);
  // Bit 7 is the snap-basis mark, not part of the alignment.
  s.justify_content = alignment_of<flexgrid::ContentAlign>(p.justify_content & 0x7Fu);
  s.align_content = alignment_of<flexgrid::ContentAlign>(p.align_content);
  return s;
}

}  // namespace

PackedStyle pack_layout_style(FullStyle full) {
  Packer k;
  PackedStyle& p = k.out;
  k.size(full.size.width, p.width, 0);
  k.size(full.size.height, p.height, 1);
  k.size(full.min_size.width, p.min_width, 2);
  k.size(full.min_size.height, p.min_height, 3);
  k.size(full.max_size.width, p.max_width, 4);
  k.size(full.max_size.height, p.max_height, 5);
  k.padding(full.padding.left, p.padding_left, 0);
  k.padding(full.padding.right, p.padding_right, 1);
  k.padding(full.padding.top, p.padding_top, 2);
  k.padding(full.padding.bottom, p.padding_bottom, 3);
  p.column_gap = k.gap(full.gap.width, 0x20);
  p.row_gap = k.gap(full.gap.height, 0x40);
  p.flex_grow = k.factor(full.flex_grow);
  p.flex_shrink = k.factor(full.flex_shrink);

  // A basis of -0.0 goes to the box, because the one-bit mark expands to +0.0 and would drop the
  // sign. An auto basis needs neither mark nor box.
  bool basis_zero = is_zero_points(full.flex_basis) && !std::signbit(full.flex_basis.value());
  if (basis_zero) {
    p.display_bits |= kBasisZero;
  } else if (full.flex_basis.kind() != Length::Auto) {
    k.needs_box = true;
  }

  p.flex_bits =
      static_cast<std::uint8_t>(bits_of(full.flex_direction) | (bits_of(full.flex_wrap) << 2) |
                                (bits_of(full.overflow_x) << 4) | (bits_of(full.overflow_y) << 6));
  std::uint8_t display = display_code(full.display);
  // Keeps the gap percent bits and the basis mark already set above; a plain assignment would
  // erase them.
  p.display_bits =
      static_cast<std::uint8_t>(p.display_bits | display | (bits_of(full.position) << 3));
  p.align_items = align_byte(full.align_items);
  p.align_self = full.align_self ? align_byte(*full.align_self) : 255;
  p.justify_content = align_byte(full.justify_content);
  p.align_content = align_byte(full.align_content);

  // Display code 2 is grid, boxed even when everything else is default.
  if (display == 2 || !rest_is_default(full)) k.needs_box = true;
  // Moves the style away, so every read of `full` has to come before this.
  if (k.needs_box) p.boxed = new FullStyle(std::move(full));
  // `p` is a reference into `k`, so without the move the return would copy, cloning the box just
  // allocated and freeing the first.
  return std::move(p);
}

// The snap-basis mark has no place in the full style: a caller that unpacks and packs again loses
// it unless it restores it, as `rewrite` does.
FullStyle unpack_layout_style(const PackedStyle& packed) {
  if (packed.boxed != nullptr) return *packed.boxed;
  return expand<FullStyle>(packed);
}

flexgrid::BoxStyle unpack_box_style(const PackedStyle& packed) {
  if (packed.boxed != nullptr) return *packed.boxed;
  return expand<flexgrid::BoxStyle>(packed);
}

// Apart from the compact comparison, so that the one most nodes take
// keeps to registers rather than opening the frame a full style needs.
bool boxed_style_eq(const PackedStyle& a, const PackedStyle& b) {
  // At least one side must be boxed; with none, the lines below would dereference a null box.
  // `packed_style_eq` compares two compact styles itself, and checks the snap-basis marks before
  // calling.
  if (a.boxed != nullptr && b.boxed != nullptr) return *a.boxed == *b.boxed;
  const PackedStyle& compact = a.boxed == nullptr ? a : b;
  const FullStyle& boxed = a.boxed == nullptr ? *b.boxed : *a.boxed;
  // The compact fields of the boxed side may be placeholders, so the compact side is expanded
  // rather than the records compared.
  return expand<FullStyle>(compact) == boxed;
}

// The header only forward-declares the full style; creating and deleting one need the complete
// type, so both happen here.
FullStyle* clone_boxed_layout_style(const FullStyle& full) {
  return new FullStyle(full);
}

void drop_boxed_layout_style(FullStyle* full) {
  delete full;
}

namespace {

// The general path: take the full style out (or expand the compact one),
// write it, pack again, and keep the snap-basis mark.
template <class Write>
void rewrite(PackedStyle& style, Write write) {
  // Read first, since packing starts from a fresh record without the mark.
  bool snap = style.snap_basis();
  // Leaves the old box moved-from; the assignment below frees it.
  FullStyle full = style.boxed != nullptr ? std::move(*style.boxed) : expand<FullStyle>(style);
  write(full);
  // Decides afresh whether a box is needed, so a style becomes compact again once the last
  // property that required one is back at its default.
  style = pack_layout_style(std::move(full));
  if (snap) style.justify_content |= PackedStyle::kSnapBasis;
}

// The compact write of a size field, when no box exists and the unit fits.
bool write_compact_size(PackedStyle& style, float& field, int index, Dimension d) {
  // With a box present readers ignore the compact fields, so a write here would have no effect;
  // returning false sends the caller to `rewrite`.
  if (style.boxed != nullptr) return false;
  std::uint16_t unit = 0;
  switch (d.tag) {
    case Dimension::kPoints:
      unit = PackedStyle::kUnitPoints;
      break;
    case Dimension::kPercent:
      unit = PackedStyle::kUnitPercent;
      break;
    case Dimension::kAuto:
      unit = PackedStyle::kUnitAuto;
      break;
    default:
      return false;
  }
  // Zero for auto, as in `Packer::size`, to keep the byte comparison valid.
  field = unit == PackedStyle::kUnitAuto ? 0.0f : d.value;
  auto mask = static_cast<std::uint16_t>(3u << (2 * index));
  // Width (index 0) set to 100 points on a default style turns units 0x0AAA into 0x0AA8.
  style.units = static_cast<std::uint16_t>((style.units & ~mask) | (unit << (2 * index)));
  return true;
}

bool write_compact_padding(PackedStyle& style, float& field, int side, float points) {
  if (style.boxed != nullptr) return false;
  field = points;
  // The side may have been a percentage before; with its bit left set, 8 points would be read as
  // 800 %.
  style.units = static_cast<std::uint16_t>(style.units & ~(1u << (12 + side)));
  return true;
}

}  // namespace

void PackedStyle::set_width(Dimension d) {
  if (!write_compact_size(*this, width, 0, d))
    rewrite(*this, [&](FullStyle& s) { s.size.width = to_length(d); });
}
void PackedStyle::set_height(Dimension d) {
  if (!write_compact_size(*this, height, 1, d))
    rewrite(*this, [&](FullStyle& s) { s.size.height = to_length(d); });
}
void PackedStyle::set_min_width(Dimension d) {
  if (!write_compact_size(*this, min_width, 2, d)) {
    rewrite(*this, [&](FullStyle& s) { s.min_size.width = to_length(d); });
  }
}
void PackedStyle::set_min_height(Dimension d) {
  if (!write_compact_size(*this, min_height, 3, d)) {
    rewrite(*this, [&](FullStyle& s) { s.min_size.height = to_length(d); });
  }
}
void PackedStyle::set_max_width(Dimension d) {
  if (!write_compact_size(*this, max_width, 4, d)) {
    rewrite(*this, [&](FullStyle& s) { s.max_size.width = to_length(d); });
  }
}
void PackedStyle::set_max_height(Dimension d) {
  if (!write_compact_size(*this, max_height, 5, d)) {
    rewrite(*this, [&](FullStyle& s) { s.max_size.height = to_length(d); });
  }
}

// Margins have no compact field, so a margin other than the default leaves the style boxed, and
// later setters then take the general path too.
void PackedStyle::set_margin_left(float v) {
  rewrite(*this, [&](FullStyle& s) { s.margin.left = Length::points(v); });
}
void PackedStyle::set_margin_right(float v) {
  rewrite(*this, [&](FullStyle& s) { s.margin.right = Length::points(v); });
}
void PackedStyle::set_margin_top(float v) {
  rewrite(*this, [&](FullStyle& s) { s.margin.top = Length::points(v); });
}
void PackedStyle::set_margin_bottom(float v) {
  rewrite(*this, [&](FullStyle& s) { s.margin.bottom = Length::points(v); });
}

void PackedStyle::set_padding_left(float v) {
  if (!write_compact_padding(*this, padding_left, 0, v))
    rewrite(*this, [&](FullStyle& s) { s.padding.left = Length::points(v); });
}
void PackedStyle::set_padding_right(float v) {
  if (!write_compact_padding(*this, padding_right, 1, v))
    rewrite(*this, [&](FullStyle& s) { s.padding.right = Length::points(v); });
}
void PackedStyle::set_padding_top(float v) {
  if (!write_compact_padding(*this, padding_top, 2, v))
    rewrite(*this, [&](FullStyle& s) { s.padding.top = Length::points(v); });
}
void PackedStyle::set_padding_bottom(float v) {
  if (!write_compact_padding(*this, padding_bottom, 3, v))
    rewrite(*this, [&](FullStyle& s) { s.padding.bottom = Length::points(v); });
}

// Points and percent can end up compact again after the rewrite; auto has no compact padding form
// and boxes the style.
void PackedStyle::set_padding(Dimension d) {
  rewrite(*this, [&](FullStyle& s) {
    Length l = to_length(d);
    s.padding = {l, l, l, l};
  });
}

void PackedStyle::set_border(float left, float right, float top, float bottom) {
  rewrite(*this, [&](FullStyle& s) {
    s.border = {Length::points(left), Length::points(right), Length::points(top),
                Length::points(bottom)};
  });
}

// Both gaps are replaced as points, dropping earlier percent marks. Gaps of 8 and 12 fit the short
// form (0x4100 and 0x4140); 10.1 does not and boxes the style.
void PackedStyle::set_gap(float columns, float rows) {
  rewrite(*this, [&](FullStyle& s) { s.gap = {Length::points(columns), Length::points(rows)}; });
}

void PackedStyle::set_inset(Dimension left, Dimension right, Dimension top, Dimension bottom) {
  rewrite(*this, [&](FullStyle& s) {
    s.inset = {to_length(left), to_length(right), to_length(top), to_length(bottom)};
    // Setting insets also takes the element out of flow; called before or after `set_relative`,
    // the result is absolute.
    s.position = flexgrid::Position::Absolute;
  });
}

void PackedStyle::set_relative() {
  rewrite(*this, [](FullStyle& s) {
    if (s.position == flexgrid::Position::Static) s.position = flexgrid::Position::Relative;
  });
}

// A grow factor the compact form holds leaves the style compact: the
// shrink factor 1 and the zero basis always fit it.
void PackedStyle::set_flex(float grow) {
  // 1.0 and 0.5 fit the short form; a third (0x3EAAAAAB) does not and takes the path below, which
  // sets the same three properties.
  if (boxed == nullptr && lower16_zero(grow)) {
    flex_grow = upper16(grow);
    flex_shrink = upper16(1.0f);
    display_bits |= kBasisZero;
    return;
  }
  rewrite(*this, [&](FullStyle& s) {
    s.flex_grow = grow;
    s.flex_shrink = 1.0f;
    s.flex_basis = Length::points(0.0f);
  });
}

void PackedStyle::set_flex_shrink(float shrink) {
  // Applies to the shrink factor alone; grow factor and basis stay as they are.
  if (boxed == nullptr && lower16_zero(shrink)) {
    flex_shrink = upper16(shrink);
    return;
  }
  rewrite(*this, [&](FullStyle& s) { s.flex_shrink = shrink; });
}

// No compact field holds a ratio, so both setting and clearing one go through the full style.
void PackedStyle::set_aspect_ratio(std::optional<float> ratio) {
  rewrite(*this, [&](FullStyle& s) { s.aspect_ratio = ratio; });
}

}  // namespace tarn
