// A player drags a clip card out of Morvex into another program's window
// (a GTK 3 peer of the test's own), which receives the clip's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "morvex_paths.h"
#include "src/clips.h"
#include "src/tests/morvex_journey.h"
#include "tarn-image/png/png.h"
#include "testing/command_run.h"
#include "testing/png_compare.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string dragged_clip_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The screen point of a window's own point, through the frame around it.
std::pair<int, int> dragged_clip_screen_point(const std::string& display, std::uint64_t window,
                                              int x, int y) {
  const std::string info =
      ::testing::run_command("DISPLAY=" + display + " timeout 5 xwininfo -id " +
                             std::to_string(window))
          .out;
  const auto absolute = [&](const std::string& label) {
    const std::size_t at = info.find(label);
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
  };
  return {absolute("Absolute upper-left X:") + x, absolute("Absolute upper-left Y:") + y};
}

// The windows of that size on the screen, by `xwininfo`'s tree.
std::vector<std::uint64_t> windows_sized(const std::string& display, const std::string& size) {
  const std::string tree =
      ::testing::run_command("DISPLAY=" + display + " timeout 5 xwininfo -root -tree").out;
  std::vector<std::uint64_t> found;
  for (std::size_t at = tree.find(" " + size + "+"); at != std::string::npos;
       at = tree.find(" " + size + "+", at + 1)) {
    const std::size_t line = tree.rfind('\n', at);
    found.push_back(
        std::strtoull(tree.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr, 16));
  }
  return found;
}

// The pixels of `box` (pixels) of a picture.
tarn::RgbaImage dragged_card_pixels(const tarn::RgbaImage& picture, int left, int top, int width,
                                    int height) {
  tarn::RgbaImage part;
  part.width = static_cast<std::uint32_t>(width);
  part.height = static_cast<std::uint32_t>(height);
  part.pixels.resize(std::size_t{part.width} * part.height * 4);
  for (int y = 0; y < height; ++y) {
    const auto* from =
        picture.pixels.data() + (std::size_t(top + y) * picture.width + std::size_t(left)) * 4;
    std::copy(from, from + std::size_t(width) * 4, part.pixels.data() + std::size_t(y) * width * 4);
  }
  return part;
}

// Whether the window shows the card's gray thumbnail at its middle
// (pixels): lavapipe's frames come slowly.
bool dragged_card_shown(MorvexJourney& journey, const tarn::Rect& card) {
  const std::optional<std::uint32_t> rgb = journey.x().pixel(
      journey.window,
      static_cast<std::int32_t>(std::lround((card.x + card.width / 2) * journey.scale)),
      static_cast<std::int32_t>(std::lround((card.y + card.height / 2) * journey.scale)));
  return rgb && (*rgb >> 16) == (*rgb & 0xff) && (*rgb & 0xff) > 100 && (*rgb & 0xff) < 160;
}

// A window of that size that was not there before the drag.
std::optional<std::uint64_t> drag_picture_window(const std::string& display,
                                                 const std::string& size,
                                                 const std::vector<std::uint64_t>& before) {
  for (const std::uint64_t w : windows_sized(display, size))
    if (std::ranges::find(before, w) == before.end()) return w;
  return std::nullopt;
}

// Morvex on its Clips screen, listing one clip "rec-clip".
void open_dragged_clip_list(MorvexJourney& journey) {
  MorvexJourney::Setup setup;
  setup.before_launch = [](::testing::DesktopSession& session) {
    const fs::path clips = session.recordings() / "clips";
    fs::create_directories(clips);
    const ::testing::CommandRun made = ::testing::run_command(
        "ffmpeg -nostdin -v error -f lavfi -i color=c=gray:s=64x36:r=10:d=2 -c:v libx264 "
        "-preset ultrafast '" +
        (clips / "rec-clip.mp4").string() + "' 2>&1");
    ASSERT_EQ(made.code, 0) << made.out;
  };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& state = journey.driver->state();
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-clips"));
  state.go_to_screen(Screen::Clips);
  state.reload_clips();
  ASSERT_EQ(state.clips.size(), 1u);
}

TEST(PlayerJourneyDrag, ShareOnAClipCardPutsItsFileOnTheClipboard) {
  MorvexJourney journey;
  open_dragged_clip_list(journey);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string uri =
      "file://" + (journey.session->recordings() / "clips/rec-clip.mp4").string();
  const auto offered = [&] {
    return ::testing::run_command("DISPLAY=" + journey.x().display() +
                                  " timeout 5 xclip -o -selection clipboard -t text/uri-list")
               .out.find(uri) != std::string::npos;
  };
  // The window may still be drawing the screen it opens when the first
  // click comes; Share again is the same Share.
  EXPECT_TRUE(::testing::wait_until(
      [&] { return journey.click("share-0") && ::testing::wait_until(offered, 2s); }, 20s))
      << journey.printed();
}

// The program draws on the CPU until the GPU takes over, or on lavapipe
// from its first frame.
class PlayerJourneyDragOut : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) return;
    cpu_first.emplace("TARN_CPU_FIRST", "0");
    adapter.emplace("TARN_GPU_ADAPTER", "llvmpipe");
  }
  std::optional<::testing::ScopedEnv> cpu_first;
  std::optional<::testing::ScopedEnv> adapter;
};

std::string drag_renderer_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "GpuFirst" : "CpuFirst";
}

// The clip list open with its first card's picture ready, and a GTK
// program beside the window: the screen point of the card's middle, the
// middles of the program's drag half (which takes no drop) and of its
// drop half, its log and the clip's address as a drop gives it.
struct DragOutScene {
  std::optional<MorvexJourney> journey;
  std::optional<::testing::ChildProcess> peer;
  fs::path log;
  int card_x = 0, card_y = 0;
  int refusing_x = 0, refusing_y = 0;
  int goal_x = 0, goal_y = 0;
  std::string uri;
};

// The middle of the peer's half named `key` in its "ready" line.
std::optional<std::pair<int, int>> peer_half_middle(const std::string& ready, const char* key) {
  const std::size_t at = ready.find(std::string("\"") + key + "\": [");
  if (at == std::string::npos) return std::nullopt;
  char* next = nullptr;
  const long x = std::strtol(ready.c_str() + at + std::strlen(key) + 5, &next, 10);
  const long y = std::strtol(next + 2, nullptr, 10);
  return std::pair{static_cast<int>(x) + 100, static_cast<int>(y) + 100};
}

void open_drag_out_scene(DragOutScene& scene) {
  MorvexJourney& journey = scene.journey.emplace();
  open_dragged_clip_list(journey);
  if (::testing::Test::HasFatalFailure()) return;
  const std::optional<tarn::Rect> card = journey.box("clip-0");
  ASSERT_TRUE(card);
  ASSERT_TRUE(::testing::wait_until([&] { return dragged_card_shown(journey, *card); }, 30s))
      << journey.printed();

  auto peer = journey.session->launch(
      {"/usr/bin/python3", MORVEX_SOURCE_DIR "/testing/gtk_peer.py", "1150", "700"}, "gtk_peer",
      {{"NO_AT_BRIDGE", "1"}, {"GDK_BACKEND", "x11"}});
  ASSERT_TRUE(peer) << peer.error();
  scene.peer.emplace(std::move(*peer));
  scene.log = journey.session->logs() / "gtk_peer.log";
  ASSERT_TRUE(::testing::wait_until(
      [&] { return dragged_clip_text(scene.log).find("\"ready\"") != std::string::npos; }, 20s))
      << dragged_clip_text(scene.log);
  const std::string ready = dragged_clip_text(scene.log);
  const auto refusing = peer_half_middle(ready, "source");
  const auto goal = peer_half_middle(ready, "target");
  ASSERT_TRUE(refusing && goal) << ready;
  std::tie(scene.refusing_x, scene.refusing_y) = *refusing;
  std::tie(scene.goal_x, scene.goal_y) = *goal;
  std::tie(scene.card_x, scene.card_y) = dragged_clip_screen_point(
      journey.x().display(), journey.window,
      static_cast<int>(std::lround((card->x + card->width / 2) * journey.scale)),
      static_cast<int>(std::lround((card->y + card->height / 2) * journey.scale)));
  scene.uri = "file://" + (journey.session->recordings() / "clips/rec-clip.mp4").string();
}

// The button pressed on the card, the pointer rested there first.
void press_card(DragOutScene& scene) {
  MorvexJourney& journey = *scene.journey;
  journey.x().move_pointer(scene.card_x, scene.card_y);
  std::this_thread::sleep_for(300ms);
  journey.x().press_button(1, true);
}

// Whether the peer logs the clip's address as a drop within 10 s.
bool clip_arrived(const DragOutScene& scene) {
  return ::testing::wait_until(
      [&] { return dragged_clip_text(scene.log).find(scene.uri) != std::string::npos; }, 10s);
}

// The pointer from where it is to (x, y) in `steps` moves, `pause` apart.
void glide(MorvexJourney& journey, int from_x, int from_y, int x, int y, int steps,
           std::chrono::milliseconds pause) {
  for (int i = 1; i <= steps; ++i) {
    journey.x().move_pointer(from_x + (x - from_x) * i / steps, from_y + (y - from_y) * i / steps);
    std::this_thread::sleep_for(pause);
  }
}

TEST_P(PlayerJourneyDragOut, AClipCardDraggedOutArrivesInAnotherProgramAsItsFile) {
  DragOutScene scene;
  open_drag_out_scene(scene);
  if (::testing::Test::HasFatalFailure()) return;
  MorvexJourney& journey = *scene.journey;
  press_card(scene);
  glide(journey, scene.card_x, scene.card_y, scene.goal_x, scene.goal_y, 40, 20ms);
  std::this_thread::sleep_for(300ms);
  journey.x().press_button(1, false);
  EXPECT_TRUE(clip_arrived(scene)) << dragged_clip_text(scene.log) << journey.printed();
}

// A player who flicks a card across the part of another program that
// takes no drop and lets go over the part that does, before that program
// has answered for the first part, still drops the clip where the button
// was let go.
TEST_P(PlayerJourneyDragOut, AClipFlickedAcrossAPartThatTakesNoDropArrivesWhereItIsLetGo) {
  DragOutScene scene;
  open_drag_out_scene(scene);
  if (::testing::Test::HasFatalFailure()) return;
  MorvexJourney& journey = *scene.journey;
  press_card(scene);
  glide(journey, scene.card_x, scene.card_y, scene.refusing_x, scene.refusing_y, 30, 20ms);
  glide(journey, scene.refusing_x, scene.refusing_y, scene.goal_x, scene.goal_y, 3, 0ms);
  journey.x().press_button(1, false);
  EXPECT_TRUE(clip_arrived(scene)) << dragged_clip_text(scene.log) << journey.printed();
}

// While a player drags a clip card out, a picture of the card follows the
// pointer, showing the card as the window did, whichever of the CPU and
// the GPU draws the window, and goes when the drag ends.
using PlayerJourneyDragPicture = PlayerJourneyDragOut;

TEST_P(PlayerJourneyDragPicture, TheDraggedCardsPictureFollowsThePointer) {
  MorvexJourney journey;
  open_dragged_clip_list(journey);
  if (::testing::Test::HasFatalFailure()) return;
  const std::optional<tarn::Rect> card = journey.box("clip-0");
  ASSERT_TRUE(card);
  const float s = journey.scale;
  const int left = static_cast<int>(std::floor(card->x * s));
  const int top = static_cast<int>(std::floor(card->y * s));
  const int right = static_cast<int>(std::ceil((card->x + card->width) * s));
  const int bottom = static_cast<int>(std::ceil((card->y + card->height) * s));
  const std::string size = std::to_string(right - left) + "x" + std::to_string(bottom - top);
  const std::vector<std::uint64_t> before = windows_sized(journey.x().display(), size);
  const auto [x, y] = dragged_clip_screen_point(journey.x().display(), journey.window,
                                                (left + right) / 2, (top + bottom) / 2);
  ASSERT_TRUE(::testing::wait_until([&] { return dragged_card_shown(journey, *card); }, 30s))
      << journey.printed();
  // The card as it shows under the pointer, its hover settled.
  journey.x().move_pointer(x, y);
  std::this_thread::sleep_for(800ms);
  auto shown = journey.x().grab(journey.window);
  ASSERT_TRUE(shown) << shown.error();
  const tarn::RgbaImage card_pixels =
      dragged_card_pixels(*shown, left, top, right - left, bottom - top);
  journey.x().press_button(1, true);
  for (int i = 1; i <= 20; ++i) {
    journey.x().move_pointer(x + 10 * i, y + 8 * i);
    std::this_thread::sleep_for(20ms);
  }
  std::optional<std::uint64_t> picture;
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        return (picture = drag_picture_window(journey.x().display(), size, before)).has_value();
      },
      30s))
      << "no " << size << " window follows the pointer" << journey.printed();
  if (picture) {
    auto dragged = journey.x().grab(*picture);
    ASSERT_TRUE(dragged) << dragged.error();
    const ::testing::AssertionResult same =
        ::testing::pictures_match(*dragged, card_pixels, {.channel = 3, .pixels = 0});
    const std::filesystem::path failures = ::testing::png_failure_folder();
    if (!same) {
      std::filesystem::create_directories(failures);
      (void)tarn::write_png_file(*dragged, failures / "drag-picture.png");
      (void)tarn::write_png_file(card_pixels, failures / "drag-picture-card.png");
    }
    EXPECT_TRUE(same) << "the picture shows the card as the window did: " << failures.string();
  }
  journey.x().tap_key("Escape");
  journey.x().press_button(1, false);
  EXPECT_TRUE(::testing::wait_until(
      [&] { return !drag_picture_window(journey.x().display(), size, before); }, 5s))
      << "the picture goes with the drag";
}

INSTANTIATE_TEST_SUITE_P(Renderers, PlayerJourneyDragOut, ::testing::Values(false, true),
                         drag_renderer_name);
INSTANTIATE_TEST_SUITE_P(Renderers, PlayerJourneyDragPicture, ::testing::Values(false, true),
                         drag_renderer_name);

}  // namespace
}  // namespace morvex::app_testing
