#include "tarn/runtime/paint/text_flight_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/text_flights.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"

namespace tarn {
namespace {

constexpr Color kInk{0.9f, 0.9f, 0.92f, 1.0f};

El label(std::string key, std::string text, float x, float y, float size) {
  return el::text(std::move(text))
      .key(std::move(key))
      .absolute_at(x, y)
      .text_style(el::TextStyle{.size = size})
      .color(kInk);
}

// A composer that sends what it holds: the draft empties and the message
// appears further down, larger, and the handler asks for the draft's text
// to fly there.
struct Composer {
  bool go = false;
  bool sent = false;
  // A text laid out as a list of paragraphs beside the draft.
  bool notes = false;
  std::string destination = "message";

  [[nodiscard]] El view() const {
    El content = El{}.key("content").child(label("draft", sent ? "" : "Hello there", 8, 8, 13));
    content = std::move(content).child(El{}.key("box")
                                           .absolute_at(8, 80)
                                           .width(Dimension::points(20))
                                           .height(Dimension::points(10)));
    content = std::move(content).child(label("hidden", "Out of sight", 8, 200, 13));
    if (notes) {
      El long_text = label("notes", "First part\nSecond part", 120, 8, 13);
      long_text.text_mut().paragraphs = 1;
      content = std::move(content).child(std::move(long_text));
    }
    if (sent) content = std::move(content).child(label("message", "Hello there", 90, 44, 18));
    return kit_root(std::move(content), {});
  }
};

const testing::SceneSize kSize{220, 80, 1.0f, testing::SceneTheme::Dark};

// A request naming its source text starts a flight from where that text
// is drawn; one whose source is no text in view starts none; a request
// naming a window point stays for the flight step.
TEST(TextFlightSources, ARequestNamingItsSourceStartsAFlightFromWhereItIsDrawn) {
  Composer composer;
  testing::ScriptedHooks hooks(StatesView{});
  hooks.on_view = [&composer] { return composer.view(); };
  testing::SceneRun run(hooks, kSize);
  Runtime& rt = run.runtime();
  struct Case {
    const char* name;
    std::string source;
    bool flies;
  };
  const Case cases[] = {
      {"a drawn text", "draft", true},
      {"a key path through its container", "content/draft", true},
      {"no such element", "nowhere", false},
      {"an element without text", "box", false},
      {"a text out of the window", "hidden", false},
  };
  for (const Case& c : cases) {
    rt.paint.text_flights.clear();
    HandlerCx cx;
    cx.fly_text("message", c.source);
    cx.fly_text_from("message", 4, 4);
    resolve_text_flight_sources(paint_records(rt), cx);
    ASSERT_EQ(cx.text_flight_requests.size(), 1u) << c.name;
    EXPECT_TRUE(cx.text_flight_requests[0].source.empty()) << c.name << ": the point stays";
    ASSERT_EQ(rt.paint.text_flights.size(), c.flies ? 1u : 0u) << c.name;
    if (!c.flies) continue;
    const TextFlight& f = rt.paint.text_flights[0];
    EXPECT_EQ(f.source_path, c.source) << c.name;
    EXPECT_EQ(f.destination_path, "message") << c.name;
    EXPECT_FALSE(f.source_instances.empty()) << c.name << ": the old text's glyphs";
    EXPECT_TRUE(std::ranges::all_of(f.source_instances, [](const Instance& r) {
      return r.params.y == static_cast<float>(InstanceKind::Glyph);
    })) << c.name;
    EXPECT_NEAR(f.source.x, 8.0f, 2.0f) << c.name;
    EXPECT_NEAR(f.source.y, 8.0f, 0.5f) << c.name;
    EXPECT_GT(f.source.width, 40.0f) << c.name;
    EXPECT_EQ(f.source_clip.x, f.source.x) << c.name << ": all of the text shows";
    EXPECT_EQ(text_flight_progress(f, rt.motion.time, false), 0.0f) << c.name;
    EXPECT_GT(f.progress.end, rt.motion.time) << c.name;
  }
}

// A text laid out as a list of paragraphs flies as one drawn its lines.
TEST(TextFlightSources, AListOfParagraphsIsASourceOfItsLines) {
  Composer composer;
  composer.notes = true;
  testing::ScriptedHooks hooks(StatesView{});
  hooks.on_view = [&composer] { return composer.view(); };
  testing::SceneRun run(hooks, kSize);
  Runtime& rt = run.runtime();
  HandlerCx cx;
  cx.fly_text("message", "notes");
  resolve_text_flight_sources(paint_records(rt), cx);
  ASSERT_EQ(rt.paint.text_flights.size(), 1u);
  const TextFlight& f = rt.paint.text_flights[0];
  EXPECT_NEAR(f.source.x, 120.0f, 2.0f);
  EXPECT_NEAR(f.source.y, 8.0f, 0.5f);
  // Glyphs of both lines, the second below the first.
  float top = 1e9f;
  float bottom = -1e9f;
  for (const Instance& r : f.source_instances) {
    top = std::min(top, r.rect.y);
    bottom = std::max(bottom, r.rect.y);
  }
  EXPECT_GT(f.source_instances.size(), 15u);
  EXPECT_GT(bottom - top, 10.0f);
}

// A source request becomes a point request at where the source's text
// starts as drawn now; a source with no text, or none, drops it.
TEST(TextFlightSources, ASourceRequestBecomesThePointWhereTheSourceTextStarts) {
  Composer composer;
  testing::ScriptedHooks hooks(StatesView{});
  hooks.on_view = [&composer] { return composer.view(); };
  testing::SceneRun run(hooks, kSize);
  Runtime& rt = run.runtime();
  // Where the draft's text starts, from its own ghost flight.
  HandlerCx ghost;
  ghost.fly_text("message", "draft");
  resolve_text_flight_sources(paint_records(rt), ghost);
  ASSERT_EQ(rt.paint.text_flights.size(), 1u);
  const FlightRect drawn = rt.paint.text_flights[0].source;
  rt.paint.text_flights.clear();
  struct Case {
    const char* name;
    std::string source;
    bool found;
  };
  const Case cases[] = {
      {"a drawn text", "draft", true},
      {"a text out of the window still has a place", "hidden", true},
      {"an element without text", "box", false},
      {"no such element", "nowhere", false},
  };
  for (const Case& c : cases) {
    HandlerCx cx;
    cx.fly_text_from_element("message", c.source);
    resolve_text_flight_sources(paint_records(rt), cx);
    ASSERT_EQ(cx.text_flight_requests.size(), c.found ? 1u : 0u) << c.name;
    if (!c.found) continue;
    const FlightRequest& point = cx.text_flight_requests[0];
    EXPECT_EQ(point.key, "message") << c.name;
    EXPECT_TRUE(point.source.empty()) << c.name << ": a request from a window point";
    if (c.source == "draft") {
      EXPECT_NEAR(point.values[0], drawn.x, 0.01f);
      EXPECT_NEAR(point.values[1], drawn.y, 2.0f) << "the first line's origin in the box";
    }
  }

  // While a flight still brings the draft's text in, the text starts where
  // the flight has it now.
  HandlerCx plain;
  plain.fly_text_from_element("message", "draft");
  resolve_text_flight_sources(paint_records(rt), plain);
  TextFlight arriving;
  arriving.destination_path = "draft";
  arriving.current = drawn;
  arriving.current.x += 30.0f;
  arriving.current.y += 5.0f;
  rt.paint.text_flights.push_back(arriving);
  HandlerCx moving;
  moving.fly_text_from_element("message", "draft");
  resolve_text_flight_sources(paint_records(rt), moving);
  ASSERT_EQ(moving.text_flight_requests.size(), 1u);
  EXPECT_NEAR(moving.text_flight_requests[0].values[0],
              plain.text_flight_requests[0].values[0] + 30, 0.01f);
  EXPECT_NEAR(moving.text_flight_requests[0].values[1], plain.text_flight_requests[0].values[1] + 5,
              0.01f);
}

// Through the application's own tick, in real frames: the draft's text
// leaves its place and grows as it flies to the message, which shows its
// own text once the flight lands; a flight to an element that never
// appears is dropped at the commit instead of keeping the frames going.
TEST(TextFlightSources, AFlyingTextMovesOnScreenAndLandsAsTheNewText) {
  Composer composer;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(composer);
  hooks.on_view = [&composer] { return composer.view(); };
  hooks.on_tick = [&composer](double, HandlerCx& cx) {
    if (!composer.go || composer.sent) return false;
    composer.sent = true;
    cx.fly_text(composer.destination, "draft");
    return true;
  };
  testing::SceneRun run(hooks, kSize);
  composer.go = true;
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(run.frame()) << "still flying at frame " << i;
  ASSERT_TRUE(composer.sent);
  ASSERT_EQ(run.runtime().paint.text_flights.size(), 1u);
  const TextFlight& flight = run.runtime().paint.text_flights[0];
  EXPECT_GT(flight.current.x, flight.source.x) << "on its way";
  EXPECT_LT(flight.current.x, flight.destination.x);
  const RgbaImage mid = run.picture();
  testing::expect_matches_reference(mid, "text-flight-between");
  run.settle();
  EXPECT_TRUE(run.runtime().paint.text_flights.empty());
  const RgbaImage landed = run.picture();
  EXPECT_NE(landed.pixels, mid.pixels);
  EXPECT_EQ(landed.pixels, testing::render_scene(composer.view(), kSize).pixels)
      << "the flight ends as the message's own text";

  Composer lost;
  lost.destination = "nowhere";
  testing::ScriptedHooks lost_hooks = testing::ScriptedHooks::of(lost);
  lost_hooks.on_view = [&lost] { return lost.view(); };
  lost_hooks.on_tick = [&lost](double, HandlerCx& cx) {
    if (!lost.go || lost.sent) return false;
    lost.sent = true;
    cx.fly_text(lost.destination, "draft");
    return true;
  };
  testing::SceneRun lost_run(lost_hooks, kSize);
  lost.go = true;
  lost_run.frame();
  EXPECT_TRUE(lost_run.runtime().paint.text_flights.empty());
  EXPECT_LT(lost_run.settle(), 60) << "nothing waits for the missing destination";
}

}  // namespace
}  // namespace tarn
