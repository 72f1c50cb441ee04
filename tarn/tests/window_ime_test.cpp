#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/wsys/headless.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

// A window of one text field that the test focuses, fed input-method
// reports as the window system sends them.
struct FieldWindow {
  struct App {
    EditBuffer buffer;
    int changes = 0;
    int key_ups = 0;
  };

  FieldWindow() {
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.0, true, 0}});
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(300, 100, 1);
    made->on_view = [this] {
      return El{}
          .on_key_up([](App& a, const KeyEvent&, HandlerCx&) {
            ++a.key_ups;
            return true;
          })
          .child(build_text_input_element(app.buffer, {0, 13.0f, 400.0f})
                     .key("field")
                     .focusable(true)
                     .width(Dimension::points(200))
                     .field_buffer([](App& a) -> EditBuffer& { return a.buffer; })
                     .on_field_change([](App& a) { ++a.changes; }));
    };
    hooks = made.get();
    WindowSpec spec;
    spec.size = {300.0f, 100.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    frame();
    click_field();
  }
  // A click in the field focuses it, as the user's would.
  void click_field() {
    send(we::CursorMoved{20, 6});
    send(we::MouseInput{wsys::MouseButton::Left, 0, true});
    send(we::MouseInput{wsys::MouseButton::Left, 0, false});
    frame();
    frame();
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  void send(wsys::WindowEvent event) {
    if (host->window_id()) host->window_event(loop, *host->window_id(), std::move(event));
  }
  // The redraw the window system delivers once the last frame's pacing
  // deadline has passed.
  void frame() {
    loop.advance(std::chrono::milliseconds(20));
    runtime().commit.dirty = 1;
    send(we::RedrawRequested{});
  }
  void preedit(std::string text) {
    const std::uint64_t end = text.size();
    send(we::Ime{wsys::ImePreedit{std::move(text), std::make_pair(end, end)}});
  }
  // Frames until the queued input has been delivered (at most ten).
  void settle() {
    for (int i = 0; i < 10 && !runtime().input.input_queue.empty(); ++i)
      frame();
  }
  // Enter let go, as the window reports a key the input method took the
  // press of; with `pressed`, its press first.
  void enter(bool pressed) {
    wsys::KeyEvent key;
    key.logical = {wsys::LogicalKey::Kind::Named, "Enter"};
    key.physical = 36;
    if (pressed) {
      send(we::KeyboardInput{key, false});
      frame();
    }
    key.pressed = false;
    send(we::KeyboardInput{key, false});
    frame();
  }
  [[nodiscard]] std::string composing() const {
    return app.buffer.composition ? std::string(app.buffer.composition->text.view()) : "";
  }

  App app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

// Romaji typed into an input method shows as a composition until the
// input method commits it: one change of the field's text.
TEST(WindowIme, ACompositionCommittedMakesOneTextChange) {
  FieldWindow w;
  ASSERT_TRUE(focused_element(w.runtime().tree.nodes, w.runtime().focus_state.focus));
  ASSERT_TRUE(w.app.buffer.focused);
  w.preedit("k");
  w.frame();
  w.preedit("ka");
  w.frame();
  EXPECT_EQ(w.composing(), "ka");
  w.preedit("\u304b");
  w.frame();
  EXPECT_EQ(w.composing(), "\u304b");
  EXPECT_EQ(w.app.buffer.text.view(), "");
  w.send(we::Ime{wsys::ImeCommit{"\u304b"}});
  w.send(we::Ime{wsys::ImePreedit{}});
  w.frame();
  EXPECT_EQ(w.app.buffer.text.view(), "\u304b");
  EXPECT_EQ(w.composing(), "");
  EXPECT_EQ(w.app.changes, 1);
}

// The window losing the focus takes an open composition back, types
// nothing, and keeps the input method off until the focus returns and a
// field takes it again.
TEST(WindowIme, FocusLossCancelsTheComposition) {
  FieldWindow w;
  w.preedit("ka");
  w.frame();
  ASSERT_EQ(w.composing(), "ka");
  w.send(we::Focused{false});
  w.frame();
  EXPECT_EQ(w.composing(), "");
  EXPECT_EQ(w.app.buffer.text.view(), "");
  EXPECT_EQ(w.app.changes, 0);
  const wsys::HeadlessWindow& window = *w.loop.window(*w.host->window_id());
  EXPECT_FALSE(window.ime_allowed);
  w.send(we::Focused{true});
  w.click_field();
  EXPECT_TRUE(window.ime_allowed);
}

// The key that ends a composition the field keeps is let go after the
// commit: that release is the input method's, and no key-up handler sees
// it; the one after it reaches them. An empty commit keeps nothing.
TEST(WindowIme, TheReleaseAfterAKeptCompositionIsTheInputMethods) {
  struct Case {
    const char* what;
    std::string composed;
    int key_ups;
  };
  const Case cases[] = {
      {"a kept composition", "\u304b", 1},
      {"an empty commit", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldWindow w;
    w.enter(true);
    w.settle();
    w.app.key_ups = 0;
    if (!c.composed.empty()) {
      w.preedit(c.composed);
      w.frame();
    }
    w.send(we::Ime{wsys::ImeCommit{c.composed}});
    w.frame();
    ASSERT_EQ(w.app.buffer.text.view(), c.composed);
    w.enter(false);
    w.enter(false);
    w.settle();
    EXPECT_EQ(w.app.key_ups, c.key_ups);
  }
}

}  // namespace
}  // namespace tarn
