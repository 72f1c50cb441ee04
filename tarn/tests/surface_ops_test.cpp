/*
 * Checks how a window's surface is configured and acquired, and when a failed acquire is tried
 * again. A scripted swap chain stands in for the real one, so the tests decide each status and
 * error and count the calls, while the device comes from the test binary's shared GPU. Acquiring
 * an outdated surface configures it again and retries within the given number of retries, and the
 * outcomes are counted in SurfaceStats. RetryTimer is tested alone with made-up instants, so no
 * test has to sleep.
 */
#include "tarn/window/host/surface_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "tarn/window/host/frame_pacing.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

using gpu::SurfaceStatus;
using std::chrono::milliseconds;

// A swap chain that answers from a script: each acquire takes the next
// status, each configure the next error (none when the script ran out).
struct ScriptedSwapChain final : SwapChainSurface {
  std::deque<SurfaceStatus> acquires;
  std::deque<std::optional<gpu::Error>> configures;
  int configure_calls = 0;
  int acquire_calls = 0;

  // The object's own address is its identity, which is why the tests can ask
  // surface_configuration_number for &surface. A surface that moved in memory would no longer be
  // found under its number.
  [[nodiscard]] const void* identity() const override { return this; }
  std::optional<gpu::Error> configure(const gpu::Device&,
                                      const gpu::SurfaceConfiguration&) override {
    ++configure_calls;
    if (configures.empty()) return std::nullopt;
    auto next = configures.front();
    configures.pop_front();
    return next;
  }
  gpu::Surface::Acquired acquire(std::chrono::nanoseconds) override {
    ++acquire_calls;
    // The status is copied out before the pop, since front() refers into the deque. An empty
    // script answers Success, so a test only lists the answers that matter to it.
    SurfaceStatus status = acquires.empty() ? SurfaceStatus::Success : acquires.front();
    if (!acquires.empty()) acquires.pop_front();
    // The texture is an empty handle; the tests look only at which alternative comes back and
    // never draw into it.
    return {gpu::Texture(), status};
  }
  SurfaceStatus present(std::span<const gpu::Surface::DirtyRect>) override {
    return SurfaceStatus::Success;
  }
};

// The test binary's device behind a context of its own lost flag.
GpuContext context_on_shared_gpu() {
  const ::testing::SharedGpu* gpu = ::testing::shared_gpu();
  GpuContext context;
  // Without a GPU the context comes back with no device and a null lost flag. Callers therefore
  // assert device.valid() before anything else, above all before they store to the flag.
  if (gpu == nullptr) return context;
  context.adapter = gpu->adapter;
  context.device = gpu->device;
  context.queue = gpu->queue;
  // The flag is new for each context, so a test can mark its device as lost without the tests that
  // share the same device noticing.
  context.lost = std::make_shared<std::atomic<bool>>(false);
  return context;
}

gpu::SurfaceConfiguration window_configuration() {
  gpu::SurfaceConfiguration config;
  config.format = gpu::TextureFormat::Bgra8UnormSrgb;
  // The size and format are spelled out in the error texts that SurfaceConfigure expects, so a
  // change here has to be made there as well.
  config.width = 1200;
  config.height = 800;
  return config;
}

// What the host frame gets for each way the swap chain answers, with one
// retry as the host frame asks.
TEST(SurfaceAcquire, EachAnswerGivesItsTextureOrReason) {
  const GpuContext context = context_on_shared_gpu();
  ASSERT_TRUE(context.device.valid()) << "no lavapipe device";
  struct Case {
    std::string what;
    std::vector<SurfaceStatus> acquires;
    std::vector<std::optional<gpu::Error>> configures;
    std::optional<AcquireFailure> failure;
    int configure_calls;
    // Only this one counter is compared. For a case that succeeds at once it names Outdated with a
    // count of 0, which shows that no retry was recorded.
    SurfaceCounter counted;
    std::uint64_t count;
  };
  const gpu::Error refused{gpu::ErrorFilter::Internal, "no swap chain\nfor this window"};
  // With one retry, "outdated twice" runs like this: Outdated is counted and the surface
  // configured, the second acquire answers Lost, which is counted as Outdated too, and the surface
  // is configured once more before the call gives up. That makes two configures and a count of 2.
  // If that last configure is refused, the result is Unusable instead of Outdated.
  const Case cases[] = {
      {"success", {SurfaceStatus::Success}, {}, std::nullopt, 0, SurfaceCounter::Outdated, 0},
      {"suboptimal is a texture",
       {SurfaceStatus::Suboptimal},
       {},
       std::nullopt,
       0,
       SurfaceCounter::Outdated,
       0},
      {"timed out",
       {SurfaceStatus::Timeout},
       {},
       AcquireFailure::TimedOut,
       0,
       SurfaceCounter::Timeout,
       1},
      {"outdated once, then a texture",
       {SurfaceStatus::Outdated, SurfaceStatus::Success},
       {},
       std::nullopt,
       1,
       SurfaceCounter::Outdated,
       1},
      {"outdated twice",
       {SurfaceStatus::Outdated, SurfaceStatus::Lost},
       {},
       AcquireFailure::Outdated,
       2,
       SurfaceCounter::Outdated,
       2},
      {"the second configure fails",
       {SurfaceStatus::Outdated, SurfaceStatus::Outdated},
       {std::nullopt, refused},
       AcquireFailure::Unusable,
       2,
       SurfaceCounter::Outdated,
       2},
      {"a lost device while acquiring",
       {SurfaceStatus::DeviceLost},
       {},
       AcquireFailure::Unusable,
       0,
       SurfaceCounter::Skipped,
       1},
  };
  for (const Case& c : cases) {
    // Surface and stats are made anew for each case, so the call counts and counters start at
    // zero.
    ScriptedSwapChain surface;
    surface.acquires.assign(c.acquires.begin(), c.acquires.end());
    surface.configures.assign(c.configures.begin(), c.configures.end());
    SurfaceStats stats = surface_stats_new("window", Instant{});
    const AcquireResult got = acquire_surface_texture(surface, context, window_configuration(),
                                                      true, 1, stats, Instant{});
    if (c.failure) {
      ASSERT_TRUE(std::holds_alternative<AcquireFailure>(got)) << c.what;
      EXPECT_EQ(std::get<AcquireFailure>(got), *c.failure) << c.what;
    } else {
      EXPECT_TRUE(std::holds_alternative<gpu::Texture>(got)) << c.what;
    }
    EXPECT_EQ(surface.configure_calls, c.configure_calls) << c.what;
    EXPECT_EQ(counter(stats.counts, c.counted), c.count) << c.what;
  }
}

TEST(SurfaceAcquire, AnUnconfiguredSurfaceOrALostDeviceIsUnusableWithoutAsking) {
  GpuContext context = context_on_shared_gpu();
  ASSERT_TRUE(context.device.valid()) << "no lavapipe device";
  ScriptedSwapChain surface;
  SurfaceStats stats = surface_stats_new("window", Instant{});
  auto got =
      acquire_surface_texture(surface, context, window_configuration(), false, 1, stats, Instant{});
  EXPECT_EQ(std::get<AcquireFailure>(got), AcquireFailure::Unusable);
  // The surface now passes as configured, so the lost flag alone has to stop the second call. Both
  // refusals are counted as Skipped, which gives the 2 below, and neither reaches the swap chain.
  context.lost->store(true);
  got =
      acquire_surface_texture(surface, context, window_configuration(), true, 1, stats, Instant{});
  EXPECT_EQ(std::get<AcquireFailure>(got), AcquireFailure::Unusable);
  EXPECT_EQ(surface.acquire_calls, 0);
  EXPECT_EQ(counter(stats.counts, SurfaceCounter::Skipped), 2u);
}

TEST(SurfaceConfigure, FailuresNameTheShapeAndALostDeviceMakesNoCall) {
  GpuContext context = context_on_shared_gpu();
  ASSERT_TRUE(context.device.valid()) << "no lavapipe device";
  ScriptedSwapChain surface;
  // Two errors are scripted, so the third configure is the first to succeed. In the reported text
  // the line break of the first message becomes ": ", and the out-of-memory error is named by its
  // kind, without its own message.
  surface.configures = {gpu::Error{gpu::ErrorFilter::Internal, "no swap chain\nfor this window"},
                        gpu::Error{gpu::ErrorFilter::OutOfMemory, "vkCreateSwapchainKHR"}};
  auto first = configure_surface(surface, context, window_configuration());
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(),
            "no swap chain: for this window (1200x800, Bgra8UnormSrgb, Fifo, Opaque)");
  auto second = configure_surface(surface, context, window_configuration());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Out of Memory (1200x800, Bgra8UnormSrgb, Fifo, Opaque)");
  EXPECT_EQ(surface_configuration_number(&surface), 0u) << "no success, no number";
  ASSERT_TRUE(configure_surface(surface, context, window_configuration()));
  const std::uint64_t number = surface_configuration_number(&surface);
  EXPECT_NE(number, 0u);
  // Configuring the same surface again has to give a higher number, so that a swap chain made
  // earlier can be told from the current one.
  ASSERT_TRUE(configure_surface(surface, context, window_configuration()));
  EXPECT_GT(surface_configuration_number(&surface), number);

  context.lost->store(true);
  const int calls = surface.configure_calls;
  auto lost = configure_surface(surface, context, window_configuration());
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error(), "the GPU device was lost (1200x800, Bgra8UnormSrgb, Fifo, Opaque)");
  EXPECT_EQ(surface.configure_calls, calls);
}

// The registry keeps the latest 64 surfaces: the 65th pushes the first out.
TEST(SurfaceConfigure, TheSixtyFifthSurfacePushesTheFirstOut) {
  const GpuContext context = context_on_shared_gpu();
  ASSERT_TRUE(context.device.valid()) << "no lavapipe device";
  // Sized once and never grown, because the registry knows the surfaces by address and a
  // reallocation would change all of them.
  std::vector<ScriptedSwapChain> surfaces(65);
  for (ScriptedSwapChain& surface : surfaces)
    ASSERT_TRUE(configure_surface(surface, context, window_configuration()));
  EXPECT_EQ(surface_configuration_number(&surfaces[0]), 0u);
  EXPECT_NE(surface_configuration_number(&surfaces[1]), 0u);
  EXPECT_NE(surface_configuration_number(&surfaces[64]), 0u);
}

TEST(SurfaceRetryTimer, CoveredFailuresBackOffToTwoSecondsUntilReset) {
  RetryTimer timer;
  const Instant start{};
  struct Step {
    milliseconds at;
    milliseconds wait;
  };
  // Each failure comes exactly when the wait before it ends: 0 + 250 = 250, 250 + 500 = 750, 750 +
  // 1000 = 1750, 1750 + 2000 = 3750. The wait doubles up to 2000 ms and then stays there, counted
  // from the failure and not from the start.
  const Step steps[] = {{milliseconds(0), milliseconds(250)},
                        {milliseconds(250), milliseconds(500)},
                        {milliseconds(750), milliseconds(1000)},
                        {milliseconds(1750), milliseconds(2000)},
                        {milliseconds(3750), milliseconds(2000)}};
  for (const Step& step : steps) {
    const Instant at = start + step.at;
    EXPECT_TRUE(timer.step(RetryTimer::Failed{AcquireFailure::Covered, false, at}));
    EXPECT_EQ(*timer.deadline - at, step.wait) << step.at.count();
  }
  // False means that no deadline is left. The next covered failure waits 250 ms again, so the
  // doubling was forgotten as well.
  EXPECT_FALSE(timer.step(RetryTimer::ClearAndResetCovered{}));
  EXPECT_TRUE(timer.step(RetryTimer::Failed{AcquireFailure::Covered, false, start}));
  EXPECT_EQ(*timer.deadline - start, milliseconds(250));
}

TEST(SurfaceRetryTimer, EachEventSetsItsDeadline) {
  const Instant t = Instant{} + milliseconds(1000);
  struct Case {
    std::string what;
    std::vector<RetryTimer::Event> events;
    std::optional<milliseconds> deadline;
  };
  // The flag in Failed turns off the retry for TimedOut but not for Unusable, which still gets its
  // 250 ms. Where no deadline is expected, an At or Backoff event arms the timer first, so the
  // case shows that the last event removes a deadline and does not merely fail to set one.
  const Case cases[] = {
      {"timed out", {RetryTimer::Failed{AcquireFailure::TimedOut, false, t}}, milliseconds(16)},
      {"timed out without retry",
       {RetryTimer::At{t}, RetryTimer::Failed{AcquireFailure::TimedOut, true, t}},
       {}},
      {"outdated", {RetryTimer::Failed{AcquireFailure::Outdated, false, t}}, milliseconds(250)},
      {"unusable", {RetryTimer::Failed{AcquireFailure::Unusable, true, t}}, milliseconds(250)},
      {"back-off", {RetryTimer::Backoff{false, t}}, milliseconds(16)},
      {"back-off doubles",
       {RetryTimer::Backoff{false, t}, RetryTimer::Backoff{false, t}},
       milliseconds(32)},
      {"back-off stops", {RetryTimer::Backoff{false, t}, RetryTimer::Backoff{true, t}}, {}},
      {"reset",
       {RetryTimer::Backoff{false, t}, RetryTimer::Reset{}, RetryTimer::Backoff{false, t}},
       milliseconds(16)},
      {"at", {RetryTimer::At{t}}, milliseconds(0)},
      {"clear", {RetryTimer::At{t}, RetryTimer::Clear{}}, {}},
      {"reset covered keeps the deadline",
       {RetryTimer::Failed{AcquireFailure::Covered, false, t}, RetryTimer::ResetCovered{}},
       milliseconds(250)},
  };
  for (const Case& c : cases) {
    RetryTimer timer;
    bool armed = false;
    // Only the answer to the last event is kept; the earlier ones just bring the timer into the
    // state the case needs.
    for (const RetryTimer::Event& event : c.events)
      armed = timer.step(event);
    EXPECT_EQ(armed, c.deadline.has_value()) << c.what;
    // A failed EXPECT_EQ does not end the test, so both optionals are checked before they are
    // read.
    if (c.deadline && timer.deadline) {
      EXPECT_EQ(*timer.deadline - t, *c.deadline) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarn
