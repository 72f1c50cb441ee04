#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/frame/input_records.h"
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
  bool one_line = false;  // the view makes the field single-line, as the application does
};

El field_view(const FieldState& state) {
  El input = build_text_input_element(state.buffer, {0, 15.0f, 400.0f});
  if (state.one_line) input = std::move(input).single_line();
  return El{}.key("form").padding(10).child(
      El{}.key("frame")
          .width(Dimension::points(220))
          .height(Dimension::points(30))
          .padding_left(8)
          .padding_right(8)
          .align_items(CrossAlign::Center)
          .radius(6)
          .background(kField)
          .child(std::move(input)
                     .key("input")
                     .focusable(true)
                     .width(Dimension::percent(1.0f))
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
    run_.emplace(hooks_, testing::SceneSize{240, 50, 2.0f, testing::SceneTheme::Dark});
    KeyHeader header;
    header.pressed = 1;
    header.physical = static_cast<std::uint8_t>(PhysicalKey::Tab);
    EXPECT_TRUE(
        key_entry(input_records(run_->runtime()), header, KeyEvent{Key::named(Key::Kind::Tab)}));
    run_->settle();
    EXPECT_TRUE(state_.buffer.focused);
    return *run_;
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

}  // namespace
}  // namespace tarn
