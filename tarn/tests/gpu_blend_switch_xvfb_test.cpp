#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tarn/window/host/gpu_window.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

// The steps of the switch, in order; the child's exit status is the first
// that did not hold (0: all held).
int blend_switch_steps(const wsys::NativeWindow& native) {
  prepare_gpu_connection(native.display);
  auto made = make_gpu_window(native, {64, 32}, false);
  if (!made) {
    std::fprintf(stderr, "%s\n", made.error().c_str());
    return 1;
  }
  GpuWindow& window = **made;
  if (!gpu::is_srgb(window_view_format(window))) return 2;
  if (!blend_matches(window, false) || blend_matches(window, true)) return 3;
  const std::uint64_t before = surface_configuration_number(window.surface->identity());
  if (!reconfigure_for_blend(window, true) || !window.configured) return 4;
  if (gpu::is_srgb(window_view_format(window)) || !blend_matches(window, true)) return 5;
  if (!window.renderer->upload.srgb_blend) return 6;
  if (surface_configuration_number(window.surface->identity()) <= before) return 7;
  if (!reconfigure_for_blend(window, false)) return 8;
  if (!gpu::is_srgb(window_view_format(window)) || window.renderer->upload.srgb_blend) return 9;
  if (window.chosen.configuration.width != 64u) return 10;
  return 0;
}

// A GPU window made for one blend follows the runtime's switch to the
// other and back: lavapipe offers BGRA in both encodings, so the surface
// takes the plain format for blending sRGB values as they stand, and the
// renderer's pipeline follows the view it draws into. A child process of
// its own, like the other windows on lavapipe: its device's threads
// outlive the test.
TEST(GpuBlendSwitch, TheSurfaceAndItsRendererFollowTheRuntimesBlend) {
  auto server = ::testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const wsys::NativeWindow native{(*server)->display(), (*server)->map_cover(0, 0, 64, 32)};
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TARN_GPU_ADAPTER", "llvmpipe", 1);
    _exit(blend_switch_steps(native));
  }
  int status = 0;
  pid_t ended = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    kill(child, SIGKILL);
    (void)waitpid(child, &status, 0);
    FAIL() << "the child did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the first step that did not hold";
}

}  // namespace
}  // namespace tarn
