// A video inside a translucent group, drawn by the GPU renderer: the
// group's layer takes the picture into its own target, and the picture
// fades with the group as a box of the same colour does beside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tarn-media/testing/scripted_player.h"
#include "tarn/el/el.h"
#include "tarn/testing/render_scene.h"

namespace tarn {
namespace {

constexpr Color kStage{0.1f, 0.1f, 0.12f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// A flat white picture in studio range: luma 235, chroma 128.
SurfaceFrame white_picture() {
  SurfaceFrame frame;
  frame.width = 16;
  frame.height = 16;
  frame.range = VideoRange::Studio;
  frame.matrix = YuvMatrix::Bt709;
  frame.sequence = 1;
  frame.picture.width = 16;
  frame.picture.height = 16;
  frame.picture.plane0.assign(16 * 16, 235);
  frame.picture.plane1.assign(16 * 8, 128);
  return frame;
}

// A 40 × 24 group at `opacity` holding the picture and a small mark (two
// children make it a layer of its own); beside it a white box at the
// same opacity.
El groups(const std::shared_ptr<VideoPlayer>& player, float opacity) {
  El group = El{}.key("group")
                 .width(Dimension::points(40))
                 .height(Dimension::points(24))
                 .opacity(opacity)
                 .child(El{}.key("video")
                            .width(Dimension::points(40))
                            .height(Dimension::points(24))
                            .video(player, 1))
                 .child(El{}.key("mark")
                            .absolute_at(0, 0)
                            .width(Dimension::points(2))
                            .height(Dimension::points(2))
                            .background(kStage));
  El box = El{}.key("box")
               .width(Dimension::points(40))
               .height(Dimension::points(24))
               .background(kWhite)
               .opacity(opacity);
  return El{}
      .key("root")
      .width(Dimension::points(120))
      .height(Dimension::points(40))
      .background(kStage)
      .padding(8)
      .gap(16, 16)
      .child(std::move(group))
      .child(std::move(box));
}

// The renderer's own count shows where the picture went: into the
// group's target when the group is translucent, straight into the frame
// when it is opaque and needs none.
TEST(VideoLayerGpu, APictureInATranslucentGroupFadesAsABoxBesideIt) {
  struct Case {
    float opacity;
    bool in_layer;
  };
  for (const Case c : {Case{1.0f, false}, Case{0.5f, true}, Case{0.25f, true}}) {
    SCOPED_TRACE(c.opacity);
    auto player = std::make_shared<testing::ScriptedPlayer>();
    player->surface()->publish(white_picture());
    const RgbaImage image =
        testing::render_scene_gpu(groups(player, c.opacity), testing::SceneSize{120, 40, 1.0f});
    ASSERT_EQ(image.width, 120u);
    const testing::GpuLayerUse used = testing::last_gpu_layer_use();
    EXPECT_EQ(used.videos, c.in_layer ? 1u : 0u);
    EXPECT_EQ(used.targets_drawn > 0, c.in_layer) << used.targets_drawn << " targets drawn";
    // The group's centre and the box's, 56 points apart.
    const std::size_t video = (std::size_t{20} * image.width + 28) * 4;
    const std::size_t box = video + 56 * 4;
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_LE(std::abs(int{image.pixels[video + k]} - int{image.pixels[box + k]}), 2)
          << "channel " << k << ": " << int{image.pixels[video + k]} << " against "
          << int{image.pixels[box + k]};
  }
}

}  // namespace
}  // namespace tarn
