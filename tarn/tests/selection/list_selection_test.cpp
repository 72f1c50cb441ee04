#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_copy.h"
#include "tarn/runtime/virtual_list/row_selection.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

constexpr std::uint64_t kListSelectRows = 10000;
constexpr float kListSelectRow = 20.0f;
constexpr float kListSelectPane = 200.0f;

std::string list_select_label(std::uint64_t i) {
  return "Row " + std::to_string(i) + ": text";
}

std::string list_select_key(std::uint64_t i) {
  return "row-" + std::to_string(i);
}

// A selection scope holding a 200-point pane over a virtual list of 10,000
// selectable rows, 20 points each, made by an index builder.
El list_select_scene() {
  El rows = El{}.key("rows")
                .column()
                .virtualize()
                .growth(GrowthSpec{})
                .virtual_rows(
                    kListSelectRows,
                    [](std::uint64_t i) {
                      return el::text(list_select_label(i))
                          .selectable()
                          .height(Dimension::points(kListSelectRow))
                          .flex_shrink(0.0f);
                    },
                    list_select_key, true);
  return El{}.key("root").column().child(El{}.key("scope").selection_scope().column().child(
      El{}.key("pane")
          .column()
          .height(Dimension::points(kListSelectPane))
          .width(Dimension::points(300))
          .flex_shrink(0.0f)
          .scroll_vertical()
          .clip()
          .child(std::move(rows))));
}

struct ListSelectRun {
  ListSelectRun() {
    ::testing::use_private_font_folder();
    hooks.on_view = [] { return list_select_scene(); };
    run.emplace(hooks, testing::SceneSize{400, 400, 1.0f});
    (void)run->settle();
  }
  Runtime& rt() { return run->runtime(); }
  // The window point at the start or past the end of a built row.
  std::optional<Point> row_point(std::uint64_t i, bool end) {
    for (std::uint32_t n = 0; n < rt().tree.nodes.size(); ++n) {
      if (rt().tree.nodes[n].key != list_select_key(i)) continue;
      const Vec4 drawn = element_drawn_edges(hit_records_of(rt()), n);
      return Point{end ? drawn.z - 1 : drawn.x + 1, (drawn.y + drawn.w) / 2};
    }
    return std::nullopt;
  }
  void scroll_to_row(std::uint64_t i) {
    for (const RetainedNode& node : rt().tree.nodes)
      if (node.key == "pane")
        rt().scroll.states.find(node.node_id)->y =
            std::max(0.0, static_cast<double>(i) * kListSelectRow - 80);
    (void)run->frame(0.0);
    (void)run->settle();
  }
  void click(Point p, bool shift) {
    now += 1.0;
    rt().keyboard.modifiers.shift = shift ? 1 : 0;
    host_pointer_press(rt(), p, now);
    host_pointer_release(rt(), p, now + 0.02);
    rt().keyboard.modifiers.shift = 0;
    (void)run->settle();
  }
  std::optional<SelectionSnapshot> snapshot() {
    return selection_snapshot_with_rows(selection_nodes(hit_records_of(rt())).view, rt().lists,
                                        rt().selection);
  }

  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> run;
  double now = 0.0;
};

std::string list_select_rows(std::uint64_t first, std::uint64_t last) {
  std::string out;
  for (std::uint64_t i = first; i <= last; ++i)
    out += list_select_label(i) + (i < last ? "\n" : "");
  return out;
}

// A click on row 3, the list scrolled to row 9,000, Shift+click at that
// row's end: the rows between, never built, are collected off screen and
// copy one line each; from the far end back it reads the same, backward.
TEST(ListSelection, ASelectionKeepsItsRowsWhileScrolledAwayAndCopiesThemAll) {
  struct Case {
    const char* name;
    std::uint64_t first_row;
    bool first_end;
    std::uint64_t second_row;
    bool second_end;
    bool backward;
  };
  const Case cases[] = {
      {"down from row 3", 3, false, 9000, true, false},
      {"up from row 9000", 9000, true, 3, false, true},
  };
  for (const Case& c : cases) {
    ListSelectRun r;
    r.scroll_to_row(c.first_row);
    const std::optional<Point> first = r.row_point(c.first_row, c.first_end);
    ASSERT_TRUE(first) << c.name;
    r.click(*first, false);
    r.scroll_to_row(c.second_row);
    ASSERT_FALSE(r.row_point(c.first_row, false)) << c.name << ": the first row left the window";
    const std::optional<Point> second = r.row_point(c.second_row, c.second_end);
    ASSERT_TRUE(second) << c.name;
    r.click(*second, true);
    const std::optional<SelectionSnapshot> s = r.snapshot();
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->text, list_select_rows(3, 9000)) << c.name;
    EXPECT_EQ(s->items.size(), 8998u) << c.name;
    EXPECT_EQ(s->items.front().path, "tarn-frame/root/scope/pane/rows/row-3") << c.name;
    EXPECT_EQ(s->backward, c.backward) << c.name;
  }
}

// Select-all in the list's scope takes every row, from the first to the
// last, though only a window of them is built.
TEST(ListSelection, SelectAllTakesTheRowsThatAreNotBuilt) {
  ListSelectRun r;
  r.scroll_to_row(5000);
  r.click(*r.row_point(5000, false), false);
  const SelectionNodes nodes = selection_nodes(hit_records_of(r.rt()));
  ASSERT_TRUE(select_all(nodes.view, r.rt().selection, r.rt().selection_tracking));
  select_all_rows(nodes.view, r.rt().lists, r.rt().selection);
  const std::optional<SelectionSnapshot> s = r.snapshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, list_select_rows(0, kListSelectRows - 1));
}

// The list pins the rows that hold the selection's ends, the anchor's
// while it is scrolled away too, and lets them go with the selection.
TEST(ListSelection, TheListPinsTheRowsOfTheEndsUntilTheSelectionEnds) {
  ListSelectRun r;
  const auto pinned = [&r] {
    const KeySet& keys = r.rt().lists.entries().begin()->second.list.pinned;
    std::vector<std::string> out(keys.begin(), keys.end());
    std::ranges::sort(out);
    return out;
  };
  ASSERT_EQ(r.rt().lists.size(), 1u);
  EXPECT_TRUE(pinned().empty());
  r.click(*r.row_point(3, false), false);
  EXPECT_EQ(pinned(), std::vector<std::string>{"row-3"});
  r.scroll_to_row(9000);
  r.click(*r.row_point(9000, true), true);
  EXPECT_EQ(pinned(), (std::vector<std::string>{"row-3", "row-9000"}));
  r.rt().pending.request_selection(selection_request::Clear{});
  (void)r.run->settle();
  EXPECT_TRUE(pinned().empty()) << "the cleared selection keeps no row";
}

// Ends inside one row, or outside lists, are not a selection through rows.
TEST(ListSelection, OneRowIsNoSelectionThroughRows) {
  ListSelectRun r;
  r.click(*r.row_point(3, false), false);
  r.click(*r.row_point(3, true), true);
  EXPECT_FALSE(r.snapshot());
}

}  // namespace
}  // namespace tarn
