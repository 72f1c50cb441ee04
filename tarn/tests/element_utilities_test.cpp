/*
 * Checks small layout and paint helpers of the element layer through direct calls, with no runtime
 * and no painted frame. The cases lean on the edges: limits given the wrong way round, a shared
 * record, an open inset, a node without a parent, a removed slot. Each test builds its own input,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarn-text/layout/glyph_quad.h"
#include "tarn/el/commit_helpers.h"
#include "tarn/el/el.h"
#include "tarn/el/paint_helpers.h"
#include "tarn/el/scroll_box.h"

namespace tarn {
namespace {

TEST(ScrollBoxLines, HeightsInWholeLines) {
  // Zero lines count as one, and a maximum below the minimum is raised to it. At 30 a line, {0, 0}
  // gives 30 and 30, {3, 2} gives 90 and 90, and {2, 5} gives 60 and 150.
  struct Case {
    std::uint32_t min, max;
    float min_height, max_height;
  } cases[] = {{0, 0, 30, 30}, {3, 2, 90, 90}, {2, 5, 60, 150}};
  for (const Case& c : cases) {
    El text = el::text("line");
    text.text_mut().style.size = 20;  // 1.5 x 20 per line
    El box = scroll_box_lines(std::move(text), c.min, c.max);
    EXPECT_EQ(box.key_text, "scroll");
    EXPECT_EQ(box.style.min_height, c.min_height) << c.min << "," << c.max;
    EXPECT_EQ(box.style.max_height, c.max_height) << c.min << "," << c.max;
    EXPECT_EQ(box.children_list.size(), 1u);
    EXPECT_TRUE(box.semantics);
  }
}

TEST(DecorSetBorderColor, ASharedDecorIsCopiedOnlyOnChange) {
  std::optional<base::Rc<Decor>> holder = base::Rc<Decor>::make();
  holder->make_mut().border_color = Color{1, 0, 0, 1};
  // A second holder makes the record shared, so a change has to copy it first. Comparing the
  // pointers afterwards tells whether a copy was made.
  base::Rc<Decor> other = *holder;
  decor_set_border_color(holder, Color{1, 0, 0, 1});
  EXPECT_TRUE(base::Rc<Decor>::ptr_eq(*holder, other));
  decor_set_border_color(holder, Color{0, 1, 0, 1});
  EXPECT_FALSE(base::Rc<Decor>::ptr_eq(*holder, other));
  EXPECT_EQ(other->border_color, (Color{1, 0, 0, 1}));
  std::optional<base::Rc<Decor>> none;
  decor_set_border_color(none, Color{});
  EXPECT_FALSE(none) << "the default colour needs no record";
  // NaN differs even from itself, so the comparison that spared the record for the default colour
  // cannot succeed and a record is made.
  decor_set_border_color(none, Color{NAN, 0, 0, 0});
  EXPECT_TRUE(none) << "NaN never counts as equal";
}

TEST(ChildAvailableExtent, Cases) {
  ChildMeasureContext cx{.outer = 100, .inner = 80, .fixed_sum = 50, .distribute = true};
  // With one of the two opposite insets left automatic nothing bounds the child, hence the
  // infinite extent.
  El open_bottom = El{}.inset(Dimension::automatic(), Dimension::automatic(), Dimension::points(10),
                              Dimension::automatic());
  EXPECT_TRUE(std::isinf(child_available_extent(cx, open_bottom)));
  // Two set insets are taken from the outer extent, not the inner one: 100 - 10 - 20 = 70.
  El both = El{}.inset(Dimension::automatic(), Dimension::automatic(), Dimension::points(10),
                       Dimension::points(20));
  EXPECT_EQ(child_available_extent(cx, both), 70.0f);
  El fixed = El{}.height(Dimension::points(30));
  EXPECT_EQ(child_available_extent(cx, fixed), 60.0f) << "80 - (50 - 30)";
  // Without distribution the fixed sizes of the siblings no longer count, and the child gets the
  // whole inner extent.
  cx.distribute = false;
  EXPECT_EQ(child_available_extent(cx, fixed), 80.0f);
  // 10 - 90 would be -80; the result stops at 0.
  cx = {.outer = 10, .inner = 10, .fixed_sum = 90, .distribute = true};
  EXPECT_EQ(child_available_extent(cx, El{}), 0.0f);
}

TEST(AncestorChain, Walk) {
  // Each link pairs a flag for having a parent with that parent's index. From 2 the walk goes to 1
  // and then 0, where the false flag ends it, although the index stored there is also 0.
  std::vector<ParentLink> links{{false, 0}, {true, 0}, {true, 1}};
  EXPECT_EQ(ancestor_chain(2, links), (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(ancestor_chain(0, links), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(ancestor_chain(std::nullopt, links).empty());
}

TEST(TapeSlotsRemap, RemovesAndMoves) {
  std::unordered_map<std::uint64_t, std::uint32_t> table{{10, 0}, {11, 1}, {12, 2}};
  // Indexed by the old slot, holding the new one: key 10 moves from 0 to 2, key 12 from 2 to 0,
  // and key 11 goes with slot 1.
  std::vector<std::uint32_t> map{2, kRemovedSlot, 0};
  tape_slots_remap(table, map);
  EXPECT_EQ(table, (std::unordered_map<std::uint64_t, std::uint32_t>{{10, 2}, {12, 0}}));
}

TEST(VisibleRunInstances, OnlyGlyphsInsideTheBand) {
  std::vector<GlyphQuad> glyphs(3);
  glyphs[0].y = 0;
  glyphs[1].y = 40;
  glyphs[2].y = 100;
  for (GlyphQuad& g : glyphs)
    g.height = 10;
  std::vector<Instance> out = visible_run_instances(
      glyphs, {20, 30}, 2.0f, {Color{1, 1, 1, 0.5f}, false}, kUnboundedClip, ClipFade{});
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
}  // namespace tarn
