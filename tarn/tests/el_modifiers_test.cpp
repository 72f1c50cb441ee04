/*
 * Checks where chained modifiers leave their values: in the element's layout style, in its own
 * fields or in one of its side records. Style values are read through full(), so that one set of
 * assertions fits the packed and the boxed form. A side record sits behind a slot that may be
 * empty, hence the pattern of one dereference for the slot and an arrow for the record. The last
 * test covers the build record, which is ambient state held for the life of a scope object.
 */
#include <gtest/gtest.h>

#include "platform/flexgrid/style.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/icon/records.h"
#include "tarn/el/build_record.h"
#include "tarn/el/el.h"

namespace tarn {
namespace {

// Unpacking gives the complete style whichever form the element holds, so callers need not ask
// whether it was boxed.
flexgrid::FullStyle full(const El& e) {
  return unpack_layout_style(e.style);
}

TEST(LayoutModifiers, WriteTheStyleWhetherOrNotItIsBoxed) {
  using flexgrid::Length;
  // Margins box the style; direction and alignment set before or after
  // must land in the box as well.
  const El before = El{}.column().align_items(CrossAlign::Center).margin_top(-2);
  // In `before` the box comes last and must take over the direction and alignment already set. In
  // `after` the box is there first and the later modifiers must write into it. Both have to unpack
  // to the same values.
  const El after = El{}.margin_top(-2).column().align_items(CrossAlign::Center);
  for (const El* e : {&before, &after}) {
    const flexgrid::FullStyle s = full(*e);
    EXPECT_EQ(s.flex_direction, flexgrid::FlexDirection::Column);
    EXPECT_EQ(s.align_items.keyword, flexgrid::ItemAlign::Center);
    EXPECT_EQ(s.margin.top, Length::points(-2));
  }
  // The uniform padding comes first and padding_top then overrides a single edge: left stays at 4
  // while top becomes 6.
  const flexgrid::FullStyle s = full(El{}.padding(4)
                                         .padding_top(6)
                                         .margin_left(-3)
                                         .margin_right(5)
                                         .margin_bottom(1)
                                         .max_width(Dimension::points(368))
                                         .aspect_ratio(1.5f)
                                         .justify_content(MainAlign::SpaceBetween)
                                         .grow(2));
  EXPECT_EQ(s.padding.left, Length::points(4));
  EXPECT_EQ(s.padding.top, Length::points(6));
  EXPECT_EQ(s.margin.left, Length::points(-3));
  EXPECT_EQ(s.margin.right, Length::points(5));
  EXPECT_EQ(s.margin.bottom, Length::points(1));
  EXPECT_EQ(s.max_size.width, Length::points(368));
  EXPECT_EQ(s.aspect_ratio, 1.5f);
  EXPECT_EQ(s.justify_content.keyword, flexgrid::ContentAlign::SpaceBetween);
  EXPECT_EQ(s.flex_grow, 2.0f);
  // With an auto basis, growing shares out only the space left beyond the element's own size. The
  // CSS shorthand `flex: 2` would set a zero basis and so disregard that size.
  EXPECT_TRUE(s.flex_basis.is_auto()) << "growing keeps the element's own size as its basis";
}

TEST(LayoutModifiers, AVerticalScrollContainerClipsAcrossAndScrollsAlong) {
  const El e = El{}.scroll_vertical();
  EXPECT_EQ(full(e).overflow_x, flexgrid::Overflow::Hidden);
  EXPECT_EQ(full(e).overflow_y, flexgrid::Overflow::Scroll);
  // The same modifier also writes the semantics record, so scrolling is known outside the layout
  // style as well.
  EXPECT_EQ((*e.semantics)->scroll, ScrollSetting::Scrolls);
}

TEST(PopupModifiers, AnchorMarkAndHoldFocus) {
  PresenceDesc presence;
  presence.exit_flag = true;
  const El e = El{}.anchor_to(AnchorSpec{.key = "trigger", .side = AnchorSide::Top, .gap = 6})
                   .mark_popup()
                   .presence(presence)
                   .owner("trigger")
                   .modal()
                   .focus_return("trigger")
                   .decorative();
  EXPECT_EQ(full(e).position, flexgrid::Position::Absolute);
  EXPECT_EQ((*e.extras)->anchor->key, "trigger");
  EXPECT_EQ((*e.extras)->anchor->side, AnchorSide::Top);
  EXPECT_NE(e.flags & El::kPopup, 0);
  // Fatal on failure, because the next line dereferences the presence slot.
  ASSERT_TRUE((*e.semantics)->presence);
  EXPECT_TRUE((*e.semantics)->presence->exit_flag);
  // Behaviour is a shared record nested in Semantics. The arrow binds first and reaches the
  // `behaviour` slot; the two leading stars then open that slot and its pointer.
  const Behaviour& b = **(*e.semantics)->behaviour;
  // owner() leaves its key in behaviour_text. The anchor's key and focus_return are separate
  // fields that merely hold the same word here.
  EXPECT_EQ(b.behaviour_text, "trigger");
  EXPECT_EQ(b.modal, 1);
  EXPECT_EQ(b.focus_return, "trigger");
  EXPECT_EQ((*e.semantics)->decorative, 1);
  const El focus = El{}.autofocus();
  EXPECT_EQ((*(*focus.semantics)->behaviour)->focus_target, 1);
}

TEST(FillModifiers, HoverAndPressFillsTrackThePointer) {
  const Color hover{0, 0, 0, 0.07f};
  const Color press{0, 0, 0, 0.05f};
  const El e = El{}.hover_fill(hover).press_fill(press).opacity(0.5f);
  EXPECT_EQ((*e.decor)->hover_fill, hover);
  EXPECT_EQ((*e.decor)->press_fill, press);
  // The two fills live in Decor, but the switch for following the pointer lives in Visual, so
  // these modifiers have to touch both records.
  EXPECT_EQ((*e.visual)->hover_tracking, 1);
  // Opacity is kept in the element itself, so it needs no side record.
  EXPECT_EQ(e.aux_factor, 0.5f);
}

// Side records are shared and copied on write: the element that changes
// one gets its own, and holders of the old one see no change.
TEST(CopyOnWrite, ModifiersCopySharedRecordsAndCutWeakHolders) {
  const El base = el::text("a").color(Color{1, 0, 0, 1});
  El copy = base;
  // The move only makes `copy` an rvalue. Its text record is still shared with `base`, so color()
  // has to clone the record before writing.
  copy = std::move(copy).color(Color{0, 1, 0, 1});
  EXPECT_EQ((*base.text)->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ((*copy.text)->color, (Color{0, 1, 0, 1}));

  El held = el::text("b");
  // Here `held` is the one strong holder, so sharing alone would not force a new record. The live
  // weak reference does: a write in place would show the new colour through it.
  const base::Weak<TextSpec> weak = held.text->downgrade();
  held = std::move(held).color(Color{0, 0, 1, 1});
  EXPECT_FALSE(weak.upgrade()) << "the weak holder no longer reaches the record";

  const El plain = El{}.text_style(el::TextStyle{0, 20, 700});
  EXPECT_FALSE(plain.text) << "no text, nothing to style";

  static constexpr icon::IconSource kIcon{"dot", "<circle r=\"2\"/>", 16};
  // With no text record to colour, color() goes to the icon's tint and sets tint_set along with
  // it.
  const El icon = El{}.icon(kIcon).color(Color{0, 0, 1, 1});
  EXPECT_EQ((*icon.visual)->tint, (Color{0, 0, 1, 1}));
  EXPECT_EQ((*icon.visual)->tint_set, 1);
}

TEST(TextStyle, ALineHeightInPointsBecomesTheTextsFactor) {
  const El e = el::text("x").text_style(el::TextStyle{0, 13, 400, 20});
  // The record keeps line height as a multiple of the font size: 20 points at size 13 gives about
  // 1.54. When the preset names no line height, the default factor of 1.5 stays.
  EXPECT_FLOAT_EQ((*e.text)->line_height, 20.0f / 13.0f);
  const El kept = el::text("x").text_style(el::TextStyle{0, 13, 400});
  EXPECT_FLOAT_EQ((*kept.text)->line_height, 1.5f);
}

TEST(BuildRecord, HoldsForOneBuildAndDefaultsOutsideAWindow) {
  EXPECT_FALSE(el::build_record().window_frame);
  EXPECT_EQ(el::build_record().window_id, 0u);
  {
    // The scope must be a named local. An unnamed temporary would be destroyed at the end of its
    // statement, and the checks below would read the defaults again.
    const el::BuildRecordScope scope(
        {.window_frame = true, .scroll_bar_mode = el::ScrollBarMode::Always, .window_id = 9});
    EXPECT_EQ(el::build_record().window_id, 9u);
    EXPECT_EQ(el::build_record().scroll_bar_mode, el::ScrollBarMode::Always);
  }
  EXPECT_EQ(el::build_record().window_id, 0u);
}

}  // namespace
}  // namespace tarn
