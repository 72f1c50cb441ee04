// A player pages through long lists: History by the page keys, a select's
// long list by holding its scroll bar's track.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "src/app/workers.h"
#include "src/screens/history_actions.h"
#include "src/tests/morvex_journey.h"
#include "src/tests/morvex_journey_pixels.h"

namespace morvex::app_testing {
namespace {

// The rows a scroll bar's thumb covers in a picture, in pixels.
struct PagingThumb {
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  [[nodiscard]] std::int32_t length() const { return bottom - top + 1; }
};

// The longest run of rows between `y0` and `y1` where the column `x`
// stands out from the column `beside` (the same rows' background): the
// thumb; none when no row does.
std::optional<PagingThumb> paging_thumb(const tarn::RgbaImage& shot, std::uint32_t x,
                                        std::uint32_t beside, std::uint32_t y0, std::uint32_t y1) {
  std::optional<PagingThumb> best;
  std::optional<std::int32_t> start;
  const auto stands_out = [&](std::uint32_t y) {
    const Rgb a = pixel_at(shot, x, y);
    const Rgb b = pixel_at(shot, beside, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
  };
  for (std::uint32_t y = y0; y <= y1 && y < shot.height; ++y) {
    const bool in = stands_out(y);
    if (in && !start) start = static_cast<std::int32_t>(y);
    const bool ends = start && (!in || y == y1 || y + 1 == shot.height);
    if (!ends) continue;
    const PagingThumb run{*start, static_cast<std::int32_t>(in ? y : y - 1)};
    if (!best || run.length() > best->length()) best = run;
    start.reset();
  }
  return best;
}

std::string paging_text(const std::optional<PagingThumb>& thumb) {
  return thumb ? fmt::format("rows {} to {}", thumb->top, thumb->bottom) : "no thumb";
}

// The thumb in column `x` between rows `y0` and `y1` (column `beside`
// showing what lies next to it), once two pictures in a row agree on it.
std::optional<PagingThumb> settled_thumb(MorvexJourney& journey, std::string_view what,
                                         std::uint32_t x, std::uint32_t beside, std::uint32_t y0,
                                         std::uint32_t y1) {
  std::optional<PagingThumb> last;
  std::optional<PagingThumb> settled;
  (void)::testing::journey_wait(*journey.session, what, [&] {
    const auto shot = journey.x().grab(journey.window);
    if (!shot) return false;
    const std::optional<PagingThumb> now = paging_thumb(*shot, x, beside, y0, y1);
    if (now && last && now->top == last->top && now->bottom == last->bottom) settled = now;
    last = now;
    return settled.has_value();
  });
  return settled;
}

// History's thumb as the window shows it, once two pictures in a row
// agree on it.
std::optional<PagingThumb> settled_history_thumb(MorvexJourney& journey, const tarn::Rect& list) {
  // The thumb is 10 wide, 2 inside the list's right edge; the edge's last
  // column is the window's background.
  const auto x = static_cast<std::uint32_t>(list.x + list.width - 7);
  const auto beside = static_cast<std::uint32_t>(list.x + list.width - 1);
  const auto y0 = static_cast<std::uint32_t>(list.y);
  const auto y1 = static_cast<std::uint32_t>(list.y + list.height - 1);
  return settled_thumb(journey, "History's thumb settles", x, beside, y0, y1);
}

// The window and the copy on History's thirty games, the pointer resting
// on the list; the list's box.
std::optional<tarn::Rect> open_long_history(MorvexJourney& journey) {
  MorvexJourney::Setup setup = demo_history();
  setup.args = {"--snap=demo", "--scene", "many"};
  journey.start(setup);
  if (journey.driver == nullptr) return std::nullopt;
  journey.driver->scene("many");
  const std::optional<tarn::Rect> list = journey.box("list-scroller");
  if (list) journey.point_at(*list);
  return list;
}

// The player rests the pointer on History's long list and pages it with
// the keys: Page Down moves it by nine tenths of its height, which moves
// the thumb by nine tenths of the thumb's own length; Page Up goes back a
// page; End shows the last game, with the thumb at the list's foot; Home
// the first again.
TEST(PlayerJourneyPaging, PagesTheHistoryWithThePageKeys) {
  MorvexJourney journey;
  const std::optional<tarn::Rect> list = open_long_history(journey);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(list);
  const std::optional<PagingThumb> top = settled_history_thumb(journey, *list);
  ASSERT_TRUE(top) << "no thumb beside the list";
  EXPECT_NEAR(top->top, list->y, 2.0);
  const double page = 0.9 * top->length();

  struct PageStep {
    const char* keysym;
    double pages;
  };
  for (const PageStep step :
       {PageStep{"Next", 1.0}, PageStep{"Next", 2.0}, PageStep{"Prior", 1.0}}) {
    SCOPED_TRACE(fmt::format("{} to page {}", step.keysym, step.pages));
    journey.x().tap_key(step.keysym);
    std::optional<PagingThumb> thumb;
    EXPECT_TRUE(::testing::journey_wait(*journey.session, "the thumb moves to the page",
                                        [&] {
                                          thumb = settled_history_thumb(journey, *list);
                                          return thumb && std::abs(thumb->top - top->top -
                                                                   step.pages * page) <= 2.0;
                                        }))
        << paging_text(thumb) << ", a page of " << page;
  }

  journey.x().tap_key("End");
  std::optional<PagingThumb> end;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the thumb at the list's foot", [&] {
    end = settled_history_thumb(journey, *list);
    return end && std::abs(end->bottom + 1 - (list->y + list->height)) <= 2.0;
  })) << paging_text(end);
  journey.x().tap_key("Home");
  std::optional<PagingThumb> home;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the thumb at the top again", [&] {
    home = settled_history_thumb(journey, *list);
    return home && home->top == top->top && home->bottom == top->bottom;
  })) << paging_text(home);
}

// The player scrolls History's long list with the wheel: three notches
// down move the thumb down, three up bring it back to the top. Then the
// player drags the thumb itself down the track: the thumb stays under the
// pointer, by as much as the pointer moved, and where the release left
// it.
TEST(PlayerJourneyPaging, TheWheelAndTheThumbScrollTheHistory) {
  MorvexJourney journey;
  const std::optional<tarn::Rect> list = open_long_history(journey);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(list);
  const std::optional<PagingThumb> top = settled_history_thumb(journey, *list);
  ASSERT_TRUE(top) << "no thumb beside the list";

  journey.x().wheel(-3);
  std::optional<PagingThumb> wheeled;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the wheel moves the thumb down", [&] {
    wheeled = settled_history_thumb(journey, *list);
    return wheeled && wheeled->top > top->top + 2;
  })) << paging_text(wheeled);
  journey.x().wheel(3);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the wheel brings it back", [&] {
    wheeled = settled_history_thumb(journey, *list);
    return wheeled && wheeled->top == top->top;
  })) << paging_text(wheeled);

  const auto x = static_cast<std::int32_t>(list->x + list->width - 7);
  const std::int32_t grip = (top->top + top->bottom) / 2;
  const std::int32_t moved = 200;
  journey.x().move_pointer_in(journey.window, x, grip);
  ASSERT_TRUE(settled_history_thumb(journey, *list));
  journey.x().press_button(1, true);
  for (int step = 1; step <= 10; ++step) {
    journey.x().move_pointer_in(journey.window, x, grip + moved * step / 10);
    std::this_thread::sleep_for(20ms);
  }
  std::optional<PagingThumb> held;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the thumb follows the pointer", [&] {
    held = settled_history_thumb(journey, *list);
    return held && std::abs(held->top - (top->top + moved)) <= 2;
  })) << paging_text(held);
  journey.x().press_button(1, false);
  journey.x().move_pointer_in(journey.window, static_cast<std::int32_t>(list->x + 200),
                              static_cast<std::int32_t>(list->y + 200));
  const std::optional<PagingThumb> released = settled_history_thumb(journey, *list);
  ASSERT_TRUE(released);
  EXPECT_NEAR(released->top, top->top + moved, 2.0) << paging_text(released);
}

// Two hundred games the recorder finished, one an hour over 25 days, won
// and lost, in two queues.
void two_hundred_games(::testing::DesktopSession& session) {
  for (int i = 0; i < 200; ++i) {
    write_history_game(session, fmt::format("g{:03}", i), i % 2 == 0 ? "Ranked Solo/Duo" : "ARAM",
                       1 + i / 8, i % 3 == 0, 10 + i % 8);
  }
}

// The copy presses End on its History until every page of the games is
// read and it shows the last; true once it holds `games` rows.
::testing::AssertionResult copy_pages_to_the_end(MorvexJourney& journey, std::size_t games) {
  AppDriver& copy = *journey.driver;
  bool read = false;
  return ::testing::journey_wait(
      *journey.session, "the copy reads every page",
      [&] {
        if (!copy.move_to("list-scroller")) return false;
        copy.type(tarn::KeyEvent{tarn::Key::named(tarn::Key::Kind::End)}, tarn::PhysicalKey::End);
        settle_copy(journey);
        // One End more once the last page is in.
        if (read) return true;
        const AppState& state = copy.state();
        read = state.history.size() == games && !state.history_rx;
        return false;
      },
      30s);
}

// The player opens History on the recorder's 200 games: the list shows
// the newest, read a page at a time; dragging the thumb to the track's
// foot and pressing End reads the next pages until the count is of all
// 200 and the thumb stays at the foot; the oldest game's card is last,
// and it opens its review.
TEST(PlayerJourneyPaging, TwoHundredGamesScrollToTheOldestWhichOpens) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = two_hundred_games;
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  journey.rest_pointer();
  AppState& copy = journey.driver->state();
  copy.reload_history();
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the copy reads the first page", [&] {
    (void)journey.driver->frame(0.0);
    return copy.history_loaded && !copy.history_rx && copy.history.size() == kHistoryPageSize;
  }));
  settle_copy(journey);
  const std::optional<tarn::Rect> screen = journey.box("history");
  const std::optional<tarn::Rect> list = journey.box("list-scroller");
  const std::optional<tarn::Rect> count = journey.box("count");
  ASSERT_TRUE(screen && list && count);
  ASSERT_TRUE(window_shows(journey, "History lists the newest games", journey_region(*screen)));

  const std::optional<PagingThumb> top = settled_history_thumb(journey, *list);
  ASSERT_TRUE(top) << "no thumb beside the list";
  EXPECT_NEAR(top->top, list->y, 2.0);
  const auto x = static_cast<std::int32_t>(list->x + list->width - 7);
  const std::int32_t grip = (top->top + top->bottom) / 2;
  const auto foot = static_cast<std::int32_t>(list->y + list->height + 40);
  journey.x().move_pointer_in(journey.window, x, grip);
  ASSERT_TRUE(settled_history_thumb(journey, *list));
  journey.x().press_button(1, true);
  for (int step = 1; step <= 10; ++step) {
    journey.x().move_pointer_in(journey.window, x, grip + (foot - grip) * step / 10);
    std::this_thread::sleep_for(20ms);
  }
  journey.x().press_button(1, false);

  ASSERT_TRUE(copy_pages_to_the_end(journey, 200));
  const tarn::RgbaImage all_read = window_picture(*journey.driver);
  journey.point_at(*list);
  EXPECT_TRUE(::testing::journey_wait(
      *journey.session, "End reads every page",
      [&] {
        journey.x().tap_key("End");
        std::this_thread::sleep_for(300ms);
        return wait_for_picture(journey.x(), journey.window, all_read, journey_region(*count), 0ms)
            .empty();
      },
      60s));
  // The last page may still be on its way when the count is whole: the
  // thumb stays at the foot, short, through half a second without a key.
  std::optional<PagingThumb> end;
  EXPECT_TRUE(::testing::journey_wait(
      *journey.session, "the thumb stays at the track's foot",
      [&] {
        journey.x().tap_key("End");
        const std::optional<PagingThumb> first = settled_history_thumb(journey, *list);
        std::this_thread::sleep_for(500ms);
        end = settled_history_thumb(journey, *list);
        return first && end && first->top == end->top &&
               std::abs(end->bottom + 1 - (list->y + list->height)) <= 2.0 &&
               end->length() * 4 < top->length();
      },
      30s))
      << paging_text(end);

  const std::optional<tarn::Rect> oldest = journey.driver->box_of("game-199");
  ASSERT_TRUE(oldest) << "the copy's list did not reach its end";
  EXPECT_LE(oldest->y + oldest->height, list->y + list->height + 1.0f);
  journey.point_at(*oldest);
  journey.x().click(1);
  journey.rest_pointer();
  const std::string id = copy.history.back().recording_id;
  EXPECT_EQ(id, "g000");
  open_history_recording(copy, id);
  settle_copy(journey);
  const std::optional<tarn::Rect> header = journey.box("review-header");
  ASSERT_TRUE(header);
  EXPECT_TRUE(window_shows(journey, "the oldest game's review", journey_region(*header)));
}

// A recorder that sees forty microphones, named "Microphone 1" on.
void forty_microphones(::testing::DesktopSession& session) {
  json::Value inputs = json::Value::array();
  for (int i = 1; i <= 40; ++i) {
    inputs.push_back(json::Value{{"id", fmt::format("mic-{}", i)},
                                 {"name", fmt::format("Microphone {}", i)},
                                 {"is_default", i == 1}});
  }
  const json::Value devices{{"input_devices", inputs}, {"output_devices", json::Value::array()}};
  std::filesystem::create_directories(session.recorder_home() / "data");
  std::ofstream(session.recorder_home() / "data" / "audio-devices.json")
      << json::write_pretty(devices).value_or("{}");
}

// The Microphone select's thumb, once two pictures in a row agree on it.
std::optional<PagingThumb> settled_select_thumb(MorvexJourney& journey, const tarn::Rect& bar) {
  // The thumb hugs the bar's outer side; 30 points to the left of the bar
  // the rows show their own background, past the longest name.
  const auto x = static_cast<std::uint32_t>(bar.x + 9);
  const auto beside = static_cast<std::uint32_t>(bar.x - 30);
  const auto y0 = static_cast<std::uint32_t>(bar.y);
  const auto y1 = static_cast<std::uint32_t>(bar.y + bar.height - 1);
  return settled_thumb(journey, "the list's thumb settles", x, beside, y0, y1);
}

// The player opens the Microphone select of a recorder with forty
// microphones: the list shows its first rows inside its box, and nothing
// of it draws past the box. Holding the track below the thumb pages down
// until the thumb reaches the pointer, more than one page; after the
// release the list stays. Holding above the thumb pages back up.
TEST(PlayerJourneyPaging, HoldingAListsTrackPagesItUntilTheThumbIsThere) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = forty_microphones;
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the recorder asked for its devices",
      [&] { return !journey.requests("getAudioDevices").empty(); }, 20s));
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-settings"));
  journey.driver->scene("settings");
  ASSERT_TRUE(journey.click("Audio"));
  AppState& copy = journey.driver->state();
  copy.settings_tab = SettingsTab::Audio;
  copy.settings_form.load(Settings::defaults());
  // The recorder's forty, in place of the copy's own fixture.
  copy.audio_devices.input_devices.clear();
  for (int i = 1; i <= 40; ++i) {
    copy.audio_devices.input_devices.push_back(
        {fmt::format("mic-{}", i), fmt::format("Microphone {}", i), i == 1});
  }
  const std::optional<tarn::Rect> trigger = journey.box("mic-device-trigger");
  ASSERT_TRUE(trigger);
  copy.settings_form.open_select = "mic-device";
  const std::optional<tarn::Rect> bar = journey.box("mic-device-scroll-area/scroll-bar", true);
  const std::optional<tarn::Rect> area = journey.box("mic-device-scroll-area");
  ASSERT_TRUE(bar && area);
  copy.settings_form.open_select.reset();
  // From the trigger down past the list's foot and its shadow, as wide as
  // the list: the Audio tab must stand as the copy draws it before the
  // player clicks, since a picture that stays the same between two grabs
  // may only be a window that did not paint in between.
  const float foot_of_below = area->y + area->height + 132;
  const tarn::Rect around{area->x, trigger->y, area->width, foot_of_below - trigger->y};
  journey.x().move_pointer_in(journey.window, 400, 650);
  ASSERT_TRUE(window_shows(journey, "the Audio tab stands still", journey_region(around)));
  const base::Result<tarn::RgbaImage> closed = journey.x().grab(journey.window);
  ASSERT_TRUE(closed) << closed.error();

  journey.point_at(*trigger);
  journey.x().click(1);
  copy.settings_form.open_select = "mic-device";
  // The rows left of the scroll bar, which shows only once the pointer
  // comes near it.
  const tarn::Rect rows{area->x, area->y, bar->x - area->x, area->height};
  ASSERT_TRUE(window_shows(journey, "the list opens", journey_region(rows)));
  // Under the list, past its shadow: the screen as it was.
  const PictureRegion below{static_cast<std::uint32_t>(area->x),
                            static_cast<std::uint32_t>(area->y + area->height + 32),
                            static_cast<std::uint32_t>(area->width), 100};
  const base::Result<tarn::RgbaImage> open = journey.x().grab(journey.window);
  ASSERT_TRUE(open) << open.error();
  EXPECT_EQ(picture_differences(*open, *closed, below), "") << "the list draws past its box";

  // Near the track's foot: the thumb covers the pointer only once it has
  // come down most of the way.
  const auto x = static_cast<std::int32_t>(bar->x + 7);
  const auto foot = static_cast<std::int32_t>(bar->y + bar->height - 8);
  journey.x().move_pointer_in(journey.window, x, foot);
  // The bar shows once the pointer comes near it; the player presses then.
  const std::optional<PagingThumb> shown = settled_select_thumb(journey, *bar);
  ASSERT_TRUE(shown) << "no scroll bar by the pointer";
  EXPECT_LE(shown->top, bar->y + 2) << "the list starts at its top";
  journey.x().press_button(1, true);
  std::optional<PagingThumb> down;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the thumb reaches the pointer", [&] {
    down = settled_select_thumb(journey, *bar);
    return down && down->top <= foot && foot <= down->bottom;
  })) << paging_text(down);
  journey.x().press_button(1, false);
  const std::optional<PagingThumb> released = settled_select_thumb(journey, *bar);
  ASSERT_TRUE(released);
  EXPECT_GT(released->top - bar->y, 2.0 * released->length())
      << "more than one page: " << paging_text(released);
  std::this_thread::sleep_for(1s);
  const std::optional<PagingThumb> later = settled_select_thumb(journey, *bar);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->top, released->top) << "the list stays after the release";

  const auto head = static_cast<std::int32_t>(bar->y + 8);
  journey.x().move_pointer_in(journey.window, x, head);
  ASSERT_TRUE(settled_select_thumb(journey, *bar));
  journey.x().press_button(1, true);
  std::optional<PagingThumb> up;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the thumb back at the pointer", [&] {
    up = settled_select_thumb(journey, *bar);
    return up && up->top <= head && head <= up->bottom;
  })) << paging_text(up);
  journey.x().press_button(1, false);
}

}  // namespace
}  // namespace morvex::app_testing
