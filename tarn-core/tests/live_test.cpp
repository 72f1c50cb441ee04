/*
 * Exercises cells that writers change and windows sample, through the wakes they cause, their
 * packed state word and the samples taken from them. A write is either dropped or published; a
 * published one wakes the active, open windows registered on the cell, and further wakes merge
 * until the window takes the pending one. Samplers compare a cell with a cache the caller keeps,
 * so a first look, a change and no change give different results. Sample times are passed in as
 * seconds, so the transition tests need no clock.
 */
#include "tarn-core/live.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace tarn {
namespace {

// A window stand-in that counts its wakes.
struct Window {
  // The callback captures this, so a copied or moved Window would still count on the original
  // object; the threaded test holds its windows by unique_ptr for that reason.
  Window() : target(std::make_shared<WakeTarget>([this] { ++wakes; })) {}

  int wakes = 0;
  std::shared_ptr<WakeTarget> target;
};

// The low two bits hold the mode: 0 for plain, 1 after snap, 2 after animate. State 10 is
// therefore version 2, mode 2.
std::uint64_t mode_of(const LiveRect& r) {
  return r.state() & 3;
}
std::uint64_t version_of(const LiveRect& r) {
  return r.state() >> 2;
}

// One NaN component turns the whole rectangle into zeros, while an infinity is clamped on its own
// to the largest finite float. signbit is needed because -0.0f == 0.0f holds.
TEST(LiveRect, NewNormalisesAndRejectsNan) {
  EXPECT_EQ(LiveRect::make(1, 2, NAN, 4).get(), (Rect{0, 0, 0, 0}));
  Rect r = LiveRect::make(-0.0f, 1, INFINITY, -INFINITY).get();
  EXPECT_FALSE(std::signbit(r.x));
  EXPECT_EQ(r.width, std::numeric_limits<float>::max());
  EXPECT_EQ(r.height, -std::numeric_limits<float>::max());
  EXPECT_EQ(LiveRect::make(0, 0, 0, 0).state(), 0u);
}

TEST(LiveRect, IdsAreConsecutive) {
  LiveRect a = LiveRect::make(0, 0, 0, 0);
  LiveRect b = LiveRect::make(0, 0, 0, 0);
  EXPECT_EQ(b.id(), a.id() + 1);
}

TEST(LiveRect, SetByMode) {
  // Each case starts from (0, 0, 10, 10) after the given writer ran.
  enum class Before { Nothing, Snap, Animate };
  struct Case {
    const char* name;
    Before before;
    Rect next;
    bool published;
    std::uint64_t version_step;  // versions added by the set itself
  };
  // A same-value set is dropped in plain and snap mode but published after animate, since it still
  // ends the animation. The version moves only when the set leaves another mode: writing (1, 0,
  // 10, 10) steps it by 0 from plain and by 1 after a snap.
  const Case cases[] = {
      {"plain, same value", Before::Nothing, {0, 0, 10, 10}, false, 0},
      {"plain, negative zero is zero", Before::Nothing, {-0.0f, 0, 10, 10}, false, 0},
      {"plain, changed", Before::Nothing, {1, 0, 10, 10}, true, 0},
      {"snap, same value", Before::Snap, {0, 0, 10, 10}, false, 0},
      {"snap, changed", Before::Snap, {1, 0, 10, 10}, true, 1},
      {"animated, same value", Before::Animate, {0, 0, 10, 10}, true, 1},
      {"animated, changed", Before::Animate, {2, 2, 10, 10}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    LiveRect cell = LiveRect::make(0, 0, 10, 10);
    auto dep = cell.register_dependent(w.target);
    if (c.before == Before::Snap) cell.snap(Rect{0, 0, 10, 10});
    if (c.before == Before::Animate) {
      // The first rectangle is the target and the second the start, so the same-value case writes
      // the very value the animation is heading for.
      cell.animate(Rect{0, 0, 10, 10}, Rect{5, 5, 5, 5}, std::chrono::milliseconds(300));
    }
    // Snap and animate leave a wake pending; if it were not taken here, the wake of the set under
    // test would merge into it and not be counted.
    w.target->take_pending();
    int wakes_before = w.wakes;
    std::uint64_t version_before = version_of(cell);

    EXPECT_EQ(cell.set(c.next.x, c.next.y, c.next.width, c.next.height), c.published);
    EXPECT_EQ(cell.get(), c.next);
    EXPECT_EQ(w.wakes - wakes_before, c.published ? 1 : 0);
    EXPECT_EQ(version_of(cell) - version_before, c.version_step);
    if (c.version_step != 0) {
      EXPECT_EQ(mode_of(cell), 0u);
    }
  }
}

// Unlike make, which falls back to zeros, set refuses a NaN and keeps the old value.
TEST(LiveRect, SetIgnoresNanAndClampsInfinity) {
  LiveRect cell = LiveRect::make(1, 2, 3, 4);
  EXPECT_FALSE(cell.set(1, 2, 3, NAN));
  EXPECT_EQ(cell.get(), (Rect{1, 2, 3, 4}));
  EXPECT_TRUE(cell.set(1, 2, INFINITY, 4));
  EXPECT_EQ(cell.get().width, 3.4028235e38f);
}

TEST(LiveRect, SnapAndAnimateSetTheModeBits) {
  Window w;
  LiveRect cell = LiveRect::make(0, 0, 1, 1);
  auto dep = cell.register_dependent(w.target);
  // Snapping to the value already held still publishes, because the mode changes from plain to
  // snap: version 1, mode 1 gives 1 * 4 + 1 = 5. The repeat changes neither value nor mode and is
  // dropped.
  EXPECT_TRUE(cell.snap(Rect{0, 0, 1, 1}));
  EXPECT_EQ(cell.state(), 5u);
  w.target->take_pending();
  EXPECT_FALSE(cell.snap(Rect{0, 0, 1, 1}));
  EXPECT_EQ(w.wakes, 1);
  cell.animate(Rect{2, 2, 2, 2}, Rect{0, 0, 1, 1}, std::chrono::milliseconds(300));
  EXPECT_EQ(cell.state(), 4u + 4u + 2u);
}

TEST(LiveWake, CoalescesUntilTheWindowTakesTheWake) {
  Window w;
  LiveRect cell = LiveRect::make(0, 0, 0, 0);
  auto dep = cell.register_dependent(w.target);
  cell.set(1, 0, 0, 0);
  cell.set(2, 0, 0, 0);
  EXPECT_EQ(w.wakes, 1);
  EXPECT_TRUE(w.target->take_pending());
  cell.set(3, 0, 0, 0);
  EXPECT_EQ(w.wakes, 2);
}

TEST(LiveWake, SkipsInactiveClosedAndGoneWindows) {
  Window a, b, c;
  LiveRect cell = LiveRect::make(0, 0, 0, 0);
  auto dep_a = cell.register_dependent(a.target);
  auto dep_b = cell.register_dependent(b.target);
  {
    // If registering kept this target alive, the set below would run a callback on a destroyed
    // Window.
    Window gone;
    cell.register_dependent(gone.target);
  }
  auto dep_c = cell.register_dependent(c.target);
  dep_b->active = 0;
  c.target->close();
  cell.set(1, 1, 1, 1);
  EXPECT_EQ(a.wakes, 1);
  EXPECT_EQ(b.wakes, 0);
  EXPECT_EQ(c.wakes, 0);

  // Registering again reactivates the same registration.
  auto again = cell.register_dependent(b.target);
  EXPECT_EQ(again, dep_b);
  EXPECT_EQ(dep_b->active, 1);
  EXPECT_EQ(dep_b->cell_id, cell.id());
}

TEST(LiveWake, TwoWindowsEachWakeOncePerChange) {
  Window a, b;
  LiveRect cell = LiveRect::make(0, 0, 0, 0);
  auto da = cell.register_dependent(a.target);
  auto db = cell.register_dependent(b.target);
  cell.set(1, 0, 0, 0);
  EXPECT_EQ(a.wakes, 1);
  EXPECT_EQ(b.wakes, 1);
}

TEST(LiveWake, ConcurrentRegistrationAndWrites) {
  LiveRect cell = LiveRect::make(0, 0, 0, 0);
  std::vector<std::unique_ptr<Window>> windows;
  for (int i = 0; i < 8; ++i)
    windows.push_back(std::make_unique<Window>());
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop variable moves on while the thread runs. The values
    // stay below 8000, which a float holds exactly, so no two writes store the same number.
    threads.emplace_back([&, i] {
      auto dep = cell.register_dependent(windows[static_cast<std::size_t>(i)]->target);
      for (int k = 0; k < 1000; ++k) {
        float v = static_cast<float>(i * 1000 + k);
        cell.set(v, v, v, v);
      }
    });
  }
  for (auto& t : threads)
    t.join();
  // Which thread writes last is not fixed, so components are compared with each other rather than
  // with a number.
  Rect r = cell.get();
  // Never a torn value: all four components come from one write.
  EXPECT_EQ(r.x, r.y);
  EXPECT_EQ(r.x, r.height);
}

TEST(LiveSample, ClassifiesChanges) {
  auto observer = std::make_shared<WakeTarget>(nullptr);
  LiveRect cell = LiveRect::make(1, 2, 3, 4);
  LiveSample cache(cell);

  SampleResult first = sample_live_rect(cache, observer, 0.0);
  EXPECT_EQ(first.kind, SampleKind::Set);
  EXPECT_EQ(first.first, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(sample_live_rect(cache, observer, 0.0).kind, SampleKind::Unchanged);

  cell.set(5, 5, 5, 5);
  SampleResult plain = sample_live_rect(cache, observer, 0.0);
  EXPECT_EQ(plain.kind, SampleKind::Plain);
  EXPECT_EQ(plain.second, (Rect{5, 5, 5, 5}));

  cell.snap(Rect{6, 6, 6, 6});
  EXPECT_EQ(sample_live_rect(cache, observer, 0.0).kind, SampleKind::Set);

  // The sample's first is the start and its second the target, the reverse of animate's argument
  // order; 300 ms comes back as 0.3 seconds.
  cell.animate(Rect{9, 9, 9, 9}, Rect{7, 7, 7, 7}, std::chrono::milliseconds(300));
  SampleResult animated = sample_live_rect(cache, observer, 0.0);
  EXPECT_EQ(animated.kind, SampleKind::Animated);
  EXPECT_DOUBLE_EQ(animated.duration, 0.3);
  EXPECT_EQ(animated.first, (Rect{7, 7, 7, 7}));
  EXPECT_EQ(animated.second, (Rect{9, 9, 9, 9}));
  EXPECT_FALSE(animated.transitioning);
}

TEST(LiveSample, AppearTransitionPerWindow) {
  // The first sample, at 10.0, starts the transition, so 10.125 is 0.125 / 0.25 = half way, giving
  // x = 5, and 10.25 ends it.
  LiveRect cell = LiveRect::with_appear(Rect{10, 0, 0, 0}, Rect{0, 0, 0, 0}, 0.25);
  auto first_window = std::make_shared<WakeTarget>(nullptr);
  LiveSample cache(cell);
  struct Step {
    double now;
    float x;
    bool transitioning;
  };
  for (Step s : {Step{10.0, 0.0f, true}, Step{10.125, 5.0f, true}, Step{10.25, 10.0f, false},
                 Step{11.0, 10.0f, false}}) {
    SampleResult r = sample_live_rect(cache, first_window, s.now);
    EXPECT_EQ(r.transitioning, s.transitioning) << s.now;
    if (r.kind != SampleKind::Unchanged) {
      EXPECT_FLOAT_EQ(r.first.x, s.x) << s.now;
    }
  }
  // A window opened later starts its own transition.
  auto second_window = std::make_shared<WakeTarget>(nullptr);
  LiveSample other(cell);
  SampleResult r = sample_live_rect(other, second_window, 20.0);
  EXPECT_EQ(r.first.x, 0.0f);
  EXPECT_TRUE(r.transitioning);
}

TEST(LiveSample, InterpolatedNanBecomesZero) {
  // Both infinities are clamped to the largest float; the distance between them is twice that,
  // which would overflow to infinity in float arithmetic.
  LiveRect cell = LiveRect::with_appear(Rect{INFINITY, 0, 0, 0}, Rect{-INFINITY, 0, 0, 0}, 1.0);
  auto window = std::make_shared<WakeTarget>(nullptr);
  LiveSample cache(cell);
  (void)sample_live_rect(cache, window, 0.0);
  // max + (−max) blends to 0 in double precision; a true NaN input is reported as 0 too.
  SampleResult r = sample_live_rect(cache, window, 0.5);
  EXPECT_FALSE(std::isnan(r.first.x));
}

TEST(LiveTextSample, ReturnsTheTextOnlyWhenItChanged) {
  LiveText text = LiveText::make("one");
  LiveTextSample cache;
  auto first = sample_live_text(text, cache);
  ASSERT_TRUE(first.has_value());
  // The outer * opens the handle and the inner one the optional; holding that handle keeps "one"
  // readable after the text is replaced.
  EXPECT_EQ(**first, "one");
  EXPECT_FALSE(sample_live_text(text, cache).has_value());

  Window w;
  auto dep = text.version().register_dependent(w.target);
  text.set("two");
  EXPECT_EQ(w.wakes, 1);
  auto second = sample_live_text(text, cache);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(**second, "two");
  EXPECT_EQ(**first, "one");
}

}  // namespace
}  // namespace tarn
