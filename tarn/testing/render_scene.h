#pragma once

// Pictures of scenes for tests: a tree or an application is taken through
// one frame of the whole pipeline and painted by the CPU renderer.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/image.h"

namespace tarn {
struct El;
class AppHooks;
class Runtime;
}  // namespace tarn

namespace tarn::testing {

// The theme flag the runtime is built with.
enum class SceneTheme : std::uint8_t { Light = 0, Dark = 1 };

struct SceneSize {
  float width = 0.0f;
  float height = 0.0f;
  float scale = 1.0f;
  SceneTheme theme = SceneTheme::Dark;
  // Seconds on the frame clock of the painted frame; pictures first drawn
  // at 0 have played their animation this long, and motion has moved on
  // as far.
  double clock = 0.0;
  // Keys of the elements the pointer rests on: their hover presence is full
  // in the painted frame.
  std::vector<std::string> hovered{};
  // The system asks for reduced motion.
  bool reduced_motion = false;
  // The window draws its own caption this high, with its three buttons, as
  // a window with a custom frame does.
  std::optional<float> caption_height{};
  // The caption's window is maximised.
  bool maximised = false;
  // The CPU picture writes subpixel coverage per channel, as a window
  // whose text blends by channel shows it.
  bool per_channel_text = false;
};

// Full frames on a fresh runtime over the private font folder: the frame
// step, the commit with layout, and the paint, repeated as decoded pictures
// arrive until every shown one has pixels (for at most 5 s), then the CPU
// renderer's full-path frame from the atlas's pages with the runtime's
// window clear colour, and what a present does after it. Straight RGBA.
RgbaImage render_scene(AppHooks& hooks, const SceneSize& size);
RgbaImage render_scene(const El& tree, const SceneSize& size);
// The same frame drawn by the GPU renderer (`SceneRun::gpu_picture`).
RgbaImage render_scene_gpu(AppHooks& hooks, const SceneSize& size);
RgbaImage render_scene_gpu(const El& tree, const SceneSize& size);

// What the GPU renderer's last picture drew into layers' own targets: the
// targets it drew, and the videos drawn inside them.
struct GpuLayerUse {
  std::uint64_t targets_drawn = 0;
  std::uint64_t videos = 0;
};
[[nodiscard]] GpuLayerUse last_gpu_layer_use();

// One runtime across scripted frames, for scenes that play out over time:
// made as `render_scene` makes its first frame (the view committed, laid
// out and painted, pictures waited for), then driven frame by frame and
// painted by the CPU renderer whenever a test asks.
class SceneRun {
 public:
  SceneRun(AppHooks& hooks, const SceneSize& size);
  ~SceneRun();
  SceneRun(const SceneRun&) = delete;
  SceneRun& operator=(const SceneRun&) = delete;

  // One frame step of `dt` seconds on the frame clock; true while something
  // still moves.
  bool frame(double dt = 1.0 / 60.0);
  // Frames until nothing moves, at most `limit`; how many ran.
  int settle(int limit = 600);
  // The last painted frame, straight RGBA.
  [[nodiscard]] RgbaImage picture();
  // The same frame drawn by the GPU renderer the window uses, on the test
  // process's lavapipe device, into a Bgra8Unorm target: straight RGBA,
  // empty when the machine has no lavapipe.
  [[nodiscard]] RgbaImage gpu_picture();
  [[nodiscard]] Runtime& runtime();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Compares with `tests/references/<name>.png` beside the calling test file:
// each channel may differ by `tolerance`, and `allowed` pixels by more.
// On a mismatch the actual picture and a diff are written under the build
// tree; MORVEX_UPDATE_REFERENCES=1 rewrites the reference (never under CI).
void expect_matches_reference(const RgbaImage& image, std::string_view name,
                              std::uint8_t tolerance = 0, std::uint64_t allowed = 0,
                              std::source_location caller = std::source_location::current());

}  // namespace tarn::testing
