// One character typed into a focused single-line field of 200 and of
// 10,000 characters on a headless runtime: from the queued key to the
// painted display list (routing, the buffer's edit, commit, layout and
// paint; no raster). No outside engine does this work; the budget is 50 µs
// a character.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tarn-core/trace.h"
#include "tarn-text/context.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

constexpr int kSettleFrames = 4;

struct FieldState {
  tarn::EditBuffer buffer;
};

tarn::El field_view(const FieldState& state) {
  return tarn::El{}
      .key("form")
      .width(tarn::Dimension::points(400.0f))
      .child(tarn::build_text_input_element(state.buffer, {0, 13.0f, 400.0f})
                 .key("input")
                 .focusable(true)
                 .width(tarn::Dimension::points(300.0f))
                 .field_buffer([](FieldState& s) -> tarn::EditBuffer& { return s.buffer; }));
}

struct FocusedField {
  FieldState state;
  std::unique_ptr<tarn::Runtime> rt;
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(state);
  double clock = 0.0;

  explicit FocusedField(std::size_t length) : state{tarn::EditBuffer{std::string(length, 'a')}} {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(800, 200, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    hooks.on_view = [this] { return field_view(state); };
    rt->commit.dirty = 1;
    frames(kSettleFrames);
    click_field();
    frames(kSettleFrames);
    // As in a window that has shown its first frame: the start-up timers
    // of the text caches stop there.
    tarn::first_frame_presented.store(1);
  }

  // A click in the field focuses it, as the user's would.
  void click_field() {
    for (std::size_t i = 0; i < rt->tree.nodes.size() && i < rt->paint.painted.size(); ++i) {
      if (!rt->tree.nodes[i].path.ends_with("input")) continue;
      const tarn::Rect& r = rt->paint.painted[i].rect;
      const tarn::Point at{r.x + r.width / 2, r.y + r.height / 2};
      tarn::host_pointer_move(*rt, at, rt->motion.clock);
      tarn::host_pointer_press(*rt, at, rt->motion.clock);
      tarn::host_pointer_release(*rt, at, rt->motion.clock);
      frames(1);
      return;
    }
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock += 1.0 / 60.0;
      (void)rt->run_frame(hooks, clock, 1.0 / 60.0);
    }
  }

  // One key, pressed and released, and the frame that takes it.
  void press(tarn::Key key, tarn::PhysicalKey physical) {
    tarn::KeyHeader header;
    header.physical = static_cast<std::uint8_t>(physical);
    header.pressed = 1;
    (void)tarn::key_entry(tarn::key_entry_records(*rt), header, tarn::KeyEvent{std::move(key)});
    header.pressed = 0;
    (void)tarn::key_entry(tarn::key_entry_records(*rt), header, std::nullopt);
    frames(1);
  }
};

void BM_TypeIntoSingleLineField(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  FocusedField field(length);
  if (!field.state.buffer.focused) {
    state.SkipWithError("the field did not take focus");
    return;
  }
  const std::uint32_t shaped_before = field.rt->texts.text->shaped_count();
  for (auto _ : state) {
    field.press(tarn::Key::text_key("x"), tarn::PhysicalKey::KeyX);
    // Each press types into the field's length, not into a field that
    // grows by one a press.
    state.PauseTiming();
    field.press(tarn::Key::named(tarn::Key::Kind::Backspace), tarn::PhysicalKey::Backspace);
    state.ResumeTiming();
  }
  // Texts shaped afresh a key: each round presses two, the typed
  // character and the Backspace that takes it out again.
  state.counters["shaped_per_key"] =
      static_cast<double>(field.rt->texts.text->shaped_count() - shaped_before) /
      (2.0 * static_cast<double>(state.iterations()));
  if (field.state.buffer.text.size() != length)
    state.SkipWithError("the keys did not edit the field");
}
BENCHMARK(BM_TypeIntoSingleLineField)->Arg(200)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
