#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/paint/pass_fixture.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::box;
using test::FnView;
using test::kAccent;

std::uint32_t index_of(const Runtime& rt, std::string_view key) {
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].key == key) return i;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

// Where the chip's offset stands now, from the scene.
float offset_x(const Runtime& rt, std::uint64_t id) {
  const std::optional<std::array<float, 2>> v = rt.motion.scene.value(id, prop::kOffset);
  return v ? (*v)[0] : 0.0f;
}

// A 40 by 20 chip at `x`, 20 in a 320 by 200 window, at rest, then posed
// by the case and painted once: its drawn edges answer where placement
// put it.
struct PlacementCase {
  const char* name;
  float x;
  std::function<void(Runtime&, std::uint64_t)> pose;
  // The drawn left, top, right and bottom edges, in points.
  std::function<Vec4(const Runtime&, std::uint64_t)> expected;
};

TEST(Placement, SnapsAtRestGlidesWhileMovingAndScalesAboutThePivot) {
  const auto still = [](Runtime&, std::uint64_t) {};
  const auto slide_by_ten = [](Runtime& rt, std::uint64_t id) {
    rt.motion.scene.animate_vec2(id, prop::kOffset, ValueKind::Geometry, 10, 0, 1.0f, 0.0f);
  };
  const PlacementCase cases[] = {
      {"at rest on a fractional place, snapped", 20.3f, still,
       [](const Runtime&, std::uint64_t) {
         return Vec4{20, 20, 60, 40};
       }},
      {"moving, more than a pixel from rest, exact", 20.0f,
       [&](Runtime& rt, std::uint64_t id) {
         slide_by_ten(rt, id);
         test::advance(rt, 0.1);
       },
       [](const Runtime& rt, std::uint64_t id) {
         const float x = rt.motion.scene.frame_record(id)->x;
         return Vec4{x, 20, x + 40, 40};
       }},
      {"moved to rest, snapped on the far end", 20.3f,
       [&](Runtime& rt, std::uint64_t id) {
         slide_by_ten(rt, id);
         test::advance(rt, 5.0);
       },
       [](const Runtime&, std::uint64_t) {
         return Vec4{30, 20, 70, 40};
       }},
      {"pressed to twice its size, about its centre", 20.0f,
       [](Runtime& rt, std::uint64_t id) {
         rt.motion.scene.set_scalar(id, kPressScaleChannel, ValueKind::Scale, 2.0f);
         test::advance(rt, 0.0);
       },
       [](const Runtime&, std::uint64_t) {
         return Vec4{0, 10, 80, 50};
       }},
  };
  for (const PlacementCase& c : cases) {
    FnView view([&] {
      return box("root", 320, 200)
          .child(box("chip", 40, 20).absolute_at(c.x, 20).background(kAccent));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
    const std::uint32_t chip = index_of(*rt, "chip");
    const std::uint64_t id = rt->tree.nodes[chip].node_id;
    c.pose(*rt, id);
    paint_frame(*rt);
    const Vec4& b = rt->paint.display_list.painted_bounds[chip];
    const Vec4 want = c.expected(*rt, id);
    EXPECT_FLOAT_EQ(b.x, want.x) << c.name;
    EXPECT_FLOAT_EQ(b.y, want.y) << c.name;
    EXPECT_FLOAT_EQ(b.x + b.z, want.z) << c.name;
    EXPECT_FLOAT_EQ(b.y + b.w, want.w) << c.name;
  }
}

// The moving case above must really sit between pixels, or it proves
// nothing about the glide.
TEST(Placement, TheGlideCaseStandsBetweenPixels) {
  FnView view([] { return box("root", 320, 200).child(box("chip", 40, 20).absolute_at(20, 20)); });
  auto rt = test::make_runtime(320, 200);
  test::commit(*rt, view);
  test::advance(*rt, 0.0);
  const std::uint64_t id = rt->tree.nodes[index_of(*rt, "chip")].node_id;
  rt->motion.scene.animate_vec2(id, prop::kOffset, ValueKind::Geometry, 10, 0, 1.0f, 0.0f);
  test::advance(*rt, 0.1);
  const float x = offset_x(*rt, id);
  EXPECT_GT(x, 1.0f);
  EXPECT_LT(x, 9.0f);
  EXPECT_NE(x, std::round(x));
}

// A drifting loop moves its element in a real frame by its fractions of
// the element's size; with reduced motion it holds at its middle.
TEST(LoopOffsets, ADriftMovesItsElementByItsShareOfItsSize) {
  struct Case {
    const char* name;
    bool reduced;
    Vec2 from, to;
    std::array<float, 2> offset;
  } cases[] = {
      {"a steady drift", false, {0.1f, 0.2f}, {0.1f, 0.2f}, {10, 10}},
      {"reduced motion holds the middle", true, {0.0f, 0.0f}, {0.2f, 0.4f}, {10, 10}},
  };
  for (const Case& c : cases) {
    int state = 0;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
    hooks.on_view = [&] {
      return box("root", 320, 200)
          .child(
              box("drifter", 100, 50).background(kAccent).loop(LoopSpec{Drift{c.from, c.to}, 2.0}));
    };
    auto rt = test::make_runtime(320, 200);
    rt->motion.reduced_motion = c.reduced ? 1 : 0;
    rt->commit.dirty = 1;
    rt->frame_step(hooks, 0.016, 0.0, 0.0);
    rt->frame_step(hooks, 0.016, 0.0, 0.0);
    const std::uint64_t id = rt->tree.nodes[index_of(*rt, "drifter")].node_id;
    const std::optional<std::array<float, 2>> offset = rt->motion.scene.value(id, prop::kOffset);
    ASSERT_TRUE(offset) << c.name;
    EXPECT_FLOAT_EQ((*offset)[0], c.offset[0]) << c.name;
    EXPECT_FLOAT_EQ((*offset)[1], c.offset[1]) << c.name;
  }
}

// A pulsing plain box is handed to the frames drawn without a paint pass
// as one cycle record naming its box; a border, a tooltip or a press
// handler keeps it a box paint must draw.
TEST(CycleRecords, APulsingPlainBoxYieldsOneRecord) {
  const Keyframes pulse{.points = {{0.0f, 0.4f}, {0.5f, 1.0f}, {1.0f, 0.4f}}, .period = 1.0f};
  struct Case {
    const char* name;
    std::function<El(El)> dress;
    std::size_t records;
  } cases[] = {
      {"plain", [](El e) { return e; }, 1},
      {"bordered", [](El e) { return std::move(e).border(1, kAccent); }, 0},
      {"with a tooltip", [](El e) { return std::move(e).tooltip("Live"); }, 0},
      {"pressable", [](El e) { return std::move(e).on_press([](int&) {}); }, 0},
  };
  for (const Case& c : cases) {
    FnView view([&] {
      return box("root", 320, 200)
          .child(c.dress(box("dot", 20, 20).background(kAccent).loop(LoopSpec{pulse, 1.0})));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
    paint_frame(*rt);
    const std::vector<CycleRecord>& records = rt->paint.cycle.cycles;
    ASSERT_EQ(records.size(), c.records) << c.name;
    if (records.empty()) continue;
    const std::uint32_t dot = index_of(*rt, "dot");
    EXPECT_EQ(records[0].node, dot) << c.name;
    ASSERT_LT(records[0].instance, rt->paint.display_list.instances.size());
    EXPECT_EQ(rt->paint.display_list.instances[records[0].instance].rect, records[0].rect);
    EXPECT_EQ(records[0].keyframes.size(), 3u);
  }
}

}  // namespace
}  // namespace tarn
