/*
 * Drives windows painted by the CPU on a headless event loop and checks what reaches them: the
 * boxes copied, the pixels, the wakes asked for and the hooks called. CpuWindow ties together the
 * loop, a scripted application and its AppHost; tests change its fields, mark the commit dirty and
 * deliver events by hand. The tests move the loop's clock with advance, so pacing deadlines pass
 * only when a test lets them. The tests near the end call the functions for copy boxes, buffer
 * sizes, buffer workers and cloaking directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/wsys/headless.h"
#include "tarn-core/trace.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/paint/test_icons.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/map_after_first_frame.h"
#include "tarn/window/native/cpu_frame.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using wsys::PixelBox;

// The bitmap stores blue first, so red reads back from pixel() as {0, 0, 255} and blue as {255, 0,
// 0}.
constexpr Color kWindowRed{1, 0, 0, 1};
constexpr Color kWindowBlue{0, 0, 1, 1};

// A CPU-first window of 200 × 100 on the headless loop, with a 1920 × 1080
// monitor: a box at (5, 5) in `box_color` on the clear colour; with the
// half bar, a bar half the window wide at y 90 and an application that
// hears of its window's focus.
struct CpuWindow {
  // The loop's monitor, scale and foretold window size are set first, because resume at the end
  // creates the window and paints its first frame from them. The parameters let a test change
  // these conditions before that moment, which it could not do afterwards.
  explicit CpuWindow(bool visible = true,
                     wsys::Monitor monitor = {"M", 0, 0, 0, 1920, 1080, 1.0, true, 0},
                     double scale = 1.0, bool transparent = false,
                     const std::function<void(WindowSpec&)>& adjust = {},
                     std::optional<wsys::NewWindowMetrics> made_as = std::nullopt,
                     bool with_half_bar = false)
      : half_bar(with_half_bar) {
    loop.set_monitors({monitor});
    loop.set_scale(scale);
    if (made_as) loop.make_windows_as(*made_as);
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(200, 100, 1);
    // The lambda holds this and reads the fields at each build, so a changed colour or flag shows
    // at the next one. It also means the fixture must stay at the address where it was built.
    made->on_view = [this] {
      El root = El{}.child(El{}.width(Dimension::points(10))
                               .height(Dimension::points(10))
                               .background(box_color)
                               .absolute_at(5, 5));
      // Half the window wide: it follows the window's size.
      if (half_bar) {
        root = std::move(root).child(El{}.width(Dimension::percent(0.5f))
                                         .height(Dimension::points(4))
                                         .background(kWindowBlue)
                                         .absolute_at(0, 90));
      }
      // The spinner covers x 150 to 166 and y 60 to 76, away from the box, so its damage falls in
      // other bins than the box's.
      if (spinning) {
        root = std::move(root).child(El{}.key("spinner")
                                         .width(Dimension::points(16))
                                         .height(Dimension::points(16))
                                         .absolute_at(150, 60)
                                         .icon(test_icons::kTopBar)
                                         .color(kWindowBlue)
                                         .loop(LoopSpec{Spin{}, 1.0}));
      }
      return root;
    };
    // Taken before the hooks are moved into the host, which owns them from then on; the pointer is
    // valid as long as the host is.
    hooks = made.get();
    if (half_bar) hooks->on_window_focus = [](bool, HandlerCx&) {};
    WindowSpec spec;
    spec.title = "cpu window";
    spec.size = {200.0f, 100.0f};
    spec.visible = visible;
    spec.transparent = transparent;
    // Runs after the defaults are filled in, so a test can override any of them.
    if (adjust) adjust(spec);
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
  }

  // Needs a window: the optional id is dereferenced without a check, so tests that doubt the
  // creation ask window_id() first.
  [[nodiscard]] wsys::WindowId id() const { return *host->window_id(); }
  [[nodiscard]] const wsys::HeadlessWindow& window() const { return *loop.window(id()); }
  [[nodiscard]] const std::vector<PixelBox>& copies() const { return window().copies; }
  [[nodiscard]] Runtime& runtime() { return *hooks->held_runtime; }

  // The redraw the window system delivers, once the pacing deadline of
  // the last frame has passed.
  void redraw() {
    // 20 ms is longer than the 16.667 ms to a retry at the default rate, so the redraw that
    // follows is not held back by pacing.
    loop.advance(20ms);
    host->window_event(loop, id(), wsys::window_event::RedrawRequested{});
  }
  // Redraws until a frame copies nothing: colour changes animate.
  void settle() {
    // At 20 ms a redraw this allows four seconds of loop time. A frame that adds no copy means
    // that nothing moves any more.
    for (int i = 0; i < 200; ++i) {
      const std::size_t before = copies().size();
      redraw();
      if (copies().size() == before) return;
    }
    ADD_FAILURE() << "the window never settled";
  }
  [[nodiscard]] std::vector<PixelBox> copies_since(std::size_t from) const {
    // Returns a copy of the tail, so the result stays usable while later frames append to the
    // window's list.
    return {copies().begin() + static_cast<std::ptrdiff_t>(from), copies().end()};
  }
  void change_box(Color color) {
    box_color = color;
    // Changing the field alone rebuilds nothing; the dirty mark makes the next frame call the view
    // again.
    runtime().commit.dirty = 1;
  }

  // The BGRX pixel at (x, y) of the window's bitmap.
  [[nodiscard]] std::array<std::uint8_t, 3> pixel(std::uint32_t x, std::uint32_t y) const {
    const wsys::CpuBitmap& b = *host->cpu_frame()->bitmap;
    // Rows are stepped by the pitch, since the bitmap is as wide as the monitor and not the
    // window. Each pixel takes four bytes, of which the unused last one is left out.
    const std::uint8_t* p = b.pixels() + y * b.pitch() + x * 4;
    return {p[0], p[1], p[2]};
  }

  struct App {
  } app;
  Color box_color = kWindowRed;
  bool spinning = false;
  bool half_bar = false;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  // Declared last and so destroyed first, while the loop and the application state it works with
  // still exist.
  std::unique_ptr<AppHost> host;
};

TEST(CpuWindow, CreationPaintsTheFirstFrameMapsTheWindowAndCopiesItWhole) {
  CpuWindow w;
  ASSERT_TRUE(w.host->window_id());
  // The attributes keep what the window was created with, while window().visible tells its state
  // now.
  EXPECT_FALSE(w.window().attributes.visible) << "made hidden";
  EXPECT_TRUE(w.window().visible) << "mapped for its first frame";
  EXPECT_TRUE(w.window().focused) << "the show asked for activation";
  EXPECT_EQ(w.copies(), (std::vector<PixelBox>{{0, 0, 200, 100}}));
  EXPECT_EQ(w.hooks->view_calls, 1);
  const CpuFrame& frame = *w.host->cpu_frame();
  EXPECT_EQ(frame.bitmap->width(), 1920u) << "as large as the monitor";
  EXPECT_EQ(frame.copy_state, CopyState::Whole);
  EXPECT_EQ(frame.show_pending, ShowPending::Shown);
  // The box covers 5 to 15 on both axes, so (10, 10) is well inside it.
  EXPECT_EQ(w.pixel(10, 10), (std::array<std::uint8_t, 3>{0, 0, 255})) << "the red box";
  EXPECT_EQ(w.pixel(100, 50), (std::array<std::uint8_t, 3>{0, 0, 0})) << "the clear colour";
  EXPECT_TRUE(w.host->first_frame().record.ran);
}

TEST(CpuWindow, MetricsFollowTheMonitorsScaleAndTransparencyFallsBackToOpaque) {
  ::testing::internal::CaptureStderr();
  // The capture has to be running already, because the message is printed while the fixture
  // constructs its window.
  CpuWindow w(true, wsys::Monitor{"M", 0, 0, 0, 1920, 1080, 2.0, true, 0}, 2.0, true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "transparency unavailable for main; using an opaque window\n");
  EXPECT_EQ(w.window().size, (wsys::PhysicalSize{400, 200})) << "200 × 100 points at scale 2";
  EXPECT_EQ(w.runtime().metrics.logical_width, 200.0f);
  EXPECT_EQ(w.runtime().metrics.scale_factor, 2.0f);
  EXPECT_EQ(w.copies(), (std::vector<PixelBox>{{0, 0, 400, 200}}));
  // (10, 10) in points lies at pixel (20, 20) when the scale is 2.
  EXPECT_EQ(w.pixel(20, 20), (std::array<std::uint8_t, 3>{0, 0, 255})) << "the box, scaled";
}

// The first frame is laid out before the window is made, at the size and
// scale the window system foretold; a window made otherwise is laid out
// again before anything reaches it, so its one first copy is whole and
// drawn at the size and scale the window came out with.
TEST(CpuWindow, TheFirstCopyHasTheSizeAndScaleTheWindowCameOutWith) {
  struct Case {
    const char* what;
    // Without a value the loop makes the window just as the host was told to expect; with one it
    // comes out at that size and scale.
    std::optional<wsys::NewWindowMetrics> made;
    wsys::PhysicalSize size;
    float logical_width;
    float scale;
    // A pixel inside the box on both axes: 10 at scale 1, and 20 at scale 2, where the box covers
    // 10 to 30.
    std::uint32_t in_box;
  };
  const Case cases[] = {
      {"as foretold", std::nullopt, {200, 100}, 200.0f, 1.0f, 10},
      {"larger, by the window manager",
       wsys::NewWindowMetrics{{300, 150}, 1.0},
       {300, 150},
       300.0f,
       1.0f,
       10},
      {"at another scale", wsys::NewWindowMetrics{{400, 200}, 2.0}, {400, 200}, 200.0f, 2.0f, 20},
  };
  for (const Case& c : cases) {
    CpuWindow w(true, {"M", 0, 0, 0, 1920, 1080, 1.0, true, 0}, 1.0, false, {}, c.made);
    ASSERT_TRUE(w.host->window_id()) << c.what;
    EXPECT_EQ(w.window().size, c.size) << c.what;
    EXPECT_TRUE(w.window().visible) << c.what << ": mapped with its first frame";
    EXPECT_EQ(w.copies(), (std::vector<PixelBox>{{0, 0, c.size.width, c.size.height}})) << c.what;
    EXPECT_EQ(w.runtime().metrics.logical_width, c.logical_width) << c.what;
    EXPECT_EQ(w.runtime().metrics.scale_factor, c.scale) << c.what;
    EXPECT_EQ(w.pixel(c.in_box, c.in_box), (std::array<std::uint8_t, 3>{0, 0, 255}))
        << c.what << ": the red box";
    // Ten pixels further on is 20 at scale 1, past the box's end at 15, and 30 at scale 2, the
    // first pixel beyond it.
    EXPECT_EQ(w.pixel(c.in_box + 10, c.in_box), (std::array<std::uint8_t, 3>{0, 0, 0}))
        << c.what << ": the clear colour right of it";
    EXPECT_FALSE(w.host->first_frame().ahead) << c.what;
  }
}

// The runtime is opened to its window once, before the window is made:
// its appearance read and its host hook run at the size the loop foretold.
// A window the window manager makes at another size only gives the runtime
// its real metrics, and the first frame is laid out again at them.
TEST(CpuWindow, TheRuntimeIsOpenedOnceAndTheFirstLayoutFollowsTheRealSize) {
  struct Case {
    const char* what;
    std::optional<wsys::NewWindowMetrics> made;
    // Half the real width: 100 for a window of 200 and 150 for one of 300. A first layout left at
    // the foretold size would end at 100 in both.
    std::uint32_t bar_end;
  };
  const Case cases[] = {
      {"as foretold", std::nullopt, 100},
      {"wider, by the window manager", wsys::NewWindowMetrics{{300, 150}, 1.0}, 150},
  };
  for (const Case& c : cases) {
    CpuWindow w(true, {"M", 0, 0, 0, 1920, 1080, 1.0, true, 0}, 1.0, false, {}, c.made, true);
    EXPECT_EQ(w.loop.theme_reads(), 1u) << c.what << ": the appearance is read once";
    EXPECT_EQ(w.hooks->focus_calls, std::vector<bool>{true})
        << c.what << ": the host hook tells the application once";
    // One call although the wider window is laid out twice: the second layout follows the new size
    // without building the view again.
    EXPECT_EQ(w.hooks->view_calls, 1) << c.what;
    ASSERT_EQ(w.copies().size(), 1u) << c.what << ": one whole first copy";
    // The bar takes y 90 to 94, and checking two pixels either side of its end leaves room for a
    // blended edge.
    EXPECT_EQ(w.pixel(c.bar_end - 2, 92), (std::array<std::uint8_t, 3>{255, 0, 0}))
        << c.what << ": the bar reaches half the real width";
    EXPECT_EQ(w.pixel(c.bar_end + 2, 92), (std::array<std::uint8_t, 3>{0, 0, 0}))
        << c.what << ": and ends there";
  }
}

TEST(CpuWindow, LaterFramesCopyTheirDamageAndAWholeFrameAfterAResizeOrExposure) {
  CpuWindow w;
  w.change_box(kWindowBlue);
  w.settle();
  // Skips entry 0, the whole copy made at creation.
  const std::vector<PixelBox> changed = w.copies_since(1);
  ASSERT_FALSE(changed.empty());
  // The painter's damage is its 64 × 32 bins: the box's is the first.
  for (const PixelBox& box : changed)
    EXPECT_EQ(box, (PixelBox{0, 0, 64, 32}));
  EXPECT_EQ(w.pixel(10, 10), (std::array<std::uint8_t, 3>{255, 0, 0}));

  std::size_t seen = w.copies().size();
  // Marks the window's content as lost without changing the application, so the whole copy can
  // only come from the exposure.
  w.loop.expose(w.id());
  w.redraw();
  EXPECT_EQ(w.copies_since(seen), (std::vector<PixelBox>{{0, 0, 200, 100}}))
      << "an exposure copies whole";

  seen = w.copies().size();
  // The loop has to hold the new size before the event tells the host about it, as with a real
  // window system.
  w.loop.set_inner_size(w.id(), {260, 150});
  w.host->window_event(w.loop, w.id(), wsys::window_event::Resized{{260, 150}});
  w.settle();
  const std::vector<PixelBox> resized = w.copies_since(seen);
  ASSERT_FALSE(resized.empty());
  EXPECT_EQ(resized.front(), (PixelBox{0, 0, 260, 150})) << "a resize copies whole";
  // The frames that follow the resize while the window settles must go back to copying damage
  // only.
  EXPECT_EQ(std::ranges::count(resized, PixelBox{0, 0, 260, 150}), 1) << "once";
  EXPECT_EQ(w.host->copied_boxes().back(), resized.back());
}

// 16000 × 16000 and back to 1200 × 800: the frame buffer (and the shared
// segment it is made in under X) and the painter's per-bin records return
// to what a window made at 1200 × 800 holds.
TEST(CpuWindow, AHugeWindowGivesItsMemoryBackWhenItShrinks) {
  const auto resize = [](CpuWindow& w, wsys::PhysicalSize size) {
    w.loop.set_inner_size(w.id(), size);
    w.host->window_event(w.loop, w.id(), wsys::window_event::Resized{size});
    w.settle();
  };
  // The yardstick: a window that was never huge, brought to the final size by the same path.
  CpuWindow small;
  resize(small, {1200, 800});
  // A reference into the small window, which therefore has to live until the last comparison.
  const CpuFrame& settled = *small.host->cpu_frame();

  CpuWindow w;
  resize(w, {16000, 16000});
  // This is 1,024,000,000 bytes, since the window is larger than the monitor and so sets the
  // buffer's size itself.
  EXPECT_EQ(w.host->cpu_frame()->bitmap->length(), uint64_t{16000} * 16000 * 4);
  // Shows that the painter's records really grew; otherwise their return to the small size would
  // prove nothing.
  EXPECT_GT(w.host->cpu_frame()->renderer.held_bytes(), 8 * settled.renderer.held_bytes());
  resize(w, {1200, 800});
  const CpuFrame& frame = *w.host->cpu_frame();
  EXPECT_EQ(frame.bitmap->length(), settled.bitmap->length()) << "the monitor's 1920 × 1080";
  EXPECT_EQ(frame.bitmap->width(), 1920u);
  EXPECT_LE(frame.renderer.held_bytes(), settled.renderer.held_bytes());
}

TEST(CpuWindow, AFailedCopyMakesTheNextFrameCopyWhole) {
  CpuWindow w;
  w.loop.fail_copies(true);
  w.change_box(kWindowBlue);
  w.redraw();
  // The copy failed, so the window's content is no longer known to match the bitmap and damage
  // alone would not repair it.
  EXPECT_EQ(w.host->cpu_frame()->copy_state, CopyState::WaitsWhole);
  w.loop.fail_copies(false);
  w.redraw();
  ASSERT_GE(w.copies().size(), 2u);
  // The failed attempt leaves no entry in the list, so the second one is the retry. It covers the
  // window although only the box changed.
  EXPECT_EQ(w.copies()[1], (PixelBox{0, 0, 200, 100}));
  EXPECT_EQ(w.host->cpu_frame()->copy_state, CopyState::Whole);
}

TEST(CpuWindow, AWindowHiddenAtCreationIsMappedAndCopiedWholeWhenShown) {
  CpuWindow w(false);
  EXPECT_FALSE(w.window().visible);
  EXPECT_TRUE(w.copies().empty());
  EXPECT_EQ(w.hooks->view_calls, 0) << "nothing is built for a window that does not show";
  // The event only changes the window's wish to show; the first frame is painted by the redraw
  // after it.
  w.host->user_event(w.loop, HostEvent{HostEventKind::Visibility, 0,
                                       VisibilityPayload{WindowRequest::ShowInactive, {}}});
  w.redraw();
  EXPECT_TRUE(w.window().visible);
  EXPECT_FALSE(w.window().focused) << "shown without activation";
  EXPECT_EQ(w.copies(), (std::vector<PixelBox>{{0, 0, 200, 100}}));
}

TEST(CpuWindow, AMinimisedWindowSkipsItsFrames) {
  CpuWindow w;
  // Set before the change, so the pending blue box is what the skipped frame leaves undone.
  w.loop.set_minimized(w.id(), true);
  w.change_box(kWindowBlue);
  w.redraw();
  EXPECT_EQ(w.copies().size(), 1u);
  // The bitmap still holds the red box, which shows that painting was skipped and not just the
  // copy.
  EXPECT_EQ(w.pixel(10, 10), (std::array<std::uint8_t, 3>{0, 0, 255})) << "not painted";
}

TEST(CpuWindow, AFrameBufferThatCannotGrowIsRetriedAndSaysSoEachTime) {
  // With a monitor as small as the window the buffer starts at exactly 200 × 100, so any growth
  // needs a new one.
  CpuWindow w(true, wsys::Monitor{"M", 0, 0, 0, 200, 100, 1.0, true, 0});
  std::FILE* err = std::tmpfile();
  w.host->first_frame().diagnostics = err;
  // Allows 80,000 bytes, the size of the buffer in use; 300 × 150 needs 180,000 and is refused.
  w.loop.limit_cpu_bitmaps(200 * 100 * 4);
  w.loop.set_inner_size(w.id(), {300, 150});
  w.host->window_event(w.loop, w.id(), wsys::window_event::Resized{{300, 150}});
  for (int i = 0; i < 2; ++i) {
    w.redraw();
    ASSERT_TRUE(w.host->pacing()->retry.deadline);
    // With no rate given by the monitor, the next try is set one sixtieth of a second ahead,
    // counted from the failed frame.
    EXPECT_EQ(*w.host->pacing()->retry.deadline, w.loop.now() + 16667us);
  }
  std::fflush(err);
  std::rewind(err);
  char text[256] = {};
  // One byte is held back, so the text stays within the zeroed array even when the read fills it.
  const std::size_t n = std::fread(text, 1, sizeof text - 1, err);
  std::fclose(err);
  const std::string line = "tarn: no memory for a 300 x 150 frame buffer\n";
  EXPECT_EQ(std::string(text, n), line + line);
  EXPECT_EQ(w.copies().size(), 1u);
}

TEST(CpuWindow, TheMonitorRateIsReadOnceFromTheWindowSystem) {
  struct Case {
    const char* name;
    // A thousandth of a hertz is the unit, so 144,000 becomes 144.0; a zero means the rate is
    // unknown and gives no value.
    std::uint32_t millihertz;
    std::optional<double> rate;
  };
  const Case cases[] = {
      {"a 144 Hz monitor", 144'000, 144.0},
      {"a monitor without a rate", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    CpuWindow w(true, wsys::Monitor{"M", 0, 0, 0, 1920, 1080, 1.0, true, c.millihertz});
    EXPECT_EQ(w.host->first_frame().refresh_rate, c.rate) << c.name;
    // One placement read for the whole creation shows that the rate did not cost a second query.
    EXPECT_EQ(w.host->first_frame().placements, 1u) << c.name;
  }
}

TEST(CpuWindow, TheEndOfTurnAfterTheFirstCopyReportsReady) {
  CpuWindow w;
  EXPECT_EQ(w.host->post_first_frame_stage(), 0);
  // Waiting input holds the report back: the first end of turn only moves to stage 1 and asks the
  // loop to poll again.
  w.loop.set_input_pending(true);
  EXPECT_TRUE(w.host->about_to_wait(w.loop)) << "input waits: poll";
  EXPECT_EQ(w.host->post_first_frame_stage(), 1);
  w.loop.set_input_pending(false);
  // With the input gone the stage moves to 2 and still asks for another turn; the turn after that
  // returns to 0 and lets the loop sleep.
  EXPECT_TRUE(w.host->about_to_wait(w.loop));
  EXPECT_EQ(w.host->post_first_frame_stage(), 2);
  EXPECT_FALSE(w.host->about_to_wait(w.loop));
  EXPECT_EQ(w.host->post_first_frame_stage(), 0);
  EXPECT_FALSE(w.host->about_to_wait(w.loop)) << "then the loop sleeps";
}

TEST(CpuWindow, OnReadyRunsOnceEachTimeTheReadinessReportIsDue) {
  // Declared before the window, because the ready hook writes to it by reference.
  std::vector<std::string> ready;
  CpuWindow w(true, {"M", 0, 0, 0, 1920, 1080, 1.0, true, 0}, 1.0, false, [&](WindowSpec& spec) {
    spec.on_ready = [&](const WindowHandle& handle, const std::string& label) {
      ready.push_back(handle.label() + "/" + label);
    };
  });
  EXPECT_TRUE(ready.empty()) << "not before the end of the turn";
  EXPECT_TRUE(w.host->about_to_wait(w.loop));
  EXPECT_EQ(ready, std::vector<std::string>{"main/main"});
  // Further ends of turn with no new whole copy in between, so the hook has no reason to run.
  for (int i = 0; i < 3; ++i)
    (void)w.host->about_to_wait(w.loop);
  EXPECT_EQ(ready.size(), 1u) << "later turns report nothing";
  // Shown again after a hide, the window copies whole and reports again.
  w.host->user_event(w.loop, HostEvent{HostEventKind::Visibility, 0,
                                       VisibilityPayload{WindowRequest::Hide, std::nullopt}});
  w.host->user_event(w.loop, HostEvent{HostEventKind::Visibility, 0,
                                       VisibilityPayload{WindowRequest::Show, std::nullopt}});
  // The report is tied to a frame that was copied whole, so the redraw must come before the end of
  // turn that sends it.
  w.redraw();
  (void)w.host->about_to_wait(w.loop);
  EXPECT_EQ(ready.size(), 2u);
}

TEST(CpuWindow, CreationStoresTheSystemsDoubleClickTimeAndKeepsTheTooltipDelay) {
  for (const auto time : {250ms, 400ms, 900ms}) {
    wsys::HeadlessLoop loop;
    loop.set_double_click_time(time);
    int state = 0;
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(state));
    made->held_runtime = test::make_runtime(64, 32, 1);
    // Taken before the hooks move into the host; the runtime itself stays where it is, so the
    // reference remains good.
    Runtime& rt = *made->held_runtime;
    WindowSpec spec;
    spec.size = {64.0f, 32.0f};
    auto host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    // The system gives milliseconds and the runtime keeps seconds: 250 ms must arrive as 0.25.
    EXPECT_DOUBLE_EQ(rt.pointer.state.double_click_interval,
                     std::chrono::duration<double>(time).count());
    EXPECT_DOUBLE_EQ(rt.pointer.hover_hint_delay, 0.5) << "the tooltip delay stays";
  }
}

TEST(CpuWindow, FileDialogsAreRefusedUntilTheWindowHasShown) {
  struct Case {
    const char* name;
    bool visible;
    bool hide;
    // What counts is whether the window has ever shown, so a window hidden again still keeps its
    // request.
    bool refused;
  };
  const Case cases[] = {
      {"never shown", false, false, true},
      {"showing", true, false, false},
      {"hidden after it showed", true, true, false},
  };
  for (const Case& c : cases) {
    CpuWindow w(c.visible);
    if (c.hide) {
      w.host->user_event(w.loop, HostEvent{HostEventKind::Visibility, 0,
                                           VisibilityPayload{WindowRequest::Hide, std::nullopt}});
    }
    w.runtime().window.open_dialog = FileDialogSlot{{}, 7, FileDialogKind::Open};
    // The refusal is an input event that runs without a window: the same
    // end of turn hands it to the runtime's frame.
    (void)w.host->about_to_wait(w.loop);
    // A refusal shows as an emptied slot, while an accepted request is still in it after the turn.
    EXPECT_EQ(!w.runtime().window.open_dialog, c.refused) << c.name;
  }
}

TEST(CpuWindow, AnArmedFirstFrameTimerAsksForFramesThenShowsOrSaysItWasLate) {
  struct Case {
    const char* name;
    bool ready;
    bool quiet;
    bool shown;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"ready in time", true, false, true, std::nullopt},
      {"late", false, false, false, "launcher first frame was not ready within two seconds"},
      {"late but quiet", false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    WindowHandle handle;
    // The spec gets a copy of the handle, and the message is read from the local one, so both must
    // refer to the same state.
    CpuWindow w(false, {"M", 0, 0, 0, 1920, 1080, 1.0, true, 0}, 1.0, false,
                [&](WindowSpec& spec) { spec.handle = handle; });
    FirstFrameTimer& timer = w.host->pacing()->first_frame;
    // Starts from a fresh timer, so nothing the creation may have left in it affects the case.
    timer = FirstFrameTimer{};
    (void)timer.apply({FirstFrameTimer::Event::Start, w.loop.now()});
    timer.ready = c.ready;
    timer.quiet = c.quiet;
    const std::uint32_t asked = w.window().redraw_requests;
    // The first turn after the start asks for one redraw and sets the next step 16 ms later.
    w.host->new_events(w.loop, wsys::Init{});
    ASSERT_TRUE(timer.step) << c.name;
    EXPECT_EQ(*timer.step, w.loop.now() + 16ms) << c.name << ": the next step";
    EXPECT_EQ(w.window().redraw_requests, asked + 1) << c.name;
    // Two seconds bring the clock to the limit, so the next turn is the one that ends the timer.
    w.loop.advance(2s);
    w.host->new_events(w.loop, wsys::Init{});
    EXPECT_FALSE(timer.step) << c.name << ": expired";
    // Only a frame that is ready leads to a shown window; a late one stays hidden, with or without
    // the message.
    EXPECT_EQ(w.host->state() == host::WindowState::Shown, c.shown) << c.name;
    EXPECT_EQ(handle.message(), c.message) << c.name;
  }
}

TEST(CpuWindow, TheGateSkipsMinimisedAndPacedFramesAndRepaintsAnExposureAlone) {
  struct Case {
    const char* name;
    bool minimised;
    bool exposed;
    bool paced;
    bool forced;
    GateKind kind;
  };
  const Case cases[] = {
      {"a due frame lays out", false, false, false, false, GateKind::Layout},
      {"minimised", true, false, false, false, GateKind::Skip},
      {"minimised but exposed", true, true, false, false, GateKind::Frame},
      {"an exposure with nothing to do", false, true, false, false, GateKind::Frame},
      {"before the pacing deadline", false, false, true, false, GateKind::Skip},
      {"forced before the pacing deadline", false, false, true, true, GateKind::Layout},
  };
  for (const Case& c : cases) {
    CpuWindow w;
    w.loop.set_minimized(w.id(), c.minimised);
    if (c.exposed) w.loop.expose(w.id());
    // Exposure cases leave the commit clean, so the exposure is their only reason for a frame and
    // the gate answers Frame instead of Layout.
    if (!c.exposed) w.runtime().commit.dirty = 1;
    if (c.paced) {
      w.change_box(kWindowBlue);
      // This frame starts the colour animation and leaves a pacing deadline. The clock is not
      // moved afterwards, so the gate is asked before it.
      w.redraw();
      ASSERT_TRUE(w.host->pacing()->retry.deadline) << c.name << ": the colour moves";
    }
    GateContext cx{w.loop, false, c.forced, false, std::nullopt};
    EXPECT_EQ(w.host->host_gate(cx).kind, c.kind) << c.name;
    // The context starts without an exposure, and the gate is what records it there.
    EXPECT_EQ(cx.exposed, c.exposed) << c.name;
  }
}

TEST(CpuWindow, ASettledWindowAsksTheLoopForNothing) {
  CpuWindow w;
  w.settle();
  // A settled window has no frame to retry, so neither the deadline nor the wake below may have a
  // value.
  EXPECT_FALSE(w.host->pacing()->retry.deadline);
  EXPECT_EQ(w.host->next_wake(w.loop), std::nullopt) << "the loop sleeps until an event";
}

// Counts the application's enter and leave hooks, and runs a host
// operation from inside the view, as an application may.
class BracketHooks final : public testing::ScriptedHooks {
 public:
  using ScriptedHooks::ScriptedHooks;
  bool enter() override {
    ++entered;
    return true;
  }
  void leave() override { ++left; }
  // The enter and leave counts are compared after each operation; equal counts mean that no
  // bracket was left open.
  int entered = 0;
  int left = 0;
};

TEST(CpuWindow, OperationsRunInsideTheApplicationsBracketWhichNeverNests) {
  wsys::HeadlessLoop loop;
  int state = 0;
  auto made = std::make_unique<BracketHooks>(StatesView::of(state));
  made->held_runtime = test::make_runtime(64, 32, 1);
  BracketHooks& hooks = *made;
  // Null while the window is being opened and set before resume, so the view of the first frame
  // already calls back into the host.
  AppHost* host = nullptr;
  int nested = 0;
  made->on_view = [&] {
    if (host != nullptr) {
      // A host operation from within the view, and so from within the bracket of the resume. The
      // count of one enter below shows that it opens no second bracket.
      host->dismiss_popups();
      ++nested;
    }
    return El{};
  };
  WindowSpec spec;
  spec.size = {64.0f, 32.0f};
  std::unique_ptr<AppHost> owned = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
  host = owned.get();
  host->resume(loop);
  EXPECT_EQ(hooks.entered, 1) << "the resume, with the first frame inside it";
  EXPECT_EQ(nested, 1) << "the first frame's view";
  EXPECT_EQ(hooks.left, 1);
  (void)host->next_wake(loop);
  (void)host->status(loop);
  // next_wake and status leave the count at 1, while the frame_tick below raises it to 2 and
  // closes its bracket again.
  EXPECT_EQ(hooks.entered, 1) << "queries run bare";
  host->frame_tick(loop, loop.now());
  EXPECT_EQ(hooks.entered, 2);
  EXPECT_EQ(hooks.left, 2);
}

class CloseHooks final : public testing::ScriptedHooks {
 public:
  using ScriptedHooks::ScriptedHooks;
  void close() override { ++closes; }
  bool on_quit() override {
    ++quits;
    return true;
  }
  int closes = 0;
  int quits = 0;
};

// A close request tells the application once: a window that hides on
// close hides and lives on, any other closes; the quit hook runs only for
// a window that is not closed.
TEST(CpuWindow, ACloseRequestHidesOrClosesAndTellsTheApplicationOnce) {
  for (const bool hide_on_close : {true, false}) {
    wsys::HeadlessLoop loop;
    int state = 0;
    auto made = std::make_unique<CloseHooks>(StatesView::of(state));
    made->held_runtime = test::make_runtime(64, 32, 1);
    CloseHooks& hooks = *made;
    WindowSpec spec;
    spec.size = {64.0f, 32.0f};
    spec.hide_on_close = hide_on_close;
    std::unique_ptr<AppHost> host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    const wsys::WindowId id = *host->window_id();
    host->window_event(loop, id, wsys::window_event::CloseRequested{});
    EXPECT_EQ(hooks.closes, 1) << hide_on_close;
    // Hiding leaves the host alive to be shown again, while Closed is its end.
    EXPECT_EQ(host->state(), hide_on_close ? host::WindowState::Hidden : host::WindowState::Closed);
    EXPECT_FALSE(loop.window(id)->visible) << hide_on_close;
    host->run_quit_hook(loop);
    // The hidden window still takes part in the quit and is asked once; the closed one is passed
    // over.
    EXPECT_EQ(hooks.quits, hide_on_close ? 1 : 0);
  }
}

// A window that hides on close to the tray closes instead once the tray
// is gone: nothing could bring it back.
TEST(CpuWindow, HidesOnCloseOnlyWhileTheWayBackRuns) {
  for (const bool tray_runs : {true, false}) {
    wsys::HeadlessLoop loop;
    int state = 0;
    auto made = std::make_unique<CloseHooks>(StatesView::of(state));
    made->held_runtime = test::make_runtime(64, 32, 1);
    WindowSpec spec;
    spec.size = {64.0f, 32.0f};
    spec.hide_on_close = true;
    // Holds the loop variable by reference; the host lives only inside this round, so the variable
    // outlives the function.
    spec.hide_on_close_while = [&tray_runs] { return tray_runs; };
    std::unique_ptr<AppHost> host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    host->window_event(loop, *host->window_id(), wsys::window_event::CloseRequested{});
    EXPECT_EQ(host->state(), tray_runs ? host::WindowState::Hidden : host::WindowState::Closed)
        << tray_runs;
  }
}

// How a close goes, as its marks tell: the last window's close by the
// user destroys the window, a close with another window keeping the
// program hides and ends it, and a window that hides on close only hides;
// a second close of that hidden window does nothing. Marks are kept once
// per process, so each case runs alone.
TEST(CpuWindowDeathTest, EachCloseRunsItsMarkedSequence) {
  // In this style the test program is started anew for each death test, so the marks kept per
  // process begin empty in every case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    bool hide_on_close;
    bool last_window;
    const char* marks;
  };
  const Case cases[] = {
      {"last window", false, true,
       "window.close window.close.hidden window.close.hooked window.destroyed window.hidden ; "
       "closed 1, closes 1"},
      {"another window keeps the program", false, false,
       "window.close window.close.hidden window.close.hooked window.hidden ; closed 1, closes 1"},
      {"hides on close", true, true,
       "window.close window.close.hidden window.close.hooked ; closed 0, closes 1"},
  };
  for (const Case& c : cases) {
    // The body runs in the child process and reports through stderr, the one thing EXPECT_EXIT can
    // compare besides the exit code.
    const auto run = [&c] {
      wsys::HeadlessLoop loop;
      int state = 0;
      auto made = std::make_unique<CloseHooks>(StatesView::of(state));
      made->held_runtime = test::make_runtime(64, 32, 1);
      CloseHooks& hooks = *made;
      WindowSpec spec;
      spec.size = {64.0f, 32.0f};
      spec.hide_on_close = c.hide_on_close;
      std::unique_ptr<AppHost> host =
          open_window(std::move(spec), std::move(made), loop.proxy(), 0);
      host->resume(loop);
      const wsys::WindowId id = *host->window_id();
      // The close is requested twice, and the expected count of one shows that the second request
      // does not reach the application.
      for (int i = 0; i < 2; ++i) {
        // Sets apart the close of the last window from one where other windows keep the program
        // running.
        if (c.last_window) host->mark_close_requested();
        host->window_event(loop, id, wsys::window_event::CloseRequested{});
      }
      std::string marks;
      for (const TraceMark& mark : trace_marks_snapshot()) {
        // Keeps the marks of the close and leaves out the others, such as those of the start, in
        // the order the snapshot gives them.
        if (mark.name.starts_with("window.close") || mark.name == "window.destroyed" ||
            mark.name == "window.hidden") {
          marks += std::string(mark.name) + " ";
        }
      }
      std::fprintf(stderr, "%s; closed %d, closes %d\n", marks.c_str(), host->is_closed() ? 1 : 0,
                   hooks.closes);
      // Ends the child at once without running destructors, so the teardown of host and loop can
      // add nothing to the output.
      _exit(0);
    };
    // The expected text is used as a regular expression, in which the dots of the mark names match
    // any character.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), std::string(c.marks) + "\n") << c.name;
  }
}

// A wake from another thread runs the application's update in the next
// frame.
TEST(CpuWindow, AWakeRunsTheApplicationsUpdate) {
  CpuWindow w;
  int ticks = 0;
  w.hooks->on_tick = [&](double, HandlerCx&) {
    ++ticks;
    return false;
  };
  // Brings the window to rest first, so that ticks of the opening animation are in the count taken
  // next.
  w.settle();
  const int before = ticks;
  w.host->user_event(w.loop, HostEvent{HostEventKind::Wake, 0, {}});
  w.redraw();
  // At least one more tick is asked for and not an exact number, since the frame may run the
  // update more than once.
  EXPECT_GT(ticks, before);
}

// A spinning loop keeps the window copying its damage at every pacing
// deadline, and only its own corner; once it leaves, the window settles
// and asks the loop for no wake.
TEST(CpuWindow, ASpinnerCopiesItsDamageAtEachDeadlineUntilItLeaves) {
  CpuWindow w;
  w.spinning = true;
  w.runtime().commit.dirty = 1;
  // This frame brings the spinner in; its damage is not checked, only that of the five frames
  // after it.
  w.redraw();
  for (int frame = 0; frame < 5; ++frame) {
    const std::size_t before = w.copies().size();
    ASSERT_TRUE(w.host->next_wake(w.loop)) << "the spinner's next frame, " << frame;
    w.redraw();
    ASSERT_GT(w.copies().size(), before) << "frame " << frame;
    for (const PixelBox& box : w.copies_since(before)) {
      // The spinner starts at x 150 and y 60, and with bins of 64 × 32 the first bin it touches
      // begins at 128 and 32. Smaller numbers would mean that the unchanged box was copied too.
      EXPECT_GE(box.left, 128u) << "frame " << frame;
      EXPECT_GE(box.top, 32u) << "frame " << frame;
    }
  }
  w.spinning = false;
  w.runtime().commit.dirty = 1;
  w.settle();
  // The loop's turns at the wakes the window still asks for: the pacing
  // deadline of its last frames.
  for (int turn = 0; turn < 10 && w.host->next_wake(w.loop); ++turn) {
    // The clock is not set to this instant; the redraw below advances it by 20 ms.
    const wsys::Instant at = *w.host->next_wake(w.loop);
    w.host->new_events(w.loop, wsys::ResumeTimeReached{at, at});
    w.redraw();
  }
  EXPECT_FALSE(w.host->next_wake(w.loop)) << "nothing left to wake for";
}

// The loop's turn after its wait: the deadline the host asked for is
// reached, the redraw it asked the window system for arrives, then the
// end of the turn. Answers whether there was a deadline.
bool cpu_window_turn(CpuWindow& w, std::uint32_t& redraws_seen) {
  const std::optional<wsys::Instant> wake = w.host->next_wake(w.loop);
  if (wake) {
    // A deadline already past leaves the clock as it is, so time does not run backwards.
    if (*wake > w.loop.now()) w.loop.advance(*wake - w.loop.now());
    w.host->new_events(w.loop, wsys::ResumeTimeReached{*wake, *wake});
  }
  if (w.window().redraw_requests != redraws_seen) {
    // Updated before the event is delivered, so a request made while that redraw runs is served in
    // the next turn and not lost.
    redraws_seen = w.window().redraw_requests;
    w.host->window_event(w.loop, w.id(), wsys::window_event::RedrawRequested{});
  }
  (void)w.host->about_to_wait(w.loop);
  w.host->frame_tick(w.loop, w.loop.now());
  // The answer is about the start of the turn: false means that the host had no deadline then,
  // whatever the turn itself did.
  return wake.has_value();
}

// A grow as the X server delivers it: the new size and the exposure of the
// new area in one turn. The turn's redraw draws the new size whole and
// nothing is left to draw after it.
TEST(CpuWindow, AGrowIsDrawnByTheTurnsRedrawAlone) {
  CpuWindow w;
  w.settle();
  // Starts at the present count, so requests already answered while settling are not delivered
  // again.
  std::uint32_t redraws = w.window().redraw_requests;
  for (int turn = 0; turn < 50 && cpu_window_turn(w, redraws); ++turn) {
  }
  ASSERT_FALSE(w.host->next_wake(w.loop)) << "the window settles first";
  // Counted from here, so that the frames of the start and of settling stay out of the comparison.
  const std::uint64_t before = w.host->counters().frames;
  const std::size_t copied = w.copies().size();
  w.loop.set_inner_size(w.id(), {260, 150});
  w.host->window_event(w.loop, w.id(), wsys::window_event::Resized{{260, 150}});
  w.loop.expose(w.id());
  (void)cpu_window_turn(w, redraws);
  // The resize and the exposure each call for a whole copy, and the two must end in a single one.
  EXPECT_EQ(w.copies_since(copied), (std::vector<PixelBox>{{0, 0, 260, 150}}))
      << "the new size, whole, before the loop waits";
  for (int turn = 0; turn < 10 && cpu_window_turn(w, redraws); ++turn) {
  }
  // Further turns are run first, so a second frame put off to a later turn would be counted as
  // well.
  EXPECT_EQ(w.host->counters().frames - before, 1u) << "one frame a grow";
  EXPECT_FALSE(w.host->next_wake(w.loop));
}

// Frames forced sooner than the pacing deadline of the last one (a resize
// draws its size at once): the one that settles leaves that deadline
// nothing to draw, and the loop sleeps.
TEST(CpuWindow, AFrameThatSettlesBeforeThePacingDeadlineLeavesNoWake) {
  CpuWindow w;
  w.settle();
  w.change_box(kWindowBlue);
  for (int frame = 0; frame < 200; ++frame) {
    const std::size_t before = w.copies().size();
    // Three of these steps fit before a deadline of about 16.7 ms, and the forced flag lets each
    // frame run all the same.
    w.loop.advance(5ms);
    w.host->run_host_frame(w.loop, true);
    // A frame without a copy is the one that settles; it comes while the deadline of the last
    // copying frame still lies ahead.
    if (w.copies().size() == before) break;
  }
  ASSERT_EQ(w.pixel(10, 10), (std::array<std::uint8_t, 3>{255, 0, 0})) << "the colour came";
  // The deadline of the last moving frame must have been withdrawn, otherwise the loop would wake
  // for nothing.
  EXPECT_EQ(w.host->next_wake(w.loop), std::nullopt);
}

TEST(CpuCopy, TheBoxIsTheDamagesBoundsClippedToBitmapAndClient) {
  struct Case {
    const char* name;
    wsys::PhysicalSize bitmap;
    wsys::PhysicalSize client;
    // No value stands for a whole frame, while an empty list means that nothing changed and gives
    // no box.
    std::optional<std::vector<PixelBounds>> damage;
    std::optional<PixelBox> box;
  };
  // In the bounding box case {10, 20, 30, 40} and {50, 5, 60, 25} give left 10, top 5, right 60
  // and bottom 40. Clipping then cuts at the smaller of bitmap and client on each side, and a box
  // with nothing left becomes no box.
  const Case cases[] = {
      {"whole frame", {1920, 1080}, {800, 600}, std::nullopt, PixelBox{0, 0, 800, 600}},
      {"a client larger than the bitmap",
       {640, 480},
       {800, 600},
       std::nullopt,
       PixelBox{0, 0, 640, 480}},
      {"bounding box",
       {1920, 1080},
       {800, 600},
       std::vector<PixelBounds>{{10, 20, 30, 40}, {50, 5, 60, 25}},
       PixelBox{10, 5, 60, 40}},
      {"clipped",
       {1920, 1080},
       {800, 600},
       std::vector<PixelBounds>{{700, 500, 900, 700}},
       PixelBox{700, 500, 800, 600}},
      {"wholly outside",
       {1920, 1080},
       {800, 600},
       std::vector<PixelBounds>{{810, 0, 900, 10}},
       std::nullopt},
      {"empty damage", {1920, 1080}, {800, 600}, std::vector<PixelBounds>{}, std::nullopt},
      {"a minimised client", {1920, 1080}, {0, 0}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::span<const PixelBounds>> span;
    if (c.damage) span = std::span<const PixelBounds>(*c.damage);
    // The function takes a pointer to the span, and null is its way of saying that there is no
    // damage list.
    EXPECT_EQ(cpu_copy_box(c.bitmap, c.client, span ? &*span : nullptr), c.box) << c.name;
  }
}

TEST(CpuFrameSizes, BuffersCoverTheMonitorAndPaintersFollowTheProcessors) {
  // Each side is the larger of the monitor's and the window's, and at least 1, so a window with no
  // height still gets a buffer one row high.
  EXPECT_EQ(frame_buffer_size(wsys::PhysicalSize{1920, 1080}, {800, 600}),
            (wsys::PhysicalSize{1920, 1080}));
  EXPECT_EQ(frame_buffer_size(wsys::PhysicalSize{1920, 1080}, {2560, 1440}),
            (wsys::PhysicalSize{2560, 1440}));
  EXPECT_EQ(frame_buffer_size(std::nullopt, {800, 0}), (wsys::PhysicalSize{800, 1}));
  // An unknown processor count, given as 0, yields four painters; a known one is followed up to
  // six.
  EXPECT_EQ(painter_count(0), 4u);
  EXPECT_EQ(painter_count(2), 2u);
  EXPECT_EQ(painter_count(16), 6u);
}

// A held buffer serves while it covers the window and is at most a quarter
// larger a side than a new one: after a huge window shrinks, the buffer,
// and with it its shared segment, goes back to the monitor's size.
TEST(CpuFrameSizes, AHeldBufferServesUntilItIsFarLargerThanANewOne) {
  struct Case {
    wsys::PhysicalSize held;
    std::optional<wsys::PhysicalSize> monitor;
    wsys::PhysicalSize window;
    bool serves;
  };
  const wsys::PhysicalSize monitor{1920, 1080};
  // Against a 1920 × 1080 monitor a new buffer for 1200 × 800 would be 1920 × 1080, so one up to
  // 2400 × 1350 still serves. Without a monitor it would be 1200 × 800, whose limit is 1500 ×
  // 1000, and the same 2400 × 1350 is too large.
  const Case cases[] = {
      {{1920, 1080}, monitor, {1200, 800}, true},
      {{1920, 1080}, monitor, {2000, 800}, false},    // too narrow
      {{16000, 16000}, monitor, {1200, 800}, false},  // far too large
      {{16000, 16000}, monitor, {16000, 16000}, true},
      {{3000, 3000}, monitor, {2800, 2900}, true},  // shrinking past the monitor
      {{2400, 1350}, std::nullopt, {1200, 800}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frame_buffer_serves(c.held, c.monitor, c.window), c.serves)
        << c.held.width << " × " << c.held.height << " for " << c.window.width << " × "
        << c.window.height;
}

TEST(FrameBufferWorkers, TheTouchedBufferComesBackAndFreeingTakesIt) {
  wsys::HeadlessLoop loop;
  auto id = loop.create_window({});
  ASSERT_TRUE(id);
  // No rows, a few rows, and more rows than the 64 the bitmap has: the count must not matter for
  // getting the buffer back.
  for (std::uint32_t rows : {0u, 3u, 100u}) {
    auto bitmap = loop.create_cpu_bitmap(*id, {64, 64});
    ASSERT_TRUE(bitmap);
    // The plain pointer is kept only to compare identities after ownership has passed to the touch
    // and returned.
    wsys::CpuBitmap* raw = bitmap->get();
    auto touch = start_frame_buffer_touch(std::move(*bitmap), rows);
    ASSERT_TRUE(touch);
    std::unique_ptr<wsys::CpuBitmap> back = take_touched_frame_buffer(std::move(touch));
    EXPECT_EQ(back.get(), raw) << rows;
    free_frame_buffer_on_worker(std::move(back));
  }
  // Taking from a touch that was not started gives null and does not wait.
  EXPECT_EQ(take_touched_frame_buffer(std::nullopt), nullptr);
}

TEST(Cloak, EventsMapAndActivateAsTheShowAsked) {
  const Instant t0{};
  const Instant deadline = t0 + 1s;
  struct Case {
    const char* name;
    // The first field is the deadline and the second the wish to activate; an empty state is a
    // window that is not cloaked.
    CloakState before;
    bool mapped;
    CloakInput input;
    CloakState after;
    CloakAction action;
  };
  // A second cloak merges with the first: 500 ms and one second give one second, and a single wish
  // for activation is enough. A tick at 999 ms leaves the state alone, while one exactly at the
  // deadline ends it.
  const Case cases[] = {
      {"a cloak keeps an unmapped window hidden",
       {},
       false,
       {CloakEvent::Cloak, deadline, true},
       {deadline, true},
       {}},
      {"a mapped window only keeps its wish",
       {},
       true,
       {CloakEvent::Cloak, deadline, true},
       {},
       {false, false, true}},
      {"a second cloak takes the later deadline and either wish",
       {t0 + 500ms, true},
       false,
       {CloakEvent::Cloak, deadline, false},
       {deadline, true},
       {}},
      {"the presented frame maps and activates",
       {deadline, true},
       false,
       {CloakEvent::FramePresented, t0, false},
       {},
       {true, true, true}},
      {"an early tick does nothing",
       {deadline, false},
       false,
       {CloakEvent::Tick, t0 + 999ms, false},
       {deadline, false},
       {}},
      {"the deadline's tick maps",
       {deadline, false},
       false,
       {CloakEvent::Tick, deadline, false},
       {},
       {true, true, false}},
      {"hiding ends it without activation",
       {deadline, true},
       false,
       {CloakEvent::UncloakQuiet, t0, false},
       {},
       {true, false, false}},
      {"an uncloaked window ignores a tick", {}, true, {CloakEvent::Tick, deadline, false}, {}, {}},
  };
  for (const Case& c : cases) {
    // The function changes the state it is given, so it works on a copy, and both the action and
    // the state left behind are compared.
    CloakState state = c.before;
    EXPECT_EQ(uncloak_window(state, c.mapped, c.input), c.action) << c.name;
    EXPECT_EQ(state, c.after) << c.name;
  }
}

}  // namespace
}  // namespace tarn
