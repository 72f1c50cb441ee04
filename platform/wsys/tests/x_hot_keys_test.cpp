/*
 * Tries the global hot keys from the inside out: made-up event batches go through the repeat
 * filter, key codes through the X keycode mapping, and real grabs through an engine on a private
 * Xvfb server. The server tests start the server first and point DISPLAY at it before creating the
 * engine, because the engine finds its display through that variable. A second connection then
 * plays another program, which types the keys or competes for a chord.
 */
#include "platform/wsys/x_hot_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/wsys/key_code.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;
using wsys::GrabbedKeyEvent;

// X reports auto-repeat of a held key as a release and a press that carry the same time. In the
// repeat pair case the events at 500 therefore continue the hold begun at 10, and the count stays
// 1. A press at 31 after a release at 30 is a new one, and so is a press at the same time whose
// modifier state differs.
TEST(RepeatFilter, AHeldChordCountsOncePerHold) {
  constexpr std::uint8_t r = 27;
  constexpr std::uint8_t ctrl = 37;
  constexpr std::uint16_t kCtrlAlt = 0x4 | 0x8;
  constexpr std::uint16_t kNumLock = 0x10;
  struct Case {
    std::string name;
    std::vector<std::vector<GrabbedKeyEvent>> batches;
    std::size_t presses;
  };
  const std::vector<Case> cases{
      {"press, release, press later", {{{true, r, 10}, {false, r, 20}}, {{true, r, 900}}}, 2},
      {"a repeat pair", {{{true, r, 10}}, {{false, r, 500}, {true, r, 500}}, {{false, r, 600}}}, 1},
      {"ctrl released first", {{{true, r, 10}, {false, ctrl, 50}, {false, r, 60}}}, 1},
      {"a release and a press of another time",
       {{{true, r, 10}, {false, r, 30}, {true, r, 31}}},
       2},
      {"a release and a press of the same time under another lock",
       {{{true, r, 10, kCtrlAlt}, {false, r, 30, kCtrlAlt}, {true, r, 30, kCtrlAlt | kNumLock}}},
       2},
  };
  for (const Case& c : cases) {
    // One filter sees all batches of a case, so a hold can begin in one batch and repeat in the
    // next; a new filter per case keeps holds from leaking between rows.
    wsys::RepeatFilter filter;
    std::size_t counted = 0;
    for (const auto& batch : c.batches)
      counted += filter.presses(batch).size();
    EXPECT_EQ(counted, c.presses) << c.name;
  }
}

TEST(XKeycode, KeysTakeTheirEvdevCodesPlusEight) {
  using namespace wsys::key_code;
  // Evdev numbers follow the rows of the keyboard while the offsets from KeyA follow the alphabet,
  // so R is 19 + 8 = 27 although K, earlier in the alphabet, is 37 + 8 = 45.
  EXPECT_EQ(wsys::x_keycode(KeyA + 17), 27) << "R";
  EXPECT_EQ(wsys::x_keycode(KeyA + 10), 45) << "K";
  EXPECT_EQ(wsys::x_keycode(F1 + 4), 71) << "F5";
  EXPECT_EQ(wsys::x_keycode(Digit0), 19);
  EXPECT_EQ(wsys::x_keycode(Fn), std::nullopt);
}

// The chords are grabbed on the server while the test's own window has
// the focus; the test's connection is the other program.
TEST(XHotKeys, AGrabbedChordCallsOncePerPressWithCapsAndNumLockToo) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  const testing::ScopedEnv display("DISPLAY", x.display());
  std::atomic<int> calls{0};
  std::atomic<std::uint32_t> last{0};
  auto keys = wsys::XHotKeys::create([&](std::uint32_t id) {
    // The id is stored before the count rises, so a test thread that has seen the new count also
    // reads the id belonging to it.
    last = id;
    ++calls;
  });
  ASSERT_TRUE(keys) << keys.error();
  using namespace wsys::key_code;
  ASSERT_TRUE((*keys)->grab(9, {KeyA + 17, wsys::kChordCtrl | wsys::kChordAlt}));
  const std::uint64_t other = x.map_cover(0, 0, 100, 100);
  x.focus(other);

  const auto chord = [&] {
    x.key("Control_L", true);
    x.key("Alt_L", true);
    x.tap_key("r");
    x.key("Alt_L", false);
    x.key("Control_L", false);
  };
  const auto wait_calls = [&](int n) {
    // Passes on n or more calls, so a chord counted twice shows up in the exact comparison at the
    // end, not here.
    return testing::wait_until([&] { return calls.load() >= n; }, 10s);
  };
  chord();
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(last.load(), 9u);
  x.tap_key("Caps_Lock");
  chord();
  EXPECT_TRUE(wait_calls(2)) << "with CapsLock on";
  x.tap_key("Caps_Lock");
  x.tap_key("Num_Lock");
  chord();
  EXPECT_TRUE(wait_calls(3)) << "with NumLock on";
  x.tap_key("Num_Lock");
  // A chord that must stay silent gives nothing to wait for, so a full chord follows it, and the
  // call of that one brings the count to 4.
  x.key("Control_L", true);
  x.tap_key("r");
  x.key("Control_L", false);
  chord();
  ASSERT_TRUE(wait_calls(4));
  EXPECT_EQ(calls.load(), 4) << "ctrl+r alone is not the chord";

  const auto ungrabbed = (*keys)->ungrab(9);
  EXPECT_TRUE(ungrabbed);
  const auto unknown = (*keys)->ungrab(9);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, wsys::HotKeyError::Kind::UnknownId);
}

TEST(XHotKeys, AChordAnotherProgramHoldsIsRefusedAndNothingStaysGrabbed) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  const testing::ScopedEnv display("DISPLAY", x.display());
  // Taken before the engine exists: X gives a key with given modifiers to one client at a time, so
  // the engine's later grab of the same chord fails.
  ASSERT_TRUE(x.grab_key("k", true, true));
  using namespace wsys::key_code;
  {
    // The engine lives in this inner scope so that its destructor has run by the time the other
    // connection asks for R again.
    auto keys = wsys::XHotKeys::create([](std::uint32_t) {});
    ASSERT_TRUE(keys) << keys.error();
    const auto refused = (*keys)->grab(1, {KeyA + 10, wsys::kChordCtrl | wsys::kChordAlt});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, wsys::HotKeyError::Kind::HeldElsewhere);
    EXPECT_TRUE((*keys)->grab(2, {KeyA + 17, wsys::kChordCtrl | wsys::kChordAlt}));
    EXPECT_FALSE(x.grab_key("r", true, true)) << "held while the engine lives";
    const auto no_key = (*keys)->grab(3, {Fn, wsys::kChordCtrl});
    ASSERT_FALSE(no_key);
    EXPECT_EQ(no_key.error().kind, wsys::HotKeyError::Kind::NoKeycode);
  }
  EXPECT_TRUE(x.grab_key("r", true, true)) << "released with the engine";
  x.ungrab_key("k", true, true);
}

TEST(XHotKeys, WithoutADisplayThereIsNoEngine) {
  const testing::ScopedEnv display("DISPLAY", ":9999");
  auto keys = wsys::XHotKeys::create([](std::uint32_t) {});
  ASSERT_FALSE(keys);
  EXPECT_EQ(keys.error(), "cannot open the X display");
}

}  // namespace
