// What the tree holds is gathered again whenever its node list changes:
// after each commit, and after the frame removed elements whose exit
// ended. Seen through whole frames of a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/commit/spare_nodes.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

using test::NoState;

El box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

El column(std::string key) {
  El e = box(std::move(key), 400, 600);
  e.style.flex_bits = 1;
  return e;
}

El observed(El e) {
  e.handlers_mut().on_visible =
      shared_typed_handler<void(bool, HandlerCx&)>([](NoState&, bool, HandlerCx&) {});
  return e;
}

El listening(El e) {
  return std::move(e).on_selection_change(
      [](NoState&, const std::optional<base::Rc<SelectionSnapshot>>&, HandlerCx&) {});
}

std::function<bool(const TreeSummary&)> has(NodeFeature feature) {
  return [feature](const TreeSummary& s) { return s.features.has(feature); };
}

// An element that has a feature, and whether a summary holds it.
struct FeatureCase {
  const char* name;
  std::function<El(El)> feature;
  std::function<bool(const TreeSummary&)> holds;
};

std::vector<FeatureCase> feature_cases() {
  return {
      {"an opacity group", [](El e) { return std::move(e).opacity_group(); },
       [](const TreeSummary& s) { return s.opacity_groups; }},
      {"a cache layer", [](El e) { return std::move(e).cache_layer(); },
       [](const TreeSummary& s) { return s.cache_layers; }},
      {"a visibility handler", observed, [](const TreeSummary& s) { return s.layout_observers; }},
      {"a selection handler", listening,
       [](const TreeSummary& s) { return s.selection_listeners; }},
      {"a state track", [](El e) { return std::move(e).state_track(TrackProperty::Scale, 1); },
       has(NodeFeature::StateTracks)},
      {"a clock rate",
       [](El e) {
         e.semantics_mut().aux_scale = 2.0f;
         return e;
       },
       has(NodeFeature::ClockRate)},
      {"a modal", [](El e) { return std::move(e).modal(); }, has(NodeFeature::Modal)},
      {"a growth list", [](El e) { return std::move(e).growth(GrowthSpec{}); },
       has(NodeFeature::GrowthList)},
      {"a loop",
       [](El e) {
         e.semantics_mut().loop = LoopSpec{};
         return e;
       },
       has(NodeFeature::Loop)},
      {"a text revealing its words",
       [](El e) { return std::move(e).child(el::text("words").reveal_words(0.2f)); },
       has(NodeFeature::TextReveal)},
      {"a scroll container", [](El e) { return std::move(e).scroll_vertical(); },
       has(NodeFeature::ScrollContainer)},
      {"an anchored element",
       [](El e) { return std::move(e).anchor_to(AnchorSpec{.key = "plain", .gap = 4}); },
       has(NodeFeature::Anchored)},
  };
}

// Each feature, once an element that has it comes into the tree and again
// once it left.
TEST(TreeSummary, FollowsTheElementsThatHaveEachFeature) {
  for (const FeatureCase& c : feature_cases()) {
    test::ViewWindow app;
    bool shown = false;
    app.view = [&] {
      El root = column("root").child(box("plain", 100, 20));
      if (shown) root = std::move(root).child(c.feature(box("featured", 100, 20)));
      return root;
    };
    app.show();
    EXPECT_FALSE(c.holds(app.rt->tree.summary)) << c.name;
    shown = true;
    app.show();
    EXPECT_TRUE(c.holds(app.rt->tree.summary)) << c.name;
    // Gathered afresh, the same lists; only the count of gatherings differs.
    TreeSummary fresh = summarize_tree(app.rt->tree);
    fresh.stamp = app.rt->tree.summary.stamp;
    EXPECT_EQ(app.rt->tree.summary, fresh) << c.name;
    shown = false;
    app.show();
    ASSERT_EQ(app.node("featured"), nullptr) << c.name << ": its exit ended";
    EXPECT_FALSE(c.holds(app.rt->tree.summary)) << c.name << ": gone with the element";
    // Gathered again into the lists it had, nothing of them is left over.
    fresh = summarize_tree(app.rt->tree);
    fresh.stamp = app.rt->tree.summary.stamp;
    EXPECT_EQ(app.rt->tree.summary, fresh) << c.name << ": gone with the element";
  }
}

// A first commit gathers the summary as it mounts each node, the list
// becoming the tree's as it stands: it is the summary gathered afresh,
// whichever feature the first tree has.
TEST(TreeSummary, AFirstCommitGathersTheSummaryGatheredAfresh) {
  for (const FeatureCase& c : feature_cases()) {
    test::ViewWindow app;
    app.view = [&] {
      return column("root").child(box("plain", 100, 20)).child(c.feature(box("featured", 100, 20)));
    };
    app.show();
    EXPECT_TRUE(c.holds(app.rt->tree.summary)) << c.name;
    TreeSummary fresh = summarize_tree(app.rt->tree);
    fresh.stamp = app.rt->tree.summary.stamp;
    EXPECT_EQ(app.rt->tree.summary, fresh) << c.name;
  }
}

// The summary looks at a node's measured text only beside its text: every
// kind of text, committed, changed and gone with its exit played, leaves
// no node a measured text without its text, and the summary lists each
// text whose paragraphs are left to shape.
TEST(TreeSummary, EveryMeasuredTextIsHeldBesideItsText) {
  struct Case {
    const char* name;
    std::function<El(El)> kind;
  };
  const auto spec = [](auto set) {
    return [set](El e) {
      set(e.text_mut());
      return e;
    };
  };
  const std::vector<Case> cases = {
      {"a plain text", [](El e) { return e; }},
      {"a line elided", [](El e) { return std::move(e).truncate(0); }},
      {"paragraphs", spec([](TextSpec& t) { t.paragraphs = 1; })},
      {"a secure text", spec([](TextSpec& t) { t.secure = 1; })},
      {"a field",
       [](El e) {
         e.semantics_mut().edit_field.emplace();
         return e;
       }},
  };
  const auto lazy_texts = [](std::span<const RetainedNode> nodes) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < nodes.size(); ++i)
      if (has_lazy_paragraphs(nodes[i])) out.push_back(i);
    return out;
  };
  for (const Case& c : cases) {
    test::ViewWindow app;
    std::string lines;
    for (int i = 0; i < 3000; ++i)
      lines += "line " + std::to_string(i) + "\n";
    std::optional<std::string> shown = lines;
    app.view = [&] {
      El root = column("root");
      if (shown) root = std::move(root).child(c.kind(el::text_owned(*shown).key("text")));
      return root;
    };
    for (const char* step : {"committed", "changed", "gone"}) {
      app.show();
      app.settle();
      for (const RetainedNode& node : app.rt->tree.nodes)
        EXPECT_TRUE(!node.measured_text || node.text)
            << c.name << ", " << step << " at " << node.path;
      EXPECT_EQ(app.rt->tree.summary.lazy_texts, lazy_texts(app.rt->tree.nodes))
          << c.name << ", " << step;
      if (shown && shown->size() > 1000) {
        shown = "short";
      } else {
        shown.reset();
      }
    }
  }
}

// The run each unchanged row's nodes make, from where the row stood in the
// last list to where it stands now.
std::vector<ReuseRecord> rows_taken_over(std::span<const RetainedNode> last,
                                         std::span<const RetainedNode> now,
                                         const std::vector<std::string>& keys) {
  const auto start = [](std::span<const RetainedNode> nodes, std::string_view key) {
    const auto found =
        std::ranges::find_if(nodes, [&](const RetainedNode& n) { return n.key == key; });
    return static_cast<std::uint32_t>(found - nodes.begin());
  };
  std::vector<ReuseRecord> runs;
  for (const std::string& key : keys) {
    const std::uint32_t at = start(now, key);
    runs.push_back(ReuseRecord{
        .new_start = at, .old_start = start(last, key), .count = subtree_end(now, at) - at + 1});
  }
  std::ranges::sort(runs, {}, &ReuseRecord::new_start);
  return runs;
}

// Runs of nodes a commit took over unchanged stand for their nodes: the
// summary gathered from them and the nodes between them is the one gathered
// afresh, also when a byte the last summary set came from a row that changed,
// and so are the edit fields the focus step finds the same way and the
// features the apply step looks for before the summary is gathered.
TEST(TreeSummary, RunsTakenOverUnchangedGiveTheSummaryGatheredAfresh) {
  struct Row {
    std::string key;
    bool observed = false;
    bool grouped = false;
    bool field = false;
    bool modal = false;
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<Row>&)> change;
    std::vector<std::string> unchanged;
  };
  const std::vector<Case> cases = {
      {"a row built again",
       [](std::vector<Row>& rows) { rows[2].key = "again"; },
       {"a", "b", "d", "e"}},
      {"a row before the others",
       [](std::vector<Row>& rows) { rows.insert(rows.begin(), {"new"}); },
       {"a", "b", "c", "d", "e"}},
      {"the only opacity group built without it",
       [](std::vector<Row>& rows) { rows[3].grouped = false; },
       {"a", "b", "c", "e"}},
      {"the observed row built without its handler",
       [](std::vector<Row>& rows) { rows[1].observed = false; },
       {"a", "c", "d", "e"}},
      {"the only modal built without it",
       [](std::vector<Row>& rows) { rows[4].modal = false; },
       {"a", "b", "c", "d"}},
      {"a modal added to a row",
       [](std::vector<Row>& rows) { rows[0].modal = true; },
       {"b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    std::vector<Row> rows = {{"a"},
                             {"b", true},
                             {"c", false, false, true},
                             {"d", false, true},
                             {"e", false, false, true, true}};
    test::ViewWindow app;
    app.view = [&] {
      El root = column("root");
      for (const Row& r : rows) {
        El row = box(r.key, 100, 20).child(el::text(r.key).key(r.key + "-label"));
        if (r.observed) row = observed(std::move(row));
        if (r.grouped) row = std::move(row).opacity_group();
        if (r.field) row.semantics_mut().edit_field.emplace();
        if (r.modal) row = std::move(row).modal();
        root = std::move(root).child(std::move(row));
      }
      return root;
    };
    app.show();
    const TreeSummary last = app.rt->tree.summary;
    const std::vector<RetainedNode> last_nodes = app.rt->tree.nodes;
    c.change(rows);
    app.show();
    const std::vector<ReuseRecord> carried =
        rows_taken_over(last_nodes, app.rt->tree.nodes, c.unchanged);
    EXPECT_EQ(summarize_tree(app.rt->tree, last, carried), summarize_tree(app.rt->tree)) << c.name;
    EXPECT_EQ(edit_field_nodes(app.rt->tree.nodes, last, last_nodes.size(), carried),
              std::optional(summarize_tree(app.rt->tree).edit_fields))
        << c.name;
    EXPECT_EQ(list_features(app.rt->tree.nodes, last, carried),
              list_features(app.rt->tree.nodes, TreeSummary{}, {}))
        << c.name;
    // The runs joined once for all passes stand for the nodes as the runs do.
    const std::vector<ReuseRecord> joined = summary_runs(last, app.rt->tree.nodes.size(), carried);
    EXPECT_LT(joined.size(), carried.size()) << c.name << ": rows side by side are joined";
    EXPECT_EQ(summarize_tree(app.rt->tree, last, joined), summarize_tree(app.rt->tree)) << c.name;
    EXPECT_EQ(list_features(app.rt->tree.nodes, last, joined),
              list_features(app.rt->tree.nodes, TreeSummary{}, {}))
        << c.name;
  }
}

// Runs that cannot stand for their nodes leave every node to be looked at,
// also when the runs before the one that fails were taken already.
TEST(TreeSummary, RunsThatCannotStandForTheirNodesLeaveEveryNodeToBeLookedAt) {
  struct Case {
    const char* name;
    std::function<void(std::vector<ReuseRecord>&, TreeSummary&)> spoil;
  };
  const std::vector<Case> cases = {
      {"the last run past the new list",
       [](std::vector<ReuseRecord>& runs, TreeSummary&) { runs.back().count = 1000; }},
      {"the last run past the old list",
       [](std::vector<ReuseRecord>& runs, TreeSummary& last) {
         runs.back().old_start = last.node_count;
       }},
      {"the last two runs out of order",
       [](std::vector<ReuseRecord>& runs, TreeSummary&) {
         std::swap(runs[runs.size() - 2], runs.back());
       }},
      {"the last run over the one before",
       [](std::vector<ReuseRecord>& runs, TreeSummary&) {
         runs.back().new_start = runs[runs.size() - 2].new_start;
       }},
      {"no summary gathered", [](std::vector<ReuseRecord>&, TreeSummary& last) { last.stamp = 0; }},
  };
  for (const Case& c : cases) {
    bool changed = false;
    test::ViewWindow app;
    app.view = [&] {
      El root = column("root");
      for (const char* key : {"a", "b", "c", "d"}) {
        El row = box(key, 100, 20).child(el::text(key).key(std::string(key) + "-label"));
        row.semantics_mut().edit_field.emplace();
        root = std::move(root).child(std::move(row));
      }
      return std::move(root).child(box(changed ? "again" : "e", 100, 20));
    };
    app.show();
    TreeSummary last = app.rt->tree.summary;
    const std::vector<RetainedNode> last_nodes = app.rt->tree.nodes;
    changed = true;
    app.show();
    std::vector<ReuseRecord> runs =
        rows_taken_over(last_nodes, app.rt->tree.nodes, {"a", "b", "c", "d"});
    c.spoil(runs, last);
    const std::span<const RetainedNode> nodes = app.rt->tree.nodes;
    EXPECT_TRUE(summary_runs(last, nodes.size(), runs).empty()) << c.name;
    EXPECT_EQ(edit_field_nodes(nodes, last, last_nodes.size(), runs), std::nullopt) << c.name;
    EXPECT_EQ(summarize_tree(app.rt->tree, last, runs), summarize_tree(app.rt->tree)) << c.name;
    EXPECT_EQ(list_features(nodes, last, runs), list_features(nodes, TreeSummary{}, {})) << c.name;
  }
}

// The apply step hands the summary's runs, joined once, to the passes that
// join the moved runs among them themselves: the spare list made around
// them is the one made around the runs as the flatten gave them.
TEST(TreeSummary, TheSummaryRunsMakeTheSpareListAsTheCommitRunsDo) {
  constexpr std::uint64_t kNodes = 10;
  const auto run = [](RunCarry carry, std::uint64_t at, std::uint64_t from, std::uint64_t count) {
    return ReuseRecord{.new_start = at, .old_start = from, .count = count, .carry = carry};
  };
  constexpr RunCarry kMoved = RunCarry::Moved;
  constexpr RunCarry kCopied = RunCarry::Copied;
  struct Case {
    const char* name;
    std::vector<ReuseRecord> runs;
  };
  const std::vector<Case> cases = {
      {"rows moved side by side", {run(kMoved, 0, 0, 3), run(kMoved, 3, 3, 3)}},
      {"a copied run beside a moved one", {run(kMoved, 0, 0, 6), run(kCopied, 6, 6, 2)}},
      {"a moved run beside a copied one", {run(kCopied, 0, 0, 2), run(kMoved, 2, 2, 6)}},
      {"an empty run between moved ones",
       {run(kMoved, 0, 0, 3), run(kMoved, 3, 7, 0), run(kMoved, 3, 3, 3)}},
      {"moved runs that swapped places", {run(kMoved, 0, 5, 5), run(kMoved, 5, 0, 5)}},
  };
  TreeSummary last;
  last.stamp = 1;
  last.node_count = kNodes;
  for (const Case& c : cases) {
    // The old list as the commit leaves it: a placeholder where a run moved
    // out, the node as it was elsewhere.
    const auto old_list = [&] {
      std::vector<RetainedNode> nodes(kNodes);
      for (std::uint64_t i = 0; i < kNodes; ++i)
        nodes[i].node_id = i + 1;
      for (const ReuseRecord& r : c.runs)
        for (std::uint64_t i = r.old_start; r.carry == kMoved && i < r.old_start + r.count; ++i)
          nodes[i].taken = 1;
      return nodes;
    };
    const std::vector<ReuseRecord> joined = summary_runs(last, kNodes, c.runs);
    ASSERT_FALSE(joined.empty()) << c.name;
    std::vector<RetainedNode> around_runs = old_list();
    commit::make_spare_around(around_runs, c.runs);
    std::vector<RetainedNode> around_joined = old_list();
    commit::make_spare_around(around_joined, joined);
    ASSERT_EQ(around_joined.size(), around_runs.size()) << c.name;
    for (std::size_t i = 0; i < around_runs.size(); ++i) {
      EXPECT_EQ(around_joined[i].node_id, around_runs[i].node_id) << c.name << " at " << i;
      EXPECT_EQ(around_joined[i].taken, around_runs[i].taken) << c.name << " at " << i;
    }
  }
}

// Layout reads are answered each frame only while something observes the
// layout; the frame takes that from the summary.
TEST(TreeSummary, TheFrameAnswersLayoutObserversOnlyWhileOneIsInTheTree) {
  test::ViewWindow app;
  bool shown = true;
  app.view = [&] {
    El root = column("root");
    if (shown) root = std::move(root).child(observed(box("seen", 100, 20)));
    return root;
  };
  app.show();
  EXPECT_TRUE(app.rt->layout_read.layout_observer);
  shown = false;
  app.show();
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_FALSE(app.rt->layout_read.layout_observer);
}

// The modal scope is one byte per node. Removing an element whose exit
// ended moves every node after it, and the scope moves with them: the
// dialog stays inside and the button below it outside, without a commit.
TEST(TreeSummary, TheModalScopeFollowsTheNodesWhenAnExitEnds) {
  test::ViewWindow app;
  bool note = true;
  app.view = [&] {
    El root = column("root");
    if (note) root = std::move(root).child(box("note", 100, 20));
    return std::move(root)
        .child(box("outside", 50, 20).focusable(true))
        .child(box("dialog", 200, 100).modal().child(box("inside", 50, 20).focusable(true)));
  };
  app.show();
  note = false;
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_NE(app.node("note"), nullptr) << "the note plays its exit";
  const std::uint64_t commits = app.rt->commit.count;
  app.settle();
  ASSERT_EQ(app.node("note"), nullptr) << "its exit ended and the frame removed it";
  ASSERT_EQ(app.rt->commit.count, commits) << "no commit came after the removal";

  ASSERT_TRUE(app.rt->modal.mask);
  const std::vector<std::uint8_t>& mask = *app.rt->modal.mask;
  ASSERT_EQ(mask.size(), app.rt->tree.nodes.size());
  EXPECT_EQ(mask[app.index_of("dialog")], 1);
  EXPECT_EQ(mask[app.index_of("inside")], 1);
  EXPECT_EQ(mask[app.index_of("outside")], 0);
  EXPECT_EQ(app.rt->modal.trap_root, app.index_of("dialog"));
}

}  // namespace
}  // namespace tarn
