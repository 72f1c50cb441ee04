#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/context.h"
#include "tarn-text/subpixel_status.h"
#include "tarn/el/el.h"
#include "tarn/render/cpu_boot/first_frame_masks.h"
#include "tarn/render/cpu_boot/pool.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/gpu_picture.h"

namespace tarn::testing {
namespace {

El glyph_scene(std::string words, float size) {
  return El{}
      .key("root")
      .width(Dimension::points(200))
      .height(Dimension::points(60))
      .background({0.95f, 0.94f, 0.9f, 1})
      .child(el::text_owned(std::move(words))
                 .text_style({.size = size})
                 .color({0.1f, 0.15f, 0.3f, 1}));
}

bool is_outline_glyph(const Instance& r) {
  return kind_of(r) == InstanceKind::Glyph && r.radii.w > 0.0f;
}

std::size_t outline_glyphs_in(const std::vector<Instance>& list) {
  return static_cast<std::size_t>(std::ranges::count_if(list, is_outline_glyph));
}

// Paint draws a text from its outlines while its scale moves, in the
// outline render modes: the text's scale animates towards `target`, and a
// frame is drawn while it moves.
void frame_while_scaling(SceneRun& run, float target) {
  Runtime& runtime = run.runtime();
  (void)runtime.texts.text->set_text_render_mode(TextRenderMode::Outline);
  for (const RetainedNode& node : runtime.tree.nodes)
    if (node.text)
      runtime.motion.scene.animate_scalar(node.node_id, prop::kScale, ValueKind::Scale, target,
                                          1.0f, 0.0f);
  (void)run.frame();
}

::testing::PictureComparison compare_glyph_pictures(const RgbaImage& gpu, const RgbaImage& cpu,
                                                    std::span<const Instance> records) {
  return ::testing::compare_gpu_picture(gpu.pixels, cpu.pixels, cpu.width, cpu.height, records);
}

// Text drawn straight from its outline records: the GPU's per-pixel
// coverage against the CPU's, in the box filter and in the subpixel
// boxes the outline variant draws as grayscale.
TEST(SceneGlyphsGpu, OutlineGlyphsDrawAsTheCpuDrawsThem) {
  StatesView none;
  ScriptedHooks hooks(none);
  std::string words = "first";
  hooks.on_view = [&] { return glyph_scene(words, 17); };
  SceneRun run(hooks, {.width = 200, .height = 60});
  Runtime& runtime = run.runtime();
  words = "Morvex plays 0123 ag";
  runtime.commit.dirty = 1;
  (void)run.frame();
  // A scale change too small to see.
  frame_while_scaling(run, 1.0001f);
  std::vector<Instance>& list = runtime.paint.display_list.instances;
  ASSERT_GT(outline_glyphs_in(list), 10u);
  for (const float mode : {0.0f, 2.0f}) {
    for (Instance& r : list)
      if (is_outline_glyph(r)) r.border.w = mode;
    const RgbaImage cpu = run.picture();
    const RgbaImage gpu = run.gpu_picture();
    ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size());
    const ::testing::PictureComparison comparison = compare_glyph_pictures(gpu, cpu, list);
    EXPECT_EQ(comparison.over_bound, 0u) << "mode " << mode << "\n" << comparison.report();
  }
}

// Paint draws a text from its outlines while its scale changes: the GPU's
// picture of such a frame matches the CPU's; at rest it draws from masks.
TEST(SceneGlyphsGpu, TextWhoseScaleChangesDrawsFromItsOutlines) {
  StatesView none;
  ScriptedHooks hooks(none);
  std::string words = "Morvex 0123 ag";
  hooks.on_view = [&] { return glyph_scene(words, 17); };
  SceneRun run(hooks, {.width = 200, .height = 60});
  Runtime& runtime = run.runtime();
  (void)runtime.texts.text->set_text_render_mode(TextRenderMode::Outline);
  runtime.commit.dirty = 1;
  (void)run.frame();
  std::vector<Instance>& list = runtime.paint.display_list.instances;
  ASSERT_EQ(outline_glyphs_in(list), 0u);
  frame_while_scaling(run, 1.2f);
  ASSERT_GT(outline_glyphs_in(list), 10u);
  const RgbaImage cpu = run.picture();
  const RgbaImage gpu = run.gpu_picture();
  ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size());
  const ::testing::PictureComparison comparison = compare_glyph_pictures(gpu, cpu, list);
  EXPECT_EQ(comparison.over_bound, 0u) << comparison.report();
  // At rest, text drawn afresh comes from masks again. (A subtree paint
  // keeps goes on showing the glyphs it was last drawn with.)
  (void)run.settle(200);
  words = "Morvex 0123 ag!";
  runtime.commit.dirty = 1;
  (void)run.frame();
  EXPECT_EQ(outline_glyphs_in(list), 0u);
}

// Two rays through each pixel centre, which only the GPU draws: pixels the
// box filter covers wholly stay covered, pixels it leaves untouched stay
// empty.
TEST(SceneGlyphsGpu, TwoRayOutlinesCoverStemsAndLeaveTheOutsideEmpty) {
  StatesView none;
  ScriptedHooks hooks(none);
  std::string words = "first";
  hooks.on_view = [&] { return glyph_scene(words, 24); };
  SceneRun run(hooks, {.width = 200, .height = 60});
  Runtime& runtime = run.runtime();
  words = "HIll lH";
  runtime.commit.dirty = 1;
  (void)run.frame();
  frame_while_scaling(run, 1.0001f);
  std::vector<Instance>& list = runtime.paint.display_list.instances;
  ASSERT_GT(outline_glyphs_in(list), 4u);
  const RgbaImage box = run.picture();
  for (Instance& r : list)
    if (is_outline_glyph(r)) r.border.w = 1.0f;
  const RgbaImage rays = run.gpu_picture();
  ASSERT_EQ(rays.pixels.size(), box.pixels.size());
  const std::uint8_t* ground = box.pixels.data();  // the top-left pixel is background
  // The darkest red is the text's own colour, wholly covered.
  int ink = 255;
  for (std::size_t i = 0; i < box.pixels.size(); i += 4)
    ink = std::min(ink, int(box.pixels[i]));
  std::size_t stems = 0;
  std::size_t outside = 0;
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < box.pixels.size(); i += 4) {
    const bool empty = std::equal(ground, ground + 4, &box.pixels[i]);
    const bool covered = int(box.pixels[i]) <= ink + 1;
    if (!empty && !covered) continue;
    (empty ? outside : stems) += 1;
    for (int c = 0; c < 4; ++c)
      if (std::abs(int(rays.pixels[i + c]) - int(box.pixels[i + c])) > 2) {
        ++wrong;
        break;
      }
  }
  EXPECT_GT(stems, 40u);
  EXPECT_GT(outside, 1000u);
  EXPECT_EQ(wrong, 0u) << "of " << stems << " stem and " << outside << " outside pixels";
}

// Once the GPU draws, masks made from outlines are filled on the GPU: a
// new text's glyphs come out of the fill passes as the CPU fills them.
TEST(SceneGlyphsGpu, MasksFilledOnTheGpuMatchMasksFilledOnTheCpu) {
  StatesView none;
  ScriptedHooks hooks(none);
  std::string words = "first words";
  hooks.on_view = [&] { return glyph_scene(words, 15); };
  SceneRun run(hooks, {.width = 200, .height = 60});
  (void)run.gpu_picture();
  Runtime& runtime = run.runtime();
  GlyphAtlas& atlas = runtime.texts.text->atlas;
  ASSERT_EQ(atlas.gpu_fill_state, GpuFillState::GpuFills);
  words = "Quartz vexing jumbo 789";
  runtime.commit.dirty = 1;
  (void)run.settle(20);
  const auto filled = std::ranges::count_if(
      atlas.masks, [](const auto& entry) { return entry.second.state != MaskState::Placed; });
  EXPECT_GT(filled, 10);
  const RgbaImage gpu = run.gpu_picture();
  EXPECT_GT(
      std::ranges::count_if(
          atlas.masks, [](const auto& entry) { return entry.second.state == MaskState::Filled; }),
      10);

  ScriptedHooks cpu_hooks(none);
  cpu_hooks.on_view = [&] { return glyph_scene(words, 15); };
  SceneRun cpu_run(cpu_hooks, {.width = 200, .height = 60});
  const RgbaImage cpu = cpu_run.picture();
  ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size());
  const ::testing::PictureComparison comparison =
      compare_glyph_pictures(gpu, cpu, cpu_run.runtime().paint.display_list.instances);
  EXPECT_EQ(comparison.over_bound, 0u) << comparison.report();
}

// Text that asks for subpixel rendering: the first frames draw grayscale
// while the subpixel pipeline is made; once it is ready the text system
// makes masks three texels a pixel, the GPU fills them and blends each
// channel by its own coverage. The CPU reference fills the same masks on
// the CPU and writes the coverage per channel.
TEST(SceneGlyphsGpu, SubpixelTextBlendsEachChannelAsTheCpuDoes) {
  StatesView none;
  ScriptedHooks hooks(none);
  std::string words = "first";
  hooks.on_view = [&] { return glyph_scene(words, 15); };
  SceneRun run(hooks, {.width = 200, .height = 60, .per_channel_text = true});
  Runtime& runtime = run.runtime();
  (void)runtime.texts.text->set_text_render_mode(TextRenderMode::PerChannel);
  runtime.commit.dirty = 1;
  (void)run.frame();
  (void)run.gpu_picture();
  ASSERT_EQ(gpu_subpixel_status().load(), SubpixelStatus::Allowed);
  words = "Subpixel text 42 wavy";
  runtime.commit.dirty = 1;
  (void)run.settle(20);
  EXPECT_EQ(runtime.texts.text->effective_render_mode(), TextRenderMode::PerChannel);
  GlyphAtlas& atlas = runtime.texts.text->atlas;
  EXPECT_TRUE(std::ranges::any_of(atlas.masks, [](const auto& entry) {
    return entry.second.state == MaskState::FillQueued &&
           entry.second.slot.format == MaskFormat::Subpixel;
  }));
  const GlyphAtlas queued = atlas;
  {
    PaintPool pool(2);
    fill_first_frame_masks(atlas, pool);
  }
  const RgbaImage cpu = run.picture();
  atlas = queued;
  const RgbaImage gpu = run.gpu_picture();
  ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size());
  // Per-channel text shows colour fringes: red and blue coverage part
  // somewhere along an edge.
  const std::uint8_t* ground = cpu.pixels.data();
  int red_ink = 255;
  int blue_ink = 255;
  for (std::size_t i = 0; i < cpu.pixels.size(); i += 4) {
    red_ink = std::min(red_ink, int(cpu.pixels[i]));
    blue_ink = std::min(blue_ink, int(cpu.pixels[i + 2]));
  }
  const auto coverage = [&](const RgbaImage& p, std::size_t i, int c, int full) {
    return float(ground[c] - p.pixels[i + c]) / float(ground[c] - full);
  };
  float widest = 0;
  for (std::size_t i = 0; i < cpu.pixels.size(); i += 4)
    widest =
        std::max(widest, std::abs(coverage(cpu, i, 0, red_ink) - coverage(cpu, i, 2, blue_ink)));
  EXPECT_GT(widest, 0.2f);
  const ::testing::PictureComparison comparison =
      compare_glyph_pictures(gpu, cpu, runtime.paint.display_list.instances);
  EXPECT_EQ(comparison.over_bound, 0u) << comparison.report();
}

}  // namespace
}  // namespace tarn::testing
