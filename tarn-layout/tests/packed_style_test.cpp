/*
 * Checks the 64-byte PackedStyle against flexgrid's FullStyle, from byte layout to ownership of
 * the heap box that holds what the compact fields cannot. Most tests build a style by editing a
 * FullStyle and packing it, or by calling setters, then unpack it or compare raw bytes. Byte
 * comparison works only between unboxed styles, because two equal boxed styles hold different
 * pointers; those go through packed_style_eq or are unpacked first. The remaining tests cover what
 * copies, moves and clones do with the box and how unpacking treats out-of-range bits.
 */
#include "tarn-layout/packed_style.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/flexgrid/style.h"

namespace tarn {
namespace {

using flexgrid::FullStyle;
using flexgrid::Length;

// Copies the object representation, box pointer included, so a difference in any byte shows.
// PackedStyle must be at least 64 bytes for the read to stay inside it.
std::array<unsigned char, 64> bytes_of(const PackedStyle& p) {
  std::array<unsigned char, 64> out;
  std::memcpy(out.data(), &p, 64);
  return out;
}

// Joins two bytes with the lower address as the low half: 0x80 at 54 and 0x3F at 55 give 0x3F80.
// `at` may be 62 at most, since the byte after it is read too.
std::uint16_t u16_at(const PackedStyle& p, std::size_t at) {
  auto b = bytes_of(p);
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(PackedStyle, DefaultBytes) {
  auto b = bytes_of(PackedStyle{});
  // Stops before 54 because the defaults there are not zero: bytes 54 to 57 are 0x80, 0x3F, 0xAA
  // and 0x0A.
  for (std::size_t i = 0; i < 54; ++i)
    EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(u16_at(PackedStyle{}, 54), 0x3F80);
  EXPECT_EQ(u16_at(PackedStyle{}, 56), 0x0AAA);
  EXPECT_EQ(b[58], 0);
  EXPECT_EQ(b[59], 0);
  EXPECT_EQ(b[60], 0);
  EXPECT_EQ(b[61], 255);
  EXPECT_EQ(b[62], 0);
  EXPECT_EQ(b[63], 0);
}

TEST(PackedStyle, DefaultRoundTrips) {
  EXPECT_TRUE(unpack_layout_style(PackedStyle{}) == FullStyle{});
  PackedStyle packed = pack_layout_style(FullStyle{});
  EXPECT_FALSE(packed.is_boxed());
  // Comparable by bytes because neither style is boxed, so both pointers are null.
  EXPECT_EQ(bytes_of(packed), bytes_of(PackedStyle{}));
}

// A change to the engine's default style, whether it stays compact, and the
// compact fields it must leave.
struct PackCase {
  const char* name;
  // Receives a default FullStyle, so a case names just what it changes.
  void (*edit)(FullStyle&);
  bool boxed;
  // Null where the case has no compact field to inspect; the loop tests for that before calling.
  void (*check)(const PackedStyle&);
};

TEST(PackedStyle, PackDecidesBetweenCompactAndBoxed) {
  // Gaps and flex factors stay compact when the low 16 bits of their float are zero. 12.0f is
  // 0x41400000 and is stored as 0x4140; 12.5f is 0x41480000 and fits as well; 12.3f is 0x4144CCCD
  // and would lose its tail, so it boxes. A basis of 0 points has a bit of its own, yet -0 boxes
  // although the two floats compare equal.
  const PackCase cases[] = {
      {"width 100 %", [](FullStyle& s) { s.size.width = Length::percent(1.0f); }, false,
       [](const PackedStyle& p) {
         EXPECT_EQ(p.width, 1.0f);
         // Units are two-bit codes packed side by side: width in bits 0 and 1, height in bits 2
         // and 3, maximum width in bits 8 and 9.
         EXPECT_EQ(p.units & 3, PackedStyle::kUnitPercent);
       }},
      {"height auto", [](FullStyle& s) { s.size.height = Length::auto_(); }, false,
       [](const PackedStyle& p) { EXPECT_EQ((p.units >> 2) & 3, PackedStyle::kUnitAuto); }},
      {"max width max-content", [](FullStyle& s) { s.max_size.width = Length::max_content(); },
       false,
       [](const PackedStyle& p) { EXPECT_EQ((p.units >> 8) & 3, PackedStyle::kUnitMaxContent); }},
      {"gap 12", [](FullStyle& s) { s.gap.width = Length::points(12.0f); }, false,
       [](const PackedStyle& p) { EXPECT_EQ(u16_at(p, 48), 0x4140); }},
      {"gap 12.5", [](FullStyle& s) { s.gap.height = Length::points(12.5f); }, false, nullptr},
      {"gap 12.3", [](FullStyle& s) { s.gap.width = Length::points(12.3f); }, true, nullptr},
      {"percent gap", [](FullStyle& s) { s.gap.height = Length::percent(0.5f); }, false,
       [](const PackedStyle& p) { EXPECT_NE(p.display_bits & 0x40, 0); }},
      {"flex shrink 0", [](FullStyle& s) { s.flex_shrink = 0.0f; }, false, nullptr},
      {"flex grow 0.3", [](FullStyle& s) { s.flex_grow = 0.3f; }, true, nullptr},
      {"basis 0 points", [](FullStyle& s) { s.flex_basis = Length::points(0.0f); }, false,
       [](const PackedStyle& p) { EXPECT_NE(p.display_bits & 0x80, 0); }},
      {"basis -0 points", [](FullStyle& s) { s.flex_basis = Length::points(-0.0f); }, true,
       nullptr},
      {"basis 10 points", [](FullStyle& s) { s.flex_basis = Length::points(10.0f); }, true,
       nullptr},
      {"margin", [](FullStyle& s) { s.margin.top = Length::points(1.0f); }, true, nullptr},
      {"inset", [](FullStyle& s) { s.inset.left = Length::points(0.0f); }, true, nullptr},
      {"border", [](FullStyle& s) { s.border.right = Length::points(1.0f); }, true, nullptr},
      {"aspect ratio", [](FullStyle& s) { s.aspect_ratio = 16.0f / 9.0f; }, true, nullptr},
      {"grid", [](FullStyle& s) { s.display = flexgrid::Display::Grid; }, true,
       [](const PackedStyle& p) { EXPECT_EQ(p.display_bits & 7, 2); }},
      {"min-content width", [](FullStyle& s) { s.size.width = Length::min_content(); }, true,
       nullptr},
      {"auto padding", [](FullStyle& s) { s.padding.left = Length::auto_(); }, true, nullptr},
      {"percent padding", [](FullStyle& s) { s.padding.bottom = Length::percent(0.1f); }, false,
       [](const PackedStyle& p) { EXPECT_EQ(p.units >> 12, 0b1000); }},
      {"absolute, scroll, column",
       [](FullStyle& s) {
         s.position = flexgrid::Position::Absolute;
         // An inset forces a box, as the inset case above shows, so the bits checked below are
         // read from a boxed style.
         s.inset.top = Length::points(4.0f);
         s.overflow_y = flexgrid::Overflow::Scroll;
         s.flex_direction = flexgrid::FlexDirection::Column;
       },
       true,
       [](const PackedStyle& p) {
         // Boxed styles still carry the bits the tree view reads directly.
         EXPECT_EQ((p.display_bits >> 3) & 3, 2);
         // Compared whole, not masked: the value must be 1 + 192 = 193, with no other bit set.
         EXPECT_EQ(p.flex_bits, 1 | (3 << 6));
       }},
      {"align self safe center",
       [](FullStyle& s) {
         // Packs to 0x15: overflow position 1 in bits 4 and 5, keyword 5 in the low four bits.
         s.align_self =
             flexgrid::ItemAlignment{flexgrid::OverflowPosition::Safe, flexgrid::ItemAlign::Center};
       },
       false, [](const PackedStyle& p) { EXPECT_EQ(p.align_self, 0x15); }},
      {"block with its own context", [](FullStyle& s) { s.display = flexgrid::Display::FlowRoot; },
       false, [](const PackedStyle& p) { EXPECT_EQ(p.display_bits & 7, 3); }},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    FullStyle full;
    c.edit(full);
    PackedStyle packed = pack_layout_style(full);
    EXPECT_EQ(packed.is_boxed(), c.boxed);
    if (c.check) c.check(packed);
    // Holds for compact and boxed cases alike: packing may choose either form but must not lose or
    // round a value.
    EXPECT_TRUE(unpack_layout_style(packed) == full);
    // The box properties alone unpack to the full style's.
    EXPECT_TRUE(unpack_box_style(packed) == static_cast<const flexgrid::BoxStyle&>(full));
  }
}

TEST(PackedStyle, SettersMatchTheCompactPath) {
  PackedStyle general;
  general.set_width(Dimension::percent(1.0f));
  FullStyle full;
  full.size.width = Length::percent(1.0f);
  // Equal bytes mean the setter wrote the width and its unit and left the other fields at their
  // defaults.
  EXPECT_EQ(bytes_of(general), bytes_of(pack_layout_style(full)));
  EXPECT_TRUE(unpack_layout_style(general).size.width == Length::percent(1.0f));
}

// set_flex writes the compact fields itself: the bytes are the ones the
// packer makes of the same style, and a factor the compact form cannot
// hold still boxes.
TEST(PackedStyle, FlexSetterMatchesThePacker) {
  struct FlexCase {
    const char* name;
    float grow;
    bool boxed;
  };
  const FlexCase cases[] = {
      {"whole factor", 1.0f, false},
      {"zero", 0.0f, false},
      {"half", 0.5f, false},
      {"factor past the compact precision", 1.1f, true},
  };
  for (const FlexCase& c : cases) {
    SCOPED_TRACE(c.name);
    PackedStyle set;
    set.set_width(Dimension::points(40.0f));
    // Set to 0 first so that set_flex has something to undo: it must bring shrink back to 1.
    set.set_flex_shrink(0.0f);
    set.set_flex(c.grow);
    FullStyle full;
    full.size.width = Length::points(40.0f);
    full.flex_grow = c.grow;
    full.flex_shrink = 1.0f;
    full.flex_basis = Length::points(0.0f);
    const PackedStyle packed = pack_layout_style(full);
    EXPECT_EQ(set.is_boxed(), c.boxed);
    // Used for each case because the boxed one, 1.1f (0x3F8CCCCD), gives each side its own box and
    // so different pointer bytes.
    EXPECT_TRUE(packed_style_eq(set, packed));
    if (!c.boxed) {
      EXPECT_EQ(bytes_of(set), bytes_of(packed));
    }
  }
}

TEST(PackedStyle, SettersBoxOnlyWhileNeeded) {
  PackedStyle p;
  p.set_border(1, 0, 0, 0);
  EXPECT_TRUE(p.is_boxed());
  // A setter called on a boxed style must also write the compact field, which is read directly on
  // the next lines.
  p.set_width(Dimension::points(10.0f));
  EXPECT_TRUE(p.is_boxed());
  EXPECT_EQ(p.width, 10.0f);
  // Clearing the one property that needed the box drops it, and the width set while boxed must
  // survive in the compact fields.
  p.set_border(0, 0, 0, 0);
  EXPECT_FALSE(p.is_boxed());
  EXPECT_EQ(p.width, 10.0f);

  p.set_aspect_ratio(16.0f / 9.0f);
  EXPECT_TRUE(p.is_boxed());
  p.set_aspect_ratio(std::nullopt);
  EXPECT_FALSE(p.is_boxed());
}

// The mark is a bit inside justify_content, so a setter that rebuilds the style must carry it
// over. The list mixes setters that stay compact, such as the width, with ones that box, such as
// the margin.
TEST(PackedStyle, SnapBasisSurvivesEverySetter) {
  using Setter = void (*)(PackedStyle&);
  const Setter setters[] = {
      [](PackedStyle& p) { p.set_width(Dimension::points(3)); },
      [](PackedStyle& p) { p.set_margin_left(2); },
      [](PackedStyle& p) { p.set_padding(Dimension::percent(0.1f)); },
      [](PackedStyle& p) { p.set_gap(4, 4); },
      [](PackedStyle& p) { p.set_flex(2); },
      [](PackedStyle& p) { p.set_flex_shrink(0.3f); },
      [](PackedStyle& p) {
        p.set_inset(Dimension::automatic(), Dimension::points(1), Dimension::automatic(),
                    Dimension::automatic());
      },
  };
  // The unmarked round catches a setter that would turn the bit on by itself.
  for (bool mark : {true, false}) {
    for (Setter set : setters) {
      PackedStyle p;
      if (mark) p.justify_content |= PackedStyle::kSnapBasis;
      set(p);
      EXPECT_EQ(p.snap_basis(), mark);
    }
  }
}

TEST(PackedStyle, FlexAndInsetSetters) {
  PackedStyle p;
  p.set_flex_shrink(0.0f);
  p.set_flex(2.0f);
  FullStyle s = unpack_layout_style(p);
  EXPECT_EQ(s.flex_grow, 2.0f);
  EXPECT_EQ(s.flex_shrink, 1.0f);
  EXPECT_TRUE(s.flex_basis == Length::points(0.0f));

  // Also makes the box absolute, with no separate call for the position. The second argument is
  // the right side and the third is the top.
  p.set_inset(Dimension::points(1), Dimension::automatic(), Dimension::percent(0.5f),
              Dimension::automatic());
  s = unpack_layout_style(p);
  EXPECT_EQ(s.position, flexgrid::Position::Absolute);
  EXPECT_TRUE(s.inset.right == Length::auto_());
  EXPECT_TRUE(s.inset.top == Length::percent(0.5f));
}

// A relative box takes its absolute descendants in; an absolute one
// already does and stays absolute.
TEST(PackedStyle, RelativeMakesAContainingBlock) {
  PackedStyle p;
  p.set_relative();
  EXPECT_EQ(unpack_layout_style(p).position, flexgrid::Position::Relative);
  PackedStyle absolute;
  // Used here for its side effect of making the style absolute, which set_relative must then leave
  // alone.
  absolute.set_inset(Dimension::points(0), Dimension::automatic(), Dimension::points(0),
                     Dimension::automatic());
  absolute.set_relative();
  EXPECT_EQ(unpack_layout_style(absolute).position, flexgrid::Position::Absolute);
}

TEST(PackedStyle, Equality) {
  PackedStyle a;
  PackedStyle b;
  a.set_padding_left(0.0f);
  b.set_padding_left(-0.0f);
  EXPECT_FALSE(packed_style_eq(a, b));  // compact: compared by bits

  PackedStyle boxed_a = a;
  PackedStyle boxed_b = a;
  // Each copy gets its own box, so equality has to compare what the boxes hold and not their
  // addresses.
  boxed_a.set_margin_top(5);
  boxed_b.set_margin_top(5);
  EXPECT_TRUE(packed_style_eq(boxed_a, boxed_b));
  boxed_b.set_margin_top(6);
  EXPECT_FALSE(packed_style_eq(boxed_a, boxed_b));

  // One side boxed: the compact side is expanded first.
  FullStyle full;
  full.size.width = Length::points(10);
  PackedStyle compact = pack_layout_style(full);
  PackedStyle forced = compact;
  // Assigned by hand because a width of 10 points packs compactly, so packing would not produce a
  // boxed twin of the same style.
  forced.boxed = new FullStyle(full);
  EXPECT_TRUE(packed_style_eq(compact, forced));
  EXPECT_TRUE(packed_style_eq(forced, compact));

  PackedStyle grid = pack_layout_style([] {
    FullStyle g;
    g.display = flexgrid::Display::Grid;
    return g;
  }());
  EXPECT_FALSE(packed_style_eq(grid, PackedStyle{}));

  PackedStyle snapped;
  // The mark counts in equality: two styles that differ in nothing else are unequal.
  snapped.justify_content |= PackedStyle::kSnapBasis;
  EXPECT_FALSE(packed_style_eq(snapped, PackedStyle{}));
}

TEST(PackedStyle, CloneOwnsItsBox) {
  PackedStyle original;
  original.set_margin_left(3);
  PackedStyle copy = original.clone();
  ASSERT_TRUE(copy.is_boxed());
  EXPECT_NE(copy.boxed, original.boxed);
  // Replaces the original's box, so the margin of 3 read next must come from the copy's own.
  original = PackedStyle{};
  EXPECT_TRUE(unpack_layout_style(copy).margin.left == Length::points(3));
}

// Copying and moving name every field: a byte pattern unlike any default
// shows one left out.
TEST(PackedStyle, CopyAndMoveKeepEveryByte) {
  PackedStyle original;
  std::array<unsigned char, 64> pattern;
  // Gives the bytes 0x11 to 0x50, each distinct and nonzero, so a skipped or swapped field cannot
  // match by chance.
  for (std::size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<unsigned char>(0x11 + i);
  std::memcpy(static_cast<void*>(&original), pattern.data(), pattern.size());
  // The pattern also filled the box pointer with a meaningless address; it must be null before
  // anything copies, moves or destroys this object.
  original.boxed = nullptr;
  const std::array<unsigned char, 64> expected = bytes_of(original);

  const PackedStyle copy = original;
  EXPECT_EQ(bytes_of(copy), expected);
  PackedStyle moved = std::move(original);
  EXPECT_EQ(bytes_of(moved), expected);
  EXPECT_FALSE(original.is_boxed());
  // Exercises copy assignment, which the two constructions above do not reach.
  const PackedStyle copied_over = [&] {
    PackedStyle p;
    p = moved;
    return p;
  }();
  EXPECT_EQ(bytes_of(copied_over), expected);
}

TEST(PackedStyle, MoveTakesTheBox) {
  PackedStyle original;
  original.set_margin_left(3);
  flexgrid::FullStyle* const box = original.boxed;
  ASSERT_NE(box, nullptr);
  PackedStyle moved = std::move(original);
  EXPECT_EQ(moved.boxed, box);
  // The source must give up its pointer, or two styles would own one box.
  EXPECT_FALSE(original.is_boxed());
  PackedStyle copy = moved;
  ASSERT_TRUE(copy.is_boxed());
  EXPECT_NE(copy.boxed, box);
  EXPECT_TRUE(unpack_layout_style(copy).margin.left == Length::points(3));
}

TEST(PackedStyle, UnpackClampsOutOfRangeAlignment) {
  PackedStyle p;
  // Neither half names a valid value: the overflow position falls to Unsafe and the keyword 15
  // comes down to 9, so the unpacked enums stay in range.
  p.align_items = 0x3F;  // overflow position 3, keyword 15
  flexgrid::ItemAlignment a = unpack_layout_style(p).align_items;
  EXPECT_EQ(a.overflow, flexgrid::OverflowPosition::Unsafe);
  EXPECT_EQ(static_cast<int>(a.keyword), 9);
}

}  // namespace
}  // namespace tarn
