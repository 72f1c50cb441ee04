// A press held on an element whose drag handler asks to be called again:
// the frames call it on, after the delay it asked for, until the release,
// as a scroll bar's track pages while the button is down.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/headless_host.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// One call of the track's drag handler, on the runtime clock.
struct TrackCall {
  DragRecord::Phase phase = DragRecord::kStart;
  bool repeat = false;
  double clock = 0.0;
};

struct Track {
  std::vector<TrackCall> calls;
  bool repeats = true;
};

// A 400 × 300 window whose left half is a track: a press there asks for a
// call 300 ms on, each repeat for the next 60 ms on, as long as `repeats`.
struct HeldTrack {
  HeldTrack() {
    hooks.on_view = [] {
      return El{}.child(El{}.key("track")
                            .width(Dimension::points(200))
                            .height(Dimension::points(300))
                            .on_drag([](Track& t, DragRecord& d, HandlerCx& cx) {
                              t.calls.push_back({d.phase, cx.drag_repeat, cx.clock});
                              if (!t.repeats || d.phase == DragRecord::kUp) return;
                              cx.drag_repeat_delay = cx.drag_repeat ? 60ms : 300ms;
                            }));
    };
    host.emplace(*rt, hooks);
    host->sync_window_state();
    host->sync_window_state();
  }

  void send(wsys::WindowEvent event) {
    host->host().window_event(host->loop(), *host->host().window_id(), std::move(event));
  }
  void button(bool pressed) {
    send(wsys::WindowEvent{wsys::window_event::MouseInput{wsys::MouseButton::Left, 0, pressed}});
  }
  // Frames a sixtieth of a second apart for `seconds`.
  void hold_for(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) {
      host->advance(1.0 / 60.0);
      (void)rt->run_frame(hooks, 1.0 / 60.0, 0.0);
    }
  }
  [[nodiscard]] std::vector<TrackCall> repeats() const {
    std::vector<TrackCall> out;
    for (const TrackCall& c : track.calls)
      if (c.repeat) out.push_back(c);
    return out;
  }

  Track track;
  std::unique_ptr<Runtime> rt =
      std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(track);
  std::optional<HeadlessHost> host;
};

// Held, the track is called again once its first delay has passed and then
// at its shorter one, each call a move at the pointer; the release ends it,
// and no call comes after.
TEST(DragRepeat, AHeldPressCallsTheDragHandlerOnUntilTheRelease) {
  HeldTrack t;
  t.send(wsys::WindowEvent{wsys::window_event::CursorMoved{50, 150}});
  t.button(true);
  t.hold_for(0.25);
  ASSERT_EQ(t.track.calls.size(), 1u);
  EXPECT_EQ(t.track.calls[0].phase, DragRecord::kStart);
  const double pressed = t.track.calls[0].clock;
  t.hold_for(0.6);
  const std::vector<TrackCall> held = t.repeats();
  ASSERT_GE(held.size(), 5u);
  EXPECT_GE(held[0].clock - pressed, 0.3 - 1e-9) << "not before the first delay";
  for (std::size_t i = 1; i < held.size(); ++i) {
    EXPECT_EQ(held[i].phase, DragRecord::kMove);
    EXPECT_GE(held[i].clock - held[i - 1].clock, 0.06 - 1e-9) << i;
  }
  t.button(false);
  t.hold_for(0.5);
  EXPECT_EQ(t.repeats().size(), held.size()) << "no call after the release";
  EXPECT_EQ(t.track.calls.back().phase, DragRecord::kUp);
  EXPECT_FALSE(t.rt->pointer.drag_repeat_due);
}

// A handler that asks for no repeat is called only by the pointer.
TEST(DragRepeat, AHandlerThatAsksNothingIsNotCalledAgain) {
  HeldTrack t;
  t.track.repeats = false;
  t.send(wsys::WindowEvent{wsys::window_event::CursorMoved{50, 150}});
  t.button(true);
  t.hold_for(1.0);
  EXPECT_EQ(t.track.calls.size(), 1u);
  EXPECT_TRUE(t.repeats().empty());
}

}  // namespace
}  // namespace tarn
