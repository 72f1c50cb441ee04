#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/host/ime_input.h"

namespace tarn {
namespace {

constexpr Color kField{0.16f, 0.17f, 0.20f, 1.0f};
constexpr Color kText{0.92f, 0.93f, 0.95f, 1.0f};
constexpr Color kAccent{0.35f, 0.55f, 0.95f, 0.45f};

struct FieldState {
  EditBuffer buffer;
  TextAlign align = TextAlign::Start;
  float height = 30.0f;  // the field's frame
  bool text_area = false;
  bool one_line = false;  // the view makes the field single-line, as the application does
};

El field_input(const FieldState& state) {
  El input = build_text_input_element(state.buffer, {0, 15.0f, 400.0f});
  if (state.text_area) input = std::move(input).text_area_field();
  if (state.one_line) input = std::move(input).single_line();
  return input;
}

El field_view(const FieldState& state) {
  return El{}.key("form").padding(10).child(
      El{}.key("frame")
          .width(Dimension::points(220))
          .height(Dimension::points(state.height))
          .padding_left(8)
          .padding_right(8)
          .align_items(CrossAlign::Center)
          .radius(6)
          .background(kField)
          .child(field_input(state)
                     .key("input")
                     .focusable(true)
                     .width(Dimension::percent(1.0f))
                     .text_align(state.align)
                     .color(kText)
                     .field_accent_colors(kText, kAccent)
                     .field_buffer([](FieldState& s) -> EditBuffer& { return s.buffer; })));
}

// A field Tab focused, then set up as the case asks, as the window shows it.
class FieldPicture : public ::testing::Test {
 protected:
  FieldPicture() : hooks_(testing::ScriptedHooks::of(state_)) {
    hooks_.on_view = [this] { return field_view(state_); };
  }

  testing::SceneRun& focused_run() {
    run_.emplace(hooks_,
                 testing::SceneSize{240, state_.height + 20.0f, 2.0f, testing::SceneTheme::Dark});
    KeyHeader header;
    header.pressed = 1;
    header.physical = static_cast<std::uint8_t>(PhysicalKey::Tab);
    EXPECT_TRUE(
        key_entry(key_entry_records(run_->runtime()), header, KeyEvent{Key::named(Key::Kind::Tab)}));
    run_->settle();
    EXPECT_TRUE(state_.buffer.focused);
    return *run_;
  }

  // A fresh single-line field holding "one two three", focused.
  testing::SceneRun& one_two_three_run() {
    state_ = FieldState{};
    state_.buffer.line_mode = LineMode::SingleLine;
    state_.buffer.set_text("one two three");
    return focused_run();
  }

  FieldState state_;
  testing::ScriptedHooks hooks_;
  std::optional<testing::SceneRun> run_;
};

TEST_F(FieldPicture, ASelectionEndingAtTheCaret) {
  state_.buffer.set_text("Clips from last night");
  testing::SceneRun& run = focused_run();
  state_.buffer.set_selection(11, 21);
  run.runtime().commit.dirty = 1;
  run.settle();
  testing::expect_matches_reference(run.picture(), "field-selection-caret", 2, 20);
}

// A password on one line shows a bullet per character, not the fixed mask
// of a multi-line secret.
TEST_F(FieldPicture, ASecureFieldShowsABulletPerCharacter) {
  state_.buffer.line_mode = LineMode::SingleLine;
  state_.buffer.set_secure(true);
  state_.buffer.set_text("hunter22");
  testing::SceneRun& run = focused_run();
  testing::expect_matches_reference(run.picture(), "field-secure-bullets", 2, 20);
}

// The composition stands where the selection was, its clauses underlined
// and the one being converted more heavily.
TEST_F(FieldPicture, ACompositionWithItsTargetClause) {
  state_.buffer.set_text("Clip ");
  testing::SceneRun& run = focused_run();
  state_.buffer.set_caret(5);
  const std::string kana = "\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93\xE3\x81\x94";  // にほんご
  queue_ime_event(
      run.runtime(),
      ime::Preedit{kana, std::pair<std::uint32_t, std::uint32_t>{12, 12}, {{0, 6, 0}, {6, 12, 1}}});
  run.settle();
  ASSERT_TRUE(state_.buffer.composition);
  EXPECT_EQ(state_.buffer.composition->clauses.size(), 2u);
  testing::expect_matches_reference(run.picture(), "field-composition", 2, 20);
}

TEST_F(FieldPicture, ASingleLineFieldScrolledToItsCaret) {
  state_.buffer.line_mode = LineMode::SingleLine;
  const std::string text = "A clip name long enough to run past the right edge";
  state_.buffer.set_text(text);
  testing::SceneRun& run = focused_run();
  state_.buffer.set_caret(text.size());
  run.runtime().commit.dirty = 1;
  run.settle();
  testing::expect_matches_reference(run.picture(), "field-single-line-scrolled", 2, 20);
}

// The application's fields keep the buffer's automatic line mode and are
// made single-line by the view: the text stays on one line, scrolled to
// the caret, where an automatic field would wrap.
TEST_F(FieldPicture, AFieldMadeSingleLineScrollsInsteadOfWrapping) {
  state_.one_line = true;
  const std::string text = "A clip name long enough to run past the right edge";
  state_.buffer.set_text(text);
  testing::SceneRun& run = focused_run();
  state_.buffer.set_caret(text.size());
  run.runtime().commit.dirty = 1;
  run.settle();
  testing::expect_matches_reference(run.picture(), "field-made-single-line", 2, 20);
}

// A right-to-left line runs from the field's right edge; scrolled to its
// end, its last words show at the left edge with the caret before them.
TEST_F(FieldPicture, ARightToLeftSingleLineFieldScrolledToItsEnd) {
  state_.buffer.line_mode = LineMode::SingleLine;
  const std::string text =
      "\u05e7\u05dc\u05d9\u05e4 \u05de\u05d4\u05de\u05e9\u05d7\u05e7 "
      "\u05e9\u05dc \u05d0\u05ea\u05de\u05d5\u05dc \u05d1\u05dc\u05d9\u05dc\u05d4 "
      "\u05d0\u05e8\u05d5\u05da \u05de\u05d0\u05d5\u05d3";
  state_.buffer.set_text(text);
  testing::SceneRun& run = focused_run();
  state_.buffer.set_caret(text.size());
  run.runtime().commit.dirty = 1;
  run.settle();
  testing::expect_matches_reference(run.picture(), "field-rtl-scrolled-to-end", 2, 20);
}

// A centred or end-aligned field places its line, or each of its lines,
// across the field, and its caret with them; a press lands in the text as
// it is drawn.
struct AlignedCase {
  const char* picture;
  TextAlign align;
  LineMode mode;
  const char* text;
  float height;
};
constexpr AlignedCase kAligned[] = {
    {"field-centred-single-line", TextAlign::Center, LineMode::SingleLine, "Clip title", 30},
    {"field-centred-multi-line", TextAlign::Center, LineMode::MultiLine,
     "Clips from last night's ranked games", 52},
    {"field-end-single-line", TextAlign::End, LineMode::SingleLine, "Clip title", 30},
    {"field-end-multi-line", TextAlign::End, LineMode::MultiLine,
     "Clips from last night's ranked games", 52},
};

TEST_F(FieldPicture, AlignedFieldsPlaceTheirLinesAndCaret) {
  for (const AlignedCase& c : kAligned) {
    SCOPED_TRACE(c.picture);
    state_ = FieldState{};
    state_.align = c.align;
    state_.height = c.height;
    state_.buffer.line_mode = c.mode;
    state_.text_area = c.mode == LineMode::MultiLine;
    state_.buffer.set_text(c.text);
    testing::SceneRun& run = focused_run();
    state_.buffer.set_caret(std::string_view(c.text).find('t'));
    run.runtime().commit.dirty = 1;
    run.settle();
    testing::expect_matches_reference(run.picture(), c.picture, 2, 20);
  }
}

// The field's inside runs from x 18 to 222; a press at its middle, on the
// first line, lands in a centred text's middle and before an end-aligned
// text that fills less than half of it.
TEST_F(FieldPicture, APressInAnAlignedFieldPlacesTheCaretUnderIt) {
  struct Case {
    const char* what;
    TextAlign align;
    LineMode mode;
    std::string text;
    float x;
    std::size_t caret;
  };
  const std::string hebrew = "\u05e7\u05dc\u05d9\u05e4";  // four letters
  const Case cases[] = {
      {"centred, one line", TextAlign::Center, LineMode::SingleLine, "oooooo", 120, 3},
      {"centred, wrapped", TextAlign::Center, LineMode::MultiLine, "oooooo", 120, 3},
      {"end, one line", TextAlign::End, LineMode::SingleLine, "oooooo", 120, 0},
      {"end, wrapped", TextAlign::End, LineMode::MultiLine, "oooooo", 120, 0},
      {"end, one line, at its right edge", TextAlign::End, LineMode::SingleLine, "oooooo", 221, 6},
      {"start, one line, past the text", TextAlign::Start, LineMode::SingleLine, "oooooo", 120, 6},
      {"right to left, one line, left of the text", TextAlign::Start, LineMode::SingleLine, hebrew,
       120, hebrew.size()},
  };
  for (const Case& c : cases) {
    state_ = FieldState{};
    state_.align = c.align;
    state_.buffer.line_mode = c.mode;
    state_.text_area = c.mode == LineMode::MultiLine;
    state_.buffer.set_text(c.text);
    testing::SceneRun& run = focused_run();
    state_.buffer.set_caret(0);
    run.runtime().commit.dirty = 1;
    run.settle();
    host_pointer_press(run.runtime(), Point{c.x, 25}, 1.0);
    host_pointer_release(run.runtime(), Point{c.x, 25}, 1.05);
    run.settle();
    EXPECT_EQ(state_.buffer.head, c.caret) << c.what;
    EXPECT_EQ(state_.buffer.anchor, c.caret) << c.what;
  }
}

// A drag from a double press extends the selection by words and keeps the
// pressed word: dragged back past that word's start, the selection runs
// from its end to the start of the word under the pointer.
TEST_F(FieldPicture, ADragFromADoublePressExtendsByWords) {
  struct Case {
    const char* what;
    float from;
    float to;
    std::size_t anchor;
    std::size_t head;
  };
  const Case cases[] = {
      {"forwards from the first word", 21, 200, 0, 13},
      {"back from the last word past its start", 200, 21, 13, 0},
  };
  for (const Case& c : cases) {
    testing::SceneRun& run = one_two_three_run();
    Runtime& rt = run.runtime();
    host_pointer_press(rt, Point{c.from, 25}, 1.0);
    host_pointer_release(rt, Point{c.from, 25}, 1.02);
    run.frame();
    host_pointer_press(rt, Point{c.from, 25}, 1.1);
    run.frame();
    host_pointer_move(rt, Point{c.to, 25}, 1.2);
    run.frame();
    host_pointer_release(rt, Point{c.to, 25}, 1.3);
    run.settle();
    EXPECT_EQ(state_.buffer.anchor, c.anchor) << c.what;
    EXPECT_EQ(state_.buffer.head, c.head) << c.what;
  }
}

// Shift as the window host reports it: the key with the modifiers it
// leaves held.
void shift_key(Runtime& rt, bool down) {
  KeyHeader header;
  header.shift = down ? 1 : 0;
  header.pressed = down ? 1 : 0;
  header.physical = static_cast<std::uint8_t>(PhysicalKey::ShiftLeft);
  key_entry(key_entry_records(rt), header,
            KeyEvent{Key::modifier_key(Modifier::ShiftLeft, down), down, false, false, false});
}

// A press with Shift held, followed by the modifiers change the host sends
// after every primary press.
void shift_press(Runtime& rt, Point p, double at) {
  host_pointer_press(rt, p, at);
  keyboard_state_entry(key_entry_records(rt), ModifiersChange{ModifierBytes{1, 0, 0, 0, 0}});
}

// A finger's tap is a press like the mouse's: with Shift held it moves the
// selection's head and keeps its anchor, without it places the caret.
TEST_F(FieldPicture, ATapWithShiftHeldExtendsTheSelectionLikeAPress) {
  struct Case {
    const char* what;
    bool shift;
    std::size_t anchor;
    std::size_t head;
  };
  const Case cases[] = {
      {"with Shift held", true, 0, 13},
      {"without it", false, 13, 13},
  };
  for (const Case& c : cases) {
    testing::SceneRun& run = one_two_three_run();
    Runtime& rt = run.runtime();
    host_touch(rt, 1, TouchPhase::Started, Point{21, 25}, 1.0);
    host_touch(rt, 1, TouchPhase::Ended, Point{21, 25}, 1.02);
    run.frame();
    if (c.shift) shift_key(rt, true);
    run.frame();
    host_touch(rt, 1, TouchPhase::Started, Point{200, 25}, 1.5);
    host_touch(rt, 1, TouchPhase::Ended, Point{200, 25}, 1.52);
    if (c.shift) shift_key(rt, false);
    run.settle();
    EXPECT_EQ(state_.buffer.anchor, c.anchor) << c.what;
    EXPECT_EQ(state_.buffer.head, c.head) << c.what;
  }
}

// A Shift press keeps the selection's anchor and moves its head under the
// pointer, counts one however quickly it follows a double press, and a
// drag from it extends by characters from that anchor. In "one two three"
// x 21 is before "one", x 28 after its "o", x 200 past the text's end.
TEST_F(FieldPicture, AShiftPressExtendsTheSelectionFromItsAnchor) {
  struct Case {
    const char* what;
    float press;
    bool double_press;
    float shift_at;
    std::optional<float> drag_to;
    std::size_t anchor;
    std::size_t head;
  };
  const Case cases[] = {
      {"forwards from the caret", 21, false, 200, std::nullopt, 0, 13},
      {"backwards from the caret", 200, false, 21, std::nullopt, 13, 0},
      {"on a double-pressed word, not a triple press", 21, true, 21, std::nullopt, 0, 0},
      {"on from a double-pressed word", 21, true, 200, std::nullopt, 0, 13},
      {"then dragged back, by characters", 21, true, 200, 28, 0, 1},
  };
  for (const Case& c : cases) {
    testing::SceneRun& run = one_two_three_run();
    Runtime& rt = run.runtime();
    host_pointer_press(rt, Point{c.press, 25}, 1.0);
    host_pointer_release(rt, Point{c.press, 25}, 1.02);
    run.frame();
    if (c.double_press) {
      host_pointer_press(rt, Point{c.press, 25}, 1.1);
      host_pointer_release(rt, Point{c.press, 25}, 1.12);
      run.frame();
    }
    shift_key(rt, true);
    run.frame();
    shift_press(rt, Point{c.shift_at, 25}, 1.2);
    run.frame();
    const float release_at = c.drag_to.value_or(c.shift_at);
    if (c.drag_to) {
      host_pointer_move(rt, Point{*c.drag_to, 25}, 1.25);
      run.frame();
    }
    host_pointer_release(rt, Point{release_at, 25}, 1.3);
    shift_key(rt, false);
    run.settle();
    EXPECT_EQ(state_.buffer.anchor, c.anchor) << c.what;
    EXPECT_EQ(state_.buffer.head, c.head) << c.what;
  }
}

}  // namespace
}  // namespace tarn
