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
#include "tarn/runtime/selection/list_span.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/selection/selection_copy.h"
#include "tarn/runtime/selection/selection_pieces.h"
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

// A selection scope holding a 200-point scrolling pane over the rows.
El in_list_pane(El rows) {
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
  return in_list_pane(std::move(rows));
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
  // Select-all from a click on row 5,000, the list scrolled there: the
  // ends move to the first and last rows, which are not built.
  [[nodiscard]] bool select_all_from_the_middle() {
    scroll_to_row(5000);
    click(*row_point(5000, false), false);
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt()));
    return select_all_with_rows(nodes.view, rt().lists, rt().selection, rt().selection_tracking);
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
  ASSERT_TRUE(r.select_all_from_the_middle());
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

// Select-all moves the ends into the list's first and last rows, which are
// not built: while they are not, the ends answer from the selectables
// collected off screen, as the rows' own texts, keys and places; scrolled
// in, the rows answer again.
TEST(ListSelection, EndsInRowsNotBuiltAnswerFromTheirCollectedSelectables) {
  ListSelectRun r;
  ASSERT_TRUE(r.select_all_from_the_middle());
  const SelectionNodes nodes = selection_nodes(hit_records_of(r.rt()));
  const SelectableView& view = nodes.view;
  const SelectableRef anchor = selection_anchor_ref(view, r.rt().selection);
  const SelectableRef focus = selection_focus_ref(view, r.rt().selection, anchor);
  ASSERT_EQ(anchor.kind, SelectableRef::Kind::Row);
  ASSERT_EQ(focus.kind, SelectableRef::Kind::Row);
  const std::string rows = "tarn-frame/root/scope/pane/rows";
  struct End {
    SelectableRef ref;
    std::uint64_t row;
  };
  for (const End& e : {End{anchor, 0}, End{focus, kListSelectRows - 1}}) {
    EXPECT_EQ(selectable_text(view, e.ref), list_select_label(e.row));
    EXPECT_EQ(selectable_key(view, e.ref), rows + "/" + list_select_key(e.row));
    EXPECT_EQ(selectable_scope_key(view, e.ref), "tarn-frame/root/scope");
    EXPECT_EQ(selectable_order_key(view, e.ref)[1], e.row);
  }
  EXPECT_LT(selectable_order_key(view, anchor), selectable_order_key(view, focus));
  EXPECT_FALSE(selection_is_backward(view, r.rt().selection));
  EXPECT_TRUE(selection_has_text(view, r.rt().selection));
  EXPECT_EQ(selection_list_span(view, anchor, focus), (ListSpan{rows, 0, kListSelectRows - 1}));
  const std::uint64_t fingerprint = selection_range(r.rt().selection)->fingerprint;
  EXPECT_NE(fingerprint, 0u) << "the rows between are the selection's content";
  EXPECT_FALSE(r.rt().selection_tracking.row_map.empty()) << "the built rows between";
  (void)r.run->settle();
  ASSERT_NE(selection_range(r.rt().selection), nullptr) << "the commit keeps it";
  EXPECT_EQ(
      selection_anchor_ref(selection_nodes(hit_records_of(r.rt())).view, r.rt().selection).kind,
      SelectableRef::Kind::Row)
      << "the first row is still not built";
  EXPECT_EQ(r.snapshot()->text, list_select_rows(0, kListSelectRows - 1));
  r.scroll_to_row(0);
  ASSERT_NE(selection_range(r.rt().selection), nullptr) << "scrolling keeps it";
  const SelectionNodes built = selection_nodes(hit_records_of(r.rt()));
  const SelectableRef first = selection_anchor_ref(built.view, r.rt().selection);
  EXPECT_EQ(first.kind, SelectableRef::Kind::Element) << "the first row scrolled in";
  EXPECT_EQ(selectable_key(built.view, first), rows + "/row-0");
  EXPECT_EQ(r.snapshot()->text, list_select_rows(0, kListSelectRows - 1));
}

// The rows a selection runs through, and each built row's fingerprint in
// the selection's row map.
TEST(ListSelection, TheSpanOfRowsBetweenTheEndsAndTheirFingerprints) {
  struct Case {
    const char* name;
    std::uint64_t from;
    std::uint64_t to;
    std::optional<ListSpan> span;
  };
  const std::string rows = "tarn-frame/root/scope/pane/rows";
  const Case cases[] = {
      {"rows 3 to 7", 3, 7, ListSpan{rows, 3, 7}},
      {"rows 7 back to 3", 7, 3, ListSpan{rows, 3, 7}},
      {"one row", 4, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    ListSelectRun r;
    r.click(*r.row_point(c.from, false), false);
    r.click(*r.row_point(c.to, true), true);
    const SelectionNodes nodes = selection_nodes(hit_records_of(r.rt()));
    const SelectableRef anchor = selection_anchor_ref(nodes.view, r.rt().selection);
    const SelectableRef focus = selection_focus_ref(nodes.view, r.rt().selection, anchor);
    EXPECT_EQ(selection_list_span(nodes.view, anchor, focus), c.span) << c.name;
    const auto& row_map = r.rt().selection_tracking.row_map;
    const std::string scope = "tarn-frame/root/scope";
    if (!c.span) {
      EXPECT_TRUE(row_map.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(row_map.size(), 5u) << c.name;
    for (std::uint64_t i = 3; i <= 7; ++i) {
      const std::optional<std::uint64_t> f =
          row_fingerprint(nodes.view, rows, list_select_key(i), scope);
      ASSERT_TRUE(f) << c.name;
      EXPECT_EQ(row_map.at(list_select_key(i)), *f) << c.name << " row " << i;
    }
    EXPECT_NE(*row_fingerprint(nodes.view, rows, "row-3", scope),
              *row_fingerprint(nodes.view, rows, "row-4", scope));
    EXPECT_NE(*row_fingerprint(nodes.view, rows, "row-3", scope),
              *row_fingerprint(nodes.view, rows, "row-3", "tarn-frame/root"))
        << "a row's texts of another scope are not fed";
    EXPECT_FALSE(row_fingerprint(nodes.view, rows, "row-9000", scope)) << "not built";
    EXPECT_FALSE(row_fingerprint(nodes.view, rows, "no-such-row", scope));
  }
}

// The row map follows the selection to other rows as many as before, and
// keeps its entries while the selection moves within the same rows.
TEST(ListSelection, TheRowMapFollowsTheSelectionToOtherRows) {
  const std::string rows = "tarn-frame/root/scope/pane/rows";
  const std::string scope = "tarn-frame/root/scope";
  ListSelectRun r;
  r.click(*r.row_point(3, false), false);
  r.click(*r.row_point(7, true), true);
  r.click(*r.row_point(7, false), true);
  ASSERT_EQ(r.rt().selection_tracking.row_map.size(), 5u) << "rows 3 to 7, the focus moved in row 7";
  r.click(*r.row_point(4, false), false);
  r.click(*r.row_point(8, true), true);
  const SelectionNodes nodes = selection_nodes(hit_records_of(r.rt()));
  const auto& row_map = r.rt().selection_tracking.row_map;
  EXPECT_EQ(row_map.size(), 5u);
  EXPECT_FALSE(row_map.contains(list_select_key(3)));
  for (std::uint64_t i = 4; i <= 8; ++i)
    EXPECT_EQ(row_map.at(list_select_key(i)),
              *row_fingerprint(nodes.view, rows, list_select_key(i), scope))
        << "row " << i;
}

// A list of keyed rows whose keys the case rearranges.
El keyed_list_scene(const std::vector<std::string>& keys) {
  El rows = El{}.key("rows")
                .column()
                .virtualize()
                .growth(GrowthSpec{})
                .virtual_rows(
                    keys.size(),
                    [keys](std::uint64_t i) {
                      return el::text("Row " + keys[i])
                          .selectable()
                          .height(Dimension::points(kListSelectRow))
                          .flex_shrink(0.0f);
                    },
                    [keys](std::uint64_t i) { return keys[i]; }, false);
  return in_list_pane(std::move(rows));
}

// A selection from row a3 to row a5: rows coming or going above it shift
// every row alike and keep it, its ends' references following them to
// their new indices; a row coming between, rows between trading places or
// the anchor's row going end it.
TEST(ListSelection, RowsComingAboveKeepTheSelectionAndRowsMovingBetweenEndIt) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    bool kept;
    std::uint64_t anchor_row;
  };
  const std::vector<std::string> start = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
  const Case cases[] = {
      {"two rows above", {"n0", "n1", "a0", "a1", "a2", "a3", "a4", "a5", "a6"}, true, 5},
      {"a row above goes", {"a1", "a2", "a3", "a4", "a5", "a6"}, true, 2},
      {"a row below comes", {"a0", "a1", "a2", "a3", "a4", "a5", "n0", "a6"}, true, 3},
      {"a row between comes", {"a0", "a1", "a2", "a3", "n0", "a4", "a5", "a6"}, false, 0},
      {"the rows between trade places", {"a0", "a1", "a2", "a4", "a3", "a5", "a6"}, false, 0},
      {"the anchor's row goes", {"a0", "a1", "a2", "a4", "a5", "a6"}, false, 0},
  };
  for (const Case& c : cases) {
    ::testing::use_private_font_folder();
    std::vector<std::string> keys = start;
    int app = 0;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
    hooks.on_view = [&keys] { return keyed_list_scene(keys); };
    testing::SceneRun run(hooks, testing::SceneSize{400, 400, 1.0f});
    (void)run.settle();
    Runtime& rt = run.runtime();
    const auto text_path = [&rt](std::string_view key) {
      for (const RetainedNode& n : rt.tree.nodes)
        if (n.key == key) return std::string(n.path.view());
      return std::string();
    };
    SelectionRange range;
    range.anchor = SelectionEndpoint{text_path("a3"), "Row a3", std::nullopt};
    range.focus = SelectionEndpoint{text_path("a5"), "Row a5", std::nullopt};
    range.anchor_offset = 4;
    range.focus_offset = 6;
    {
      const SelectionNodes nodes = selection_nodes(hit_records_of(rt));
      selection_command(nodes.view, rt.selection, rt.selection_tracking,
                        selection_command_kind::Replace{range});
    }
    rt.commit.dirty = 1;
    (void)run.settle();
    ASSERT_NE(selection_range(rt.selection), nullptr) << c.name << ": a commit alone keeps it";
    keys = c.keys;
    rt.commit.dirty = 1;
    (void)run.settle();
    const SelectionRange* after = selection_range(rt.selection);
    ASSERT_EQ(after != nullptr, c.kept) << c.name;
    if (after == nullptr) continue;
    ASSERT_TRUE(after->anchor.row) << c.name;
    EXPECT_EQ(after->anchor.row->row_index, c.anchor_row) << c.name;
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt));
    EXPECT_EQ(copy_text(nodes.view, rt.selection, hooks.state_handle()), "a3\nRow a4\nRow a5")
        << c.name;
  }
}

}  // namespace
}  // namespace tarn
