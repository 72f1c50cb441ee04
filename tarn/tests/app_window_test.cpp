#include "tarn/app/app_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/window/event_loop.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

struct Typed {
  std::vector<KeyEvent> keys;
};

// What the application's key callback saw, kept past the state's end.
std::vector<KeyEvent>& seen_keys() {
  static std::vector<KeyEvent> keys;
  return keys;
}

AppBuilder<Typed> typed_builder() {
  AppSpec<Typed> spec;
  spec.title = "Typed";
  spec.init = [] { return Typed{}; };
  spec.view = [](Typed&, ViewCx&) { return El{}; };
  spec.size = {320.0f, 200.0f};
  spec.key = [](Typed& state, const KeyEvent& key) {
    state.keys.push_back(key);
    seen_keys() = state.keys;
    return key.key.kind == Key::Kind::Escape;
  };
  return AppBuilder<Typed>(std::move(spec));
}

wsys::window_event::KeyboardInput key(wsys::LogicalKey::Kind kind, std::string value,
                                      bool pressed = true) {
  wsys::KeyEvent event;
  event.logical = {kind, std::move(value)};
  event.pressed = pressed;
  return {event, false};
}

// Presses in the real window reach the application with the modifiers
// held at the time; releases do not.
TEST(AppWindow, KeyPressesInTheWindowReachTheApplicationsKeyCallback) {
  seen_keys().clear();
  wsys::HeadlessLoop loop;
  loop.set_idle_limit(5s);
  loop.push(wsys::HeadlessLoop::CallStep{[](wsys::HeadlessLoop& l) {
    ASSERT_FALSE(l.windows().empty());
    const wsys::WindowId id{l.windows().begin()->first};
    using Kind = wsys::LogicalKey::Kind;
    l.push_window_event(id, wsys::window_event::ModifiersChanged{wsys::kControl});
    l.push_window_event(id, key(Kind::Character, "k"));
    l.push_window_event(id, key(Kind::Character, "k", false));
    l.push_window_event(id, wsys::window_event::ModifiersChanged{0});
    l.push_window_event(id, key(Kind::Named, "Escape"));
    l.push(wsys::HeadlessLoop::CallStep{[id](wsys::HeadlessLoop& again) {
      again.push_window_event(id, wsys::window_event::CloseRequested{});
    }});
  }});
  auto owned = std::make_shared<AppBuilder<Typed>>(typed_builder());
  ASSERT_TRUE(run_event_loop_on(
      loop,
      [owned](std::vector<MonitorRecord>) {
        std::vector<std::unique_ptr<WindowDecl>> windows;
        windows.push_back(std::make_unique<AppWindow<Typed>>(std::move(*owned)));
        return windows;
      },
      {}, [] {}));
  ASSERT_EQ(seen_keys().size(), 2u);
  EXPECT_EQ(seen_keys()[0].key, Key::text_key("k"));
  EXPECT_TRUE(seen_keys()[0].control);
  EXPECT_EQ(seen_keys()[1].key, Key::named(Key::Kind::Escape));
  EXPECT_FALSE(seen_keys()[1].control);
}

}  // namespace
}  // namespace tarn
