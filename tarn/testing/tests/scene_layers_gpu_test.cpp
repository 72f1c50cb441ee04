/*
 * Draws scenes that need layers with both the CPU and the GPU renderer and compares the pictures.
 * One test runs several layered trees through a single frame each; the other repeats frames of an
 * unchanging scene with a cache layer. Both read the runtime's display list as well, to prove that
 * a layer was really recorded or that its content was left out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/gpu_picture.h"

namespace tarn::testing {
namespace {

El scene_box(std::string key, float w, float h, Color colour) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(w))
      .height(Dimension::points(h))
      .background(colour);
}

// The card is the one cached element; its chip and line are the content that later frames can
// leave out of the display list.
El cached_scene() {
  return scene_box("root", 160, 120, {0.9f, 0.9f, 0.95f, 1})
      .child(scene_box("card", 120, 80, {0.0f, 0.4f, 0.8f, 1})
                 .radius(10)
                 .cache_layer()
                 .child(scene_box("chip", 40, 20, {0.1f, 0.2f, 0.3f, 1}).radius(6))
                 .child(scene_box("line", 60, 10, {0.9f, 0.5f, 0.1f, 1})));
}

// The largest channel difference of two straight pictures.
int largest_difference(const RgbaImage& a, const RgbaImage& b) {
  int largest = 0;
  // The loop stops at the shorter picture, so an empty one would give 0; sizes have to be compared
  // separately.
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return largest;
}

struct LayerTree {
  std::string name;
  El tree;
};

El content_pair() {
  return El{}
      .width(Dimension::points(100))
      .height(Dimension::points(70))
      .child(scene_box("a", 70, 50, {0.8f, 0.1f, 0.1f, 1}).radius(8))
      .child(scene_box("b", 60, 40, {0.1f, 0.7f, 0.2f, 0.8f}).radius(4));
}

// Layered trees as paint writes them, drawn by both renderers.
TEST(SceneLayersGpu, LayeredTreesMatchTheCpu) {
  const Color ground{0.15f, 0.2f, 0.6f, 1};
  std::vector<LayerTree> trees;
  trees.push_back(
      {"an opacity 0.5 group",
       scene_box("root", 160, 120, ground).child(content_pair().opacity(0.5f).opacity_group())});
  // Opacities multiply through the nesting: the inner pair ends at 0.7 * 0.5 = 0.35 of its own
  // alpha, and its box b, already at 0.8, at 0.28.
  trees.push_back({"nested groups", scene_box("root", 160, 120, ground)
                                        .child(content_pair().opacity(0.7f).opacity_group().child(
                                            content_pair().opacity(0.5f).opacity_group()))});
  trees.push_back(
      {"a soft clip with curved corners",
       scene_box("root", 160, 120, ground)
           .child(
               content_pair().clip_corners(12, 4, 20, 8).soft_clip({6, 4, 10, 2}, {8, 3, 5, 6}))});
  trees.push_back(
      {"a circular hole",
       scene_box("root", 160, 120, ground).child(content_pair().cutout_circle(50, 35, 10, 16))});
  // Hooks and run are made anew for each tree, so no layer or animation state carries over from
  // the tree before.
  for (LayerTree& t : trees) {
    StatesView none;
    ScriptedHooks hooks(none);
    // The lambda returns a copy, so the tree survives however often the view is asked for.
    hooks.on_view = [&] { return t.tree; };
    SceneRun run(hooks, {.width = 160, .height = 120});
    const RgbaImage cpu = run.picture();
    const RgbaImage gpu = run.gpu_picture();
    // The GPU picture is empty on a machine without lavapipe; stopping here keeps the comparison
    // from reading pixels that aren't there.
    ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size()) << t.name;
    const std::vector<Instance>& records = run.runtime().paint.display_list.instances;
    // A tree painted without a layer record could still match on both renderers while testing
    // nothing about layers.
    EXPECT_TRUE(std::ranges::any_of(
        records, [](const Instance& r) { return kind_of(r) == InstanceKind::Layer; }))
        << t.name << " has no layer";
    const ::testing::PictureComparison comparison =
        ::testing::compare_gpu_picture(gpu.pixels, cpu.pixels, cpu.width, cpu.height, records);
    EXPECT_EQ(comparison.over_bound, 0u) << t.name << "\n" << comparison.report();
  }
}

// The GPU keeps the cache layer's picture: later frames send only its
// brackets and draw the same picture from the kept target.
TEST(SceneLayersGpu, ACacheLayerIsDrawnFromItsKeptTargetOnLaterFrames) {
  StatesView none;
  ScriptedHooks hooks(none);
  hooks.on_view = [] { return cached_scene(); };
  SceneRun run(hooks, {.width = 160, .height = 120});
  const RgbaImage first_cpu = run.picture();
  const RgbaImage first_gpu = run.gpu_picture();
  ASSERT_EQ(first_gpu.pixels.size(), first_cpu.pixels.size());
  EXPECT_LE(largest_difference(first_gpu, first_cpu), 1);
  Runtime& runtime = run.runtime();
  // The count is copied now because later frames repaint the same list; it includes the card's
  // content, recorded in full on the first frame.
  const std::size_t recorded = runtime.paint.display_list.instances.size();
  ASSERT_EQ(runtime.paint.pass.layer_registry.size(), 1u);
  for (int frame = 2; frame <= 3; ++frame) {
    // Marking the commit dirty makes the frame commit the view again, so the shorter list comes
    // from a real repaint and not from an idle frame.
    runtime.commit.dirty = 1;
    (void)run.frame();
    const std::vector<Instance>& list = runtime.paint.display_list.instances;
    EXPECT_LT(list.size(), recorded) << "frame " << frame << " still sends the layer's content";
    const RgbaImage gpu = run.gpu_picture();
    // The view returns the same scene each time, so the first CPU picture, taken while the content
    // was still in the list, remains the reference.
    EXPECT_LE(largest_difference(gpu, first_cpu), 1) << "frame " << frame;
    // Still one entry: the card is recognised as the same layer across commits instead of being
    // registered again.
    EXPECT_EQ(runtime.paint.pass.layer_registry.size(), 1u);
  }
}

}  // namespace
}  // namespace tarn::testing
