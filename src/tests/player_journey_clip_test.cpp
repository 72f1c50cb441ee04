// A player's journey to a clip: from the Clips screen to the clip screen,
// its title and facts, a new title typed on the keyboard, and Share.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "src/app/clip_screen_state.h"
#include "src/clips.h"
#include "src/screens/clips_actions.h"
#include "src/tests/morvex_journey.h"
#include "src/tests/morvex_journey_pixels.h"
#include "src/tests/renderer_lines.h"
#include "tarn-media/testing/scripted_player.h"
#include "testing/command_run.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;

// A clip `name` cut from the recording "rec", its picture all `colour`,
// its metadata naming it, and the recording's timeline.
void write_clip_world(::testing::DesktopSession& session, std::string_view colour = "gray",
                      std::string_view name = "rec-clip") {
  const fs::path clips = session.recordings() / "clips";
  const fs::path video = clips / (std::string(name) + ".mp4");
  fs::create_directories(clips);
  fs::create_directories(session.recordings() / "timelines");
  const ::testing::CommandRun made = ::testing::run_command(
      "ffmpeg -nostdin -v error -f lavfi -i color=c=" + std::string(colour) +
      ":s=64x36:r=10:d=3 -c:v libx264 -preset ultrafast '" + video.string() + "' 2>&1");
  ASSERT_EQ(made.code, 0) << made.out;
  ASSERT_TRUE(write_clip_metadata(video, "rec"));
  std::ofstream(session.recordings() / "timelines/rec.json")
      << R"({"recording_id": "rec", "start_time": "2026-11-22T20:31:08Z", )"
         R"("end_time": "2026-11-22T20:41:08Z", "duration_secs": 600, "video_file": "rec.mp4"})";
}

// Pixels inside `r` where the two pictures differ by more than
// `tolerance` in a channel.
std::size_t pixels_off(const tarn::RgbaImage& a, const tarn::RgbaImage& b, const tarn::Rect& r,
                       int tolerance) {
  if (a.width != b.width || a.height != b.height)
    return static_cast<std::size_t>(r.width * r.height);
  std::size_t off = 0;
  const auto x1 = std::min(static_cast<std::uint32_t>(r.x + r.width), a.width);
  const auto y1 = std::min(static_cast<std::uint32_t>(r.y + r.height), a.height);
  for (auto y = static_cast<std::uint32_t>(std::max(r.y, 0.0f)); y < y1; ++y)
    for (auto x = static_cast<std::uint32_t>(std::max(r.x, 0.0f)); x < x1; ++x)
      off += near(pixel_at(a, x, y), pixel_at(b, x, y), tolerance) ? 0 : 1;
  return off;
}

// Whether the running program has mapped a shared library whose file
// name holds `name`.
bool maps_library(pid_t pid, std::string_view name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// The player opens the clip from its card: the screen shows its name,
// size, date and game as in process; typing "Big play?" and Enter renames
// its video and metadata; Share puts its file on the clipboard. Every
// click waits for the window to show what the copy lays out, so it lands
// where the copy says.
TEST(PlayerJourneyClip, OpensAClipRenamesItAndSharesIt) {
  tarn::testing::ScriptedOpener players;
  players.prepare = [](tarn::testing::ScriptedPlayer& p) {
    p.duration = 3.0;
    p.duration_known = true;
  };
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = [](::testing::DesktopSession& session) { write_clip_world(session); };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  // FFmpeg's libraries wait for the first clip.
  EXPECT_FALSE(maps_library(journey.morvex.pid(), "libavformat"));
  AppState& state = journey.driver->state();
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-clips"));
  state.go_to_screen(Screen::Clips);
  state.reload_clips();
  ASSERT_EQ(state.clips.size(), 1u);
  const std::optional<tarn::Rect> header = journey.box("clips-title");
  ASSERT_TRUE(header);
  ASSERT_TRUE(window_shows(journey, "the Clips screen lists the clip", journey_region(*header)));
  // The title bar's buttons are the same on both screens: every grab
  // until the clip's picture shows holds them, so the hand-over to the
  // software device shows no flash between the CPU's last frame and the
  // GPU's first.
  const std::optional<tarn::Rect> actions = journey.box("actions");
  ASSERT_TRUE(actions);
  const tarn::RgbaImage clips_screen = window_picture(*journey.driver);
  std::size_t grabs = 0;
  std::size_t flashes = 0;
  const auto count_flash = [&](const tarn::RgbaImage& shot) {
    ++grabs;
    const std::size_t off = pixels_off(shot, clips_screen, *actions, 40);
    if (off * 30 > static_cast<std::size_t>(actions->width * actions->height)) ++flashes;
  };
  ASSERT_TRUE(journey.click("clip-0"));
  open_clip(state, "rec-clip");
  ASSERT_TRUE(state.clip);
  // The window's player plays: its controls hide once the pointer leaves
  // the video.
  const std::optional<tarn::Rect> side = journey.box("side");
  ASSERT_TRUE(side);
  journey.point_at(tarn::Rect{side->x, side->y + side->height + 40.0f, 1.0f, 1.0f});
  // Its picture plays on the stage: the clip's grey, where the stage
  // alone is black. The window hands over to the software device first,
  // which on a loaded machine takes a while.
  const std::optional<tarn::Rect> video = journey.box("video");
  ASSERT_TRUE(video);
  const auto centre_x = static_cast<std::uint32_t>(video->x + video->width / 2);
  const auto centre_y = static_cast<std::uint32_t>(video->y + video->height / 2);
  EXPECT_TRUE(::testing::journey_wait(
      *journey.session, "the stage shows the clip's grey",
      [&] {
        auto shot = journey.x().grab(journey.window);
        if (!shot) return false;
        count_flash(*shot);
        const Rgb shown = pixel_at(*shot, centre_x, centre_y);
        return shown[0] > 110 && shown[0] < 150 && near(shown, {shown[0], shown[0], shown[0]}, 6);
      },
      60s))
      << journey.printed();
  EXPECT_GT(grabs, 1u);
  EXPECT_EQ(flashes, 0u) << "of " << grabs << " grabs";
  ASSERT_TRUE(window_shows(journey, "the side panel shows the clip", journey_region(*side)));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the clip's player opens FFmpeg", [&] {
    return maps_library(journey.morvex.pid(), "libavformat");
  }));
  // The machine's missing GPU is told once: the window's first start
  // found no adapter, and the software device the video took adds nothing.
  EXPECT_EQ(missing_gpu_lines(journey.printed()), 1u) << journey.printed();

  // Over the playing video the controls show: the play-pause glyph turns
  // white. The clock moves while the clip plays; a click on play-pause
  // holds it.
  journey.point_at(
      tarn::Rect{video->x + video->width / 2, video->y + video->height / 4, 1.0f, 1.0f});
  const std::optional<tarn::Rect> button = journey.box("play-pause");
  const std::optional<tarn::Rect> clock = journey.box("clock");
  ASSERT_TRUE(button && clock);
  EXPECT_TRUE(::testing::journey_wait(
      *journey.session, "the controls show over the video",
      [&] {
        auto shot = journey.x().grab(journey.window);
        return shot && white_pixels_in(*shot, *button) > 0;
      },
      20s))
      << journey.printed();
  const auto clock_moves = [&] {
    auto before = journey.x().grab(journey.window);
    std::this_thread::sleep_for(2500ms);
    auto after = journey.x().grab(journey.window);
    return before && after && pixels_off(*before, *after, *clock, 40) > 0;
  };
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the clock moves", clock_moves, 20s));
  ASSERT_TRUE(journey.click("play-pause"));
  EXPECT_TRUE(::testing::journey_wait(
      *journey.session, "the clock stops", [&] { return !clock_moves(); }, 20s));

  const std::optional<tarn::Rect> box = journey.box("title-box");
  ASSERT_TRUE(box);
  ASSERT_TRUE(journey.click("title-field"));
  // A hover changes the box's picture too: the field has the focus once
  // the box's top edge takes the focused field's accent, along most of its
  // length, where the copy without focus draws the plain border.
  const tarn::RgbaImage unfocused = window_picture(*journey.driver);
  const auto edge_y = static_cast<std::uint32_t>(box->y);
  const auto x0 = static_cast<std::uint32_t>(box->x + 10.0f);
  const auto x1 = static_cast<std::uint32_t>(box->x + box->width - 10.0f);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the title field takes focus", [&] {
    auto shot = journey.x().grab(journey.window);
    if (!shot || shot->width != unfocused.width) return false;
    std::uint32_t changed = 0;
    for (std::uint32_t x = x0; x < x1; ++x)
      changed += near(pixel_at(*shot, x, edge_y), pixel_at(unfocused, x, edge_y), 8) ? 0 : 1;
    return changed * 5 >= (x1 - x0) * 4;
  })) << journey.printed();
  journey.x().tap_chord({"Control_L"}, "a");
  ASSERT_TRUE(journey.x().type_text("Big play?"));
  journey.x().tap_key("Return");
  const fs::path clips = journey.session->recordings() / "clips";
  // The video is renamed first, its metadata a moment after.
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the clip is renamed", [&] {
    return fs::exists(clips / "Big play-.mp4") && fs::exists(clips / "Big play-.json");
  })) << journey.printed();
  EXPECT_FALSE(fs::exists(clips / "rec-clip.mp4"));

  // The window renamed the files the copy lists: the copy follows. The
  // name and facts above the field are compared; the field keeps the
  // window's focus, which the copy does not hold.
  state.reload_clips();
  state.clip->name = "Big play-";
  state.clip->title = edit_state_with_text("Big play-");
  state.show_notice("Clip renamed");
  const std::optional<tarn::Rect> renamed = journey.box("who");
  ASSERT_TRUE(renamed);
  ASSERT_TRUE(window_shows(journey, "the side panel shows the new name", journey_region(*renamed)));
  ASSERT_TRUE(journey.click("share"));
  const std::string uri = "file://" + (clips / "Big play-.mp4").string();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the clipboard offers the clip", [&] {
    const ::testing::CommandRun pasted =
        ::testing::run_command("DISPLAY=" + journey.x().display() +
                               " timeout 5 xclip -o -selection clipboard -t text/uri-list");
    return pasted.out.find(uri) != std::string::npos ||
           pasted.out.find("Big%20play-.mp4") != std::string::npos;
  })) << journey.printed();
}

// Pixels of the grab inside `r` (device pixels) that read as the clip's
// green, JPEG's drift allowed.
std::size_t green_pixels_in(const tarn::RgbaImage& shot, const tarn::Rect& r) {
  return pixels_in(shot, r, [](const Rgb& p) { return p[1] > 180 && p[0] < 80 && p[2] < 80; });
}

// Pixels of the grab inside `r` that read as the clip's red.
std::size_t red_pixels_in(const tarn::RgbaImage& shot, const tarn::Rect& r) {
  return pixels_in(shot, r, [](const Rgb& p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; });
}

// The player opens Clips: the card's thumbnail, the program's own picture
// of the clip, covers the card's black stage and nothing else, so the
// game, date and buttons below it stay on the card's own surface.
TEST(PlayerJourneyClips, TheThumbnailFillsItsStageAndLeavesTheCardsTextClear) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = [](::testing::DesktopSession& session) {
    write_clip_world(session, "0x00ff00");
  };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& state = journey.driver->state();
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-clips"));
  state.go_to_screen(Screen::Clips);
  state.reload_clips();
  ASSERT_EQ(state.clips.size(), 1u);
  const std::optional<tarn::Rect> stage = journey.box("stage");
  const std::optional<tarn::Rect> card = journey.box("clip-0");
  ASSERT_TRUE(stage && card);
  const double stage_area = stage->width * stage->height;
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the stage shows the thumbnail",
      [&] {
        auto shot = journey.x().grab(journey.window);
        return shot && green_pixels_in(*shot, *stage) > 0.9 * stage_area;
      },
      30s));
  auto shot = journey.x().grab(journey.window);
  ASSERT_TRUE(shot);
  // Below the stage, a pixel clear of its edge.
  const tarn::Rect footer{card->x, stage->y + stage->height + 1.0f, card->width,
                          card->y + card->height - (stage->y + stage->height + 1.0f)};
  EXPECT_EQ(green_pixels_in(*shot, footer), 0u);
  EXPECT_LE(green_pixels_in(*shot, *card), green_pixels_in(*shot, *stage));
}

// The player deletes a clip from its card's menu: Delete asks first, and
// Delete in the dialog takes the clip's video, metadata and thumbnail off
// the disk and its card off the screen; the other clip and its files stay.
TEST(PlayerJourneyClips, DeletingAClipFromItsMenuRemovesItsFilesAndCard) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = [](::testing::DesktopSession& session) {
    write_clip_world(session, "0x00ff00", "kept-clip");
    write_clip_world(session, "0xff0000", "gone-clip");
  };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& state = journey.driver->state();
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-clips"));
  journey.rest_pointer();
  state.go_to_screen(Screen::Clips);
  state.reload_clips();
  ASSERT_EQ(state.clips.size(), 2u);
  const auto gone =
      std::ranges::find_if(state.clips, [](const ClipEntry& c) { return c.name == "gone-clip"; });
  ASSERT_NE(gone, state.clips.end());
  const auto at = static_cast<std::size_t>(gone - state.clips.begin());
  const fs::path clips = journey.session->recordings() / "clips";
  // The window makes both thumbnails; the copy draws the cards without.
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "both thumbnails made",
      [&] {
        return fs::exists(clips / "thumbs" / "gone-clip.jpg") &&
               fs::exists(clips / "thumbs" / "kept-clip.jpg");
      },
      30s))
      << journey.printed();
  const std::optional<tarn::Rect> title = journey.box("clips-title");
  const std::optional<tarn::Rect> grid = journey.box("clips-grid");
  ASSERT_TRUE(title && grid);
  ASSERT_TRUE(window_shows(journey, "the Clips screen counts two clips", journey_region(*title)));
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "both cards show their pictures", [&] {
    const auto shot = journey.x().grab(journey.window);
    return shot && red_pixels_in(*shot, *grid) > 1000 && green_pixels_in(*shot, *grid) > 1000;
  }));

  const std::string menu = "clips-menu-" + std::to_string(at);
  ASSERT_TRUE(journey.click(menu));
  journey.rest_pointer();
  open_clips_menu(state, at, "gone-clip");
  const std::optional<tarn::Rect> item = journey.box(menu + "-item0");
  ASSERT_TRUE(item);
  ASSERT_TRUE(window_shows(journey, "the card's menu offers Delete", journey_region(*item)));
  ASSERT_TRUE(journey.click(menu + "-item0"));
  journey.rest_pointer();
  ask_clip_delete(state, "gone-clip");
  const std::optional<tarn::Rect> dialog = journey.box("clip-delete-dialog");
  ASSERT_TRUE(dialog);
  // Inside its rounded corners, which blend with the thumbnail under them
  // in the window and with the copy's black stage.
  const tarn::Rect inside{dialog->x + 6.0f, dialog->y + 6.0f, dialog->width - 12.0f,
                          dialog->height - 12.0f};
  ASSERT_TRUE(window_shows(journey, "the dialog asks", journey_region(inside)));
  ASSERT_TRUE(fs::exists(clips / "gone-clip.mp4"));
  ASSERT_TRUE(journey.click("delete-yes"));
  journey.rest_pointer();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the clip's files are gone", [&] {
    return !fs::exists(clips / "gone-clip.mp4") && !fs::exists(clips / "gone-clip.json") &&
           !fs::exists(clips / "thumbs" / "gone-clip.jpg");
  })) << journey.printed();
  EXPECT_TRUE(fs::exists(clips / "kept-clip.mp4"));
  EXPECT_TRUE(fs::exists(clips / "kept-clip.json"));
  EXPECT_TRUE(fs::exists(clips / "thumbs" / "kept-clip.jpg"));

  // The copy's own Delete finds the files gone already.
  delete_clip(state);
  ASSERT_EQ(state.clips.size(), 1u);
  EXPECT_TRUE(window_shows(journey, "one clip counted", journey_region(*title)));
  // The grid shows the kept clip's green and no more of the red.
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "only the kept clip's card", [&] {
    const auto shot = journey.x().grab(journey.window);
    return shot && red_pixels_in(*shot, *grid) == 0 && green_pixels_in(*shot, *grid) > 1000;
  }));
  EXPECT_FALSE(journey.box("clip-1")) << "a second card after the delete";
}

}  // namespace
}  // namespace morvex::app_testing
