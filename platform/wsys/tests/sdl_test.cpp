/*
 * Runs the SDL loop against real X servers, most tests starting an Xvfb of their own and pointing
 * DISPLAY at it before they make the loop. The server's side injects input, resources and settings
 * and reads back windows, pixels and cursors, so both ends of the connection are compared. Tests
 * that need events run the loop with a driver that hands each event to a callback and gives up
 * after a time limit. Only one loop may exist in a process, so each test drops its loop before the
 * next one makes another. The last two tests check the key tables without a display.
 */
#include "platform/wsys/sdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/wsys/sdl_keys.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;

struct SdlWake : wsys::UserEvent {};

// Runs `act` on every event; the loop ends when it asks or after a time
// limit, so a missing event fails the test instead of hanging it.
struct Driver : wsys::LoopHandler {
  std::function<void(wsys::EventLoop&, wsys::LoopEvent&)> act;
  // Counted from the making of the driver, not from the start of the run, so a test that prepares
  // for long uses up part of it.
  wsys::Instant deadline = std::chrono::steady_clock::now() + 20s;
  bool timed_out = false;

  void on_event(wsys::EventLoop& loop, wsys::LoopEvent event) override {
    act(loop, event);
    // Looked at after the callback and only at the end of a turn, so a callback that has just
    // asked to exit is not taken for a timeout.
    if (std::holds_alternative<wsys::loop_event::AboutToWait>(event) && !loop.exiting()) {
      if (loop.now() >= deadline) {
        timed_out = true;
        loop.exit();
      } else {
        // Set again in each turn, so that the loop wakes at the deadline even when no further
        // event comes.
        loop.set_control_flow(wsys::ControlFlowWaitUntil{deadline});
      }
    }
  }
};

// Null both for an event that is not a window's and for a window event of another kind. The
// pointer leads into `event` and is good only as long as that is.
template <class E>
const E* window_event(const wsys::LoopEvent& event) {
  const auto* window = std::get_if<wsys::loop_event::Window>(&event);
  return window ? std::get_if<E>(&window->event) : nullptr;
}

TEST(SdlLoop, WithoutADisplayTheLoopCannotStart) {
  // Takes DISPLAY out of the environment for this test alone, so that a developer's own desktop is
  // not used.
  const testing::ScopedEnv display("DISPLAY", std::nullopt);
  const auto loop = wsys::make_sdl_loop();
  ASSERT_FALSE(loop);
  EXPECT_FALSE(loop.error().empty());
}

TEST(SdlLoop, OneLoopAtATime) {
  // Each server belongs to one test, so windows, resources and settings left by another test
  // cannot reach it.
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto first = wsys::make_sdl_loop();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(wsys::make_sdl_loop().error(), "an event loop already runs in this process");
  // Drops the loop but keeps the variable. Once the loop is gone the process may make a new one,
  // which the next line shows.
  first->reset();
  EXPECT_TRUE(wsys::make_sdl_loop());
}

TEST(SdlLoop, DesktopSettingsComeFromTheRootAndTheSettingsManager) {
  // 96 dpi is a scale of 1, so 144 / 96 gives the 1.5 expected below. The resources and settings
  // are in place before the loop is made, as it is asked for them without having run.
  auto server = testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = "Xft.dpi:\t144\n", .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  (*server)->serve_settings({{"Net/DoubleClickTime", 250}});
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  const auto monitors = (*loop)->monitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].width, 800);
  EXPECT_EQ(monitors[0].height, 600);
  EXPECT_DOUBLE_EQ(monitors[0].scale, 1.5);
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ((*loop)->double_click_time(), 250ms);
}

// SDL starts on a thread of its own while the loop is already taken in
// hand: the window's metrics are known before it is made, and a wake sent
// before SDL has started still reaches the loop.
TEST(SdlLoop, AWindowComesOutAsForetoldAndAWakeSentWhileSdlStartsArrives) {
  auto server = testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = "Xft.dpi:\t144\n", .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  // Sent long before the loop runs. It has to stay queued through all the window cases below until
  // `run` delivers it.
  ASSERT_TRUE((*loop)->proxy().send(std::make_unique<SdlWake>()));
  struct Case {
    const char* what;
    wsys::InnerSize asked;
    wsys::NewWindowMetrics foretold;
  };
  // Points are scaled: 300 × 1.5 = 450 and 200 × 1.5 = 300. Pixels are not, although the window
  // still reports the scale of 1.5. 100.5 rounds up to 101, and 0.2, which would round to 0,
  // becomes 1, as a window has at least one pixel each way.
  const Case cases[] = {
      {"points, at the desktop's scale", {300.0, 200.0, false}, {{450, 300}, 1.5}},
      {"pixels as they are", {301.0, 201.0, true}, {{301, 201}, 1.5}},
      {"a fraction of a pixel rounds", {100.5, 0.2, true}, {{101, 1}, 1.5}},
  };
  for (const Case& c : cases) {
    wsys::WindowAttributes attributes;
    attributes.title = "wsys foretold";
    attributes.visible = false;
    attributes.inner_size = c.asked;
    // Asked before the window exists, then compared with what the finished window reports.
    EXPECT_EQ((*loop)->new_window_metrics(attributes), c.foretold) << c.what;
    const auto id = (*loop)->create_window(attributes);
    ASSERT_TRUE(id) << c.what << ": " << id.error();
    EXPECT_EQ((*loop)->inner_size(*id), c.foretold.size) << c.what;
    EXPECT_DOUBLE_EQ((*loop)->scale_factor(*id), c.foretold.scale) << c.what;
    (*loop)->destroy_window(*id);
  }
  bool woke = false;
  Driver driver;
  driver.deadline = std::chrono::steady_clock::now() + 10s;
  driver.act = [&](wsys::EventLoop& l, wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::User>(event)) {
      woke = true;
      l.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(driver));
  EXPECT_TRUE(woke) << "the wake sent while SDL started";
  EXPECT_FALSE(driver.timed_out);
}

// Memory reserved before a window exists is as large as the screen, so
// that the window's bitmap, as large as its monitor, takes it.
TEST(SdlLoop, ABitmapTakesTheMemoryReservedBeforeItsWindowWhenItFits) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  const int screen_width = (*loop)->monitors().at(0).width;
  const int screen_height = (*loop)->monitors().at(0).height;
  const auto screen = wsys::PhysicalSize{static_cast<std::uint32_t>(screen_width),
                                         static_cast<std::uint32_t>(screen_height)};
  // Wider than the screen by 100 pixels, so a reservation of the screen's size cannot hold it.
  const wsys::PhysicalSize wider{screen.width + 100, screen.height};
  // `reserved` is the size asked for and `covers` the size the reservation must really have.
  // `taken` tells whether the bitmap must end up in that same memory.
  struct Case {
    const char* what;
    wsys::PhysicalSize reserved;
    wsys::PhysicalSize covers;
    wsys::PhysicalSize bitmap;
    bool taken;
  };
  const Case cases[] = {
      {"a small window's reservation covers the screen", {300, 200}, screen, screen, true},
      {"a window wider than the screen", wider, wider, wider, true},
      {"a bitmap larger than the reservation", {300, 200}, screen, wider, false},
  };
  for (const Case& c : cases) {
    // Reserved anew in each case and before that case's window is made, as the order is what the
    // test is about.
    const std::optional<wsys::ReservedPixels> reserved = (*loop)->reserve_cpu_bitmap(c.reserved);
    ASSERT_TRUE(reserved) << c.what;
    EXPECT_EQ(reserved->width, c.covers.width) << c.what;
    EXPECT_EQ(reserved->height, c.covers.height) << c.what;
    // Writes the very last byte, at four bytes a pixel, to show that the whole reservation can be
    // used. The first factor is widened to 64 bits so that the product is not worked out in 32.
    reserved->pixels[std::uint64_t{reserved->width} * reserved->height * 4 - 1] = 1;
    wsys::WindowAttributes attributes;
    attributes.title = "wsys reserved";
    attributes.inner_size = {64.0, 32.0, true};
    const auto id = (*loop)->create_window(attributes);
    ASSERT_TRUE(id) << c.what << ": " << id.error();
    auto bitmap = (*loop)->create_cpu_bitmap(*id, c.bitmap);
    ASSERT_TRUE(bitmap) << c.what << ": " << bitmap.error();
    // Comparing addresses tells a bitmap that took over the memory from one that has its own with
    // the same contents.
    EXPECT_EQ((*bitmap)->pixels() == reserved->pixels, c.taken) << c.what;
    // Holds in the last case as well: a bitmap that does not fit the reservation still gets shared
    // memory.
    EXPECT_TRUE((*bitmap)->shared()) << c.what;
    EXPECT_TRUE((*bitmap)->copy_to_window({0, 0, 64, 32})) << c.what;
    (*bitmap)->release_window_side();
    // The window's side of the bitmap is released first, then the bitmap goes, and the window
    // last, so that no bitmap outlives the window it was made for.
    bitmap->reset();
    (*loop)->destroy_window(*id);
  }
}

TEST(SdlLoop, WithoutSettingsTheScaleIsOneAndDoubleClicksTakeFourHundredMilliseconds) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  // Cleared so that a value inherited from the developer's desktop has no part in the scale.
  const testing::ScopedEnv gdk("GDK_SCALE", std::nullopt);
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  EXPECT_DOUBLE_EQ((*loop)->monitors().at(0).scale, 1.0);
  EXPECT_EQ((*loop)->double_click_time(), 400ms);
}

// The run goes step by step through events: Resumed creates the window, the worker's wake starts
// the input, the arrival of both click and key sends the close, and the close request ends the
// loop.
TEST(SdlLoop, AWindowGetsItsInputAndAClose) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  const testing::ScopedEnv display("DISPLAY", x.display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();

  wsys::WindowId id;
  // Zero until the window is found, and zero again once the close is sent, so that the close goes
  // out only once.
  std::uint64_t x_window = 0;
  std::optional<wsys::KeyEvent> key;
  bool pressed = false;
  bool woke = false;
  int redraws = 0;
  std::thread worker;
  Driver driver;
  driver.act = [&](wsys::EventLoop& l, wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::Resumed>(event)) {
      wsys::WindowAttributes attributes;
      attributes.title = "wsys input";
      attributes.inner_size = {200.0, 100.0, false};
      attributes.position = wsys::PhysicalPosition{10, 10};
      id = *l.create_window(attributes);
      // The wake puts the input off to a later event, when the window has been created and the
      // loop is running.
      worker = std::thread([proxy = l.proxy()] { proxy.send(std::make_unique<SdlWake>()); });
      l.request_redraw(id);
      return;
    }
    if (std::holds_alternative<wsys::loop_event::User>(event) && !woke) {
      woke = true;
      auto found = x.find_window("wsys input");
      // A failed assertion leaves only this callback, not the test. The run then goes on until the
      // driver's deadline ends it.
      ASSERT_TRUE(found) << found.error();
      x_window = *found;
      // X sends no pointer input to a window that is not mapped, so the click must wait for this.
      ASSERT_TRUE(x.wait_mapped(x_window));
      // The pointer goes in first, because the X server gives a click to the window under the
      // pointer.
      x.move_pointer_in(x_window, 20, 20);
      x.click(1);
      x.tap_key("a");
    }
    if (window_event<wsys::window_event::RedrawRequested>(event)) ++redraws;
    if (const auto* input = window_event<wsys::window_event::KeyboardInput>(event)) {
      // Only the press is kept. The release that follows would otherwise replace it.
      if (input->event.pressed) key = input->event;
    }
    if (const auto* button = window_event<wsys::window_event::MouseInput>(event)) {
      if (button->pressed && button->button == wsys::MouseButton::Left) pressed = true;
    }
    // Click and key may arrive in either order, so this is looked at after every event until both
    // are there.
    if (key && pressed && x_window != 0) {
      x.send_close(x_window);
      x_window = 0;
    }
    if (window_event<wsys::window_event::CloseRequested>(event)) l.exit();
  };
  ASSERT_TRUE((*loop)->run(driver));
  worker.join();
  EXPECT_FALSE(driver.timed_out);
  // At least one and not exactly one, since the server may ask for the window to be drawn again by
  // itself.
  EXPECT_GE(redraws, 1);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->physical, 19);  // KeyA
  EXPECT_EQ(key->logical.value, "a");
  EXPECT_EQ(key->text, "a");
  EXPECT_TRUE(pressed);
}

// The server dies under a shown window: the loop ends, telling why, and
// dropping it returns, though SDL would wait for the server's answer to
// the window's hiding. The loop runs in a child, which is ended after the
// limit should its teardown hang.
TEST(SdlLoop, AServerThatDiesUnderAShownWindowEndsTheLoopAndItsTeardown) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  // Empties the output buffers before the fork; text still waiting in them would be copied into
  // the child as well.
  std::fflush(nullptr);
  // The child has its own copy of the environment and the only loop of this test, so nothing SDL
  // does there is left behind in the test process.
  const pid_t child = fork();
  if (child == 0) {
    setenv("DISPLAY", x.display().c_str(), 1);
    auto loop = wsys::make_sdl_loop();
    // The exit status is all the parent learns: 2 for no loop, 3 for a failed run or a loss not
    // told, 0 when all went well. `_exit` also skips the exit handlers that the child inherited
    // from the test program.
    if (!loop) _exit(2);
    bool lost = false;
    Driver driver;
    driver.act = [&](wsys::EventLoop& l, wsys::LoopEvent& event) {
      if (std::holds_alternative<wsys::loop_event::Resumed>(event)) {
        wsys::WindowAttributes attributes;
        attributes.title = "wsys lost server";
        attributes.inner_size = {200.0, 100.0, false};
        l.request_redraw(*l.create_window(attributes));
      }
      // The reason is carried by the last event of the run. It is empty when the loop ends in the
      // ordinary way.
      if (const auto* exiting = std::get_if<wsys::loop_event::Exiting>(&event))
        lost = exiting->window_system_lost.has_value();
    };
    const bool ran = static_cast<bool>((*loop)->run(driver));
    // The teardown under test. It has to be called here, since `_exit` runs no destructors and
    // would end the child without it.
    loop->reset();
    _exit(ran && lost ? 0 : 3);
  }
  const auto window = x.find_window("wsys lost server");
  // Killing the server earlier would test a lost connection without a shown window, which is not
  // the case meant here.
  ASSERT_TRUE(window && x.wait_mapped(*window)) << "the window never showed";
  x.kill_server();
  int status = -1;
  // WNOHANG makes waitpid return 0 while the child still runs. It returns the child's id once,
  // when the child has ended and been reaped.
  const bool ended =
      testing::wait_until([&] { return waitpid(child, &status, WNOHANG) == child; }, 10s);
  if (!ended) {
    // Ends and reaps a hanging child before the assertion below leaves the test, so that no
    // process stays behind.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(ended) << "the loop's teardown hung on the dead connection";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the loop ended without telling that the server was lost (status " << status << ")";
}

TEST(SdlLoop, GrabbedPixelsAreWhatTheWindowShows) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  wsys::WindowAttributes attributes;
  attributes.title = "wsys grab";
  attributes.inner_size = {64.0, 32.0, true};
  const wsys::WindowId id = *(*loop)->create_window(attributes);
  // The loop's window id is SDL's own id, so the test can draw with SDL directly and needs none of
  // the loop's drawing.
  SDL_Window* window = SDL_GetWindowFromID(static_cast<std::uint32_t>(id.value));
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x12, 0x80, 0xef));
  // The fill changes only the surface in memory. This call is what brings it to the window on the
  // server.
  SDL_UpdateWindowSurface(window);
  auto found = (*server)->find_window("wsys grab");
  ASSERT_TRUE(found) << found.error();
  auto image = (*server)->grab(*found);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 64u);
  EXPECT_EQ(image->height, 32u);
  // Row 16, column 32 of a 64 × 32 image, four bytes a pixel: (16 × 64 + 32) × 4 = 4224.
  const std::uint8_t* center = &image->pixels[(16 * 64 + 32) * 4];
  // Red, green and blue all differ, so swapped channels cannot pass unnoticed.
  EXPECT_EQ(center[0], 0x12);
  EXPECT_EQ(center[1], 0x80);
  EXPECT_EQ(center[2], 0xef);
}

// A GPU library opens its own connection by the display's name and draws
// into the very window the tests find by title; a closed window names none.
TEST(SdlLoop, TheNativeWindowIsTheDisplaysNameAndTheWindowsXid) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  wsys::WindowAttributes attributes;
  attributes.title = "wsys native";
  attributes.inner_size = {64.0, 32.0, true};
  const wsys::WindowId id = *(*loop)->create_window(attributes);
  (*loop)->set_visible(id, true);
  auto found = (*server)->find_window("wsys native");
  ASSERT_TRUE(found) << found.error();
  const std::optional<wsys::NativeWindow> native = (*loop)->native_window(id);
  ASSERT_TRUE(native);
  EXPECT_EQ(native->display, (*server)->display());
  // The id found by title through the server must be the one handed out, or a library would draw
  // into some other window.
  EXPECT_EQ(native->window, *found);
  (*loop)->destroy_window(id);
  EXPECT_FALSE((*loop)->native_window(id));
}

// A drag is armed now and runs at the loop's next turn: a second one armed
// before that ends the first as cancelled, and a window destroyed before
// its drag ran ends that one as cancelled too. Neither ever starts.
TEST(SdlLoop, ArmedDragsThatNeverRunEndCancelled) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  wsys::WindowAttributes attributes;
  attributes.title = "wsys drags";
  attributes.inner_size = {64.0, 32.0, true};
  const wsys::WindowId id = *(*loop)->create_window(attributes);
  (*loop)->set_visible(id, true);
  ASSERT_TRUE((*loop)->drags_out());
  // Each end is stored with the number of its drag, which shows both the order of the callbacks
  // and whose end it was.
  std::vector<std::pair<int, wsys::DragOutEnd>> ends;
  const auto drag = [] {
    wsys::DragOut d;
    d.text = "dragged";
    return d;
  };
  (*loop)->start_drag_out(id, drag(), [&](wsys::DragOutEnd e) { ends.emplace_back(1, e); });
  // Arming by itself calls nobody back; the drag is still waiting for the loop's turn.
  EXPECT_TRUE(ends.empty());
  (*loop)->start_drag_out(id, drag(), [&](wsys::DragOutEnd e) { ends.emplace_back(2, e); });
  // The first callback has already run when the second call returns, without a turn of the loop in
  // between. The destruction of the window below ends the second drag just as directly.
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], std::pair(1, wsys::DragOutEnd::Cancelled));
  (*loop)->destroy_window(id);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1], std::pair(2, wsys::DragOutEnd::Cancelled));

  // The loop's next turn finds nothing left to run.
  Driver driver;
  driver.act = [&](wsys::EventLoop& l, wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::AboutToWait>(event)) l.exit();
  };
  ASSERT_TRUE((*loop)->run(driver));
  // Still two after a turn, so neither callback was called a second time.
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_FALSE(driver.timed_out);
}

// The window under the pointer shows the cursor it is given: a picture
// with its size and hot spot, then a named one in its place.
TEST(SdlLoop, TheWindowUnderThePointerShowsItsCursor) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  const testing::ScopedEnv display("DISPLAY", x.display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  wsys::WindowAttributes attributes;
  attributes.title = "wsys cursor";
  attributes.inner_size = {64.0, 64.0, true};
  const wsys::WindowId id = *(*loop)->create_window(attributes);
  auto found = x.find_window("wsys cursor");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(x.wait_mapped(*found));
  x.move_pointer_in(*found, 32, 32);
  // Taken before any cursor is set, for the comparison with the named cursor at the end.
  const auto before = x.cursor();
  ASSERT_TRUE(before) << before.error();

  // 8 × 6 pixels with four bytes each, red, green, blue and alpha: opaque red. The server reports
  // the same pixel as one number with alpha on top, 0xffff0000.
  std::vector<std::uint8_t> red;
  for (int i = 0; i < 8 * 6; ++i)
    red.insert(red.end(), {0xff, 0x00, 0x00, 0xff});
  // Width, height, then the hot spot's column and row. The four numbers all differ, so a mix-up
  // between any two would show.
  auto made = (*loop)->create_custom_cursor({8, 6, 2, 3, red});
  ASSERT_TRUE(made) << made.error();
  (*loop)->set_custom_cursor(id, *made);
  const auto shows_picture = [&] {
    // Read afresh on each try, as the change reaches the server some time after the call. A failed
    // read counts as not shown yet.
    const auto now = x.cursor();
    return now && now->width == 8 && now->height == 6 && now->hot_x == 2 && now->hot_y == 3 &&
           now->argb.at(0) == 0xffff0000u;
  };
  EXPECT_TRUE(testing::wait_until(shows_picture));

  (*loop)->set_system_cursor(id, wsys::SystemCursor::Hand);
  EXPECT_TRUE(testing::wait_until([&] {
    // Differing from the picture alone would not do: dropping the picture and going back to the
    // first cursor would pass as well.
    const auto now = x.cursor();
    return now && now->argb != before->argb && !shows_picture();
  }));
}

TEST(SdlLoop, PixelsThatDoNotMatchTheirSizeMakeNoCursor) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  // The rows are an empty cursor, 3 bytes where 2 × 2 pixels need 16, a hot spot at column 1 of a
  // cursor one pixel wide, and a size whose byte count is 2^62. In 32-bit arithmetic that count
  // would wrap to 0 and seem to match the empty list.
  const std::vector<wsys::CursorPixels> bad = {
      {0, 0, 0, 0, {}},
      {2, 2, 0, 0, {1, 2, 3}},
      {1, 1, 1, 0, {0, 0, 0, 0}},
      {0x40000000, 0x40000000, 0, 0, {}},
  };
  for (const wsys::CursorPixels& pixels : bad) {
    const auto made = (*loop)->create_custom_cursor(pixels);
    ASSERT_FALSE(made) << pixels.width << "x" << pixels.height;
    EXPECT_EQ(made.error(), "the cursor's pixels do not match its size");
  }
}

// SDL repeats a touch as mouse events; only the mouse's own reach the
// handler.
TEST(SdlLoop, MouseEventsMadeFromTouchesAreDropped) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  std::vector<std::string> seen;
  Driver driver;
  driver.act = [&](wsys::EventLoop& l, wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::Resumed>(event)) {
      wsys::WindowAttributes attributes;
      attributes.title = "wsys touch";
      attributes.inner_size = {200.0, 100.0, true};
      attributes.position = wsys::PhysicalPosition{1000, 700};
      const auto id = static_cast<std::uint32_t>(l.create_window(attributes)->value);
      // The touch's copies are pushed before the mouse's. Any that got through would stand at the
      // front of the list, and a wheel event among them would end the loop too early.
      for (const std::uint32_t which : {SDL_TOUCH_MOUSEID, 0u}) {
        SDL_Event e{};
        // The remainder tells the two apart: SDL_TOUCH_MOUSEID is 2^32 − 1, which leaves 3, and
        // the mouse's 0 leaves 0. A move that should have been dropped would read "move 3". The
        // row of 3 marks both as pushed by the test.
        e.motion = {SDL_MOUSEMOTION, 0, id, which, 0, static_cast<Sint32>(which % 7), 3, 0, 0};
        SDL_PushEvent(&e);
        // SDL_PushEvent copies the event, so it can be used again. It is cleared first, because
        // the kinds of event share one union and old fields would show through.
        e = {};
        e.button = {SDL_MOUSEBUTTONDOWN, 0, id, which, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 0, 0};
        SDL_PushEvent(&e);
        e = {};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.which = which;
        e.wheel.preciseY = 1.0f;
        SDL_PushEvent(&e);
      }
      return;
    }
    if (const auto* moved = window_event<wsys::window_event::CursorMoved>(event)) {
      // The X server's own crossing events may move the pointer too.
      if (moved->y == 3.0) seen.push_back("move " + std::to_string(int(moved->x)));
    }
    if (window_event<wsys::window_event::MouseInput>(event)) seen.push_back("button");
    if (window_event<wsys::window_event::MouseWheel>(event)) {
      seen.push_back("wheel");
      // The mouse's wheel event is the last one pushed, so by now everything before it has been
      // handled.
      l.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(driver));
  EXPECT_FALSE(driver.timed_out);
  EXPECT_EQ(seen, (std::vector<std::string>{"move 0", "button", "wheel"}));
}

// A new Xft.dpi on the root while the loop runs answers the new scale and
// tells every window.
TEST(SdlLoop, ANewXftDpiRescalesTheWindows) {
  // Starts at 96 dpi, a scale of 1, so that the later 144 is a real change.
  auto server = testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = "Xft.dpi:\t96\n", .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  const testing::ScopedEnv gdk("GDK_SCALE", std::nullopt);
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  std::vector<double> scales;
  double answered = 0.0;
  std::thread worker;
  Driver driver;
  driver.act = [&](wsys::EventLoop& l, wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::Resumed>(event)) {
      wsys::WindowAttributes attributes;
      attributes.title = "wsys dpi";
      attributes.inner_size = {64.0, 32.0, true};
      (void)l.create_window(attributes);
      // Puts the change off until the window exists and the loop is running, so that it arrives as
      // news and is not simply read at the start.
      worker = std::thread([proxy = l.proxy()] { proxy.send(std::make_unique<SdlWake>()); });
      return;
    }
    // The same resources again change nothing; the new value does.
    if (std::holds_alternative<wsys::loop_event::User>(event)) {
      (*server)->set_resources("Xft.dpi:\t96\n");
      (*server)->set_resources("Xft.dpi:\t144\n");
    }
    if (const auto* window = std::get_if<wsys::loop_event::Window>(&event)) {
      if (const auto* e = std::get_if<wsys::window_event::ScaleFactorChanged>(&window->event)) {
        scales.push_back(e->scale);
        // Asked from inside the handler: the loop must already answer with the new scale when it
        // tells of the change.
        answered = l.scale_factor(window->id);
        l.exit();
      }
    }
  };
  ASSERT_TRUE((*loop)->run(driver));
  worker.join();
  EXPECT_FALSE(driver.timed_out);
  // One entry only. Had setting 96 again been reported, the list would hold 1.0 instead.
  EXPECT_EQ(scales, std::vector<double>{1.5});
  EXPECT_DOUBLE_EQ(answered, 1.5);
}

// Opens a window, wakes the loop once from another thread and runs it:
// `wake` sets the manager's settings then, and `on_theme` is told every
// theme the loop reports and answers whether the run is over. Answers the
// themes seen.
std::vector<bool> follow_themes(wsys::EventLoop& loop, const std::function<void()>& wake,
                                const std::function<bool(const std::vector<bool>&)>& on_theme) {
  std::vector<bool> themes;
  std::thread worker;
  Driver driver;
  driver.act = [&](wsys::EventLoop& l, wsys::LoopEvent& event) {
    if (std::holds_alternative<wsys::loop_event::Resumed>(event)) {
      wsys::WindowAttributes attributes;
      attributes.title = "wsys theme";
      attributes.inner_size = {64.0, 32.0, true};
      (void)l.create_window(attributes);
      // The wake comes after the window is made, so there is a window to be told of the theme.
      worker = std::thread([proxy = l.proxy()] { proxy.send(std::make_unique<SdlWake>()); });
      return;
    }
    if (std::holds_alternative<wsys::loop_event::User>(event)) {
      wake();
      return;
    }
    const auto* e = window_event<wsys::window_event::ThemeChanged>(event);
    if (e == nullptr) return;
    themes.push_back(e->dark);
    // The new theme is already in the list when the callback sees it, so its first call finds one
    // entry.
    if (on_theme(themes)) l.exit();
  };
  // Not an ASSERT, which cannot be used in a function that returns a value. The worker is joined
  // whether or not the run went well.
  EXPECT_TRUE(loop.run(driver));
  worker.join();
  EXPECT_FALSE(driver.timed_out);
  return themes;
}

// The desktop's theme follows the XSETTINGS manager's `Net/ThemeName`: a
// manager that appears while the loop runs is watched from then on, a
// setting that leaves the theme as it was tells nothing, and a name ending
// in "-dark" is dark.
TEST(SdlLoop, TheSettingsManagersThemeNameTellsEveryWindow) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  // No answer is kept apart from `false`, which means a theme that is known and light.
  EXPECT_EQ((*loop)->system_theme_is_dark(), std::nullopt) << "no manager yet";
  const std::vector<bool> themes = follow_themes(
      **loop,
      [&] {
        (*server)->serve_settings({{"Net/ThemeName", "Adwaita-dark"}});
      },
      [&](const std::vector<bool>& seen) {
        // The first call, for the dark theme, serves the same theme with another double-click time
        // and then a light one. Only the light one may be told, which makes the second call end
        // the run. Had the unchanged theme been reported, the list would read true, true.
        if (seen.size() > 1) return true;
        (*server)->serve_settings(
            {{"Net/ThemeName", "Adwaita-dark"}, {"Net/DoubleClickTime", 300}});
        (*server)->serve_settings({{"Net/ThemeName", "Adwaita"}});
        return false;
      });
  EXPECT_EQ(themes, (std::vector<bool>{true, false}));
  EXPECT_EQ((*loop)->system_theme_is_dark(), false);
}

// A manager's property that is not XSETTINGS gives no theme, and the loop
// goes on to follow the manager's next good one.
TEST(SdlLoop, UnreadableSettingsGiveNoThemeUntilGoodOnes) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  // A count of two settings with one cut short.
  (*server)->serve_raw_settings({0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 200, 0});
  const testing::ScopedEnv display("DISPLAY", (*server)->display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  // The loop was made all the same: settings it cannot read count as none and do not keep it from
  // starting.
  EXPECT_EQ((*loop)->system_theme_is_dark(), std::nullopt);
  const std::vector<bool> themes = follow_themes(
      **loop,
      [&] {
        (*server)->serve_settings({{"Net/ThemeName", "HighContrast-dark"}});
      },
      [](const std::vector<bool>&) { return true; });
  // The manager's later settings are read although its first were not, so the loop kept watching
  // it.
  EXPECT_EQ(themes, (std::vector<bool>{true}));
  EXPECT_EQ((*loop)->system_theme_is_dark(), true);
}

// Without a window manager nothing is active; once the root names our
// window and it is shown, the window's _NET_WM_PID names this process. A
// window named active while unmapped or minimised is not in front.
TEST(SdlLoop, TheActiveWindowNamesItsProcessWhileItIsShown) {
  auto server = testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  testing::Xvfb& x = **server;
  const testing::ScopedEnv display("DISPLAY", x.display());
  auto loop = wsys::make_sdl_loop();
  ASSERT_TRUE(loop) << loop.error();
  wsys::WindowAttributes attributes;
  attributes.title = "wsys front";
  attributes.visible = false;
  attributes.inner_size = {64.0, 32.0, true};
  auto id = (*loop)->create_window(attributes);
  ASSERT_TRUE(id) << id.error();
  auto found = x.find_window("wsys front");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(wsys::active_window_pid(), std::nullopt);
  // There is no window manager on this server, so the test writes the root's entry itself.
  x.set_active_window(*found);
  // The root's entry alone is not believed; the window it names must also be on the screen.
  EXPECT_EQ(wsys::active_window_pid(), std::nullopt) << "not mapped";
  (*loop)->set_visible(*id, true);
  ASSERT_TRUE(x.wait_mapped(*found));
  EXPECT_EQ(wsys::active_window_pid(), static_cast<std::uint32_t>(getpid()));
  x.set_hidden_state(*found, true);
  EXPECT_EQ(wsys::active_window_pid(), std::nullopt) << "minimised";
  // The window is in front again as soon as the hidden state goes, so the state is looked up at
  // each call and not remembered.
  x.set_hidden_state(*found, false);
  EXPECT_EQ(wsys::active_window_pid(), static_cast<std::uint32_t>(getpid()));
  // Zero names no window, which takes the entry back although the window is still shown.
  x.set_active_window(0);
  EXPECT_EQ(wsys::active_window_pid(), std::nullopt);
}

// The codes are written as numbers and not by name, so that a change in the numbering fails here.
TEST(SdlKeys, ScancodesTakeTheirUiEventsCodes) {
  struct Case {
    SDL_Scancode scancode;
    std::uint8_t code;
  };
  // Mostly the ends of runs and keys beside them. F1 is 159, so F12 is 159 + 11 = 170, and F24 is
  // 171 + 11 = 182. 194 is kUnidentifiedKey, the number after the last code.
  const Case cases[] = {
      {SDL_SCANCODE_GRAVE, 0},     {SDL_SCANCODE_0, 5},          {SDL_SCANCODE_9, 14},
      {SDL_SCANCODE_A, 19},        {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_SLASH, 49},
      {SDL_SCANCODE_LALT, 50},     {SDL_SCANCODE_RETURN, 57},    {SDL_SCANCODE_RSHIFT, 61},
      {SDL_SCANCODE_DELETE, 72},   {SDL_SCANCODE_UP, 82},        {SDL_SCANCODE_KP_0, 84},
      {SDL_SCANCODE_KP_9, 93},     {SDL_SCANCODE_KP_MINUS, 113}, {SDL_SCANCODE_ESCAPE, 114},
      {SDL_SCANCODE_F1, 159},      {SDL_SCANCODE_F12, 170},      {SDL_SCANCODE_F24, 182},
      {SDL_SCANCODE_UNKNOWN, 194}, {SDL_SCANCODE_KP_XOR, 194},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wsys::physical_key_for_scancode(c.scancode), c.code)
        << SDL_GetScancodeName(c.scancode);
  }
  // Numbers outside SDL's table have no code either.
  EXPECT_EQ(wsys::physical_key_for_scancode(-1), 194);
  // The count of scancodes is the first index past the table. With -1 it covers both sides of the
  // range check.
  EXPECT_EQ(wsys::physical_key_for_scancode(SDL_NUM_SCANCODES), 194);
}

TEST(SdlKeys, KeyCodesTakeTheirLogicalKeys) {
  using Kind = wsys::LogicalKey::Kind;
  EXPECT_EQ(wsys::logical_key_for_keycode(SDLK_RETURN), (wsys::LogicalKey{Kind::Named, "Enter"}));
  EXPECT_EQ(wsys::logical_key_for_keycode(SDLK_F5), (wsys::LogicalKey{Kind::Named, "F5"}));
  EXPECT_EQ(wsys::logical_key_for_keycode(SDLK_q), (wsys::LogicalKey{Kind::Character, "q"}));
  // Above ASCII the value is UTF-8 text: é, 0xE9, takes two bytes.
  EXPECT_EQ(wsys::logical_key_for_keycode(0xe9), (wsys::LogicalKey{Kind::Character, "\xc3\xa9"}));
  // Volume up has a physical code but no logical name here, and its key code carries no character,
  // so it stays unidentified.
  EXPECT_EQ(wsys::logical_key_for_keycode(SDLK_VOLUMEUP), wsys::LogicalKey{});
}

}  // namespace
