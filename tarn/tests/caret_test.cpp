// The caret of an edited field in real frames: where it is drawn, how an
// edit keeps it in view inside a scroll container, and what the frame
// tracks of it; and what a single, double or triple press selects.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/field/press_units.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/interaction/physical_key.h"
#include "tarn/runtime/queries/caret_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

TEST(PressUnits, SingleDoubleAndTriplePresses) {
  using U = SelectionUnit;
  struct Case {
    std::string_view text;
    std::uint64_t offset;
    U unit;
    ByteOffsets range;
  };
  const Case cases[] = {
      {"ab cd", 4, U::Word, {3, 5}},            // the last character of the second word
      {"ab cd", 2, U::Word, {2, 3}},            // the space alone
      {"ab cd", 99, U::Word, {3, 5}},           // beyond the text: the last word
      {"ab cd\nef", 5, U::Word, {3, 5}},        // on the line break: the line's last word
      {"ab cd\r\nef", 5, U::Word, {3, 5}},      // the same before a CR LF
      {"ab\ncd\nef", 4, U::Paragraph, {3, 6}},  // the middle line with its break
      {"ab\ncd\nef", 7, U::Paragraph, {6, 8}},  // the last line to the end
      {"ab\ncd\nef", 4, U::Character, {4, 4}},
      {"h\xc3\xa9llo", 2, U::Character, {1, 1}},  // inside "é": its start
      {"", 0, U::Word, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unit_range_in_text(c.text, c.offset, c.unit), c.range)
        << '"' << c.text << "\" at " << c.offset << " unit " << static_cast<int>(c.unit);
}

TEST(PressUnits, AWordLeavesOutTheRangesACopyLeavesOutAtItsEnds) {
  const auto node_with = [](std::string text, std::vector<ByteSpan> excluded) {
    TextExtras extras;
    extras.copy_excluded = std::move(excluded);
    TextSpec spec;
    spec.text = std::move(text);
    spec.extras = base::Rc<TextExtras>::make(std::move(extras));
    RetainedNode node;
    node.text = base::Rc<TextSpec>::make(std::move(spec));
    return node;
  };
  // "@ann" begins with a one-byte decoration the copy leaves out.
  EXPECT_EQ(unit_range_at(node_with("hi @ann", {{3, 4}}), 5, SelectionUnit::Word),
            (ByteOffsets{4, 7}));
  // A word excluded whole keeps its range.
  EXPECT_EQ(unit_range_at(node_with("hi ann", {{3, 6}}), 4, SelectionUnit::Word),
            (ByteOffsets{3, 6}));
  // Paragraphs are not trimmed.
  EXPECT_EQ(unit_range_at(node_with("@ann", {{0, 1}}), 2, SelectionUnit::Paragraph),
            (ByteOffsets{0, 4}));
}

constexpr float kListTop = 100.0f;
constexpr float kPad = 300.0f;

// Below a 100-point band, a scroll container "list" `view` points high
// with reveal margin 24 holds 300 points of padding and then a field of
// `lines` lines.
struct FieldInList {
  struct App {
    EditBuffer notes;
  };

  FieldInList(float v, int lines) : view(v), hooks(testing::ScriptedHooks::of(app)) {
    std::string text = "line";
    for (int i = 1; i < lines; ++i)
      text += "\nline";
    app.notes = EditBuffer(std::string_view(text));
    hooks.on_view = [this] { return tree(); };
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 600});
  }

  El tree() const {
    El list = El{}.key("list")
                  .column()
                  .height(Dimension::points(view))
                  .flex_shrink(0.0f)
                  .scroll_vertical()
                  .clip();
    list.semantics_mut().reveal_margin = 24.0f;
    list = std::move(list)
               .child(El{}.key("pad").height(Dimension::points(kPad)).flex_shrink(0.0f))
               .child(build_text_input_element(app.notes, {0, 13.0f, 400.0f})
                          .key("notes")
                          .focusable(true)
                          .text_area_field()
                          .width(Dimension::points(200))
                          .flex_shrink(0.0f)
                          .field_buffer([](App& a) -> EditBuffer& { return a.notes; }));
    return El{}
        .column()
        .child(El{}.key("band").height(Dimension::points(kListTop)).flex_shrink(0.0f))
        .child(std::move(list));
  }

  Runtime& rt() { return run->runtime(); }
  std::uint32_t index_of(std::string_view key) { return test::node_index(rt(), key); }
  double offset() { return rt().scroll.states.find(rt().tree.nodes[index_of("list")].node_id)->y; }
  std::optional<CaretBox> caret() { return caret_rect(caret_records(rt()), index_of("notes")); }

  void press(PhysicalKey physical, Key key) {
    KeyHeader header;
    header.pressed = 1;
    header.physical = static_cast<std::uint8_t>(physical);
    ASSERT_TRUE(key_entry(key_entry_records(rt()), header, KeyEvent{std::move(key)}));
    run->frame();
  }
  void tab() { press(PhysicalKey::Tab, Key::named(Key::Kind::Tab)); }
  void type(std::string text) { press(PhysicalKey::KeyX, Key::text_key(std::move(text))); }

  float view;
  App app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

// Tab brings a field taller than the view in by its bottom; an edit at its
// start, above the view, moves the list back by as little as shows the
// caret with the list's margin, cut to half the room the caret leaves: 24
// points in a 100-point view, 5 points in a 26-point view for a 16-point
// caret.
TEST(CaretInView, AnEditShowsTheCaretWithTheContainersMargin) {
  for (const float view : {100.0f, 26.0f}) {
    SCOPED_TRACE(view);
    FieldInList f(view, 12);
    f.tab();
    ASSERT_EQ(f.rt().focus_state.focus.focused_key, f.rt().tree.nodes[f.index_of("notes")].path);
    f.app.notes.set_caret(0);
    const double before = f.offset();
    f.type("s");
    ASSERT_TRUE(f.app.notes.text.view().starts_with("sline"));
    const std::optional<CaretBox> caret = f.caret();
    ASSERT_TRUE(caret);
    const float s = (*caret)[3];
    ASSERT_FLOAT_EQ(s, 16.0f) << "the caret is a line high";
    const float margin = std::min(24.0f, (view - s) * 0.5f);
    EXPECT_LT(f.offset(), before);
    EXPECT_NEAR((*caret)[1], kListTop + margin, 0.01f);
  }
}

TEST(CaretInView, ACaretInViewMovesNothing) {
  FieldInList f(400.0f, 2);
  f.tab();
  f.app.notes.set_caret(0);
  const double before = f.offset();
  f.type("s");
  EXPECT_EQ(f.app.notes.text.view(), "sline\nline");
  EXPECT_EQ(f.offset(), before);
}

// The frame tracks the first caret: none before the field takes focus, the
// field's caret after, unchanged while nothing moves it.
TEST(CaretTracking, TheFrameTracksTheFocusedFieldsCaret) {
  FieldInList f(400.0f, 2);
  EXPECT_FALSE(f.rt().caret.tracked);
  f.tab();
  ASSERT_TRUE(f.rt().caret.tracked);
  EXPECT_EQ(f.rt().caret.tracked->path, f.rt().tree.nodes[f.index_of("notes")].path);
  EXPECT_EQ(f.rt().caret.tracked->rect, *f.caret());
  EXPECT_FALSE(track_caret(caret_records(f.rt()), f.rt().caret)) << "nothing moved";
  const CaretBox before = f.rt().caret.tracked->rect;
  f.type("s");
  ASSERT_TRUE(f.rt().caret.tracked);
  EXPECT_GT(f.rt().caret.tracked->rect[0], before[0]) << "typing moves the caret right";
}

// Tracking reports a change, and takes the caret, whenever the path, the
// box or the presence of the caret differ from the record's.
TEST(CaretTracking, ARecordThatDiffersTakesTheCaret) {
  FieldInList f(400.0f, 2);
  CaretRecord stale{TrackedCaret{"gone", {1.0f, 2.0f, 3.0f, 4.0f}}};
  EXPECT_TRUE(track_caret(caret_records(f.rt()), stale)) << "the caret went away";
  EXPECT_FALSE(stale.tracked);
  EXPECT_FALSE(track_caret(caret_records(f.rt()), stale)) << "still none";
  f.tab();
  const TrackedCaret now = *f.rt().caret.tracked;
  const struct {
    const char* name;
    std::optional<TrackedCaret> held;
  } cases[] = {
      {"none", std::nullopt},
      {"another path", TrackedCaret{"elsewhere", now.rect}},
      {"another box", TrackedCaret{now.path, {now.rect[0] + 1.0f, now.rect[1], 1.0f, 1.0f}}},
  };
  for (const auto& c : cases) {
    CaretRecord record{c.held};
    EXPECT_TRUE(track_caret(caret_records(f.rt()), record)) << c.name;
    EXPECT_EQ(record.tracked, now) << c.name;
    EXPECT_FALSE(track_caret(caret_records(f.rt()), record)) << c.name;
  }
}

// A field in the second row of a growth list, under a row that can be
// added above it and grows in from nothing.
struct FieldUnderGrowingRow {
  struct App {
    EditBuffer notes{std::string_view("note")};
    bool above = false;
  };

  FieldUnderGrowingRow() : hooks(testing::ScriptedHooks::of(app)) {
    hooks.on_view = [this] { return tree(); };
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 600});
  }

  static El row(std::string key, float h) {
    return El{}
        .key(std::move(key))
        .width(Dimension::points(200))
        .height(Dimension::points(h))
        .flex_shrink(0.0f);
  }

  El tree() const {
    El list = El{}.key("list").column().growth(GrowthSpec{}).width(Dimension::points(200));
    list = std::move(list).child(row("first", 30));
    if (app.above) list = std::move(list).child(row("above", 80));
    list = std::move(list).child(
        row("field-row", 40)
            .child(build_text_input_element(app.notes, {0, 13.0f, 400.0f})
                       .key("notes")
                       .focusable(true)
                       .width(Dimension::points(200))
                       .field_buffer([](App& a) -> EditBuffer& { return a.notes; })));
    return El{}
        .column()
        .child(El{}.key("band").height(Dimension::points(kListTop)).flex_shrink(0.0f))
        .child(std::move(list));
  }

  Runtime& rt() { return run->runtime(); }
  std::uint32_t index_of(std::string_view key) { return test::node_index(rt(), key); }
  float painted_top(std::string_view key) { return rt().paint.painted[index_of(key)].rect.y; }
  float shown_height(std::string_view key) {
    return rt().motion.growth_followers.at(rt().tree.nodes[index_of(key)].node_id).position;
  }
  // The caret's top below the top of the row the field is drawn in.
  float caret_below_row() {
    const std::optional<CaretBox> caret = caret_rect(caret_records(rt()), index_of("notes"));
    EXPECT_TRUE(caret);
    return caret ? (*caret)[1] - painted_top("field-row") : -1.0f;
  }

  App app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

// A row added above the field's row grows in, so the field's row slides
// down with it: the caret is where the row is drawn while it slides and
// once it has settled, not where the layout already puts it.
TEST(CaretRect, FollowsARowThatARowGrowingAboveItMoves) {
  FieldUnderGrowingRow f;
  KeyHeader tab;
  tab.pressed = 1;
  tab.physical = static_cast<std::uint8_t>(PhysicalKey::Tab);
  ASSERT_TRUE(key_entry(key_entry_records(f.rt()), tab, KeyEvent{Key::named(Key::Kind::Tab)}));
  f.run->frame();
  ASSERT_EQ(f.rt().focus_state.focus.focused_key, f.rt().tree.nodes[f.index_of("notes")].path);
  const float rest_top = f.painted_top("field-row");
  const float below = f.caret_below_row();
  ASSERT_GE(below, 0.0f);
  ASSERT_LT(below, 40.0f);

  f.app.above = true;
  f.rt().commit.dirty = 1;
  f.run->frame(0.05);
  const float shown = f.shown_height("above");
  ASSERT_GT(shown, 1.0f) << "the new row has begun to grow";
  ASSERT_LT(shown, 79.0f) << "and has not arrived";
  ASSERT_EQ(f.rt().tree.nodes[f.index_of("field-row")].laid_rect[1], rest_top + 80.0f)
      << "the layout holds the row where it ends";
  // The row is drawn below the first row and the growing one at its shown
  // height.
  const float row_top = kListTop + 30.0f + shown;
  const std::optional<CaretBox> mid = caret_rect(caret_records(f.rt()), f.index_of("notes"));
  ASSERT_TRUE(mid);
  EXPECT_NEAR((*mid)[1] - row_top, below, 0.01f) << "mid-growth";
  ASSERT_TRUE(f.rt().caret.tracked);
  EXPECT_EQ(f.rt().caret.tracked->rect, *mid) << "the frame tracks it there";

  for (int i = 0; i < 120; ++i)
    f.run->frame(1.0 / 60.0);
  ASSERT_NEAR(f.painted_top("field-row"), rest_top + 80.0f, 0.01f);
  EXPECT_NEAR(f.caret_below_row(), below, 0.01f) << "settled";
}

}  // namespace
}  // namespace tarn
