/*
 * Tests the window's first frame on a headless host whose clock moves only when told to. Layout
 * commits the first view, the CPU paint then fills a pixel buffer owned by the host, and the step
 * after presenting records the duration and hands over to regular frames. Other cases take away
 * the buffer or the window and check what is retried, reported or skipped. The last test covers
 * the monitor refresh probe, with diagnostics captured in a temporary file.
 */
#include "tarn/window/host/first_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tarn-core/trace.h"
#include "tarn/el/el.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/headless_host.h"

namespace tarn {
namespace {

constexpr Color kRed{1, 0, 0, 1};

struct Window {
  struct App {
  } app;
  // Order matters here: `hooks` refers to `app` and `host` to the runtime, so both must be
  // constructed earlier and destroyed later.
  std::unique_ptr<Runtime> rt = test::make_runtime(40, 30, 1);
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  HeadlessHost host{*rt};

  Window() {
    hooks.on_view = [] {
      // The box covers x and y from 5 up to 15 in the 40 x 30 window, so pixel (10, 10) is red and
      // (30, 25) is background.
      return El{}.child(El{}.width(Dimension::points(10))
                            .height(Dimension::points(10))
                            .background(kRed)
                            .absolute_at(5, 5));
    };
  }

  // The BGRA pixel at (x, y) of the CPU frame buffer.
  [[nodiscard]] std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const {
    const CpuFrameBuffer& b = *host.first_frame.buffer;
    // Rows follow each other without padding, four bytes a pixel: (10, 10) in a 40-wide buffer
    // starts at (10 * 40 + 10) * 4 = 1640.
    const std::size_t at = (std::size_t{y} * b.width + x) * 4;
    return {b.pixels[at], b.pixels[at + 1], b.pixels[at + 2], b.pixels[at + 3]};
  }
};

bool marked(std::string_view name) {
  const std::vector<TraceMark> marks = trace_marks_snapshot();
  // Exactly one mark is required, so a step that ran twice fails just like one that never ran.
  return std::ranges::count_if(marks, [&](const TraceMark& m) { return m.name == name; }) == 1;
}

std::string contents(std::FILE* file) {
  std::fflush(file);
  // Switching a stream from writing to reading needs a reposition, and the text written so far
  // starts at the beginning.
  std::rewind(file);
  std::string out;
  // `c` stays an int so that a 0xFF byte is not mistaken for EOF.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    out.push_back(static_cast<char>(c));
  return out;
}

TEST(FirstFrame, ClockedLayoutThenCpuPaintIntoTheHostBuffer) {
  Window w;
  first_frame_layout(w.host, w.hooks);
  EXPECT_EQ(w.hooks.view_calls, 1) << "the window frame commits the first view";
  EXPECT_TRUE(w.host.first_frame.record.ran);
  EXPECT_TRUE(marked("frame.first.layout"));

  ASSERT_EQ(cpu_first_frame(w.host, w.hooks), CpuFirstFrame::Painted);
  EXPECT_TRUE(marked("frame.first.painted"));
  ASSERT_TRUE(w.host.first_frame.buffer);
  EXPECT_EQ(w.host.first_frame.buffer->width, 40u);
  EXPECT_EQ(w.pixel(10, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255})) << "the red box";
  EXPECT_EQ(w.pixel(30, 25), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << "the clear colour";

  // The clock must advance before the instants below are read: the 0.004 s step is the entire
  // measured duration, 4.0 ms.
  w.host.advance(0.004);
  w.host.first_frame.hands_over = true;
  w.host.first_frame.handover_at = w.host.instant();
  w.host.first_frame.redraw_at = w.host.instant();
  first_frame_after_present(w.host, w.hooks);
  EXPECT_NEAR(w.host.first_frame.record.duration_ms, 4.0, 1e-6);
  EXPECT_EQ(w.host.syncs.size(), 1u);
  ASSERT_TRUE(w.host.first_frame.frame_slot);
  EXPECT_EQ(w.host.first_frame.frame_slot->size(), w.rt->paint.display_list.instances.size());
  EXPECT_EQ(w.host.redraws, 1u) << "a clear result with a redraw instant asks for a redraw";
}

TEST(FirstFrame, NoFrameBufferKeepsRetryingAndSaysSoEachTime) {
  Window w;
  std::FILE* err = std::tmpfile();
  w.host.first_frame.diagnostics = err;
  // A 40 x 30 buffer has 1200 pixels, well over this limit, so every attempt to get one fails.
  w.host.first_frame.buffer_limit = 100;
  first_frame_layout(w.host, w.hooks);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cpu_first_frame(w.host, w.hooks), CpuFirstFrame::NothingPainted);
    ASSERT_TRUE(w.host.first_frame.retry_at);
    EXPECT_NEAR(*w.host.first_frame.retry_at, w.host.now() + 0.016667, 1e-9);
    // Moves to the retry instant, so each turn is a fresh attempt and sets a new `retry_at` one
    // interval later.
    w.host.advance(0.016667);
  }
  const std::string line = "tarn: no memory for a 40 x 30 frame buffer\n";
  EXPECT_EQ(contents(err), line + line + line);
  std::fclose(err);
  EXPECT_EQ(w.host.first_frame.gpu_starts, 0u);
}

TEST(FirstFrame, GoneWindowPaintsNothing) {
  Window w;
  first_frame_layout(w.host, w.hooks);
  w.host.first_frame.window_gone = true;
  // A gone window gives `None`, distinct from the `NothingPainted` of a failed buffer, and the
  // step after presenting then syncs nothing.
  EXPECT_EQ(cpu_first_frame(w.host, w.hooks), CpuFirstFrame::None);
  first_frame_after_present(w.host, w.hooks);
  EXPECT_TRUE(w.host.syncs.empty());
}

TEST(FirstFrame, MonitorRefreshProbe) {
  struct Case {
    const char* name;
    std::optional<MonitorMode> monitor;
    bool skip;
    std::optional<double> rate;
  };
  const Case cases[] = {
      {"a 144 Hz monitor", MonitorMode{"DISPLAY1", 144.0}, false, 144.0},
      {"a mode without a frequency", MonitorMode{"DISPLAY1", 0.0}, false, std::nullopt},
      {"an unreadable monitor", std::nullopt, false, std::nullopt},
      {"a skipped probe", MonitorMode{"DISPLAY1", 60.0}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    Window w;
    std::FILE* err = std::tmpfile();
    w.host.first_frame.diagnostics = err;
    w.host.first_frame.monitor = c.monitor;
    w.host.first_frame.monitor_error = 1461;
    probe_monitor_refresh(w.host, w.hooks, c.skip);
    EXPECT_EQ(w.host.first_frame.refresh_rate, c.rate) << c.name;
    // The probe places the window even when the monitor turns out to be unreadable; only skipping
    // avoids it.
    EXPECT_EQ(w.host.first_frame.placements, c.skip ? 0u : 1u) << c.name;
    // Only an unreadable monitor writes a diagnostic. A mode of 0 Hz leaves the rate unset without
    // a message.
    EXPECT_EQ(contents(err).empty(), c.monitor.has_value() || c.skip) << c.name;
    std::fclose(err);
  }
}

}  // namespace
}  // namespace tarn
