// The live latch: values other threads change reach the committed tree and
// the scene once per frame while they change, and the latch rests while
// they do not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarn-core/live.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/live_latch.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"

namespace tarn {
namespace {

// The hooks need a state object to refer to, but what changes in these tests is held in live
// cells, so it stays empty.
struct LatchNoState {};

constexpr testing::SceneSize kLatchScene{.width = 240, .height = 80};

// Returns a position in the node list, not a node id. When the key is missing the test is marked
// as failed and goes on with node 0.
std::uint32_t latch_node(const Runtime& rt, std::string_view key) {
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].key == key) return i;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

// The element's own text is empty, so whatever the label shows came from the live source. The
// fixed width of 200 keeps the box the same when the text grows.
El latch_label(const LiveText& source) {
  return El{}.child(el::text("").key("label").width(Dimension::points(200)).live_text(source));
}

// A spring given here gets a bounce of 0, so it does not swing past its target; without one both
// values stay empty. The playback is made over the same cell the binding reads, and the two must
// not be split.
LiveBinding latch_binding(const LiveRect& cell, std::uint8_t kind,
                          std::optional<float> spring = std::nullopt) {
  return LiveBinding{.cell = cell,
                     .spring_duration = spring,
                     .spring_bounce = spring ? std::optional<float>(0.0f) : std::nullopt,
                     .kind = kind,
                     .fall_duration = std::nullopt,
                     .fall_bounce = std::nullopt,
                     .playback = std::make_shared<LivePlayback>(cell)};
}

TEST(LiveLatch, ALiveTextIsShapedAgainOnlyWhenItChanges) {
  LatchNoState state;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  const LiveText source = LiveText::make("Score 1");
  hooks.on_view = [&] { return latch_label(source); };
  testing::SceneRun run(hooks, kLatchScene);
  (void)run.settle();
  Runtime& rt = run.runtime();
  const std::uint32_t label = latch_node(rt, "label");
  EXPECT_EQ((*rt.tree.nodes[label].text)->text, "Score 1");
  EXPECT_EQ(rt.wake.live_latch.phase, LivePhase::Resting);
  const std::uint64_t generation = rt.tree.nodes[label].text_generation;
  // Reads the node again at each call, because a new shaping replaces what measured_text holds. It
  // gives null when nothing is measured or when the measurement is not a TextLayout.
  const auto layout_of = [&] {
    const RetainedNode& n = rt.tree.nodes[label];
    return n.measured_text && std::holds_alternative<TextLayout>(*n.measured_text)
               ? std::get<TextLayout>(*n.measured_text).get()
               : nullptr;
  };
  // Kept only to be compared by address: the same pointer later means the shaped text was reused.
  const textlayout::Layout* shaped = layout_of();
  ASSERT_NE(shaped, nullptr);

  // Quiet frames leave the shaped text as it was and keep the latch at rest.
  EXPECT_FALSE(run.frame());
  EXPECT_EQ(rt.tree.nodes[label].text_generation, generation);
  EXPECT_EQ(layout_of(), shaped) << "not shaped again";
  EXPECT_EQ(rt.wake.live_latch.phase, LivePhase::Resting);

  // A new text shows in the next frame, as a view that declares it draws.
  source.set("Score 12");
  EXPECT_TRUE(run.frame()) << "a pass that changed something asks for one more";
  EXPECT_EQ((*rt.tree.nodes[label].text)->text, "Score 12");
  // Only a difference is required, since the test does not depend on how the counter moves.
  EXPECT_NE(rt.tree.nodes[label].text_generation, generation);
  EXPECT_NE(layout_of(), shaped) << "shaped again";
  EXPECT_EQ(rt.wake.live_latch.phase, LivePhase::Changed);
  // A change takes two frames to die down: the first carries it into the tree and leaves the phase
  // at Changed, the second finds nothing new and goes back to Resting.
  EXPECT_FALSE(run.frame());
  EXPECT_EQ(rt.wake.live_latch.phase, LivePhase::Resting);
  const RgbaImage shown = run.picture();
  // The same label with the text written in the view, drawn as its own scene. Equal pixels show
  // that the live path leaves no difference behind, in shape or in place.
  const RgbaImage declared = testing::render_scene(
      El{}.child(el::text("Score 12").key("label").width(Dimension::points(200))), kLatchScene);
  EXPECT_EQ(shown.pixels, declared.pixels);
}

TEST(LiveLatch, ATreeWithoutLiveValuesStaysOff) {
  LatchNoState state;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  hooks.on_view = [] { return El{}.child(el::text("still").key("label")); };
  testing::SceneRun run(hooks, kLatchScene);
  (void)run.settle();
  EXPECT_EQ(run.runtime().wake.live_latch.binding_count, 0u);
  // Off is for a tree with no bindings at all, while Resting is for one whose bindings are quiet.
  EXPECT_EQ(run.runtime().wake.live_latch.phase, LivePhase::Off);
}

// Each binding kind puts the cell's value on its own scene channel, and a
// colour into the element's record that paint reads it from.
TEST(LiveLatch, EachBindingKindReachesItsChannel) {
  // For a colour, expected is left empty and the check goes against c instead. The other kinds
  // compare the two numbers of their channel, with 0 in the second where the kind has just one.
  struct Case {
    const char* name;
    std::uint8_t kind;
    Rect value;
    PropId channel;
    std::array<float, 2> expected;
    bool colour;
  };
  const Color c{0.25f, 0.5f, 0.75f, 1.0f};
  // A cell holds four floats whatever the kind, so a colour travels as a Rect: red in x, green in
  // y, blue in width and alpha in height.
  const Rect colour{c.r, c.g, c.b, c.a};
  // Both gradient ends use the GradientColor channel and differ by the slot, with 1 for the
  // second. Mixing up the slots would put the colour on the wrong end.
  const std::vector<Case> cases = {
      {"opacity", LiveBinding::kOpacity, {0.25f, 0, 0, 0}, prop::kOpacity, {0.25f, 0}, false},
      {"offset", LiveBinding::kOffset, {5, 7, 0, 0}, prop::kOffset, {5, 7}, false},
      {"scale", LiveBinding::kScale, {1.5f, 0, 0, 0}, prop::kScale, {1.5f, 0}, false},
      {"blur", LiveBinding::kBlur, {3, 0, 0, 0}, prop::kBlur, {3, 0}, false},
      {"trim", LiveBinding::kTrim, {0.4f, 0, 0, 0}, prop_of(MotionChannel::Trim), {0.4f, 0}, false},
      {"fill", LiveBinding::kFill, colour, prop_of(MotionChannel::FillColor), {}, true},
      {"text colour", LiveBinding::kTextColor, colour, prop_of(MotionChannel::TextColor), {}, true},
      {"border colour",
       LiveBinding::kBorderColor,
       colour,
       prop_of(MotionChannel::BorderColor),
       {},
       true},
      {"shadow colour",
       LiveBinding::kShadowColor,
       colour,
       prop_of(MotionChannel::ShadowColor),
       {},
       true},
      {"gradient top",
       LiveBinding::kGradientFirst,
       colour,
       prop_of(MotionChannel::GradientColor),
       {},
       true},
      {"gradient bottom",
       LiveBinding::kGradientSecond,
       colour,
       prop_of(MotionChannel::GradientColor, 1),
       {},
       true},
  };
  for (const Case& k : cases) {
    LatchNoState state;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
    // The cell starts at zero and is set only after the scene has settled, so the value has to
    // arrive through the latch and not with the first build.
    const LiveRect cell = LiveRect::make(0, 0, 0, 0);
    // Made once, outside the view, so that each build declares the same binding with the same
    // playback.
    const LiveBinding binding = latch_binding(cell, k.kind);
    // The element has a text, a fill, a border, a gradient and a shadow, so each colour kind finds
    // the record it writes to. Their declared colours differ from c, so a binding that did nothing
    // would be noticed.
    hooks.on_view = [&] {
      return El{}.child(el::text("bound")
                            .key("bound")
                            .background(Color{0.1f, 0.1f, 0.1f, 1.0f})
                            .border(1, Color{0.2f, 0.2f, 0.2f, 1.0f})
                            .vertical_gradient(Color{0, 0, 0, 1}, Color{1, 1, 1, 1})
                            .shadow(Shadow{.offset_x = 0,
                                           .offset_y = 2,
                                           .blur = 4,
                                           .spread = 0,
                                           .color = Color{0, 0, 0, 0.5f},
                                           .inset = false})
                            .upsert_channel_entry(binding));
    };
    testing::SceneRun run(hooks, kLatchScene);
    (void)run.settle();
    (void)cell.set(k.value.x, k.value.y, k.value.width, k.value.height);
    (void)run.frame();
    const Runtime& rt = run.runtime();
    const RetainedNode& node = rt.tree.nodes[latch_node(rt, "bound")];
    const Scene& scene = rt.motion.scene;
    if (k.colour) {
      const std::optional<Color> got = scene.color(node.node_id, k.channel);
      ASSERT_TRUE(got) << k.name;
      // The scene keeps colours in its own encoding: near, not bit for bit.
      for (const auto& [a, b] : {std::pair{got->r, c.r}, std::pair{got->g, c.g},
                                 std::pair{got->b, c.b}, std::pair{got->a, c.a}})
        EXPECT_NEAR(a, b, 1e-4f) << k.name;
    } else {
      // Plain numbers come back unchanged and are compared exactly, unlike the colours above.
      EXPECT_EQ(scene.value(node.node_id, k.channel), k.expected) << k.name;
    }
    // The node's own records keep the colour as it was set, so these checks are exact. The fill is
    // checked in the scene alone and falls to the default, as do the kinds that carry no colour.
    switch (k.kind) {
      case LiveBinding::kTextColor:
        EXPECT_EQ((*node.text)->color, c) << k.name;
        break;
      case LiveBinding::kBorderColor:
        EXPECT_EQ((*node.decor)->border_color, c) << k.name;
        break;
      case LiveBinding::kShadowColor:
        EXPECT_EQ((*node.visual)->shadows.front().color, c) << k.name;
        break;
      case LiveBinding::kGradientFirst:
        EXPECT_EQ((*(*node.visual)->gradient)[0], c) << k.name;
        break;
      case LiveBinding::kGradientSecond:
        EXPECT_EQ((*(*node.visual)->gradient)[1], c) << k.name;
        break;
      default:
        break;
    }
  }
}

// A bound frame: a size below 0 counts as 0, and the jump spring places
// the frame at once where another spring is still on its way.
TEST(LiveLatch, BoundFramesClampTheirSizeAndJumpOnTheJumpSpring) {
  // after_one_frame counts only where exact is set. For the real spring it names the goal, and the
  // test checks just that x is on its way there.
  struct Case {
    const char* name;
    std::optional<float> spring;
    Rect value;
    Rect after_one_frame;
    bool exact;
  };
  // Without a spring the frame takes the value at once, so the width of -3 shows as 0 and the
  // other three numbers pass through. The last two cases share one value and differ only in the
  // spring's duration.
  const std::vector<Case> cases = {
      {"negative width", std::nullopt, {10, 10, -3, 20}, {10, 10, 0, 20}, true},
      {"jump spring", 1e-6f, {100, 10, 40, 20}, {100, 10, 40, 20}, true},
      {"a real spring", 0.3f, {100, 10, 40, 20}, {100, 10, 40, 20}, false},
  };
  for (const Case& k : cases) {
    LatchNoState state;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
    // The cell starts with the same frame the element declares, so nothing moves until it is set.
    const LiveRect cell = LiveRect::make(10, 10, 40, 20);
    const LiveBinding binding = latch_binding(cell, LiveBinding::kFrame, k.spring);
    hooks.on_view = [&] {
      return El{}.child(El{}.key("box")
                            .absolute_at(10, 10)
                            .width(Dimension::points(40))
                            .height(Dimension::points(20))
                            .upsert_channel_entry(binding));
    };
    testing::SceneRun run(hooks, kLatchScene);
    (void)run.settle();
    (void)cell.set(k.value.x, k.value.y, k.value.width, k.value.height);
    (void)run.frame();
    const Runtime& rt = run.runtime();
    const std::optional<Rect> frame =
        rt.motion.scene.frame_rect(rt.tree.nodes[latch_node(rt, "box")].node_id, prop::kFrame);
    ASSERT_TRUE(frame) << k.name;
    if (k.exact) {
      EXPECT_EQ(*frame, k.after_one_frame) << k.name;
    } else {
      // Strictly between the start at 10 and the goal at 100: one frame has moved it, but not all
      // the way.
      EXPECT_GT(frame->x, 10.0f) << k.name;
      EXPECT_LT(frame->x, 100.0f) << k.name;
    }
  }
}

TEST(LiveLatch, AReplacedTextIsZeroedInPlace) {
  // Two letters usually fit inside the string object itself, while 300 need a block on the heap,
  // so both ways of holding text are covered.
  for (const std::string& text : {std::string("ab"), std::string(300, 'k')}) {
    std::string held = text;
    // Taken before the wipe: if the string got a new buffer, the old one would keep the text.
    const char* bytes = held.data();
    wipe_text(held);
    EXPECT_EQ(held.data(), bytes) << "the same buffer, not a new one";
    // The length stays as it was, so "ab" becomes two zero bytes and not an empty string.
    EXPECT_EQ(held, std::string(text.size(), '\0'));
  }
}

}  // namespace
}  // namespace tarn
