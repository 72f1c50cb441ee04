#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/virtual_list/row_selection.h"
#include "tarn/runtime/virtual_list/selection_collect.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/selection/selection_lines.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

namespace request = selection_request;

El request_text(std::string key, std::string text) {
  return el::text(std::move(text)).key(std::move(key)).selectable().width(Dimension::points(200));
}

// A scope "s" of "alpha" and "héllo" with a nested scope holding "gamma";
// outside scopes a box of two texts, a text that takes no selection, and a
// button whose press asks for everything in "s".
El request_scene() {
  return El{}
      .key("root")
      .column()
      .child(El{}.key("s")
                 .selection_scope()
                 .column()
                 .child(request_text("a", "alpha"))
                 .child(request_text("b", "h\xc3\xa9llo"))
                 .child(El{}.key("inner").selection_scope().column().child(
                     request_text("c", "gamma"))))
      .child(El{}.key("box")
                 .column()
                 .child(request_text("x1", "first box text"))
                 .child(request_text("x2", "second box text")))
      .child(request_text("plain", "no selection here").no_selection())
      .child(El{}.key("go")
                 .width(Dimension::points(100))
                 .height(Dimension::points(30))
                 .on_press([](int&, HandlerCx& cx) { cx.request_selection(request::All{"s"}); }));
}

std::string request_row_key(std::uint64_t i) {
  return "row-" + std::to_string(i);
}

std::string request_row_label(std::uint64_t i) {
  return "Row " + std::to_string(i) + ": text";
}

// A scope over a 200-point pane of 10,000 selectable rows.
El request_list_scene() {
  El rows = El{}.key("rows")
                .column()
                .virtualize()
                .growth(GrowthSpec{})
                .virtual_rows(
                    10000,
                    [](std::uint64_t i) {
                      return el::text(request_row_label(i))
                          .selectable()
                          .height(Dimension::points(20))
                          .flex_shrink(0.0f);
                    },
                    request_row_key, true);
  return El{}.key("root").column().child(
      El{}.key("scope").selection_scope().column().child(El{}.key("pane")
                                                             .column()
                                                             .height(Dimension::points(200))
                                                             .width(Dimension::points(300))
                                                             .flex_shrink(0.0f)
                                                             .scroll_vertical()
                                                             .clip()
                                                             .child(std::move(rows))));
}

struct RequestRun {
  explicit RequestRun(El (*scene)()) {
    ::testing::use_private_font_folder();
    hooks.on_view = scene;
    run.emplace(hooks, testing::SceneSize{400, 400, 1.0f});
    (void)run->settle();
  }
  Runtime& rt() { return run->runtime(); }
  void ask(const SelectionRequest& asked) {
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt()));
    apply_selection_request(nodes.view, rt().lists, rt().selection, rt().selection_tracking, asked);
  }
  std::optional<std::string> copied() {
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt()));
    if (std::optional<SelectionSnapshot> rows =
            selection_snapshot_with_rows(nodes.view, rt().lists, rt().selection))
      return rows->text;
    return copy_text(nodes.view, rt().selection, StatesView{});
  }
  const SelectionRange* range() { return selection_range(rt().selection); }
  void scroll_to_row(std::uint64_t i) {
    for (const RetainedNode& node : rt().tree.nodes)
      if (node.key == "pane") rt().scroll.states.find(node.node_id)->y = i * 20.0 - 80;
    (void)run->frame(0.0);
    (void)run->settle();
  }

  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> run;
};

// A range request clamps into the text and onto characters; one naming a
// text that takes no selection, or nothing, changes nothing.
TEST(SelectionRequest, ARangeSelectsBytesOfOneText) {
  struct Case {
    const char* name;
    request::Range asked;
    std::optional<std::string> copied;
    std::uint64_t from;
    std::uint64_t to;
  };
  const Case cases[] = {
      {"bytes 1 to 3", {"a", 1, 3}, "lp", 1, 3},
      {"by the full path", {"tarn-frame/root/s/a", 0, 5}, "alpha", 0, 5},
      {"start past the text: the end", {"a", 10, 12}, std::nullopt, 5, 5},
      {"end before start: at the start", {"a", 3, 1}, std::nullopt, 3, 3},
      {"inside a character: its start", {"b", 2, 4}, "\xc3\xa9l", 1, 4},
  };
  for (const Case& c : cases) {
    RequestRun r(request_scene);
    r.ask(c.asked);
    ASSERT_NE(r.range(), nullptr) << c.name;
    EXPECT_EQ(r.range()->anchor_offset, c.from) << c.name;
    EXPECT_EQ(r.range()->focus_offset, c.to) << c.name;
    EXPECT_FALSE(r.range()->focus) << c.name;
    EXPECT_EQ(r.copied(), c.copied) << c.name;
  }
  for (const char* target : {"plain", "nothing/named/so"}) {
    RequestRun r(request_scene);
    r.ask(request::Range{target, 0, 2});
    EXPECT_EQ(r.range(), nullptr) << target;
  }
}

// "All" on a scope takes its own texts and leaves a nested scope's out; on
// an element outside scopes its first text whole; a clear ends it.
TEST(SelectionRequest, AllTakesAScopesOwnTextsAndClearEndsIt) {
  struct Case {
    const char* target;
    std::optional<std::string> copied;
  };
  const Case cases[] = {
      {"s", "alpha\nh\xc3\xa9llo"}, {"inner", "gamma"},      {"box", "first box text"},
      {"b", "h\xc3\xa9llo"},        {"plain", std::nullopt},
  };
  for (const Case& c : cases) {
    RequestRun r(request_scene);
    r.ask(request::All{c.target});
    EXPECT_EQ(r.copied(), c.copied) << c.target;
    r.ask(request::Clear{});
    EXPECT_EQ(r.range(), nullptr) << c.target;
  }
}

// A handler's request is carried out in the frame its press ran in.
TEST(SelectionRequest, AHandlersRequestSelectsInItsFrame) {
  RequestRun r(request_scene);
  for (std::uint32_t n = 0; n < r.rt().tree.nodes.size(); ++n) {
    if (r.rt().tree.nodes[n].key != "go") continue;
    const Vec4 drawn = element_drawn_edges(hit_records_of(r.rt()), n);
    const Point p{(drawn.x + drawn.z) / 2, (drawn.y + drawn.w) / 2};
    host_pointer_press(r.rt(), p, 1.0);
    host_pointer_release(r.rt(), p, 1.05);
  }
  (void)r.run->settle();
  EXPECT_EQ(r.copied(), "alpha\nh\xc3\xa9llo");
}

// A request for a row that is not built selects in it, built off screen:
// the selection holds its row and copies once the row is scrolled in; "all"
// on the list's scope takes every row, built or not.
TEST(SelectionRequest, RowsThatAreNotBuiltTakeTheRequest) {
  {
    RequestRun r(request_list_scene);
    r.ask(request::Range{"row-9000", 0, 3});
    ASSERT_NE(r.range(), nullptr);
    ASSERT_TRUE(r.range()->anchor.row);
    EXPECT_EQ(r.range()->anchor.row->row_index, 9000u);
    EXPECT_EQ(r.range()->anchor.path, "tarn-frame/root/scope/pane/rows/row-9000");
    r.scroll_to_row(9000);
    EXPECT_EQ(r.copied(), "Row");
  }
  {
    RequestRun r(request_list_scene);
    r.ask(request::All{"row-5000"});
    r.scroll_to_row(5000);
    EXPECT_EQ(r.copied(), request_row_label(5000));
  }
  {
    RequestRun r(request_list_scene);
    r.ask(request::All{"scope"});
    std::string all;
    for (std::uint64_t i = 0; i < 10000; ++i)
      all += request_row_label(i) + (i + 1 < 10000 ? "\n" : "");
    const std::optional<std::string> got = r.copied();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), all.size());
    EXPECT_TRUE(*got == all) << got->substr(0, 40);
  }
}

}  // namespace
}  // namespace tarn
