/*
 * Feeds hand-made SDL events to the event reader, without a window or a display, and looks at what
 * it passes to its sink. The cases are input at the limits: cursor ranges outside the text, a text
 * field without a terminating zero, and coordinates that are not finite numbers.
 */
#include "platform/wsys/sdl_events.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the events sent to it and answers every window with a size of 100 × 50, by which the
// reader scales the relative position of a touch.
struct Recorded : wsys::SdlEventSink {
  std::vector<wsys::WindowEvent> sent;
  void send(std::uint32_t, wsys::WindowEvent event) override { sent.push_back(std::move(event)); }
  std::optional<wsys::PhysicalSize> inner_size(std::uint32_t) override {
    return wsys::PhysicalSize{100, 50};
  }
  std::optional<std::string> take_typed_text(std::uint32_t) override { return std::nullopt; }
  void exposed(std::uint32_t) override {}
};

// `start` and `length` count characters, not bytes, and are passed on unchecked so that a test can
// send impossible values.
SDL_Event editing(const char* text, int start, int length) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = 1;
  std::strncpy(e.edit.text, text, sizeof e.edit.text);
  e.edit.start = start;
  e.edit.length = length;
  return e;
}

TEST(SdlEventReader, AnInputMethodsCursorIsARangeInsideItsText) {
  struct Case {
    int start;
    int length;
    // First and end byte in the UTF-8 text. Character 1 with length 1 is the ñ, so bytes 1 to 3. A
    // start of -5 becomes 0, a negative length becomes 0, and what lies past the text stops at
    // byte 4. The INT_MAX rows would overflow if start and length were added as ints.
    std::pair<std::uint64_t, std::uint64_t> cursor;
  };
  // "añb": the ñ is two bytes.
  const Case cases[] = {
      {0, 0, {0, 0}},           {1, 1, {1, 3}},
      {1, 2, {1, 4}},           {-5, 1, {0, 1}},
      {2, -3, {3, 3}},          {INT_MAX, INT_MAX, {4, 4}},
      {INT_MAX - 1, 5, {4, 4}}, {INT_MIN, INT_MAX, {0, 4}},
  };
  for (const Case& c : cases) {
    wsys::SdlEventReader reader;
    reader.set_ime_allowed(true);
    Recorded sink;
    // The literal is split because the `b` would otherwise be read as another digit of the hex
    // escape before it.
    reader.read(editing("a\xc3\xb1"
                        "b",
                        c.start, c.length),
                sink);
    ASSERT_EQ(sink.sent.size(), 1u);
    const auto& ime = std::get<wsys::window_event::Ime>(sink.sent[0]);
    const auto& preedit = std::get<wsys::ImePreedit>(ime.event);
    EXPECT_EQ(preedit.cursor, c.cursor) << c.start << ", " << c.length;
  }
}

// The fill covers the last byte too, so no zero ends the text, and the reader has to stop at the
// size of the field.
TEST(SdlEventReader, AFullTextFieldWithoutItsEndIsReadToItsSize) {
  wsys::SdlEventReader reader;
  reader.set_ime_allowed(true);
  Recorded sink;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = 1;
  std::memset(e.text.text, 'x', sizeof e.text.text);
  reader.read(e, sink);
  ASSERT_EQ(sink.sent.size(), 1u);
  const auto& ime = std::get<wsys::window_event::Ime>(sink.sent[0]);
  EXPECT_EQ(std::get<wsys::ImeCommit>(ime.event).text, std::string(sizeof e.text.text, 'x'));
}

TEST(SdlEventReader, AWheelStepOrTouchThatIsNoNumberReachesNobody) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  std::vector<SDL_Event> events;
  // One pair spoils the first axis and the other the second, so a check of a single axis would let
  // an event through.
  for (const auto& [x, y] : {std::pair{nan, 1.0f}, std::pair{1.0f, inf}}) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseX = x;
    wheel.wheel.preciseY = y;
    events.push_back(wheel);
    SDL_Event finger{};
    finger.type = SDL_FINGERMOTION;
    finger.tfinger.x = x;
    finger.tfinger.y = y;
    events.push_back(finger);
  }
  wsys::SdlEventReader reader;
  Recorded sink;
  for (const SDL_Event& e : events)
    reader.read(e, sink);
  EXPECT_TRUE(sink.sent.empty());

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.5f;
  // A pressure that is no number costs only the force. The touch still arrives, at 0.5 × 100 = 50
  // and 0.5 × 50 = 25.
  finger.tfinger.pressure = nan;
  reader.read(finger, sink);
  ASSERT_EQ(sink.sent.size(), 1u);
  const auto& touch = std::get<wsys::window_event::Touch>(sink.sent[0]);
  EXPECT_EQ(touch.x, 50.0);
  EXPECT_EQ(touch.y, 25.0);
  EXPECT_FALSE(touch.force);
}

}  // namespace
