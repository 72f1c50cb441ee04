/*
 * Drives a laid out scene through the host's pointer calls and compares the text that a copy would
 * give. PointerSelection owns the running scene, finds coordinates by reading the retained tree,
 * and sends presses, moves and releases with times from its own clock. The tests cover drags
 * within one text of several lines, click counts, drags over a scope of separate texts with gaps,
 * and a drag cut short when the window stops being active.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// The key matters beyond identity here: laid and line_y find their nodes by it.
El pointer_text(std::string key, std::string_view text) {
  return el::text(text).key(std::move(key)).text_style(el::TextStyle{0, 13, 400, 20}).selectable();
}

// Three lines of one selectable text, and a scope of three one-line texts
// stacked with gaps between them.
El pointer_scene() {
  return El{}
      .key("root")
      .child(pointer_text("log", "alpha beta\ngamma delta\nepsilon")
                 .absolute_at(10, 10)
                 .width(Dimension::points(200)))
      .child(El{}.key("scope")
                 .selection_scope()
                 .column()
                 .gap(10, 10)
                 .absolute_at(300, 10)
                 .child(pointer_text("one", "first line").width(Dimension::points(150)))
                 .child(pointer_text("two", "second line").width(Dimension::points(150)))
                 .child(pointer_text("three", "third line").width(Dimension::points(150))));
}

struct PointerSelection {
  // The view hook is set before the run is built from the hooks, and settling lays the scene out,
  // so the coordinate helpers have rectangles to read as soon as construction ends.
  PointerSelection() {
    ::testing::use_private_font_folder();
    hooks.on_view = [] { return pointer_scene(); };
    run.emplace(hooks, testing::SceneSize{600, 200, 1.0f});
    (void)run->settle();
  }

  Runtime& rt() { return run->runtime(); }

  // The four numbers are used as left, top, right and bottom, not as a width and height. An
  // unknown key gives four zeros.
  [[nodiscard]] std::array<float, 4> laid(std::string_view key) {
    for (const RetainedNode& node : rt().tree.nodes)
      if (node.key == key) return node.laid_rect;
    return {};
  }

  // The window y of the middle of the log's line `n` (from 1), read from
  // its layout.
  float line_y(int n) {
    for (const RetainedNode& node : rt().tree.nodes) {
      if (node.key != "log" || !node.measured_text) continue;
      const std::string_view text = (*node.text)->text;
      std::size_t at = 0;
      for (int i = 1; i < n; ++i)
        at = text.find('\n', at) + 1;
      const CaretRect caret = paragraphs_caret_rect(text_ref_of(*node.measured_text), at, false, 1);
      // The caret's y is relative to the text's content and in scaled pixels, so it is divided by
      // the scale factor before the node's top and top inset are added.
      return node.laid_rect[1] + node.insets[1] +
             static_cast<float>(caret.y0 + caret.y1) / 2.0f / rt().metrics.scale_factor;
    }
    return 0.0f;
  }

  // Collects the hit records anew on each call, so the copy reads the tree as it is after the
  // latest frame. A selection without text gives nullopt, not an empty string.
  std::optional<std::string> copied() {
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt()));
    return copy_text(nodes.view, rt().selection, StatesView{});
  }

  // Press, move to the midpoint, move to the end, release. The first drag of a fixture presses at
  // 1.0, moves at 1.02 and 1.04 and releases at 1.05. With from equal to to, the moves stay on the
  // spot and the gesture is a plain click.
  void drag(Point from, Point to) {
    now += 1.0;
    host_pointer_press(rt(), from, now);
    (void)run->frame();
    host_pointer_move(rt(), Point{(from.x + to.x) / 2, (from.y + to.y) / 2}, now + 0.02, nullptr);
    host_pointer_move(rt(), to, now + 0.04, nullptr);
    host_pointer_release(rt(), to, now + 0.05);
    (void)run->settle();
  }

  // Clicks are 0.1 seconds apart so that they count as one series: a count of 2 presses at 1.0 and
  // 1.1. The full second added first sets the series apart from the gesture before it.
  void presses(Point at, int count) {
    now += 1.0;
    for (int i = 0; i < count; ++i) {
      host_pointer_press(rt(), at, now + 0.1 * i);
      host_pointer_release(rt(), at, now + 0.1 * i + 0.02);
      (void)run->frame();
    }
  }

  // The order of these members matters: hooks is initialised from app, and run is built from hooks
  // in the constructor and destroyed before them.
  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> run;
  double now = 0.0;
};

TEST(PointerSelection, DragsOverLinesCopyWhatTheyCover) {
  struct Case {
    const char* name;
    int from_line;
    float from_x;
    int to_line;
    float to_x;
    std::optional<std::string> copied;
  };
  const Case cases[] = {
      {"from the start of line 1 past the end of line 2", 1, 10, 2, 200, "alpha beta\ngamma delta"},
      {"backward from the end of line 3 to the start of line 2", 3, 150, 2, 10,
       "gamma delta\nepsilon"},
      {"a press without a drag selects nothing", 1, 30, 1, 30, std::nullopt},
  };
  for (const Case& c : cases) {
    PointerSelection s;
    s.drag({c.from_x, s.line_y(c.from_line)}, {c.to_x, s.line_y(c.to_line)});
    EXPECT_EQ(s.copied(), c.copied) << c.name;
  }
}

TEST(PointerSelection, ClickCountsPickWordAndLine) {
  PointerSelection s;
  s.presses({14, s.line_y(2)}, 2);
  EXPECT_EQ(s.copied(), "gamma");
  s.presses({14, s.line_y(3)}, 3);
  EXPECT_EQ(s.copied(), "epsilon");
}

// The scope's three texts stack with gaps of 10 between them.
TEST(PointerSelection, AScopeAcrossGapsAndEdges) {
  // The cases name places instead of coordinates, because the texts' rectangles are known only
  // once a scene has been laid out.
  enum class At : std::uint8_t {
    OneStart,
    TwoEnd,
    ThreeEnd,
    GapBelowOne,
    GapBelowTwo,
    Above,
    Below
  };
  struct Case {
    const char* name;
    At from;
    At to;
    std::optional<std::string> copied;
  };
  const Case cases[] = {
      {"forward into a gap ends at the upper line's end", At::OneStart, At::GapBelowTwo,
       "first line\nsecond line"},
      {"backward into a gap starts at the lower line", At::ThreeEnd, At::GapBelowOne,
       "second line\nthird line"},
      {"above all lines: from the start", At::TwoEnd, At::Above, "first line\nsecond line"},
      {"below all lines: to the end", At::OneStart, At::Below,
       "first line\nsecond line\nthird line"},
  };
  for (const Case& c : cases) {
    PointerSelection s;
    const auto point = [&](At at) -> Point {
      const std::array<float, 4> one = s.laid("one");
      const std::array<float, 4> two = s.laid("two");
      const std::array<float, 4> three = s.laid("three");
      const auto middle = [](const std::array<float, 4>& r) { return (r[1] + r[3]) / 2; };
      switch (at) {
        case At::OneStart:
          return {one[0] + 1, middle(one)};
        case At::TwoEnd:
          return {two[2] - 1, middle(two)};
        case At::ThreeEnd:
          return {three[2] - 1, middle(three)};
        // The points in the gaps, above and below stay 40 in from the column's left edge, so the
        // vertical position alone decides which line an end goes to.
        case At::GapBelowOne:
          return {one[0] + 40, (one[3] + two[1]) / 2};
        case At::GapBelowTwo:
          return {one[0] + 40, (two[3] + three[1]) / 2};
        case At::Above:
          return {one[0] + 40, one[1] - 5};
        case At::Below:
          return {one[0] + 40, three[3] + 30};
      }
      return {};
    };
    s.drag(point(c.from), point(c.to));
    EXPECT_EQ(s.copied(), c.copied) << c.name;
  }
}

// The window losing focus mid-drag ends the gesture: the selection made so
// far stays settled, later moves do not change it, and the release that
// follows presses nothing.
TEST(PointerSelection, LosingTheWindowsFocusEndsTheDrag) {
  PointerSelection s;
  host_pointer_press(s.rt(), {10, s.line_y(1)}, 1.0);
  (void)s.run->frame();
  host_pointer_move(s.rt(), {200, s.line_y(2)}, 1.02, nullptr);
  // Makes sure that the drag is really under way; otherwise the check for Settled below could not
  // show that losing focus ended it.
  ASSERT_TRUE(std::holds_alternative<selection_store::Active>(s.rt().selection));
  // Activates the window first, so that the next call is a change from active to inactive.
  s.rt().set_window_active(s.hooks, true);
  s.rt().set_window_active(s.hooks, false);
  EXPECT_TRUE(std::holds_alternative<selection_store::Settled>(s.rt().selection));
  host_pointer_move(s.rt(), {200, s.line_y(3)}, 1.04, nullptr);
  host_pointer_release(s.rt(), {200, s.line_y(3)}, 1.05);
  (void)s.run->settle();
  EXPECT_EQ(s.copied(), "alpha beta\ngamma delta");
}

}  // namespace
}  // namespace tarn
