// Caret keys with the field's layout: the same word stops as in text
// order, columns kept over vertical moves, right-to-left runs on screen.
#include <gtest/gtest.h>

#include <optional>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/key_press.h"
#include "tarn-text/context.h"
#include "tarn-text/paragraphs/queries.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// `word` raises ctrl and command together, the pair that makes an arrow key move by words; `shift`
// extends the selection.
KeyPress key(KeyKind k, bool word = false, bool shift = false) {
  KeyPress p;
  p.key = k;
  p.ctrl = p.command = word;
  p.shift = shift;
  return p;
}

class CaretByLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  // The layout of the buffer's display text, as the field shows it.
  const TextRef* layout_of(const EditBuffer& b) {
    TextMeasureRequest r;
    r.style.font_size = 16;
    r.text = base::Rc<std::string>::make(b.display_text().text);
    r.paragraph_mode = true;
    // `measured_` owns what `ref_` points into. A second call replaces both, so a pointer returned
    // earlier must not be used for the earlier text after that.
    measured_ = cx_->measure_text(r, MeasureParams{true, 1, 1, 1000, 0}, nullptr);
    // The result is either one layout or a set of paragraphs, so one of the two pointers in `ref_`
    // is set and the other stays null.
    if (const auto* single = std::get_if<TextLayout>(&*measured_))
      ref_ = TextRef{nullptr, single->get()};
    else
      ref_ = TextRef{std::get<SharedParagraphs>(*measured_).get(), nullptr};
    return &ref_;
  }
  std::unique_ptr<TextContext> cx_;
  std::optional<MeasuredText> measured_;
  TextRef ref_;
};

TEST_F(CaretByLayout, WordChordsStopWhereTheyDoInTextOrder) {
  const struct {
    std::string_view text;
    std::vector<EditSpan> pills;
    std::vector<std::uint64_t> forward;   // stops of Ctrl+Right from 0
    std::vector<std::uint64_t> backward;  // stops of Ctrl+Left from the end
  } cases[] = {
      {"can't", {}, {5}, {0}},
      {"3.14", {}, {4}, {0}},
      {"well-known", {}, {5, 10}, {5, 0}},
      {"one two", {}, {4, 7}, {4, 0}},
      {"abPPPPcd", {{StyleKind::Pill, "p", 2, 6}}, {2, 6, 8}, {6, 2, 0}},
  };
  for (const auto& c : cases) {
    // With a null layout the keys move in text order, so both passes must reach the same stops.
    // For "well-known" that is 5, just after the hyphen, then 10.
    for (const bool with_layout : {false, true}) {
      EditBuffer b = EditBuffer::from_rich(c.text, c.pills, {});
      b.line_mode = LineMode::SingleLine;
      b.set_caret(0);
      for (const std::uint64_t stop : c.forward) {
        apply_edit(b, key(KeyKind::Right, true), with_layout ? layout_of(b) : nullptr);
        EXPECT_EQ(b.head, stop) << c.text << (with_layout ? " by the layout" : "");
      }
      // The caret is not reset here: the last forward stop of each case is the text's end, which
      // is where the way back begins.
      for (const std::uint64_t stop : c.backward) {
        apply_edit(b, key(KeyKind::Left, true), with_layout ? layout_of(b) : nullptr);
        EXPECT_EQ(b.head, stop) << c.text << (with_layout ? " by the layout" : "") << " back";
      }
    }
  }
}

TEST_F(CaretByLayout, VerticalMovesKeepTheirColumn) {
  // The lines cover 0 to 8, 9 to 11 and 12 to 20. From 6 the column falls past "ab", so the caret
  // waits at 11, and the next Down reaches 12 + 6 = 18.
  EditBuffer b("abcdefgh\nab\nabcdefgh");
  b.line_mode = LineMode::MultiLine;
  b.set_caret(6);
  // One layout serves the whole test, since these keys move the caret and leave the text alone.
  const TextRef* layout = layout_of(b);
  apply_edit(b, key(KeyKind::Down), layout);
  EXPECT_EQ(b.head, 11u) << "the short line's end";
  ASSERT_TRUE(b.goal_x);
  apply_edit(b, key(KeyKind::Down), layout);
  EXPECT_EQ(b.head, 18u) << "back in the column the run began in";
  apply_edit(b, key(KeyKind::Up), layout);
  apply_edit(b, key(KeyKind::Up), layout);
  EXPECT_EQ(b.head, 6u);
  apply_edit(b, key(KeyKind::Up), layout);
  EXPECT_EQ(b.head, 0u) << "up from the first line: the start, the goal kept";
  EXPECT_TRUE(b.goal_x);
  b.set_caret(18);
  apply_edit(b, key(KeyKind::Down), layout);
  EXPECT_EQ(b.head, b.text.size()) << "down from the last line: the end";
  EXPECT_FALSE(b.goal_x);
  apply_edit(b, key(KeyKind::Down, false, true), layout);
  apply_edit(b, key(KeyKind::Right), layout);
  EXPECT_FALSE(b.goal_x) << "any other key forgets the column";
}

// «ab אב» is drawn a b space ב א: Right from between the two letters
// passes the alef at the right end.
TEST_F(CaretByLayout, RightToLeftRunsMoveOnScreen) {
  // The Latin part takes bytes 0 to 3, alef 3 to 5 and bet 5 to 7. Offset 5 lies between the
  // letters; the right edge of alef on screen is its start in the text, offset 3.
  EditBuffer b("ab \u05D0\u05D1");
  b.line_mode = LineMode::SingleLine;
  b.set_caret(5);
  apply_edit(b, key(KeyKind::Right), layout_of(b));
  EXPECT_EQ(b.head, 3u);
  b.set_caret(5);
  apply_edit(b, key(KeyKind::Right));
  EXPECT_EQ(b.head, 7u) << "without a layout it moves in text order";

  EditBuffer hebrew("\u05D0\u05D1\u05D2");
  hebrew.line_mode = LineMode::SingleLine;
  // The selection holds the middle letter, bytes 2 to 4. In a right-to-left run the lower offset
  // lies further right, so Right collapses to 2 and not to 4.
  hebrew.set_selection(2, 4);
  apply_edit(hebrew, key(KeyKind::Right), layout_of(hebrew));
  EXPECT_EQ(hebrew.head, 2u) << "a selection collapses to its end further right on screen";
  EXPECT_EQ(hebrew.anchor, 2u);
}

TEST_F(CaretByLayout, ALayoutOfAnotherTextIsNotUsed) {
  EditBuffer b("ab \u05D0\u05D1");
  b.line_mode = LineMode::SingleLine;
  // `layout_of` is not called again below, so `old` stays a valid pointer although it describes
  // the text before the insertion.
  const TextRef* old = layout_of(b);
  b.set_caret(0);
  b.insert_typed("x");
  // The typed letter moved the gap between alef and bet from 5 to 6. Text order goes on to 8,
  // whereas a move by screen would have gone back to 4.
  b.set_caret(6);
  apply_edit(b, key(KeyKind::Right), old);
  EXPECT_EQ(b.head, 8u) << "the text changed since it was laid out: text order";
}

}  // namespace
}  // namespace tarn
