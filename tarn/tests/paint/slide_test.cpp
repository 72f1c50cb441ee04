#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/cycle.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::FnView;

constexpr Color kTrack{0.2f, 0.2f, 0.25f, 1};
constexpr Color kShine{1.0f, 1.0f, 1.0f, 0.6f};
constexpr double kPeriod = 2.0;

El slide_box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// An offset loop over `dx` of the node's own width and `dy` of its height.
LoopSpec drift(float dx, float dy = 0.0f) {
  return LoopSpec{Drift{{0.0f, 0.0f}, {dx, dy}}, kPeriod, 0.0};
}

// A shimmer: a clipped 200-point window with soft sides that slides half
// its width and back while its bar slides the other way, so the shine and
// the stripe beside it stay put under the moving clip.
El shimmer(
    std::function<El(El)> track = [](El e) { return e; },
    std::function<El(El)> shine = [](El e) { return e; }) {
  El bar = slide_box("bar", 200, 20).loop(drift(-0.5f));
  bar = std::move(bar)
            .child(shine(slide_box("shine", 60, 20).background(kShine)))
            .child(slide_box("stripe", 20, 20).background(kTrack));
  El window = slide_box("track", 200, 20).clip().soft_clip({0, 0, 0, 0}, {12, 0, 12, 0});
  return track(std::move(window).loop(drift(0.5f))).child(std::move(bar));
}

El at(El content, float y) {
  return slide_box("root", 320, 200).child(std::move(content).absolute_at(20, y));
}

El in_root(El content) {
  return at(std::move(content), 40);
}

std::uint64_t node_id_of(const Runtime& rt, std::string_view key) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.key == key) return n.node_id;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

// Puts every running offset loop's value at the motion time into the
// node's offset, as the loops would have moved the nodes by then.
void pose_loops(Runtime& rt) {
  for (const RetainedNode& n : rt.tree.nodes) {
    const LoopState* loop = rt.paint.loops.find(n.node_id);
    if (loop == nullptr) continue;
    const std::optional<Vec2> f = loop->offset(rt.motion.time, rt.motion.reduced_motion != 0);
    if (!f) continue;
    rt.motion.scene.set_vec2(n.node_id, prop::kOffset, ValueKind::Geometry, n.size.x * f->x,
                             n.size.y * f->y);
  }
  test::advance(rt, 0.0);
}

struct SlideWindowFixture {
  explicit SlideWindowFixture(std::function<El()> tree, float scale = 1.25f)
      : rt(test::make_runtime(320, 200, scale)), view(std::move(tree)) {
    test::commit(*rt, view);
    test::advance(*rt, 1.0);
    paint_at(0.3);
  }

  void paint_at(double motion_time) {
    rt->motion.time = motion_time;
    pose_loops(*rt);
    paint_frame(*rt);
  }

  // The frame loop as it runs between passes: real time, a live loop and
  // nothing moving but loops.
  void go_live() {
    rt->motion.clock_anchor = std::chrono::steady_clock::now() - std::chrono::seconds(5);
    rt->paint.live_loop_state = 1;
    rt->paint.motion_live = 1;
    rt->paint.motion_kinds = motion_kind::kLoops;
  }

  [[nodiscard]] const std::vector<SlideRecord>& slides() const {
    return rt->paint.cycle.slides.slides;
  }
  [[nodiscard]] std::string_view refusal() const {
    return rt->paint.cycle.refusal.value_or(std::string_view{});
  }

  std::unique_ptr<Runtime> rt;
  FnView view;
};

// A slide paints its shine and stripe under its moving window: the
// records carry the window's clip, and the slide is recorded over them.
// Its bar, tried as a slide of its own, is refused as one inside a slide,
// which leaves the recorded slide covering both loops.
TEST(Slide, PaintsUnderItsMovingWindow) {
  SlideWindowFixture f([] { return in_root(shimmer()); });
  dumps::expect_dump("pass_slide", dumps::dump(f.rt->paint.display_list.instances));
  ASSERT_EQ(f.slides().size(), 1u);
  const SlideRecord& r = f.slides()[0];
  EXPECT_EQ(r.end_instance - r.first_instance, 2u) << "the shine and the stripe";
  EXPECT_EQ(r.visible_nodes.size(), 3u) << "the bar, the shine and the stripe";
  EXPECT_EQ(f.refusal(), "a slide inside a slide");
  EXPECT_EQ(f.rt->paint.loops.loops.size(), 2u * f.slides().size());

  f.paint_at(0.3);
  EXPECT_EQ(f.slides().size(), 1u) << "keep copies no looping node: the slide is recorded again";
  EXPECT_EQ(f.rt->paint.pass.keep.kept_nodes, 2u) << "only the shine and the stripe, which stay";
}

// Every candidate a slide cannot be made of says why; a slide 1.5 device
// pixels outside the window is still recorded, and reduced motion records
// none and says nothing.
TEST(Slide, RefusalsNameTheirReason) {
  const auto track = [](std::function<El(El)> t) { return [t] { return in_root(shimmer(t)); }; };
  const auto shine = [](std::function<El(El)> s) {
    return [s] { return in_root(shimmer([](El e) { return e; }, s)); };
  };
  struct Case {
    const char* name;
    std::function<El()> tree;
    std::function<void(Runtime&)> pose;
    std::string_view refusal;
    std::size_t slides;
  } cases[] = {
      {"a plain slide", track([](El e) { return e; }), {}, "a slide inside a slide", 1},
      {"with a background",
       track([](El e) { return std::move(e).background(kTrack); }),
       {},
       "a slide that draws itself",
       0},
      {"rounded",
       track([](El e) { return std::move(e).clip(6); }),
       {},
       "a slide that doesn't clip",
       0},
      {"two children",
       track([](El e) { return std::move(e).child(slide_box("more", 10, 10)); }),
       {},
       "a slide whose child doesn't slide back",
       0},
      {"a still child",
       [] {
         return in_root(
             slide_box("track", 200, 20)
                 .clip()
                 .loop(drift(0.5f))
                 .child(slide_box("bar", 200, 20).loop(drift(-0.5f)).child(slide_box("x", 2, 2))));
       },
       [](Runtime& rt) { rt.paint.loops.loops.erase(node_id_of(rt, "bar")); },
       "a slide whose child doesn't slide back", 0},
      {"moving down",
       track([](El e) { return std::move(e).loop(drift(0.5f, 0.2f)); }),
       {},
       "a slide up or down",
       0},
      {"a button inside",
       shine([](El e) { return std::move(e).on_press([](int&) {}); }),
       {},
       "a slide over input",
       0},
      {"a clip inside",
       shine([](El e) { return std::move(e).clip(); }),
       {},
       "a slide over clips or motion",
       0},
      {"a turn inside", shine([](El e) { return e; }),
       [](Runtime& rt) {
         rt.motion.scene.set_scalar(node_id_of(rt, "shine"), prop::kRotation, ValueKind::Turn,
                                    0.1f);
       },
       "a slide over clips or motion", 0},
      {"in a turned panel", track([](El e) { return e; }),
       [](Runtime& rt) {
         rt.motion.scene.set_scalar(node_id_of(rt, "root"), prop::kRotation, ValueKind::Turn,
                                    0.01f);
       },
       "a slide in a layer", 0},
      {"while something flies", track([](El e) { return e; }),
       [](Runtime& rt) {
         Flight flight;
         flight.owner = 999;
         rt.motion.flights.entries.emplace_back(flight);
       },
       "a slide while something flies", 0},
      {"out of sight", [] { return at(shimmer(), 240); }, {}, "a slide out of sight", 0},
      // 201.2 points at 1.25 is 251.5 device pixels: 1.5 below the window.
      {"just below the window",
       [] { return at(shimmer(), 201.2f); },
       {},
       "a slide inside a slide",
       1},
      {"reduced motion", track([](El e) { return e; }),
       [](Runtime& rt) { rt.motion.reduced_motion = 1; }, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlideWindowFixture f(c.tree);
    if (c.pose) {
      c.pose(*f.rt);
      test::advance(*f.rt, 1.0);
      f.paint_at(0.3);
    }
    EXPECT_EQ(f.refusal(), c.refusal);
    EXPECT_EQ(f.slides().size(), c.slides);
  }
}

// A window whose width is within a thirty-second of a device pixel of its
// snapped width keeps exactly that width, so its edges never shimmer; a
// wider difference is kept, on the 1/64 grid.
TEST(Slide, AWindowNearItsSnappedWidthKeepsIt) {
  SlideWindowFixture f([] { return in_root(shimmer()); });
  const std::uint32_t track = *node_index_of(f.rt->tree, node_id_of(*f.rt, "track"));
  struct Case {
    float extra;  // points beyond the 200-point layout width
    float width;  // device pixels at 1.25
  } cases[] = {{0.01f, 250.0f}, {0.02f, 250.0f}, {0.1f, 250.125f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    // Walk edges no anchor of the last pass predicts: the window starts anew.
    const Vec4 window = slide_clip_at_paint(paint_records(*f.rt), track,
                                            {.clip = {0, 50, 400, 75},
                                             .own_rect = {20.3f, 40, 220.3f + c.extra, 60},
                                             .walk_left = -100,
                                             .walk_right = -100,
                                             .offset_scale = 1});
    EXPECT_EQ(window.z - window.x, c.width);
    EXPECT_EQ(window.y, 50.0f);
    EXPECT_EQ(window.w, 75.0f);
  }
}

// Between passes a frame moves only the slide's clip and fade, exactly as
// a pass at that time paints them.
TEST(Slide, AFrameWithoutAPassMovesOnlyClipAndFade) {
  SlideWindowFixture f([] { return in_root(shimmer()); });
  ASSERT_EQ(f.slides().size(), 1u);
  f.go_live();
  const std::vector<Instance> before = f.rt->paint.display_list.instances;
  const double elapsed = 1.0 / 60.0;
  const LiveAnswer answer = paint_live_reason(paint_records(*f.rt), live_frame(*f.rt), elapsed);
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint32_t>>(answer))
      << std::get<std::string_view>(answer);
  const auto& touched = std::get<std::vector<std::uint32_t>>(answer);
  const SlideRecord& r = f.slides()[0];
  ASSERT_EQ(touched.size(), r.end_instance - r.first_instance);
  const std::vector<Instance> moved = f.rt->paint.display_list.instances;
  ASSERT_EQ(moved.size(), before.size());
  for (std::size_t i = 0; i < moved.size(); ++i) {
    SCOPED_TRACE(i);
    Instance restored = moved[i];
    restored.clip = before[i].clip;
    restored.fade = before[i].fade;
    EXPECT_EQ(dumps::dump({restored}), dumps::dump({before[i]})) << "only clip and fade move";
  }
  EXPECT_NE(moved[touched[0]].clip, before[touched[0]].clip) << "the window moved";

  const double motion_time = f.rt->motion.time;
  EXPECT_DOUBLE_EQ(motion_time, 0.3 + elapsed);
  f.paint_at(motion_time);
  EXPECT_EQ(dumps::dump(f.rt->paint.display_list.instances), dumps::dump(moved))
      << "a pass at the same time paints what the frame wrote";
}

// The update refuses what it cannot draw alone.
TEST(Slide, TheUpdateRefusesWhatItCannotDraw) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> change;
    std::string_view reason;
  } cases[] = {
      {"the bar drifts from the track",
       [](Runtime& rt) {
         rt.paint.loops.find(node_id_of(rt, "bar"))->shape = Drift{{0.0f, 0.0f}, {-0.4f, 0.0f}};
       },
       "a slide's content moves"},
      {"the bar's loop moves its scale instead",
       [](Runtime& rt) { rt.paint.loops.find(node_id_of(rt, "bar"))->shape = Pulse{}; },
       "a slide stopped"},
      {"a record moved", [](Runtime& rt) { rt.paint.display_list.instances.back().clip.x += 1.0f; },
       "a slide drew otherwise"},
      // A glyph just beyond the window's right edge, which moves right.
      {"a glyph would come into view",
       [](Runtime& rt) {
         SlideRecord& r = rt.paint.cycle.slides.slides[0];
         const Vec4& clip = rt.paint.display_list.instances[r.first_instance].clip;
         r.text_boxes.push_back({{clip.z + 0.25f, clip.y, clip.z + 8.0f, clip.w}, 0});
       },
       "a slide shows or hides something"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlideWindowFixture f([] { return in_root(shimmer()); });
    ASSERT_EQ(f.slides().size(), 1u);
    f.go_live();
    c.change(*f.rt);
    const std::vector<Instance> before = f.rt->paint.display_list.instances;
    const LiveAnswer answer =
        paint_live_reason(paint_records(*f.rt), live_frame(*f.rt), 1.0 / 60.0);
    ASSERT_TRUE(std::holds_alternative<std::string_view>(answer));
    EXPECT_EQ(std::get<std::string_view>(answer), c.reason);
    EXPECT_EQ(dumps::dump(f.rt->paint.display_list.instances), dumps::dump(before))
        << "a refusal writes nothing";
  }
}

}  // namespace
}  // namespace tarn
