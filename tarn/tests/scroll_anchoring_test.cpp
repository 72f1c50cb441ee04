// Scroll anchoring in real frames: a container that anchors keeps the row
// the user reads where it was drawn while rows above it come and go.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

struct NoState {};

El row(std::string key, float h) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(200))
      .height(Dimension::points(h))
      .flex_shrink(0.0f);
}

// A 200-point list of 20-point rows "row-0".."row-29", below `extra` rows
// of 40 points inserted at its top.
El list(int extra, bool anchoring) {
  El l = El{}.key("list")
             .column()
             .height(Dimension::points(200))
             .flex_shrink(0.0f)
             .scroll_vertical()
             .clip();
  if (anchoring) l = std::move(l).scroll_anchoring();
  for (int i = 0; i < extra; ++i)
    l = std::move(l).child(row("new-" + std::to_string(i), 40));
  for (int i = 0; i < 30; ++i)
    l = std::move(l).child(row("row-" + std::to_string(i), 20));
  return El{}.column().child(row("band", 100)).child(std::move(l));
}

struct Frames {
  explicit Frames(std::function<El()> v)
      : view(std::move(v)), hooks(testing::ScriptedHooks::of(state)) {
    hooks.on_view = [this] { return view(); };
    run.emplace(hooks, testing::SceneSize{.width = 300, .height = 400});
  }
  Runtime& rt() { return run->runtime(); }
  std::uint32_t index_of(std::string_view key) { return test::node_index(rt(), key); }
  ScrollState& scroll() {
    return *rt().scroll.states.find(rt().tree.nodes[index_of("list")].node_id);
  }
  float painted_top(std::string_view key) { return rt().paint.painted[index_of(key)].rect.y; }
  // A new view, committed; true while its motion still plays.
  bool rebuild(std::function<El()> v) {
    view = std::move(v);
    rt().commit.dirty = 1;
    return run->frame(0.0);
  }

  NoState state;
  std::function<El()> view;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

TEST(ScrollAnchoring, ARowInsertedAboveTheVisibleOneKeepsItsPaintedPlace) {
  struct Case {
    const char* what;
    bool anchoring;
    int inserted;
    float row_top;  // where row 10 is drawn after the insertion
    double offset;
  };
  const Case cases[] = {
      {"anchoring keeps row 10 at the list's top", true, 2, 100.0f, 280.0},
      {"without it the row moves down", false, 2, 180.0f, 200.0},
  };
  for (const Case& c : cases) {
    Frames f([&] { return list(0, c.anchoring); });
    f.scroll().y = 200.0;
    f.run->frame(0.0);
    ASSERT_EQ(f.painted_top("row-10"), 100.0f) << c.what;
    f.rebuild([&] { return list(c.inserted, c.anchoring); });
    if (c.anchoring) {
      EXPECT_NEAR(f.painted_top("row-10"), c.row_top, 0.5f) << c.what;
    }
    // Rows that moved may glide to their new places; an anchored one is
    // held where it was on every frame.
    for (int i = 0; i < 120 && f.run->frame(); ++i)
      if (c.anchoring) {
        ASSERT_NEAR(f.painted_top("row-10"), c.row_top, 0.5f) << c.what << " " << i;
      }
    EXPECT_EQ(f.painted_top("row-10"), c.row_top) << c.what;
    EXPECT_NEAR(f.scroll().y, c.offset, 0.5) << c.what;
  }
}

TEST(ScrollAnchoring, AListAtItsTopDoesNotAnchor) {
  Frames f([] { return list(0, true); });
  f.rebuild([] { return list(1, true); });
  f.run->settle();
  EXPECT_EQ(f.scroll().y, 0.0);
  EXPECT_EQ(f.painted_top("new-0"), 100.0f) << "the new row shows at the top";
}

}  // namespace
}  // namespace tarn
