// The apply step passes over the nodes of a rebuilt tree that did not
// change and declare no motion: their paint track goes on as it was. Seen
// through whole frames of a window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

struct WindowApp : test::ViewWindow {
  // A frame whose commit builds the view again.
  void rebuild() {
    rt->commit.dirty = 1;
    frame();
  }
};

El card(std::string key, Color fill) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(80))
      .height(Dimension::points(40))
      .background(fill);
}

constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// One card the test changes between two builds, beside two that stay.
struct Change {
  std::string name;
  std::function<El(El)> apply;
  // Whether the changed card still keeps its paint track.
  bool kept;
};

TEST(ApplyKeep, AnUnchangedPlainNodeKeepsItsPaintTrackAndAChangedOneMoves) {
  const std::vector<Change> changes = {
      {"nothing", [](El e) { return e; }, true},
      {"its fill", [](El e) { return std::move(e).background(kRed); }, false},
      {"its opacity", [](El e) { return std::move(e).opacity(0.5f); }, false},
      {"its size", [](El e) { return std::move(e).height(Dimension::points(41)); }, false},
      {"a transition", [](El e) { return std::move(e).transition(TransitionSpec{}); }, false},
  };
  for (const Change& c : changes) {
    WindowApp app;
    bool changed = false;
    app.view = [&] {
      El root = El{}.key("root").width(Dimension::points(400)).height(Dimension::points(600));
      El middle = card("middle", kGrey);
      if (changed) middle = c.apply(std::move(middle));
      return std::move(root)
          .child(card("first", kGrey))
          .child(std::move(middle))
          .child(card("last", kGrey));
    };
    app.show();
    app.rebuild();
    const std::size_t all = app.rt->tree.nodes.size();
    EXPECT_EQ(app.rt->commit.kept_paint_tracks, all)
        << c.name << ": a settled, unchanged tree is kept whole";

    changed = true;
    app.rebuild();
    EXPECT_EQ(app.rt->commit.kept_paint_tracks, c.kept ? all : all - 1) << c.name;
  }
}

// A text built again with the same words is the same text to the tree: its
// node holds the record it had, so its paint track goes on, until the
// words change.
TEST(ApplyKeep, ATextBuiltAgainWithTheSameWordsKeepsItsRecordAndItsPaintTrack) {
  WindowApp app;
  std::string words = "Victory in 32 min";
  app.view = [&] {
    return El{}
        .key("root")
        .width(Dimension::points(400))
        .height(Dimension::points(600))
        .child(el::text(words).key("label"))
        .child(card("card", kGrey));
  };
  app.show();
  app.rebuild();
  const base::Rc<TextSpec> shown = *app.node("label")->text;
  app.rebuild();
  const std::size_t all = app.rt->tree.nodes.size();
  EXPECT_TRUE(base::Rc<TextSpec>::ptr_eq(*app.node("label")->text, shown));
  EXPECT_EQ(app.rt->commit.kept_paint_tracks, all) << "the label is kept with the card";

  words = "Defeat in 32 min";
  app.rebuild();
  EXPECT_EQ((*app.node("label")->text)->text, "Defeat in 32 min");
  EXPECT_FALSE(base::Rc<TextSpec>::ptr_eq(*app.node("label")->text, shown));
  EXPECT_LT(app.rt->commit.kept_paint_tracks, all) << "new words move the label";
}

// The keep test is off for commits that set every node anew: the first
// one, urgent input, and a change of the reduced-motion setting.
TEST(ApplyKeep, CommitsThatSetEveryNodeAnewKeepNothing) {
  WindowApp app;
  app.view = [&] {
    return El{}
        .key("root")
        .width(Dimension::points(400))
        .height(Dimension::points(600))
        .child(card("only", kGrey));
  };
  app.rebuild();
  EXPECT_EQ(app.rt->commit.kept_paint_tracks, 0u) << "the first commit";
  app.settle();

  HandlerCx urgent;
  urgent.urgency = 3;
  app.rt->pending = urgent;
  app.rebuild();
  EXPECT_EQ(app.rt->commit.kept_paint_tracks, 0u) << "urgency 3";
  app.settle();

  app.rt->motion.reduced_motion = 1;
  app.rebuild();
  EXPECT_EQ(app.rt->commit.kept_paint_tracks, 0u) << "reduced motion turned on";
  app.rebuild();
  EXPECT_EQ(app.rt->commit.kept_paint_tracks, app.rt->tree.nodes.size())
      << "and kept again once the setting holds";
}

// A card whose fill changed while it was kept would keep showing the old
// colour: the changed card animates to the new one and lands on it.
TEST(ApplyKeep, AChangedFillStillAnimatesToItsNewColour) {
  WindowApp app;
  Color fill = kGrey;
  app.view = [&] {
    return El{}
        .key("root")
        .width(Dimension::points(400))
        .height(Dimension::points(600))
        .child(card("only", fill));
  };
  app.show();
  app.rebuild();
  fill = kRed;
  app.rebuild();
  const std::uint64_t id = app.node("only")->node_id;
  EXPECT_TRUE(app.rt->motion.scene.store().owner_is_moving(id)) << "the fill moves";
  app.settle();
  const std::optional<Color> shown =
      app.rt->motion.scene.color(id, prop_of(MotionChannel::FillColor));
  ASSERT_TRUE(shown);
  EXPECT_NEAR(shown->r, kRed.r, 1e-3f);
  EXPECT_NEAR(shown->g, kRed.g, 1e-3f);
  EXPECT_NEAR(shown->b, kRed.b, 1e-3f);
}

}  // namespace
}  // namespace tarn
