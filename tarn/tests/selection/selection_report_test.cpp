#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/virtual_list/selection_report.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/selection/selection_lines.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

namespace cmd = selection_command_kind;

// What the subscribed element "watch" heard: the text of each value, or
// "none".
using ReportHeard = std::shared_ptr<std::vector<std::string>>;

// "watch" holds the selectable "a"; "b" lies outside it.
El report_scene(const ReportHeard& heard) {
  return El{}
      .key("root")
      .column()
      .child(El{}.key("watch")
                 .column()
                 .on_selection_change(
                     [heard](int&, const std::optional<base::Rc<SelectionSnapshot>>& value,
                             HandlerCx&) { heard->push_back(value ? (*value)->text : "none"); })
                 .child(el::text("alpha beta").key("a").selectable().width(Dimension::points(200))))
      .child(el::text("gamma").key("b").selectable().width(Dimension::points(200)));
}

struct ReportRun {
  ReportRun() {
    ::testing::use_private_font_folder();
    hooks.on_view = [heard = heard] { return report_scene(heard); };
    run.emplace(hooks, testing::SceneSize{400, 300, 1.0f});
    (void)run->settle();
  }
  Runtime& rt() { return run->runtime(); }
  void command(SelectionCommand c) {
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt()));
    selection_command(nodes.view, rt().selection, rt().selection_tracking, std::move(c));
  }
  // The report as the frame would make it now, counting the snapshots it
  // builds.
  std::vector<input::SelectionChange> report() {
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt()));
    const SnapshotMaker make = [&]() {
      ++built;
      return selection_snapshot(nodes.view, rt().selection);
    };
    return report_selection_change(rt().selection_report, nodes.view, rt().selection,
                                   rt().commit.count, make);
  }
  // Frames until the queued reports reach their handlers.
  void deliver() {
    for (int i = 0; i < 10; ++i) {
      (void)run->frame(0.016);
      if (!rt().host_needs_frame()) return;
    }
  }
  std::string path_of(std::string_view key) {
    for (const RetainedNode& n : rt().tree.nodes)
      if (n.key == key) return std::string(n.path);
    return {};
  }

  ReportHeard heard = std::make_shared<std::vector<std::string>>();
  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> run;
  int built = 0;
};

struct ReportSeen {
  std::optional<std::string> text;
  bool had_value = false;
  bool active = false;
};

std::vector<ReportSeen> seen(const std::vector<input::SelectionChange>& events) {
  std::vector<ReportSeen> out;
  for (const input::SelectionChange& e : events)
    out.push_back(ReportSeen{e.snapshot ? std::optional((*e.snapshot)->text) : std::nullopt,
                             e.had_value, e.active});
  return out;
}

// A drag inside the subscriber reports each change with the active flag,
// nothing while it stands still, and once more at the release though the
// text stays; a clear reports none to the one that held it.
TEST(SelectionReport, ADragReportsEachChangeTheReleaseAndTheClear) {
  ReportRun r;
  const std::string a = r.path_of("a");
  EXPECT_TRUE(r.report().empty()) << "nothing selected";
  r.command(cmd::Start{a, "alpha beta", 0, 0, SelectionUnit::Character});
  r.command(cmd::Track{std::nullopt, "alpha beta", 0, 5});
  std::vector<ReportSeen> got = seen(r.report());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "alpha");
  EXPECT_FALSE(got[0].had_value);
  EXPECT_TRUE(got[0].active);
  const int built = r.built;
  EXPECT_TRUE(r.report().empty()) << "the same selection again";
  EXPECT_EQ(r.built, built) << "and no snapshot built for it";
  r.command(cmd::Track{std::nullopt, "alpha beta", 0, 7});
  got = seen(r.report());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "alpha b");
  EXPECT_TRUE(got[0].had_value);
  r.command(cmd::Settle{});
  got = seen(r.report());
  ASSERT_EQ(got.size(), 1u) << "the release reports though the text is the same";
  EXPECT_EQ(got[0].text, "alpha b");
  EXPECT_FALSE(got[0].active);
  r.command(cmd::Clear{});
  got = seen(r.report());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, std::nullopt);
  EXPECT_TRUE(got[0].had_value);
  EXPECT_TRUE(r.report().empty());
}

// A selection no subscriber holds reports nothing and builds nothing.
TEST(SelectionReport, ASelectionOutsideEverySubscriberReportsNothing) {
  ReportRun r;
  r.command(cmd::Start{r.path_of("b"), "gamma", 0, 5, SelectionUnit::Character});
  r.command(cmd::Settle{});
  EXPECT_TRUE(r.report().empty());
  EXPECT_EQ(r.built, 0);
}

// Through the frame: a selection made in the subscriber reaches its
// handler, and a quiet request changes the selection unheard.
TEST(SelectionReport, TheFrameDeliversTheReportToTheSubscriber) {
  ReportRun r;
  r.command(cmd::Start{r.path_of("a"), "alpha beta", 0, 5, SelectionUnit::Character});
  r.command(cmd::Settle{});
  r.deliver();
  EXPECT_EQ(*r.heard, (std::vector<std::string>{"alpha"}));
  r.rt().pending.request_selection(selection_request::Range{"a", 6, 10}, true);
  r.deliver();
  EXPECT_EQ(*r.heard, (std::vector<std::string>{"alpha"})) << "a quiet request is not heard";
  r.rt().pending.request_selection(selection_request::Clear{});
  r.deliver();
  EXPECT_EQ(*r.heard, (std::vector<std::string>{"alpha", "none"}));
}

// A report reads which nodes are live only while a node hears selection
// changes or a subscriber was told of a selection; a tree nobody hears
// still has its selection's key noted by the frame, as the full report
// notes it.
TEST(SelectionReport, OnlyAHeardSelectionMakesTheReportReadTheNodes) {
  ::testing::use_private_font_folder();
  struct Case {
    const char* name;
    bool subscriber;
    bool told;
    bool reads;
  };
  const Case cases[] = {
      {"nobody hears", false, false, false},
      {"a node hears", true, false, true},
      {"a subscriber was told", false, true, true},
  };
  for (const Case& c : cases) {
    int app = 0;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
    const ReportHeard heard = std::make_shared<std::vector<std::string>>();
    hooks.on_view = [&c, heard] {
      return c.subscriber ? report_scene(heard)
                          : El{}.key("root").child(el::text("gamma").key("b").selectable());
    };
    testing::SceneRun run(hooks, testing::SceneSize{400, 300, 1.0f});
    (void)run.settle();
    Runtime& rt = run.runtime();
    ASSERT_TRUE(rt.selection_report.last_reported.has_value()) << c.name;
    EXPECT_EQ(*rt.selection_report.last_reported, make_selection_key(rt.selection, rt.commit.count))
        << c.name;
    if (c.told)
      rt.selection_report.reported.insert_or_assign(
          "root/watch", base::Rc<SelectionSnapshot>::make(SelectionSnapshot{}));
    EXPECT_EQ(report_reads_nodes(rt.selection_report, hears_selection(rt.tree)), c.reads) << c.name;
  }
}

// Paths split after their last named segment; an element rebuilt under
// other positional segments keeps its path.
TEST(SelectionReport, PathsMatchAcrossPositionalSegments) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  };
  const Case cases[] = {
      {"root/list/#3/text", "root/list/#4/text", true},
      {"root/list/#3", "root/list/#4", false},
      {"root/#1/#2", "root/#1/#2", true},
      {"root/a/text", "root/b/text", false},
      {"root/text", "root/#0/text", true},
      {"#1/#2", "#1/#2", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(paths_match(c.a, c.b), c.match) << c.a << " " << c.b;
  const auto split = split_path_tail("x/#1/#2");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, "x");
  EXPECT_EQ(split->second, "/#1/#2");
  EXPECT_FALSE(split_path_tail("#0"));
}

}  // namespace
}  // namespace tarn
