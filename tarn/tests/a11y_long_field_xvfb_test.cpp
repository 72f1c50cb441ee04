// A long field in a real window read by a screen reader's library: a tarn
// window of a 100,000-byte field in a scrolling pane on its own X server,
// the AT-SPI bus on the test's private bus, and pyatspi asking where
// characters are before and after the wheel scrolls the pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/testing/child_window.h"
#include "testing/atspi_session.h"
#include "testing/font_folder.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Line = nlohmann::json;

constexpr std::size_t kLongXLineBytes = 29;
constexpr int kLongXPaneTop = 20;
constexpr int kLongXPaneHeight = 200;

// "line 00000 of the long field\n" and on, past 100,000 bytes.
std::string long_x_text() {
  std::string text;
  char line[64];
  for (std::size_t i = 0; text.size() <= 100000; ++i) {
    std::snprintf(line, sizeof line, "line %05zu of the long field\n", i);
    text += line;
  }
  return text;
}

El long_x_scene(const EditBuffer& buffer) {
  return El{}
      .key("root")
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(El{}.key("pane")
                 .absolute_at(20, kLongXPaneTop)
                 .width(Dimension::points(420))
                 .height(Dimension::points(kLongXPaneHeight))
                 .column()
                 .scroll_vertical()
                 .clip()
                 .child(build_text_input_element(buffer, {0, 13.0f, 400.0f})
                            .key("notes")
                            .text_area_field()
                            .width(Dimension::points(400))
                            .flex_shrink(0.0f)));
}

struct LongXWindow {
  LongXWindow() {
    ::testing::use_private_font_folder();
    auto started = ::testing::Xvfb::start(
        {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
    if (!started) {
      ADD_FAILURE() << started.error();
      return;
    }
    server = std::move(*started);
    session = std::make_unique<::testing::AtspiSession>(bus, server->display(), true);
    std::fflush(nullptr);
    child = fork();
    if (child == 0) {
      auto buffer = std::make_shared<EditBuffer>(std::string_view(long_x_text()));
      testing::run_child_window(server->display(), {"tarn long field", 480.0f, 260.0f,
                                                    [buffer] { return long_x_scene(*buffer); }});
    }
    auto found = server->find_window("tarn long field", 30s);
    if (!found || !server->wait_mapped(*found)) {
      ADD_FAILURE() << "the window never showed";
      return;
    }
    window = *found;
  }
  ~LongXWindow() {
    if (child <= 0) return;
    server->send_close(window);
    EXPECT_EQ(testing::wait_child_exit(child), 0);
  }

  // The window-coordinate boxes of the characters at `offsets`.
  std::vector<std::array<int, 4>> boxes(const std::vector<std::size_t>& offsets) const {
    std::vector<std::string> args{"*", "entry", "line 00000", "boxes"};
    for (std::size_t o : offsets)
      args.push_back(std::to_string(o));
    std::vector<std::array<int, 4>> out;
    for (const std::string& text : session->run_script("read_text.py", args)) {
      const Line line = Line::parse(text, nullptr, false);
      if (!line.contains("boxes")) continue;
      for (const auto& b : line.at("boxes"))
        out.push_back({b[0].get<int>(), b[1].get<int>(), b[2].get<int>(), b[3].get<int>()});
    }
    return out;
  }

  ::testing::PrivateBus bus;
  ::testing::ScopedEnv bus_env{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
  std::unique_ptr<::testing::Xvfb> server;
  std::unique_ptr<::testing::AtspiSession> session;
  pid_t child = -1;
  std::uint32_t window = 0;
};

bool long_x_shown(const std::array<int, 4>& box) {
  return box[2] > 0 && box[3] > 0;
}
bool long_x_zeros(const std::array<int, 4>& box) {
  return box == std::array<int, 4>{0, 0, 0, 0};
}

TEST(LongFieldOnX, OnlyTheCharactersOnScreenHaveBoxesAndAScrollTurnsThemOver) {
  LongXWindow w;
  ASSERT_TRUE(w.window != 0 && w.session && w.session->up());
  // A character of line 2 shows; one of line 100, far below the pane, not.
  const std::size_t near = 2 * kLongXLineBytes + 5;
  const std::size_t far = 100 * kLongXLineBytes + 5;
  std::vector<std::array<int, 4>> before;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        before = w.boxes({near, far});
        return before.size() == 2 && long_x_shown(before[0]);
      },
      20s))
      << (before.empty() ? "no reading" : "no box for line 2");
  EXPECT_TRUE(long_x_zeros(before[1]));
  EXPECT_GE(before[0][1], kLongXPaneTop);
  EXPECT_LE(before[0][1] + before[0][3], kLongXPaneTop + kLongXPaneHeight + 1);

  // The wheel over the pane, a notch between readings, until line 100
  // comes into view: a notch scrolls less than the pane shows, so the line
  // cannot pass by unread, as several notches at once can.
  w.server->move_pointer_in(w.window, 200, kLongXPaneTop + kLongXPaneHeight / 2);
  std::vector<std::array<int, 4>> after;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        w.server->wheel(-1);
        after = w.boxes({near, far});
        return after.size() == 2 && long_x_shown(after[1]);
      },
      40s))
      << "line 100 never got a box";
  EXPECT_TRUE(long_x_zeros(after[0]));
  // Where the pane shows it: the notch that brings it may leave it cut by
  // the pane's foot, and its box is the character's whole box. The visible
  // range holds its ends, so a line that starts at the foot counts, once
  // its paragraph is laid out.
  EXPECT_LE(after[1][1], kLongXPaneTop + kLongXPaneHeight);
  EXPECT_GT(after[1][1] + after[1][3], kLongXPaneTop);
}

}  // namespace
}  // namespace tarn
