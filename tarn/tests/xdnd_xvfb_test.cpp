#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "morvex_paths.h"
#include "tarn/el/el.h"
#include "tarn/testing/child_window.h"
#include "testing/child_process.h"
#include "testing/command_run.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr float kWidth = 500.0f;
constexpr float kHeight = 300.0f;

std::string drop_test_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void drop_test_note(const std::string& out, const std::string& line) {
  std::ofstream(out, std::ios::app) << line << "\n";
}

std::string drop_test_names(const std::vector<fs::path>& paths) {
  std::string names;
  for (const fs::path& p : paths)
    names += (names.empty() ? "" : ",") + p.filename().string();
  return names;
}

// "videos" (50, 50, 300 x 200 points) takes `.mp4` files; "clip" (400,
// 50, 80 x 80) drags the clip out. Each handler writes a line into `out`,
// where the test reads it. Moves give their window point, rounded.
El drop_scene(const std::string& out, const std::string& clip) {
  return El{}
      .key("content")
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(El{}.key("videos")
                 .absolute_at(50, 50)
                 .width(Dimension::points(300))
                 .height(Dimension::points(200))
                 .background(Color{0.2f, 0.5f, 0.9f, 1.0f})
                 .drop_filter([](const fs::path& p) { return p.extension() == ".mp4"; })
                 .on_drop_hover([out](int&, bool entering, HandlerCx&) {
                   drop_test_note(out, entering ? "hover on" : "hover off");
                 })
                 .on_drop_move([out](int&, const Point&, const Point& window, HandlerCx&) {
                   drop_test_note(out, "move " + std::to_string(std::lround(window.x)) + "," +
                                           std::to_string(std::lround(window.y)));
                 })
                 .on_drop_files([out](int&, const std::vector<fs::path>& paths, HandlerCx& cx) {
                   const std::string at =
                       cx.drop_point
                           ? " at " + std::to_string(std::lround(cx.drop_point->local.x)) + "," +
                                 std::to_string(std::lround(cx.drop_point->local.y))
                           : "";
                   drop_test_note(out, "files " + drop_test_names(paths) + at);
                 })
                 .on_drop_rejected([out](int&, const std::vector<fs::path>& paths, HandlerCx&) {
                   drop_test_note(out, "rejected " + drop_test_names(paths));
                 }))
      .child(El{}.key("clip")
                 .absolute_at(400, 50)
                 .width(Dimension::points(80))
                 .height(Dimension::points(80))
                 .background(Color{0.9f, 0.3f, 0.2f, 1.0f})
                 .drag_out_source([clip](int&) {
                   return std::optional(
                       DragOutPayload{{clip}, std::nullopt, std::nullopt, std::nullopt});
                 })
                 .on_drag_end([out](int&, std::uint8_t outcome, HandlerCx&) {
                   drop_test_note(out, "end " + std::to_string(outcome));
                 }));
}

// Lines of the file, each once it is whole.
std::vector<std::string> drop_test_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The numbers of a JSON array field in a line the GTK peer printed.
std::vector<int> peer_numbers(const std::string& text, const std::string& field) {
  std::vector<int> numbers;
  const std::size_t at = text.find("\"" + field + "\": [");
  if (at == std::string::npos) return numbers;
  const char* p = text.c_str() + at + field.size() + 5;
  while (*p != ']' && *p != '\0') {
    char* end = nullptr;
    numbers.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    p = end;
    while (*p == ',' || *p == ' ')
      ++p;
  }
  return numbers;
}

// A tarn window and the GTK peer beside it on one private X server, the
// peer offering a clip and a picture from its left half.
class FileDropOnX : public ::testing::Test {
 protected:
  // With `framed`, openbox runs first and gives both windows its frames.
  // With `gpu_first`, the GPU draws the window from its first frame.
  void start(std::optional<std::string> resources, bool framed = false, bool gpu_first = false) {
    auto started = ::testing::Xvfb::start(
        {.width = 1500, .height = 800, .resources = std::move(resources), .arguments = {}});
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
    if (framed) {
      auto manager = ::testing::ChildProcess::start(
          {"openbox"},
          {{"DISPLAY", server->display()},
           {"HOME", folder.path().string()},
           // openbox keeps its log and sessions under the cache folder.
           {"XDG_CACHE_HOME", (folder.path() / "cache").string()},
           {"XDG_CONFIG_HOME", (folder.path() / "config").string()}},
          folder.path() / "openbox.txt");
      ASSERT_TRUE(manager) << manager.error();
      window_manager = std::move(*manager);
      ASSERT_TRUE(::testing::wait_until(
          [&] {
            return ::testing::run_command("DISPLAY=" + server->display() +
                                          " timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK")
                       .out.find("window id") != std::string::npos;
          },
          10s))
          << drop_test_text(folder.path() / "openbox.txt");
    }
    std::ofstream(clip()) << "clip";
    std::ofstream(folder.path() / "b.png") << "png";
    out = folder.path() / "drops.txt";
    std::fflush(nullptr);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (gpu_first) {
        setenv("TARN_CPU_FIRST", "0", 1);
        setenv("TARN_GPU_ADAPTER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
      }
      testing::run_child_window(server->display(), {"tarn drop window", kWidth, kHeight,
                                                    [o = out.string(), c = clip().string()] {
                                                      return drop_scene(o, c);
                                                    }});
    }
    auto found = server->find_window("tarn drop window", 30s);
    ASSERT_TRUE(found) << found.error();
    window = *found;
    ASSERT_TRUE(server->wait_mapped(window));
    peer_log = folder.path() / "peer.txt";
    fs::remove(peer_log);
    auto gtk = ::testing::ChildProcess::start(
        {"/usr/bin/python3", MORVEX_SOURCE_DIR "/testing/gtk_peer.py", "1000", "100",
         (folder.path() / "clip one.mp4").string(), (folder.path() / "b.png").string()},
        {{"DISPLAY", server->display()}, {"NO_AT_BRIDGE", "1"}, {"GDK_BACKEND", "x11"}}, peer_log);
    ASSERT_TRUE(gtk) << gtk.error();
    peer = std::move(*gtk);
    ASSERT_TRUE(::testing::wait_until(
        [&] { return drop_test_text(peer_log).find("\"ready\"") != std::string::npos; }, 20s))
        << drop_test_text(peer_log);
    source = peer_numbers(drop_test_text(peer_log), "source");
    target = peer_numbers(drop_test_text(peer_log), "target");
    ASSERT_EQ(source.size(), 4u);
    ASSERT_EQ(target.size(), 4u);
  }

  void TearDown() override {
    if (server && child > 0) server->send_close(window);
    if (child > 0) {
      EXPECT_EQ(testing::wait_child_exit(child), 0);
    }
    peer.stop();
    window_manager.stop();
  }

  // Presses on the peer's source, then moves through `points` (screen
  // pixels) in small steps, as a hand drags.
  void drag_from_peer(const std::vector<std::pair<int, int>>& points) {
    int x = source[0] + source[2] / 2;
    int y = source[1] + source[3] / 2;
    server->move_pointer(x, y);
    std::this_thread::sleep_for(100ms);
    server->press_button(1, true);
    for (const auto& [tx, ty] : points) {
      for (int i = 1; i <= 20; ++i) {
        server->move_pointer(x + (tx - x) * i / 20, y + (ty - y) * i / 20);
        std::this_thread::sleep_for(20ms);
      }
      x = tx;
      y = ty;
      std::this_thread::sleep_for(200ms);
    }
  }

  fs::path clip() const { return folder.path() / "clip one.mp4"; }

  std::pair<int, int> target_middle() const {
    return {target[0] + target[2] / 2, target[1] + target[3] / 2};
  }

  // Presses on "clip" and drags to the peer's drop half in small steps.
  void drag_clip_to_peer() {
    const auto [x, y] = in_window(440, 90);
    server->move_pointer(x, y);
    std::this_thread::sleep_for(200ms);
    server->press_button(1, true);
    const auto [tx, ty] = target_middle();
    for (int i = 1; i <= 30; ++i) {
      server->move_pointer(x + (tx - x) * i / 30, y + (ty - y) * i / 30);
      std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(300ms);
  }

  bool peer_says(const std::string& text) {
    return ::testing::wait_until(
        [&] { return drop_test_text(peer_log).find(text) != std::string::npos; }, 10s);
  }

  bool window_says(const std::string& text) {
    return ::testing::wait_until(
        [&] { return drop_test_text(out).find(text) != std::string::npos; }, 10s);
  }

  // A point of the window on the screen, through any frame around it.
  std::pair<int, int> in_window(int px, int py) {
    const std::string info =
        ::testing::run_command("DISPLAY=" + server->display() + " timeout 5 xwininfo -id " +
                               std::to_string(window))
            .out;
    const auto absolute = [&](const std::string& label) {
      const std::size_t at = info.find(label);
      return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
    };
    return {absolute("Absolute upper-left X:") + px, absolute("Absolute upper-left Y:") + py};
  }

  ::testing::TempFolder folder;
  std::unique_ptr<::testing::Xvfb> server;
  pid_t child = -1;
  std::uint64_t window = 0;
  fs::path out;
  fs::path peer_log;
  ::testing::ChildProcess peer;
  ::testing::ChildProcess window_manager;
  std::vector<int> source;
  std::vector<int> target;
};

// The lines the window wrote, moves left out but counted.
std::vector<std::string> without_moves(const std::vector<std::string>& lines, int& moves) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.starts_with("move ")) {
      ++moves;
    } else {
      kept.push_back(line);
    }
  }
  return kept;
}

TEST_F(FileDropOnX, GtkFilesDroppedOnTheWindowReachItsHandlersWithPositions) {
  struct Case {
    const char* name;
    std::optional<std::string> resources;
    float scale;
  };
  for (const Case& c : {Case{"scale 1", std::nullopt, 1.0f},
                        Case{"Xft.dpi 144", std::string("Xft.dpi:\t144\n"), 1.5f}}) {
    SCOPED_TRACE(c.name);
    start(c.resources);
    if (HasFatalFailure()) return;
    // Onto "videos" at points (150, 100), then (200, 150): the drop.
    const auto first = in_window(static_cast<int>(150 * c.scale), static_cast<int>(100 * c.scale));
    const auto last = in_window(static_cast<int>(200 * c.scale), static_cast<int>(150 * c.scale));
    drag_from_peer({first, last});
    server->press_button(1, false);
    ASSERT_TRUE(window_says("rejected b.png")) << drop_test_text(out) << drop_test_text(peer_log);
    int moves = 0;
    const std::vector<std::string> lines = without_moves(drop_test_lines(out), moves);
    EXPECT_EQ(lines, (std::vector<std::string>{"hover on", "hover off",
                                               "files clip one.mp4 at 150,100", "rejected b.png"}))
        << drop_test_text(out);
    EXPECT_GT(moves, 0) << "moves over the element reach its handler";
    EXPECT_NE(drop_test_text(out).find("move 200,150"), std::string::npos) << drop_test_text(out);
    TearDown();
    child = -1;
    server.reset();
    std::filesystem::remove(out);
  }
}

TEST_F(FileDropOnX, ADragThatLeavesEndsTheHoverWithoutADrop) {
  start(std::nullopt);
  if (HasFatalFailure()) return;
  // Over "videos", then back onto the peer's own drop half.
  drag_from_peer({in_window(150, 100), target_middle()});
  server->press_button(1, false);
  ASSERT_TRUE(::testing::wait_until(
      [&] { return drop_test_text(peer_log).find("\"dropped\"") != std::string::npos; }, 10s))
      << drop_test_text(peer_log);
  EXPECT_TRUE(window_says("hover off")) << drop_test_text(out);
  int moves = 0;
  EXPECT_EQ(without_moves(drop_test_lines(out), moves),
            (std::vector<std::string>{"hover on", "hover off"}))
      << drop_test_text(out);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The windows on the screen of the size given, from xwininfo's tree.
bool screen_holds_window_sized(const std::string& display, const std::string& size) {
  const ::testing::CommandRun tree =
      ::testing::run_command("DISPLAY=" + display + " timeout 5 xwininfo -root -tree");
  return tree.out.find(" " + size + "+") != std::string::npos;
}

// The drag's picture window, found by its size; none when no window of
// that size is on the screen.
std::optional<std::uint64_t> window_sized(const std::string& display, const std::string& size) {
  const std::string tree =
      ::testing::run_command("DISPLAY=" + display + " timeout 5 xwininfo -root -tree").out;
  const std::size_t at = tree.find(" " + size + "+");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t line = tree.rfind('\n', at);
  return std::strtoull(tree.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr, 16);
}

// The picture shows the element's own colour, (0.9, 0.3, 0.2) in linear
// light: sRGB (243, 149, 124). A GPU-drawn window's picture takes a frame
// of its own, which a loaded machine draws slowly.
void expect_clip_picture(::testing::Xvfb& server) {
  std::optional<std::uint64_t> picture;
  ASSERT_TRUE(::testing::wait_until(
      [&] { return (picture = window_sized(server.display(), "80x80")).has_value(); }, 10s))
      << "the dragged element's picture follows the pointer";
  const std::optional<std::uint32_t> rgb = server.pixel(*picture, 40, 40);
  ASSERT_TRUE(rgb);
  const auto near = [](std::uint32_t got, int want) { return std::abs(int(got) - want) <= 3; };
  EXPECT_TRUE(near(*rgb >> 16, 243) && near((*rgb >> 8) & 0xff, 149) && near(*rgb & 0xff, 124))
      << std::hex << *rgb;
}

TEST_F(FileDropOnX, AClipDraggedOutArrivesInTheGtkWindowAsItsFileUri) {
  start(std::nullopt);
  if (HasFatalFailure()) return;
  drag_clip_to_peer();
  expect_clip_picture(*server);
  server->press_button(1, false);
  ASSERT_TRUE(peer_says("\"dropped\"")) << drop_test_text(peer_log);
  EXPECT_NE(drop_test_text(peer_log).find("file://" + folder.path().string() + "/clip%20one.mp4"),
            std::string::npos)
      << drop_test_text(peer_log);
  EXPECT_TRUE(window_says("end 0")) << "copied: " << drop_test_text(out);
  EXPECT_FALSE(screen_holds_window_sized(server->display(), "80x80")) << "the picture is gone";
}

// A window the GPU draws reads the element back from a frame drawn again
// for the purpose, and its file arrives as from a window the CPU draws.
TEST_F(FileDropOnX, AGpuDrawnWindowsDragShowsTheElementsPictureAndDropsItsFile) {
  start(std::nullopt, false, true);
  if (HasFatalFailure()) return;
  drag_clip_to_peer();
  expect_clip_picture(*server);
  server->press_button(1, false);
  ASSERT_TRUE(peer_says("\"dropped\"")) << drop_test_text(peer_log) << drop_test_text(out);
  EXPECT_NE(drop_test_text(peer_log).find("file://" + folder.path().string() + "/clip%20one.mp4"),
            std::string::npos)
      << drop_test_text(peer_log);
  EXPECT_TRUE(window_says("end 0")) << "copied: " << drop_test_text(out);
}

// Drawing the picture may hold the loop longer than the hand takes to let
// go over the target: the drop still happens there.
TEST_F(FileDropOnX, AReleaseBeforeTheDragStartsDropsWhereTheButtonWasLetGo) {
  start(std::nullopt, false, true);
  if (HasFatalFailure()) return;
  const auto [x, y] = in_window(440, 90);
  server->move_pointer(x, y);
  std::this_thread::sleep_for(200ms);
  server->press_button(1, true);
  const auto [tx, ty] = target_middle();
  for (int i = 1; i <= 10; ++i) {
    server->move_pointer(x + (tx - x) * i / 10, y + (ty - y) * i / 10);
  }
  server->press_button(1, false);
  ASSERT_TRUE(peer_says("clip%20one.mp4")) << drop_test_text(peer_log) << drop_test_text(out);
  EXPECT_TRUE(window_says("end 0")) << "copied: " << drop_test_text(out);
}

// The peer's drag half takes no drop. A release that comes while the
// answer to a position over it is awaited drops where the button was let
// go, over the drop half, not where that position was.
TEST_F(FileDropOnX, AReleaseWhileAnAnswerIsAwaitedDropsWhereTheButtonWasLetGo) {
  start(std::nullopt);
  if (HasFatalFailure()) return;
  const auto [x, y] = in_window(440, 90);
  server->move_pointer(x, y);
  std::this_thread::sleep_for(200ms);
  server->press_button(1, true);
  const int sx = source[0] + source[2] / 2;
  const int sy = source[1] + source[3] / 2;
  for (int i = 1; i <= 20; ++i) {
    server->move_pointer(x + (sx - x) * i / 20, y + (sy - y) * i / 20);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(::testing::wait_until(
      [&] { return window_sized(server->display(), "80x80").has_value(); }, 10s))
      << "the drag out started";
  std::this_thread::sleep_for(300ms);
  const auto [tx, ty] = target_middle();
  server->move_pointer(sx + 10, sy);
  server->move_pointer(tx, ty);
  server->press_button(1, false);
  ASSERT_TRUE(peer_says("clip%20one.mp4")) << drop_test_text(peer_log) << drop_test_text(out);
  EXPECT_TRUE(window_says("end 0")) << "copied: " << drop_test_text(out);
}

TEST_F(FileDropOnX, UnderAWindowManagerTheDragFindsTheGtkWindowThroughItsFrame) {
  start(std::nullopt, true);
  if (HasFatalFailure()) return;
  drag_clip_to_peer();
  server->press_button(1, false);
  ASSERT_TRUE(peer_says("clip%20one.mp4")) << drop_test_text(peer_log);
  EXPECT_TRUE(window_says("end 0")) << "copied: " << drop_test_text(out);
}

TEST_F(FileDropOnX, EscapeMidwayCancelsTheDragOut) {
  start(std::nullopt);
  if (HasFatalFailure()) return;
  drag_clip_to_peer();
  server->tap_key("Escape");
  std::this_thread::sleep_for(200ms);
  server->press_button(1, false);
  EXPECT_TRUE(window_says("end 3")) << "cancelled: " << drop_test_text(out);
  EXPECT_EQ(drop_test_text(peer_log).find("\"dropped\""), std::string::npos)
      << drop_test_text(peer_log);
}

}  // namespace
}  // namespace tarn
