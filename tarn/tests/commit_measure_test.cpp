#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/history_tree.h"
#include "platform/flexgrid/style.h"
#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/el/text_prepare.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/app_view.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/joined_runs.h"
#include "tarn/runtime/commit/measure.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/placeholder.h"
#include "tarn/runtime/commit/relayout.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/commit/remount.h"
#include "tarn/runtime/commit/settle_runs.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/frame/commit_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tests/scrolled_list.h"
#include "testing/font_folder.h"

namespace tarn::commit {
namespace {

using test::FnView;
using test::scrolled_list;

// A heading and a card whose two texts come out of one memo record, the
// same record on every build.
struct MemoCardView final : AppView {
  El view() override {
    El card = El{}.key("card");
    card.memo = record;
    return El{}.child(el::text("head")).child(std::move(card));
  }
  base::Rc<MemoRecord> record = base::Rc<MemoRecord>::make(
      MemoRecord{El{}.child(el::text("title")).child(El{}.child(el::text("body"))), 5, 5, 1});
};

std::unique_ptr<Runtime> runtime_with_fonts(float width, float height, float scale = 1.0f) {
  return std::make_unique<Runtime>(width, height, scale, 0, test::inter_text_context());
}

const RetainedNode& node_at(const std::vector<RetainedNode>& nodes, std::string_view path) {
  for (const RetainedNode& n : nodes)
    if (n.path == path) return n;
  ADD_FAILURE() << "no node at " << path;
  return nodes.front();
}

TEST(CommitMeasure, HistoryTreeLaysOutToItsCheckPositions) {
  auto rt = runtime_with_fonts(1200, 800);
  const bench::HistoryStyles styles = bench::history_styles();
  const std::vector<std::string> texts = bench::history_texts();
  FnView view([&] { return bench::build_history_tree(styles, texts); });
  CommitOutput out;
  rt->build_and_measure(out, view);
  EXPECT_EQ(out.passes, 1u);
  EXPECT_EQ(view.calls, 1);
  // The frame around the view's root adds one node.
  ASSERT_EQ(out.nodes.size(), bench::kHistoryNodes + 1);
  EXPECT_EQ(out.nodes[0].path, "tarn-frame");

  const RetainedNode& portrait = node_at(out.nodes, "tarn-frame/#0/#1/0/#0");
  EXPECT_EQ(portrait.laid_rect, (std::array<float, 4>{28, 84, 76, 132}));
  const std::string last = std::to_string(bench::kHistoryRows - 1);
  const RetainedNode& button = node_at(out.nodes, "tarn-frame/#0/#1/" + last + "/#4");
  EXPECT_EQ(button.laid_rect, (std::array<float, 4>{1140, 65468, 1172, 65500}));

  // Every text is laid out at its final width, and no id repeats.
  std::vector<std::uint64_t> ids;
  for (const RetainedNode& n : out.nodes) {
    ids.push_back(n.node_id);
    if (n.text) {
      ASSERT_TRUE(n.measured_text) << n.path;
      EXPECT_GT(n.size.x, 0.0f) << n.path;
    }
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// The benchmark tree's texts keep the lengths other engines' copies of the
// tree lay out, and each is its own string, so that text caches see what a
// real history gives them.
TEST(CommitMeasure, HistoryTreeTextsAreDistinctAtTheirDrawnLengths) {
  const std::vector<std::string> texts = bench::history_texts();
  ASSERT_EQ(texts.size(), 2u * bench::kHistoryRows);
  const std::size_t first_ten[] = {32, 21, 12, 36, 28, 37, 30, 21, 36, 39};
  for (std::size_t i = 0; i < std::size(first_ten); ++i)
    EXPECT_EQ(texts[i].size(), first_ten[i]) << texts[i];
  std::size_t chars = 0;
  for (const std::string& t : texts)
    chars += t.size();
  EXPECT_EQ(chars, 42692u);
  std::vector<std::string> sorted = texts;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(CommitMeasure, SecondBuildKeepsIdsAndDiscardGivesPathsBack) {
  auto rt = runtime_with_fonts(400, 300);
  FnView view([] { return El{}.child(el::text("a").key("a")).child(El{}.child(el::text("b"))); });
  CommitOutput first;
  rt->build_and_measure(first, view);
  std::vector<std::pair<std::string, std::uint64_t>> ids;
  for (const RetainedNode& n : first.nodes)
    ids.emplace_back(n.path, n.node_id);
  rt->tree.nodes = std::move(first.nodes);
  rt->layout = std::move(first.store);

  CommitOutput second;
  rt->build_and_measure(second, view);
  ASSERT_EQ(second.nodes.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(second.nodes[i].path, ids[i].first);
    EXPECT_EQ(second.nodes[i].node_id, ids[i].second);
    EXPECT_TRUE(rt->tree.nodes[i].path.empty());
  }
  EXPECT_EQ(second.reuse_pairs.size(), ids.size());

  rt->discard_commit_outcome(std::move(second));
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(rt->tree.nodes[i].path, ids[i].first);
}

// The apply step's part that memo reuse reads in the next commit.
void apply_memo_and_layout(Runtime& rt, CommitOutput& out) {
  record_memo_runs(rt.commit.state.memo, out.nodes, out.memo_runs ? &*out.memo_runs : nullptr,
                   out.reuse_records);
  out.store.end_frame(out.root_slot, [&](std::uint32_t owner, std::uint32_t slot) {
    out.nodes[owner].layout_index = slot;
  });
  rt.tree.nodes = std::move(out.nodes);
  rt.layout = std::move(out.store);
}

// Commits `view` and applies what the memo and the layout keep of it, as
// a frame does, so that the next commit is a second one.
void commit_and_apply(Runtime& rt, AppView& view) {
  CommitOutput first;
  rt.build_and_measure(first, view);
  apply_memo_and_layout(rt, first);
}

// What the second commit of `view` measures, after a first one applied.
CommitOutput second_commit(Runtime& rt, AppView& view) {
  commit_and_apply(rt, view);
  CommitOutput second;
  rt.build_and_measure(second, view);
  return second;
}

// The nodes the first commit of `view` in a fresh runtime of that size
// measures.
std::vector<RetainedNode> first_commit_nodes(AppView& view, float width, float height) {
  auto fresh = runtime_with_fonts(width, height);
  CommitOutput want;
  fresh->build_and_measure(want, view);
  return std::move(want.nodes);
}

// Every node of `got` has the path and the boxes of its node in `want`.
void expect_boxes_of(const std::vector<RetainedNode>& got, const std::vector<RetainedNode>& want,
                     const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const RetainedNode& g = got[i];
    const RetainedNode& w = want[i];
    EXPECT_EQ(g.path, w.path) << what;
    EXPECT_EQ(g.laid_rect, w.laid_rect) << what << " at " << w.path;
    EXPECT_EQ(g.local_pos.x, w.local_pos.x) << what << " at " << w.path;
    EXPECT_EQ(g.local_pos.y, w.local_pos.y) << what << " at " << w.path;
    EXPECT_EQ(g.size.x, w.size.x) << what << " at " << w.path;
    EXPECT_EQ(g.size.y, w.size.y) << what << " at " << w.path;
    EXPECT_EQ(g.insets, w.insets) << what << " at " << w.path;
  }
}

// A tree built again takes its old records' boxes where no layout moves
// them: whatever changed, the second commit's boxes are the ones a first
// commit of the changed tree lays out.
TEST(CommitMeasure, ATreeBuiltAgainHasTheBoxesOfAFirstCommit) {
  const auto box = [](float w) {
    return El{}.width(Dimension::points(w)).height(Dimension::points(10)).padding(2);
  };
  const auto right_to_left = [](El e) {
    e.flags = static_cast<std::uint16_t>(
        e.flags | (static_cast<unsigned>(ElDirection::RightToLeft) << El::kDirectionShift));
    return e;
  };
  struct Case {
    const char* name;
    std::function<El(bool changed)> view;
  };
  const std::vector<Case> cases = {
      {"the same tree",
       [&](bool) { return El{}.child(box(40).child(box(20))).child(el::text("label")); }},
      {"a wider first child moves its sibling",
       [&](bool changed) {
         return El{}.row().child(box(changed ? 80 : 40).child(box(20))).child(box(30));
       }},
      {"the tree turns right to left",
       [&](bool changed) {
         El root = El{}.child(box(40).child(box(20))).child(box(30));
         return changed ? right_to_left(std::move(root)) : root;
       }},
      {"an anchored child loses its anchor",
       [&](bool changed) {
         // The style the anchor sets, so that only the anchor goes.
         const Dimension free = Dimension::automatic();
         El menu = box(30).key("menu").inset(free, free, free, free);
         if (!changed)
           menu = std::move(menu).anchor_to(
               AnchorSpec{.key = "target", .side = AnchorSide::Bottom, .gap = 4});
         return El{}.child(box(40).key("target")).child(std::move(menu));
       }},
      {"a keyed child moves under its sibling",
       [&](bool changed) {
         El a = box(100).key("a");
         El b = box(100).key("b");
         El& parent = changed ? b : a;
         parent = std::move(parent).child(box(20).key("moving"));
         return El{}.row().child(std::move(a)).child(std::move(b));
       }},
  };
  for (const Case& c : cases) {
    auto rt = runtime_with_fonts(400, 300);
    bool changed = false;
    FnView view([&] { return c.view(changed); });
    commit_and_apply(*rt, view);
    changed = true;
    CommitOutput again;
    rt->build_and_measure(again, view);

    expect_boxes_of(again.nodes, first_commit_nodes(view, 400, 300), c.name);
  }
}

TEST(CommitMeasure, AMemoisedCardIsTakenOverLaidOutAgainAndGivenBackWhenDiscarded) {
  auto rt = runtime_with_fonts(400, 300);
  MemoCardView view;
  CommitOutput first;
  rt->build_and_measure(first, view);
  const std::vector<RetainedNode> before = first.nodes;
  apply_memo_and_layout(*rt, first);
  ASSERT_TRUE(rt->commit.state.memo.entries.contains(5));

  CommitOutput second;
  rt->build_and_measure(second, view);
  ASSERT_EQ(second.reuse_records.size(), 1u);
  EXPECT_EQ(second.reuse_records[0].count, 4u);  // the card, its title, the box, its body
  ASSERT_EQ(second.nodes.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(second.nodes[i].node_id, before[i].node_id) << before[i].path;
    EXPECT_EQ(second.nodes[i].path, before[i].path);
    EXPECT_EQ(second.nodes[i].laid_rect, before[i].laid_rect) << before[i].path;
    EXPECT_EQ(second.nodes[i].measured_text.has_value(), before[i].measured_text.has_value());
  }

  rt->discard_commit_outcome(std::move(second));
  ASSERT_EQ(rt->tree.nodes.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(rt->tree.nodes[i].path, before[i].path);
    EXPECT_EQ(rt->tree.nodes[i].taken, 0);
    EXPECT_EQ(rt->tree.nodes[i].laid_rect, before[i].laid_rect);
  }
  // Built again after the discard, the card is taken over once more.
  CommitOutput third;
  rt->build_and_measure(third, view);
  EXPECT_EQ(third.reuse_records.size(), 1u);
}

TEST(CommitMeasure, SettledRunsAreTheTakenRunsTheSceneStillShowsInPlace) {
  auto rt = runtime_with_fonts(400, 300);
  MemoCardView view;
  const CommitOutput second = second_commit(*rt, view);
  ASSERT_EQ(second.reuse_records.size(), 1u);
  const ReuseRecord run = second.reuse_records[0];
  // The scene shows every node of the run where layout put it.
  for (std::uint64_t i = 0; i < run.count; ++i) {
    const RetainedNode& n = second.nodes[run.new_start + i];
    NodeInit init;
    init.frame = Rect{n.local_pos.x, n.local_pos.y, n.size.x, n.size.y};
    rt->motion.scene.insert_node(n.node_id, std::nullopt, init, PresenceRecord{}, 0);
  }
  (void)rt->motion.scene.step();
  const std::uint64_t inner_id = second.nodes[run.new_start + 2].node_id;
  const std::vector<std::uint64_t> none;
  const std::vector<std::uint64_t> inner = {inner_id};
  const auto texts_stand = [](std::uint64_t) { return true; };
  const SettledRun whole{run.new_start, run.old_start, run.count};
  const SettledRun without_root{run.new_start + 1, run.old_start + 1, run.count - 1};

  struct Case {
    const char* what;
    std::function<void(std::vector<RetainedNode>&, SettleRequest&)> change;
    std::vector<SettledRun> want;
  };
  const std::vector<Case> cases = {
      {"all in place", [](auto&, auto&) {}, {whole}},
      {"an id the apply step changes", [&](auto&, auto& r) { r.second_ids = inner; }, {}},
      {"a text that lays out anew",
       [](auto&, auto& r) { r.text_unchanged = [](std::uint64_t) { return false; }; },
       {}},
      {"no text test: every text stands",
       [](auto&, auto& r) { r.text_unchanged = nullptr; },
       {whole}},
      {"a layout rectangle moved a quarter point",
       [&](auto& nodes, auto&) { nodes[run.new_start + 3].laid_rect[1] += 0.25f; },
       {}},
      {"the root's layout rectangle moved a quarter point",
       [&](auto& nodes, auto&) { nodes[run.new_start].laid_rect[1] += 0.25f; },
       {without_root}},
      {"the root placed elsewhere",
       [&](auto& nodes, auto&) { nodes[run.new_start].local_pos.x += 1; },
       {without_root}},
      {"the root placed elsewhere, with a first id list",
       [&](auto& nodes, auto& r) {
         nodes[run.new_start].local_pos.x += 1;
         r.first_ids = inner;
       },
       {}},
  };
  const SettleRecords records{rt->motion, rt->tree, rt->scroll.states};
  // Read from the records, looked up in what the relayout found, and with
  // the records no read-back reached left unread: a read-back reached the
  // records each case moved.
  ASSERT_TRUE(second.visits.has_value());
  RelayoutVisits unreached = *second.visits;
  unreached.read_again.reset();
  const std::array<const char*, 3> roads = {"", " (visits)", " (visits, read-backs)"};
  for (std::size_t road = 0; road < roads.size(); ++road)
    for (const Case& c : cases) {
      std::vector<RetainedNode> nodes = second.nodes;
      RelayoutVisits visits = unreached;
      SettleRequest request{none, none, texts_stand, false, road == 0 ? nullptr : &visits};
      c.change(nodes, request);
      if (road == 2) {
        visits.read_again = ReadBackReach{{}, static_cast<std::uint32_t>(nodes.size())};
        for (std::uint32_t i = 0; i < nodes.size(); ++i)
          if (nodes[i].laid_rect != second.nodes[i].laid_rect)
            visits.read_again->entered.push_back(i);
      }
      EXPECT_EQ(settle_reused_runs(records, rt->tree.nodes, nodes, second.reuse_records, &request),
                c.want)
          << c.what << roads[road];
    }
  EXPECT_TRUE(
      settle_reused_runs(records, rt->tree.nodes, second.nodes, second.reuse_records, nullptr)
          .empty());
}

// A line of memoised rows, each three boxes holding a text; row `changed`
// comes out of a new memo, `width` wide and with `label`. A
// read-back that reaches more than a few nodes in a hundred reads the
// whole list, so the rows are many and a change lies near their end.
struct MemoRowsView final : AppView {
  static constexpr std::size_t kRows = 200;

  El view() override {
    El line = El{}.key("rows");
    for (std::size_t i = 0; i < kRows; ++i) {
      const bool is_changed = changed && *changed == i;
      El row = El{}.key("row" + std::to_string(i))
                   .width(Dimension::points(is_changed ? width : 20.0f))
                   .child(El{}.child(el::text(is_changed ? label : "row")))
                   .child(El{}.child(el::text("a")))
                   .child(El{}.child(el::text("b")));
      if (is_changed && grown) row = std::move(row).child(El{});
      El element = row;
      element.children_list.clear();
      const std::uint64_t id = is_changed ? 1000 + i : 1 + i;
      element.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(row), id, id, 1});
      line = std::move(line).child(std::move(element));
    }
    return line;
  }

  std::optional<std::size_t> changed;
  float width = 20.0f;
  std::string label = "row";
  // The changed row has a box more, after its others.
  bool grown = false;
};

// Two lists of memoised rows side by side, each row a box holding a text.
struct TwoListsView final : AppView {
  static constexpr std::size_t kRows = 3;

  El view() override {
    const auto list = [](std::string key, std::uint64_t first_id) {
      El line = El{}.key(std::move(key)).column();
      for (std::size_t i = 0; i < kRows; ++i) {
        El row = El{}.key("row" + std::to_string(i))
                     .height(Dimension::points(20))
                     .child(El{}.child(el::text("row")));
        El element = row;
        element.children_list.clear();
        const std::uint64_t id = first_id + i;
        element.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(row), id, id, 1});
        line = std::move(line).child(std::move(element));
      }
      return line;
    };
    return El{}.key("lists").child(list("left", 1)).child(list("right", 100));
  }
};

// A carried row's root settles where the scene shows it at its layout place
// less its own list's scroll offset, whichever list the row before it was
// in.
TEST(CommitMeasure, ARunsRootIsShownLessItsOwnParentsScrollOffset) {
  struct Offsets {
    float left = 0.0f;
    float right = 0.0f;
  };
  struct Case {
    const char* what;
    Offsets shown;
    Offsets scrolled;
    bool left_whole = true;
    bool right_whole = true;
  };
  const std::vector<Case> cases = {
      {"neither list scrolled", {}, {}},
      {"each list shown at its own offset", {10, 30}, {10, 30}},
      {"the right list shown at the left one's offset", {10, 10}, {10, 30}, true, false},
      {"the left list shown unscrolled", {0, 30}, {10, 30}, false, true},
  };
  for (const Case& c : cases) {
    auto rt = runtime_with_fonts(400, 300);
    TwoListsView view;
    const CommitOutput second = second_commit(*rt, view);
    const std::vector<ReuseRecord>& runs = second.reuse_records;
    ASSERT_EQ(runs.size(), 2 * TwoListsView::kRows) << c.what;
    const std::uint64_t left = node_at(second.nodes, "tarn-frame/lists/left").node_id;
    const auto in_left = [&](const ReuseRecord& r) {
      return second.nodes[*second.nodes[r.new_start].parent].node_id == left;
    };
    for (const RetainedNode& n : second.nodes) {
      NodeInit init;
      init.frame = Rect{n.local_pos.x, n.local_pos.y, n.size.x, n.size.y};
      rt->motion.scene.insert_node(n.node_id, std::nullopt, init, PresenceRecord{}, 0);
    }
    for (const ReuseRecord& r : runs) {
      const RetainedNode& root = second.nodes[r.new_start];
      const float shown = in_left(r) ? c.shown.left : c.shown.right;
      rt->motion.scene.place_frame(
          root.node_id, Rect{root.local_pos.x, root.local_pos.y - shown, root.size.x, root.size.y});
    }
    (void)rt->motion.scene.step();
    // The lists' scroll states, found by their paths as a window's are.
    const std::uint64_t right = node_at(second.nodes, "tarn-frame/lists/right").node_id;
    rt->tree.path_ids.try_emplace("tarn-frame/lists/left", left);
    rt->tree.path_ids.try_emplace("tarn-frame/lists/right", right);
    rt->scroll.states.state(left).y = c.scrolled.left;
    rt->scroll.states.state(right).y = c.scrolled.right;
    std::vector<SettledRun> want;
    for (const ReuseRecord& r : runs) {
      if (in_left(r) ? c.left_whole : c.right_whole) {
        append_joined(want, SettledRun{r.new_start, r.old_start, r.count});
      } else {
        append_joined(want, SettledRun{r.new_start + 1, r.old_start + 1, r.count - 1});
      }
    }
    const std::vector<std::uint64_t> none;
    const SettleRecords records{rt->motion, rt->tree, rt->scroll.states};
    const SettleRequest request{none, none, nullptr, false, nullptr};
    EXPECT_EQ(settle_reused_runs(records, rt->tree.nodes, second.nodes, runs, &request), want)
        << c.what;
  }
}

// The relayout of a commit that carried its memo runs tells which nodes
// its read-backs reached; every carried node outside that still holds its
// old record's id and boxes, so the settle, which then does not read the
// old records, answers as it does reading them.
TEST(CommitMeasure, CarriedNodesNoReadBackReachedHoldTheirOldBoxes) {
  struct Case {
    const char* what;
    std::size_t row;
    float width;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"a row widens: the rows after it move", MemoRowsView::kRows - 6, 44.0f, "row"},
      {"a row's label changes within its width", MemoRowsView::kRows / 2, 20.0f, "a longer label"},
      {"the last row shrinks", MemoRowsView::kRows - 1, 8.0f, "row"},
  };
  for (const Case& c : cases) {
    auto rt = runtime_with_fonts(400, 2000);
    MemoRowsView view;
    commit_and_apply(*rt, view);
    view.changed = c.row;
    view.width = c.width;
    view.label = c.label;
    CommitOutput second;
    rt->build_and_measure(second, view);
    ASSERT_TRUE(second.visits && second.visits->read_again) << c.what;
    const ReadBackReach& reach = *second.visits->read_again;
    const auto reached = [&](std::uint64_t i) {
      return i >= reach.rest_from || std::ranges::binary_search(reach.entered, i);
    };
    std::size_t unreached = 0;
    for (const ReuseRecord& r : second.reuse_records)
      for (std::uint64_t k = 0; k < r.count; ++k) {
        const RetainedNode& now = second.nodes[r.new_start + k];
        const RetainedNode& before = rt->tree.nodes[r.old_start + k];
        if (reached(r.new_start + k)) continue;
        ++unreached;
        EXPECT_EQ(now.node_id, before.node_id) << c.what << ": " << now.path;
        EXPECT_EQ(now.laid_rect, before.laid_rect) << c.what << ": " << now.path;
      }
    EXPECT_GT(unreached, 0u) << c.what << ": every carried node was reached";

    for (const RetainedNode& n : second.nodes) {
      NodeInit init;
      init.frame = Rect{n.local_pos.x, n.local_pos.y, n.size.x, n.size.y};
      rt->motion.scene.insert_node(n.node_id, std::nullopt, init, PresenceRecord{}, 0);
    }
    (void)rt->motion.scene.step();
    RelayoutVisits unread = *second.visits;
    unread.read_again.reset();
    const std::vector<std::uint64_t> none;
    const auto texts_stand = [](std::uint64_t) { return true; };
    const SettleRecords records{rt->motion, rt->tree, rt->scroll.states};
    const SettleRequest reading{none, none, texts_stand, false, &unread};
    const SettleRequest trusting{none, none, texts_stand, false, &*second.visits};
    const std::vector<SettledRun> read =
        settle_reused_runs(records, rt->tree.nodes, second.nodes, second.reuse_records, &reading);
    EXPECT_FALSE(read.empty()) << c.what;
    EXPECT_EQ(
        settle_reused_runs(records, rt->tree.nodes, second.nodes, second.reuse_records, &trusting),
        read)
        << c.what;
  }
}

// The rows of a list are runs whose ids follow on from one row to the
// next, and the scene and the relayout's lists are asked about all their
// nodes at once: a node with a write waiting on it since the scene's last
// pass, or one a read-back moved, keeps its row from settling, or the rest
// of it when it is the row's root, and every other row settles as it would
// alone. So does a row whose own run is not taken over in place, though
// the ids of its records follow on.
TEST(CommitMeasure, RowsWhoseIdsFollowOnSettleAroundANodeAWriteWaitsOn) {
  enum class Change : std::uint8_t {
    None,
    Written,
    Moved,
    ShownElsewhere,
    NewPaths,
    BeyondOldList
  };
  struct Case {
    const char* what;
    Change change = Change::None;
    std::size_t row = 0;   // the row holding the changed node
    std::uint64_t at = 0;  // the node's place in its row
  };
  const std::vector<Case> cases = {
      {"nothing changed"},
      {"the first row's root written", Change::Written, 0, 0},
      {"a node inside a middle row written", Change::Written, MemoRowsView::kRows / 2, 3},
      {"the last node of the last row written", Change::Written, MemoRowsView::kRows - 1, 6},
      {"a middle row's root moved by a read-back", Change::Moved, MemoRowsView::kRows / 2, 0},
      {"a node inside a middle row moved by a read-back", Change::Moved, MemoRowsView::kRows / 2,
       3},
      {"a middle row's root shown elsewhere", Change::ShownElsewhere, MemoRowsView::kRows / 2, 0},
      {"a middle row carried to new paths", Change::NewPaths, MemoRowsView::kRows / 2},
      {"a middle row taken from beyond the old list", Change::BeyondOldList,
       MemoRowsView::kRows / 2},
      {"the last row carried to new paths", Change::NewPaths, MemoRowsView::kRows - 1},
  };
  const std::array<const char*, 3> roads = {"", " (visits, read-backs)",
                                            " (visits, read-backs, no text test)"};
  for (const Case& c : cases)
    for (std::size_t road = 0; road < roads.size(); ++road) {
      auto rt = runtime_with_fonts(400, 2000);
      MemoRowsView view;
      CommitOutput second = second_commit(*rt, view);
      std::vector<ReuseRecord> runs = second.reuse_records;
      ASSERT_EQ(runs.size(), MemoRowsView::kRows);
      for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
        ASSERT_TRUE(runs[k].ids_follow);
        ASSERT_EQ(runs[k + 1].new_start, runs[k].new_start + runs[k].count);
        ASSERT_EQ(second.nodes[runs[k + 1].new_start].node_id,
                  second.nodes[runs[k].new_start].node_id + runs[k].count)
            << "the ids follow on from row to row";
      }
      ASSERT_EQ(runs.back().count, 7u);
      ASSERT_TRUE(second.visits && second.visits->read_again);
      for (const RetainedNode& n : second.nodes) {
        NodeInit init;
        init.frame = Rect{n.local_pos.x, n.local_pos.y, n.size.x, n.size.y};
        rt->motion.scene.insert_node(n.node_id, std::nullopt, init, PresenceRecord{}, 0);
      }
      std::vector<RetainedNode> nodes = second.nodes;
      RelayoutVisits visits = *second.visits;
      const auto index = static_cast<std::uint32_t>(runs[c.row].new_start + c.at);
      if (c.change == Change::ShownElsewhere) {
        const RetainedNode& n = nodes[index];
        rt->motion.scene.place_frame(n.node_id,
                                     Rect{n.local_pos.x + 5, n.local_pos.y, n.size.x, n.size.y});
      }
      (void)rt->motion.scene.step();
      if (c.change == Change::Written) {
        rt->motion.scene.set_scalar(nodes[index].node_id, prop::kOpacity, ValueKind::Fraction,
                                    0.5f);
      } else if (c.change == Change::Moved) {
        nodes[index].laid_rect[1] += 0.25f;
        std::vector<std::uint32_t>& entered = visits.read_again->entered;
        entered.insert(std::ranges::lower_bound(entered, index), index);
      } else if (c.change == Change::NewPaths) {
        runs[c.row].path_unchanged = 0;
      } else if (c.change == Change::BeyondOldList) {
        runs[c.row].old_start = rt->tree.nodes.size();
      }
      const bool row_left_out = c.change == Change::NewPaths || c.change == Change::BeyondOldList;
      std::vector<SettledRun> want;
      for (std::size_t k = 0; k < runs.size(); ++k) {
        const ReuseRecord& r = runs[k];
        if (c.change == Change::None || c.row != k) {
          append_joined(want, SettledRun{r.new_start, r.old_start, r.count});
        } else if (c.at == 0 && !row_left_out) {
          append_joined(want, SettledRun{r.new_start + 1, r.old_start + 1, r.count - 1});
        }
      }
      const std::vector<std::uint64_t> none;
      const SettleRecords records{rt->motion, rt->tree, rt->scroll.states};
      std::function<bool(std::uint64_t)> text_unchanged;
      if (road < 2) text_unchanged = [](std::uint64_t) { return true; };
      const SettleRequest request{none, none, text_unchanged, false, road == 0 ? nullptr : &visits};
      EXPECT_EQ(settle_reused_runs(records, rt->tree.nodes, nodes, runs, &request), want)
          << c.what << roads[road];
    }
}

// Memoised rows, each a box holding a text, side by side in a line of
// fixed size, which stands between a heading and a footer. Row `widened` comes out of a new memo,
// 44 points wide rather than 20.
struct LineOfRowsView final : AppView {
  static constexpr std::size_t kRows = 100;

  El view() override {
    El line =
        El{}.key("rows").width(Dimension::points(3000)).height(Dimension::points(40)).gap(gap, 0);
    for (std::size_t i = 0; i < kRows; ++i) {
      const bool wide = widened == i;
      El row = El{}.key("row" + std::to_string(i))
                   .width(Dimension::points(wide ? 44.0f : 20.0f))
                   .child(El{}.child(el::text("row")));
      El element = row;
      element.children_list.clear();
      const std::uint64_t id = wide ? 1000 + i : 1 + i;
      element.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(row), id, id, 1});
      line = std::move(line).child(std::move(element));
    }
    return El{}
        .column()
        .child(El{}.height(Dimension::points(heading)))
        .child(std::move(line))
        .child(El{}.height(Dimension::points(footer)));
  }

  std::optional<std::size_t> widened;
  float heading = 10.0f;
  float footer = 10.0f;
  float gap = 0.0f;
};

// The view's outcome measured over the runtime's tree, after one measured
// and thrown away where `thrown_away_first`.
CommitOutput measure_again(Runtime& rt, AppView& view, bool thrown_away_first) {
  if (thrown_away_first) {
    CommitOutput thrown;
    rt.build_and_measure(thrown, view);
    rt.discard_commit_outcome(std::move(thrown));
  }
  CommitOutput out;
  rt.build_and_measure(out, view);
  return out;
}

// Carried rows hang from a line that takes its old record's boxes over,
// so the read-back reads again only the rows a layout moved, and every
// box comes out as a first commit of the same tree lays it out. That
// holds too after an outcome thrown away laid the same change out: its
// layout marked the boxes it wrote, so the next layout, which lists only
// the boxes it is first to write, does not list them, and the nodes they
// belong to, carried or flattened afresh, are read again.
TEST(CommitMeasure, CarriedRowsBelowAHeldLineAreReadOnlyWhereALayoutMovedThem) {
  enum class Entered { None, Some, All };  // of the carried rows, by the read-back
  struct Case {
    const char* what;
    std::function<void(LineOfRowsView&)> change;
    bool thrown_away_first;
    Entered entered;
  };
  const auto widen = [](LineOfRowsView& v) { v.widened = LineOfRowsView::kRows - 6; };
  const auto spread = [](LineOfRowsView& v) { v.gap = 2.0f; };
  const auto grow_footer = [](LineOfRowsView& v) { v.footer = 30.0f; };
  const std::vector<Case> cases = {
      {"nothing changes", [](LineOfRowsView&) {}, false, Entered::None},
      {"a row widens: the rows after it move", widen, false, Entered::Some},
      {"the line's gap grows: every row but the first moves, and the whole list is read", spread,
       false, Entered::All},
      {"the heading grows: the line and every row move",
       [](LineOfRowsView& v) { v.heading = 30.0f; }, false, Entered::All},
      {"the footer grows, as a thrown-away outcome laid out", grow_footer, true, Entered::None},
      {"a row widens, as a thrown-away outcome laid out", widen, true, Entered::All},
      {"the line's gap grows, as a thrown-away outcome laid out", spread, true, Entered::All},
  };
  for (const Case& c : cases) {
    auto rt = runtime_with_fonts(4000, 300);
    LineOfRowsView view;
    CommitOutput first;
    rt->build_and_measure(first, view);
    apply_memo_and_layout(*rt, first);
    // The report of the texts laid out, which the apply keeps, tells the
    // next commit that no layout ran since the store's frame ended.
    rt->commit.laid_texts = first.visits->laid;
    c.change(view);
    const CommitOutput again = measure_again(*rt, view, c.thrown_away_first);

    expect_boxes_of(again.nodes, first_commit_nodes(view, 4000, 300), c.what);

    ASSERT_TRUE(again.visits && again.visits->read_again) << c.what;
    const ReadBackReach& reach = *again.visits->read_again;
    std::size_t entered = 0;
    for (const ReuseRecord& r : again.reuse_records)
      if (r.new_start >= reach.rest_from || std::ranges::binary_search(reach.entered, r.new_start))
        ++entered;
    const std::size_t carried = again.reuse_records.size();
    ASSERT_GE(carried, LineOfRowsView::kRows - 1) << c.what;
    const Entered got = entered == 0         ? Entered::None
                        : entered == carried ? Entered::All
                                             : Entered::Some;
    EXPECT_EQ(got, c.entered) << c.what << ": " << entered << " of " << carried;
  }
}

// A first build's flatten notes each node for the steps after the layout
// as it makes it: the lists are those the pass over the list finds.
TEST(CommitMeasure, AFirstBuildNotesTheVisitsAsItFlattens) {
  auto rt = runtime_with_fonts(400, 300);
  FnView view([] {
    const auto box = [](float w) {
      return El{}.width(Dimension::points(w)).height(Dimension::points(10));
    };
    const Dimension free = Dimension::automatic();
    El menu = box(30)
                  .key("menu")
                  .inset(free, free, free, free)
                  .anchor_to(AnchorSpec{.key = "target", .side = AnchorSide::Bottom, .gap = 4});
    return El{}
        .child(box(40).key("target").child(el::text("label")))
        .child(std::move(menu))
        .child(el::text("after"));
  });
  CommitOutput first;
  rt->build_and_measure(first, view);
  ASSERT_TRUE(first.visits.has_value());
  const ListVisits read = find_list_visits(first.nodes);
  EXPECT_GE(read.texts.size(), 2u);
  EXPECT_GE(read.placed_after_layout.size(), 1u);
  EXPECT_EQ(first.visits->texts, read.texts);
  EXPECT_EQ(first.visits->placed_after_layout, read.placed_after_layout);
}

// A commit that carries its memo runs takes what their entries kept of
// them rather than read their records: the relayout's pass finds the lists
// that reading finds, and the settle, told which runs' ids follow one
// another, answers as it does reading the ids.
TEST(CommitMeasure, CarriedRunsAreTakenAsTheirRecordsTellThem) {
  auto rt = runtime_with_fonts(400, 2000);
  MemoRowsView view;
  commit_and_apply(*rt, view);
  // Flattened anew, the row's new box takes an id after every other.
  view.changed = MemoRowsView::kRows / 2;
  view.grown = true;
  CommitOutput second;
  rt->build_and_measure(second, view);
  apply_memo_and_layout(*rt, second);
  CommitOutput third;
  rt->build_and_measure(third, view);
  ASSERT_EQ(third.reuse_records.size(), MemoRowsView::kRows);

  std::size_t apart = 0;
  for (const ReuseRecord& r : third.reuse_records) {
    bool follow = true;
    for (std::uint64_t k = 0; k < r.count; ++k)
      follow =
          follow && third.nodes[r.new_start + k].node_id == third.nodes[r.new_start].node_id + k;
    EXPECT_EQ(r.ids_follow, follow) << third.nodes[r.new_start].path;
    apart += follow ? 0 : 1;
  }
  EXPECT_EQ(apart, 1u);
  ASSERT_TRUE(third.visits.has_value());
  const ListVisits read = find_list_visits(third.nodes);
  EXPECT_EQ(third.visits->texts, read.texts);
  EXPECT_EQ(third.visits->placed_after_layout, read.placed_after_layout);

  // The scene lacks the second record of one run and the last of another.
  const ReuseRecord& short_at_start = third.reuse_records[3];
  const ReuseRecord& short_at_end = third.reuse_records[7];
  const std::array<std::uint64_t, 2> missing = {short_at_start.new_start + 1,
                                                short_at_end.new_start + short_at_end.count - 1};
  for (std::uint64_t i = 0; i < third.nodes.size(); ++i) {
    if (std::ranges::find(missing, i) != missing.end()) continue;
    const RetainedNode& n = third.nodes[i];
    NodeInit init;
    init.frame = Rect{n.local_pos.x, n.local_pos.y, n.size.x, n.size.y};
    rt->motion.scene.insert_node(n.node_id, std::nullopt, init, PresenceRecord{}, 0);
  }
  (void)rt->motion.scene.step();
  std::vector<ReuseRecord> unknown = third.reuse_records;
  for (ReuseRecord& r : unknown)
    r.ids_follow = false;
  const std::vector<std::uint64_t> none;
  const auto texts_stand = [](std::uint64_t) { return true; };
  const SettleRecords records{rt->motion, rt->tree, rt->scroll.states};
  const SettleRequest request{none, none, texts_stand, false, &*third.visits};
  const std::vector<SettledRun> settled =
      settle_reused_runs(records, rt->tree.nodes, third.nodes, third.reuse_records, &request);
  EXPECT_EQ(settle_reused_runs(records, rt->tree.nodes, third.nodes, unknown, &request), settled);
  EXPECT_FALSE(settled.empty());
  for (const SettledRun& run : settled)
    for (const std::uint64_t i : missing)
      EXPECT_FALSE(i >= run.new_start && i < run.new_start + run.count) << i;
}

// Whether the placeholder holds what a carry would leave of `record`.
bool fills_as(const RetainedNode& placeholder, const RetainedNode& record) {
  RetainedNode fresh;
  fill_placeholder(fresh, record);
  const RetainedNode& p = placeholder;
  return p.taken == fresh.taken && p.parent == fresh.parent && p.node_id == fresh.node_id &&
         p.layout_index == fresh.layout_index && p.laid_rect == fresh.laid_rect &&
         p.local_pos == fresh.local_pos && p.size == fresh.size && p.insets == fresh.insets &&
         p.reversed_x == fresh.reversed_x && p.spring_duration == fresh.spring_duration &&
         p.spring_bounce == fresh.spring_bounce && p.rtl == fresh.rtl &&
         p.direction_set == fresh.direction_set;
}

// Runs that stay where they stood frame after frame leave their
// placeholders in the spare list, where the next stay need not write them
// again; whatever moved the records meanwhile, each placeholder a commit
// leaves holds what a carry of the record at its index at the frame's
// start would have left, and the tree is the one a first frame lays out.
TEST(CommitMeasure, PlaceholdersAStayDoesNotWriteHoldWhatAFillWould) {
  // The heading's height, the first row shown, and whether the heading
  // shows a row's inner memo in place of its box.
  struct Shown {
    float head = 20.0f;
    std::size_t first_row = 1;
    bool inner_in_heading = false;
  };
  struct Case {
    const char* what;
    std::function<void(Shown&)> change;
  };
  const Case cases[] = {
      {"nothing moves", [](Shown&) {}},
      {"the heading grows: every row moves", [](Shown& s) { s.head = 44.0f; }},
      {"a row comes in at the top: every run moves down", [](Shown& s) { s.first_row = 0; }},
      // Its records go over to the heading's paths from inside a row that
      // stayed over them, which is then flattened again.
      {"the heading shows a row's inner memo", [](Shown& s) { s.inner_in_heading = true; }},
  };
  const auto memoised = [](El e, std::uint64_t id) {
    El element = e;
    element.children_list.clear();
    element.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(e), id, id, 1});
    return element;
  };
  const auto laid_out = [](const std::vector<RetainedNode>& nodes) {
    std::vector<std::string> out;
    for (const RetainedNode& n : nodes)
      out.push_back(std::string(n.path) + " " + std::to_string(n.laid_rect[1]) + " " +
                    std::to_string(n.laid_rect[3]));
    return out;
  };
  for (const Case& c : cases) {
    auto rt = runtime_with_fonts(400, 2000);
    struct App {
    } app;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
    // Rows of seven nodes: a read-back that enters more than one node in
    // four reads the whole list.
    const auto box = [](float height) {
      return El{}.width(Dimension::points(30.0f)).height(Dimension::points(height));
    };
    std::vector<El> rows;
    std::vector<El> inner;
    for (std::uint64_t i = 0; i < 40; ++i) {
      inner.push_back(memoised(El{}.child(box(8.0f + static_cast<float>(i % 3))), 100 + i));
      El row = El{}.key("row" + std::to_string(i))
                   .child(box(12.0f))
                   .child(box(4.0f))
                   .child(box(6.0f))
                   .child(box(2.0f))
                   .child(El(inner.back()));
      rows.push_back(memoised(std::move(row), i + 1));
    }
    Shown shown;
    hooks.on_view = [&] {
      // Of two nodes either way, so that the rows stand at their indexes.
      El heading = shown.inner_in_heading ? El(inner[3])
                                          : El{}.width(Dimension::points(shown.head))
                                                .height(Dimension::points(shown.head))
                                                .child(El{});
      El root = El{}.child(std::move(heading));
      for (std::size_t i = shown.first_row; i < rows.size(); ++i)
        root = std::move(root).child(El(rows[i]));
      return root;
    };
    const auto first_frame = [&] {
      auto fresh = runtime_with_fonts(400, 2000);
      fresh->commit.dirty = 1;
      fresh->run_frame(hooks, 0.0, 1.0 / 60.0);
      return laid_out(fresh->tree.nodes);
    };
    const auto frame = [&](const char* step) {
      const std::vector<RetainedNode> before = rt->tree.nodes;
      rt->commit.dirty = 1;
      rt->run_frame(hooks, 0.0, 1.0 / 60.0);
      std::size_t placeholders = 0;
      const std::vector<RetainedNode>& spare = rt->tree.spare_nodes;
      for (std::size_t i = 0; i < std::min(spare.size(), before.size()); ++i) {
        if (spare[i].taken == 0) continue;
        ++placeholders;
        EXPECT_TRUE(fills_as(spare[i], before[i])) << c.what << ", " << step << ": " << i;
      }
      return placeholders;
    };
    frame("the first frame");
    for (const char* step : {"the second frame", "the third frame"})
      EXPECT_GT(frame(step), 0u) << c.what << ", " << step << ": no run was carried";
    EXPECT_FALSE(rt->commit.state.placeholders.held.runs.empty())
        << c.what << ": no run stayed unmoved";
    c.change(shown);
    for (const char* step : {"the changed frame", "the frame after it", "a steady frame"}) {
      EXPECT_GT(frame(step), 0u) << c.what << ", " << step << ": no run was carried";
      EXPECT_EQ(laid_out(rt->tree.nodes), first_frame()) << c.what << ", " << step;
    }
  }
}

TEST(CommitRelayout, ANewWindowSizeLaysTheRetainedTreeOutWithoutTheView) {
  auto rt = runtime_with_fonts(400, 300);
  FnView view([] {
    return El{}
        .width(Dimension::percent(1.0f))
        .child(El{}.key("bar").width(Dimension::percent(0.5f)).height(Dimension::points(10)))
        .child(el::text("label").key("label"));
  });
  CommitOutput none;
  EXPECT_EQ(relayout(relayout_records(*rt), none), RelayoutAnswer::NotApplicable);

  CommitOutput first;
  rt->build_and_measure(first, view);
  rt->tree.nodes = std::move(first.nodes);
  rt->layout = std::move(first.store);
  EXPECT_FLOAT_EQ(node_at(rt->tree.nodes, "tarn-frame/#0/bar").size.x, 200.0f);

  rt->set_window_metrics(800, 300, 1.0f);
  CommitOutput relaid;
  ASSERT_EQ(commit::relayout(relayout_records(*rt), relaid), RelayoutAnswer::Relaid);
  EXPECT_EQ(view.calls, 1);
  ASSERT_EQ(relaid.nodes.size(), rt->tree.nodes.size());
  for (std::size_t i = 0; i < relaid.nodes.size(); ++i)
    EXPECT_EQ(relaid.nodes[i].node_id, rt->tree.nodes[i].node_id);
  EXPECT_FLOAT_EQ(node_at(relaid.nodes, "tarn-frame/#0/bar").size.x, 400.0f);
  EXPECT_TRUE(node_at(relaid.nodes, "tarn-frame/#0/label").measured_text);
}

TEST(CommitMeasure, PassPhases) {
  EXPECT_EQ(phase_of_pass(1), MeasurePhase::First);
  EXPECT_EQ(phase_of_pass(2), MeasurePhase::Settling);
  EXPECT_EQ(phase_of_pass(8), MeasurePhase::Settling);
  EXPECT_EQ(phase_of_pass(9), MeasurePhase::Final);
  EXPECT_EQ(phase_of_pass(40), MeasurePhase::Final);
}

TEST(CommitMeasure, KeyWarningsAreKeptWhenAsked) {
  auto rt = runtime_with_fonts(400, 300);
  FnView view([] { return El{}.child(El{}.key("k")).child(El{}.key("k")); });
  CommitCx cx(rt->commit.state);
  rt->build_context(cx.build, view);
  cx.warnings.emplace(std::vector<std::string>{"stale"});
  MeasuredView measured = measure(std::move(cx), rt->texts.text, 0);
  ASSERT_TRUE(measured.warnings);
  ASSERT_EQ(measured.warnings->size(), 1u);
  EXPECT_NE(measured.warnings->front().find("under \"tarn-frame/#0\""), std::string::npos);
  EXPECT_EQ(measured.nodes.back().path, "tarn-frame/#0/k#dup1");
}

// A node list and store of a root holding the given children, flattened
// the way the commit does, for the relayout cases.
struct Laid {
  std::unique_ptr<Runtime> rt;
  CommitOutput out;
};

Laid lay_out(El root, float width, float height) {
  Laid l;
  l.rt = runtime_with_fonts(width, height);
  FnView view([&] { return root; });
  l.rt->build_and_measure(l.out, view);
  return l;
}

void relayout(Laid& l) {
  relayout_root({l.rt->metrics.logical_width, l.rt->metrics.logical_height, 1.0f, false},
                *l.rt->texts.text, l.out.store, l.out.root_slot, l.out.nodes);
}

TEST(RelayoutRoot, AspectFitShrinksToTheLargestBoxOfItsAspect) {
  struct Case {
    float width, height;
    float want_width, want_height;
  };
  const std::vector<Case> cases = {{1000, 300, 1600.0f / 3.0f, 300}, {400, 600, 400, 225}};
  for (const Case& c : cases) {
    El box = El{}.key("fit").width(Dimension::points(c.width)).height(Dimension::points(c.height));
    Laid l = lay_out(El{}.child(std::move(box)), 1200, 800);
    RetainedNode& fit = l.out.nodes[2];
    ASSERT_EQ(fit.key, "fit");
    SemanticRecord record;
    record.alternate = AlternateStyle{l.out.store.node(fit.layout_index).style, 16.0f / 9.0f};
    fit.semantic_record = base::Rc<SemanticRecord>::make(std::move(record));
    relayout(l);
    EXPECT_NEAR(fit.size.x, c.want_width, 0.01f) << c.width;
    EXPECT_NEAR(fit.size.y, c.want_height, 0.01f) << c.width;
  }
}

TEST(RelayoutRoot, AnchoredMenuFittingNeitherSideGetsTheLargerSide) {
  struct Case {
    float menu_height;
    std::optional<float> want_max;
  };
  // Window 600 high, anchor 500 to 530, gap 4, below: 58 after, 488 before.
  const std::vector<Case> cases = {{300, std::nullopt}, {520, 487.0f}};
  for (const Case& c : cases) {
    El anchor = El{}.key("anchor").height(Dimension::points(30)).width(Dimension::points(50));
    anchor = std::move(anchor).inset(Dimension::points(0), Dimension::automatic(),
                                     Dimension::points(500), Dimension::automatic());
    El menu =
        El{}.key("menu").height(Dimension::points(c.menu_height)).width(Dimension::points(80));
    Laid l = lay_out(El{}.child(std::move(anchor)).child(std::move(menu)), 800, 600);
    RetainedNode& m = l.out.nodes[3];
    ASSERT_EQ(m.key, "menu");
    Extras extras;
    extras.anchor = AnchorSpec{"anchor", AnchorSide::Bottom, 0, 4.0f, 1};
    m.extras = base::Rc<Extras>::make(std::move(extras));
    relayout(l);
    const flexgrid::FullStyle style = unpack_layout_style(l.out.store.node(m.layout_index).style);
    if (c.want_max) {
      EXPECT_EQ(style.max_size.height, flexgrid::Length::points(*c.want_max));
      EXPECT_FLOAT_EQ(m.size.y, *c.want_max);
    } else {
      EXPECT_TRUE(style.max_size.height.is_auto());
      EXPECT_FLOAT_EQ(m.size.y, c.menu_height);
    }
  }
}

TEST(RelayoutRoot, AnAnchorLaterInTheListOrMissingIsLeftAlone) {
  El menu = El{}.key("menu").height(Dimension::points(900)).width(Dimension::points(80));
  El anchor = El{}.key("anchor").height(Dimension::points(30));
  Laid l = lay_out(El{}.child(std::move(menu)).child(std::move(anchor)), 800, 600);
  for (const char* key : {"anchor", "nowhere"}) {
    Extras extras;
    extras.anchor = AnchorSpec{key, AnchorSide::Bottom, 0, 4.0f, 1};
    l.out.nodes[2].extras = base::Rc<Extras>::make(std::move(extras));
    relayout(l);
    EXPECT_TRUE(unpack_layout_style(l.out.store.node(l.out.nodes[2].layout_index).style)
                    .max_size.height.is_auto());
  }
}

// A run's shape lists the records the relayout visits; a run whose visits
// are all plain texts is taken as texts without its records being read,
// and any run finds through its shape the lists reading the list finds.
TEST(RelayoutRoot, ARunsShapeFindsTheVisitsReadingFinds) {
  enum class Kind { Plain, Text, AnchoredText, FittedText };
  const auto record = [](Kind kind) {
    RetainedNode n;
    if (kind != Kind::Plain) n.text = base::Rc<TextSpec>::make();
    if (kind == Kind::AnchoredText) {
      Extras extras;
      extras.anchor = AnchorSpec{"elsewhere", AnchorSide::Bottom, 0, 4.0f, 1};
      n.extras = base::Rc<Extras>::make(std::move(extras));
    }
    if (kind == Kind::FittedText) {
      SemanticRecord fitted;
      fitted.alternate = AlternateStyle{PackedStyle{}, 2.0f};
      n.semantic_record = base::Rc<SemanticRecord>::make(std::move(fitted));
    }
    return n;
  };
  // A run of `size` records, plain but for those `at` names.
  const auto long_run = [](std::size_t size, std::vector<std::pair<std::uint32_t, Kind>> at) {
    std::vector<Kind> run(size, Kind::Plain);
    for (const auto& [k, kind] : at)
      run[k] = kind;
    return run;
  };
  struct Case {
    const char* what;
    std::vector<Kind> run;
    std::vector<std::uint32_t> visited;
    bool texts_only;
  } cases[] = {
      {"no visit", {Kind::Plain, Kind::Plain}, {}, true},
      {"plain texts", {Kind::Plain, Kind::Text, Kind::Plain, Kind::Text}, {1, 3}, true},
      {"an anchored text", {Kind::Text, Kind::AnchoredText}, {0, 1}, false},
      {"an aspect-fitted text", {Kind::FittedText, Kind::Plain, Kind::Text}, {0, 2}, false},
      {"texts either side of a word's end",
       long_run(40, {{30, Kind::Text}, {31, Kind::Text}}),
       {30, 31},
       true},
      {"a text past a word of offsets",
       long_run(70, {{1, Kind::Text}, {66, Kind::Text}}),
       {1, 66},
       true},
      {"an anchored text past a word of offsets",
       long_run(70, {{1, Kind::Text}, {66, Kind::AnchoredText}}),
       {1, 66},
       false},
  };
  for (const Case& c : cases) {
    // The run sits between a root and a text after it.
    std::vector<RetainedNode> nodes;
    nodes.push_back(record(Kind::Plain));
    for (const Kind kind : c.run)
      nodes.push_back(record(kind));
    nodes.push_back(record(Kind::Text));
    const RunShape shape = run_shape(std::span(nodes).subspan(1, c.run.size()));
    EXPECT_EQ(shape.visited, c.visited) << c.what;
    EXPECT_EQ(shape.texts_only, c.texts_only) << c.what;
    const CarriedRun carried(1, c.run.size(), &shape);
    const ListVisits read = find_list_visits(nodes);
    const ListVisits shaped = find_list_visits(nodes, std::span(&carried, 1));
    EXPECT_EQ(shaped.texts, read.texts) << c.what;
    EXPECT_EQ(shaped.anchored, read.anchored) << c.what;
    EXPECT_EQ(shaped.side_limited, read.side_limited) << c.what;
    EXPECT_EQ(shaped.aspect_fitted, read.aspect_fitted) << c.what;
    EXPECT_EQ(shaped.placed_after_layout, read.placed_after_layout) << c.what;
  }
}

TEST(CommitText, ALabelMeasuredAtThreeWidthsAndPaintedIsShapedOnce) {
  auto rt = runtime_with_fonts(400, 300);
  FnView view(
      [] { return El{}.child(el::text("Recording saved to the clips folder").key("label")); });
  const std::uint32_t before = rt->texts.text->shaped_count();
  CommitOutput out;
  rt->build_and_measure(out, view);
  const RetainedNode& label = node_at(out.nodes, "tarn-frame/#0/label");
  ASSERT_TRUE(label.measured_text);
  const TextSpec& spec = **label.text;
  (void)rt->texts.text->shaped_text(spec.text, 0, shaping_style(spec), 1.0f);
  EXPECT_EQ(rt->texts.text->shaped_count() - before, 1u);
}

// A text whose node declares what its old node did, at the same width,
// scale and fonts, keeps the layout its old node had; a change of any of
// them lays it out again. The layout cache is emptied before each commit,
// so that only a layout laid out again is shaped.
TEST(CommitText, AnUnchangedTextKeepsItsLayoutUntilItsTextWidthOrFontsChange) {
  auto rt = runtime_with_fonts(400, 300);
  std::string shown = "Recording saved to the clips folder";
  float width = 200.0f;
  FnView view([&] {
    El box;
    box.style.set_width(Dimension::points(width));
    return El{}.child(std::move(box).child(el::text(shown).key("label")));
  });
  const auto commit = [&] {
    CommitOutput out;
    rt->build_and_measure(out, view);
    rt->tree.nodes = std::move(out.nodes);
    rt->layout = std::move(out.store);
  };
  const auto label_layout = [&] {
    const RetainedNode& label = node_at(rt->tree.nodes, "tarn-frame/#0/#0/label");
    return std::get<TextLayout>(*label.measured_text).get();
  };
  struct Case {
    const char* change;
    std::function<void()> make;
    bool laid_out_again;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"the text", [&] { shown += "!"; }, true},
      {"the width", [&] { width = 150.0f; }, true},
      {"the fonts", [&] { rt->texts.text->clear_layout_caches(); }, true},
      {"nothing again", [] {}, false},
  };
  commit();
  for (const Case& c : cases) {
    const auto* before = label_layout();
    for (int generation = 0; generation < 3; ++generation)
      rt->texts.text->trim_caches();
    rt->texts.text->trim_idle_caches();
    ASSERT_TRUE(rt->texts.text->cached_layouts().empty()) << c.change;
    const std::uint32_t shaped = rt->texts.text->shaped_count();
    c.make();
    commit();
    EXPECT_EQ(label_layout() != before, c.laid_out_again) << c.change;
    EXPECT_EQ(rt->texts.text->shaped_count() != shaped, c.laid_out_again) << c.change;
  }
}

// Runs moved out of the old list left placeholders, which hold no text:
// passed over, they leave every new node with what it gets when every old
// node is read, and the texts around them still get their layouts.
TEST(CommitText, OldNodesOfMovedRunsArePassedOverAsTheyHoldNoText) {
  auto rt = runtime_with_fonts(400, 300);
  const std::vector<std::string> keys = {"a", "b", "c", "d", "e"};
  FnView view([&] {
    El column;
    for (const std::string& key : keys)
      column = std::move(column).child(el::text("text " + key).key(key));
    return column;
  });
  CommitOutput out;
  rt->build_and_measure(out, view);
  const std::vector<RetainedNode> laid = out.nodes;
  const auto at = [&](std::string_view key) -> std::uint64_t {
    const auto found =
        std::ranges::find_if(laid, [&](const RetainedNode& n) { return n.key == key; });
    return static_cast<std::uint64_t>(found - laid.begin());
  };
  const auto run = [](std::uint64_t start, std::uint64_t count, RunCarry carry) {
    return ReuseRecord{.new_start = start, .old_start = start, .count = count, .carry = carry};
  };
  struct Case {
    const char* name;
    std::vector<ReuseRecord> runs;
  };
  const std::vector<Case> cases = {
      {"one moved run", {run(at("b"), 2, RunCarry::Moved)}},
      {"two moved runs, the later first",
       {run(at("d"), 1, RunCarry::Moved), run(at("a"), 1, RunCarry::Moved)}},
      {"a moved run past the list's end", {run(at("e"), 5, RunCarry::Moved)}},
      {"a copied run, whose old nodes stay", {run(at("b"), 2, RunCarry::Copied)}},
      {"moved runs side by side",
       {run(at("a"), 1, RunCarry::Moved), run(at("b"), 1, RunCarry::Moved),
        run(at("c"), 1, RunCarry::Moved)}},
      {"a copied run beside a moved one",
       {run(at("b"), 1, RunCarry::Moved), run(at("c"), 1, RunCarry::Copied),
        run(at("d"), 1, RunCarry::Moved)}},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> old = laid;
    std::size_t vacated = 0;
    for (const ReuseRecord& r : c.runs) {
      if (r.carry != RunCarry::Moved) continue;
      for (std::uint64_t i = r.old_start;
           i < std::min<std::uint64_t>(r.old_start + r.count, old.size()); ++i) {
        if (old[i].text) ++vacated;
        RetainedNode placeholder;
        fill_placeholder(placeholder, old[i]);
        old[i] = std::move(placeholder);
      }
    }
    std::vector<RetainedNode> read_all = laid;
    for (RetainedNode& n : read_all) {
      n.measured_text.reset();
      n.text_cut.reset();
      n.text_laid_at.reset();
    }
    std::vector<RetainedNode> passed_over = read_all;
    const std::vector<std::uint32_t> texts = find_list_visits(laid).texts;
    carry_text_layouts(old, read_all, texts, {}, *rt->texts.text);
    carry_text_layouts(old, passed_over, texts, c.runs, *rt->texts.text);
    std::size_t carried = 0;
    for (std::size_t i = 0; i < laid.size(); ++i) {
      EXPECT_EQ(passed_over[i].measured_text.has_value(), read_all[i].measured_text.has_value())
          << c.name << ": " << laid[i].path;
      EXPECT_EQ(passed_over[i].text_laid_at, read_all[i].text_laid_at) << c.name;
      if (passed_over[i].measured_text) ++carried;
    }
    EXPECT_EQ(carried, keys.size() - vacated) << c.name;
  }
}

TEST(CommitText, ElisionAtEndMiddleAndStart) {
  auto cx = test::inter_text_context();
  TextSpec spec;
  spec.text = "alpha beta gamma delta";
  spec.wrap = 0;
  spec.single_line = 1;
  struct Case {
    std::uint8_t at;
    bool keeps_front, keeps_back;
  };
  const std::vector<Case> cases = {{TextSpec::kCutEnd, true, false},
                                   {TextSpec::kCutMiddle, true, true},
                                   {TextSpec::kCutStart, false, true}};
  for (const Case& c : cases) {
    spec.truncate_at = c.at;
    const ElidedText e = ellipsize_line(*cx, spec, 1.0f, 60.0f);
    EXPECT_LE(e.layout->width, 60.5f) << int(c.at);
    EXPECT_LT(e.cut.start, e.cut.end);
    EXPECT_EQ(e.cut.start > 0, c.keeps_front) << int(c.at);
    EXPECT_EQ(e.cut.end < spec.text.size(), c.keeps_back) << int(c.at);
    // No blank grapheme stands next to the ellipsis.
    if (e.cut.start > 0) {
      EXPECT_NE(spec.text[e.cut.start - 1], ' ');
    }
    if (e.cut.end < spec.text.size()) {
      EXPECT_NE(spec.text[e.cut.end], ' ');
    }
  }
}

TEST(CommitText, SecureTextsNeverEnterTheLayoutCache) {
  auto cx = test::inter_text_context();
  TextSpec spec;
  spec.text = "correct horse battery staple";
  spec.secure = 1;
  spec.wrap = 0;
  spec.single_line = 1;
  const std::size_t cached = cx->cached_layouts().size();
  const ElidedText e = ellipsize_line(*cx, spec, 1.0f, 40.0f);
  EXPECT_LT(e.cut.start, e.cut.end);
  EXPECT_EQ(cx->cached_layouts().size(), cached);
}

TEST(CommitText, LineClampKeepsAFittingTextWhole) {
  auto cx = test::inter_text_context();
  TextSpec spec;
  spec.text = "one two three four five six seven eight nine ten";
  spec.line_limit = 2;
  ShapeRequest r;
  r.text = spec.text;
  r.style = shaping_style(spec);
  r.max_width = 10000.0f;
  const TextLayout wide = cx->shape(r);
  EXPECT_FALSE(clamp_lines(*cx, spec, 1.0f, 10000.0f, wide));
  r.max_width = 60.0f;
  const TextLayout narrow = cx->shape(r);
  const std::optional<ElidedText> e = clamp_lines(*cx, spec, 1.0f, 60.0f, narrow);
  ASSERT_TRUE(e);
  EXPECT_LE(e->layout->lines.size(), 2u);
  EXPECT_EQ(e->cut.end, spec.text.size());
  EXPECT_NE(spec.text[e->cut.start - 1], ' ');
}

TEST(CommitText, EditsInPlaceAreTold) {
  struct Case {
    std::string_view before, now;
    bool edited;
  };
  const std::vector<Case> cases = {
      {"abcdef", "abcXef", true},  {"abcdef", "xyz", false}, {"abcdef", "abcdef", false},
      {"abcdef", "abcdefg", true}, {"", "a", false},         {"aaaa", "aa", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(edited_in_place(c.before, c.now), c.edited) << c.before << " -> " << c.now;

  auto rt = runtime_with_fonts(400, 300);
  std::string shown = "abcdef";
  FnView view([&] { return El{}.child(el::text(shown).key("t")); });
  const auto commit = [&] {
    CommitOutput out;
    rt->build_and_measure(out, view);
    rt->tree.nodes = std::move(out.nodes);
    rt->layout = std::move(out.store);
  };
  commit();
  shown = "abcXef";
  commit();
  EXPECT_EQ(rt->texts.text->invalidated_text_count(), 1u);
  rt->texts.text->trim_caches();
  shown = "xyz";
  commit();
  EXPECT_EQ(rt->texts.text->invalidated_text_count(), 0u);
}

TEST(CommitLeafMeasure, ImagesKeepTheirAspectAndEmptyLeavesMeasureNothing) {
  auto cx = test::inter_text_context();
  using flexgrid::AvailableSpace;
  RetainedNode image;
  SemanticRecord record;
  record.image_ratio = 2.0f;
  image.semantic_record = base::Rc<SemanticRecord>::make(std::move(record));
  const flexgrid::Size<AvailableSpace> definite{AvailableSpace::definite(300),
                                                AvailableSpace::definite(500)};
  const flexgrid::Size<AvailableSpace> content{AvailableSpace::max_content(),
                                               AvailableSpace::max_content()};
  struct Case {
    flexgrid::Size<std::optional<float>> known;
    flexgrid::Size<AvailableSpace> available;
    float w, h;
  };
  const std::vector<Case> cases = {
      {{200.0f, std::nullopt}, content, 200, 100},
      {{std::nullopt, 50.0f}, content, 100, 50},
      {{std::nullopt, std::nullopt}, definite, 300, 150},
      {{std::nullopt, std::nullopt}, content, 0, 0},
  };
  for (const Case& c : cases) {
    const flexgrid::Size<float> s = measure_leaf(image, *cx, 1.0f, c.known, c.available);
    EXPECT_FLOAT_EQ(s.width, c.w);
    EXPECT_FLOAT_EQ(s.height, c.h);
  }
  const flexgrid::Size<float> empty =
      measure_leaf(RetainedNode{}, *cx, 1.0f, {std::nullopt, 7.0f}, definite);
  EXPECT_EQ(empty.width, 0.0f);
  EXPECT_EQ(empty.height, 7.0f);
}

// Layout asks a text again under other constraints; the kept answers must
// be the text's own at the lines asked, also after another node took the
// slot (owners 1 and 17 share one).
TEST(CommitLeafMeasure, KeptAnswersAreTheTextsOwnAtTheLinesAsked) {
  auto cx = test::inter_text_context();
  using flexgrid::AvailableSpace;
  std::vector<RetainedNode> nodes(18);
  const auto text_node = [](std::string text) {
    TextSpec spec;
    spec.text = std::move(text);
    return base::Rc<TextSpec>::make(std::move(spec));
  };
  nodes[1].text = text_node("short words");
  nodes[17].text = text_node("a rather longer text that wraps");
  const AvailableSpace max = AvailableSpace::max_content();
  const AvailableSpace min = AvailableSpace::min_content();
  struct Ask {
    std::uint32_t owner;
    flexgrid::Size<std::optional<float>> known;
    flexgrid::Size<AvailableSpace> available;
  };
  const std::vector<Ask> asks = {
      {1, {std::nullopt, std::nullopt}, {max, max}},
      {17, {std::nullopt, std::nullopt}, {max, max}},
      {1, {std::nullopt, 16.25f}, {max, AvailableSpace::definite(16.25f)}},
      {1, {std::nullopt, 16.25f}, {max, AvailableSpace::definite(16.25f)}},
      {1, {40.0f, std::nullopt}, {AvailableSpace::definite(40.0f), max}},
      {1, {std::nullopt, std::nullopt}, {min, max}},
      {17, {std::nullopt, 30.0f}, {max, max}},
      {17, {60.0f, std::nullopt}, {AvailableSpace::definite(60.0f), max}},
      {0, {std::nullopt, 7.0f}, {max, max}},
  };
  CommitLeafMeasure measure(nodes, *cx, 1.5f);
  for (std::size_t i = 0; i < asks.size(); ++i) {
    const Ask& a = asks[i];
    const flexgrid::Size<float> kept = measure.measure_leaf(a.owner, a.known, a.available);
    const flexgrid::Size<float> own = measure_leaf(nodes[a.owner], *cx, 1.5f, a.known, a.available);
    EXPECT_EQ(kept.width, own.width) << "ask " << i;
    EXPECT_EQ(kept.height, own.height) << "ask " << i;
  }
}

// A layout the leaf measure kept serves the final layout as the text
// context's own would: in whichever order layout asks a wrapping text at
// max-content and at its width, the text is laid out as it is without
// kept layouts, and answers as it does. A text asked wider than it is
// takes its unwrapped layout where that is how the width lays it out,
// and no other where its alignment places it in the width; a text cut to
// fit is cut as it is without them.
TEST(CommitLeafMeasure, KeptLayoutsLayTextsOutAsTheTextContextDoes) {
  auto cx = test::inter_text_context();
  using flexgrid::AvailableSpace;
  constexpr float kScale = 1.5f;
  const AvailableSpace max = AvailableSpace::max_content();
  const flexgrid::Size<std::optional<float>> unknown{std::nullopt, std::nullopt};
  struct Case {
    const char* text;
    TextAlign align;
    float width;
    std::uint8_t wrap = 1;
    std::uint8_t single_line = 0;
    std::uint8_t line_limit = 0;
  };
  const std::vector<Case> cases = {
      {"a rather longer text that wraps", TextAlign::Start, 60.0f},
      {"short words", TextAlign::Start, 200.0f},
      {"short words", TextAlign::Center, 200.0f},
      {"short words", TextAlign::End, 200.0f},
      {"two lines\nof text", TextAlign::Start, 200.0f},
      {"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", TextAlign::Start, 200.0f},
      {"a rather longer text cut to one line", TextAlign::Start, 60.0f, 0, 1},
      {"a rather longer text cut to two lines", TextAlign::Start, 60.0f, 1, 0, 2},
  };
  struct Ask {
    flexgrid::Size<std::optional<float>> known;
    flexgrid::Size<AvailableSpace> available;
  };
  for (const Case& c : cases) {
    const flexgrid::Size<std::optional<float>> known{c.width, std::nullopt};
    const flexgrid::Size<AvailableSpace> at_width{AvailableSpace::definite(c.width), max};
    const std::vector<std::vector<Ask>> orders = {
        {{unknown, {max, max}}, {known, at_width}},
        {{known, at_width}, {unknown, {max, max}}},
    };
    for (std::size_t o = 0; o < orders.size(); ++o) {
      SCOPED_TRACE(std::string(c.text) + ", order " + std::to_string(o));
      std::vector<RetainedNode> nodes(1);
      TextSpec spec;
      spec.text = c.text;
      spec.wrap = c.wrap;
      spec.single_line = c.single_line;
      spec.line_limit = c.line_limit;
      spec.align = c.align;
      compute_layout_key(spec, kScale);
      nodes[0].text = base::Rc<TextSpec>::make(std::move(spec));
      nodes[0].size.x = c.width;
      std::vector<RetainedNode> plain = nodes;
      const std::vector<std::uint32_t> texts = {0};
      MeasuredLeaves leaves(texts);
      CommitLeafMeasure measure(nodes, *cx, kScale, &leaves);
      for (const Ask& a : orders[o]) {
        const flexgrid::Size<float> kept = measure.measure_leaf(0, a.known, a.available);
        const flexgrid::Size<float> own = measure_leaf(nodes[0], *cx, kScale, a.known, a.available);
        EXPECT_EQ(kept.width, own.width);
        EXPECT_EQ(kept.height, own.height);
      }
      lay_out_texts(*cx, nodes, texts, kScale, std::move(leaves));
      lay_out_texts(*cx, plain, texts, kScale, MeasuredLeaves(texts));
      const auto* kept = std::get_if<TextLayout>(&*nodes[0].measured_text);
      const auto* own = std::get_if<TextLayout>(&*plain[0].measured_text);
      ASSERT_TRUE(kept && own);
      EXPECT_TRUE(TextLayout::ptr_eq(*kept, *own));
      EXPECT_EQ(plain[0].text_cut.has_value(), c.single_line != 0 || c.line_limit != 0);
      EXPECT_EQ(nodes[0].text_cut, plain[0].text_cut);
      EXPECT_EQ(nodes[0].text_laid_at, plain[0].text_laid_at);
    }
  }
}

// Texts read ahead of a lay-out answer and lay out as the text context
// does without the read, whether the layout found ahead is still the one
// the cache holds or the cache was emptied since, as a font change
// empties it: then the measure asks the context again.
TEST(CommitLeafMeasure, TextsReadAheadAnswerAsTheTextContextDoes) {
  auto cx = test::inter_text_context();
  using flexgrid::AvailableSpace;
  constexpr float kScale = 1.5f;
  const AvailableSpace max = AvailableSpace::max_content();
  struct Case {
    const char* text;
    std::uint8_t wrap;
    bool cache_emptied;
  };
  const std::vector<Case> cases = {
      {"short words", 0, false},
      {"short words", 0, true},
      {"a rather longer text that wraps", 1, false},
      {"a rather longer text that wraps", 1, true},
      {"two lines\nof text", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.cache_emptied ? ", cache emptied" : ""));
    std::vector<RetainedNode> nodes(2);
    TextSpec spec;
    spec.text = c.text;
    spec.wrap = c.wrap;
    compute_layout_key(spec, kScale);
    nodes[1].text = base::Rc<TextSpec>::make(std::move(spec));
    nodes[1].size.x = 60.0f;
    std::vector<RetainedNode> plain = nodes;
    const std::vector<std::uint32_t> texts = {1};
    const flexgrid::Size<std::optional<float>> unknown{std::nullopt, std::nullopt};
    const flexgrid::Size<std::optional<float>> known{60.0f, std::nullopt};
    // The text measured and laid out before, as a first frame's texts were
    // by the frame before it.
    (void)CommitLeafMeasure(plain, *cx, kScale).measure_leaf(1, unknown, {max, max});
    lay_out_texts(*cx, plain, texts, kScale, MeasuredLeaves(texts));
    LeafTexts read(nodes, texts, *cx, kScale);
    if (c.cache_emptied) cx->clear_layout_caches();
    const std::uint32_t shaped = cx->shaped_count();
    MeasuredLeaves leaves(texts);
    CommitLeafMeasure measure(nodes, *cx, kScale, &leaves, &read);
    for (const auto& [k, available] :
         {std::pair{unknown, flexgrid::Size<AvailableSpace>{max, max}},
          std::pair{known, flexgrid::Size<AvailableSpace>{AvailableSpace::definite(60.0f), max}}}) {
      const flexgrid::Size<float> ahead = measure.measure_leaf(1, k, available);
      const flexgrid::Size<float> own = measure_leaf(nodes[1], *cx, kScale, k, available);
      EXPECT_EQ(ahead.width, own.width);
      EXPECT_EQ(ahead.height, own.height);
    }
    EXPECT_EQ(measure.measure_leaf(0, {std::nullopt, 7.0f}, {max, max}).height, 7.0f);
    // Held layouts answered, unless the cache lost them.
    EXPECT_EQ(cx->shaped_count() == shaped, !c.cache_emptied);
    lay_out_texts(*cx, nodes, texts, kScale, std::move(leaves));
    plain[1].text_laid_at.reset();
    lay_out_texts(*cx, plain, texts, kScale, MeasuredLeaves(texts));
    const auto* ahead = std::get_if<TextLayout>(&*nodes[1].measured_text);
    const auto* own = std::get_if<TextLayout>(&*plain[1].measured_text);
    ASSERT_TRUE(ahead && own);
    EXPECT_TRUE(TextLayout::ptr_eq(*ahead, *own));
  }
}

// A read of a list longer than the lookups it asks for ahead finds each
// text's own held layout, the keys differing in their alignment too: each
// lookup takes the key made for its own text.
TEST(CommitLeafMeasure, AReadFindsTheHeldLayoutOfEveryTextOfALongList) {
  auto cx = test::inter_text_context();
  using flexgrid::AvailableSpace;
  constexpr float kScale = 1.5f;
  constexpr std::uint32_t kTexts = 21;
  const AvailableSpace max = AvailableSpace::max_content();
  std::vector<RetainedNode> nodes(2 * kTexts);
  std::vector<std::uint32_t> texts;
  for (std::uint32_t t = 0; t < kTexts; ++t) {
    TextSpec spec;
    spec.text = "text " + std::to_string(t);
    spec.wrap = static_cast<std::uint8_t>(t % 2);
    spec.align = t % 3 == 0 ? TextAlign::Center : TextAlign::Start;
    compute_layout_key(spec, kScale);
    nodes[2 * t + 1].text = base::Rc<TextSpec>::make(std::move(spec));
    texts.push_back(2 * t + 1);
  }
  // Each text measured unwrapped, as the frame before measured them.
  CommitLeafMeasure before(nodes, *cx, kScale);
  for (const std::uint32_t i : texts)
    (void)before.measure_leaf(i, {std::nullopt, std::nullopt}, {max, max});
  LeafTexts read(nodes, texts, *cx, kScale);
  for (const std::uint32_t i : texts) {
    const LeafText* found = read.find(i);
    ASSERT_NE(found, nullptr) << "node " << i;
    ASSERT_TRUE(found->unwrapped.has_value()) << "node " << i;
    EXPECT_EQ((*held_found_layout(*found->unwrapped).layout)->text, (*nodes[i].text)->text);
  }
}

// A carried run's texts are left unread only while nothing could have
// changed what their old nodes held: a text whose mark the run's nodes
// lost (as a lay-out thrown away would leave it) is kept as it stands when
// nothing tells, and laid out again when anything that vouches for it
// does not.
TEST(CommitText, CarriedTextsAreReadWhereAnythingDoubtsTheirLayouts) {
  auto cx = test::inter_text_context();
  constexpr float kScale = 1.0f;
  const auto moved = [](std::uint64_t new_start, std::uint64_t old_start, std::uint64_t count) {
    return ReuseRecord{
        .new_start = new_start, .old_start = old_start, .count = count, .carry = RunCarry::Moved};
  };
  struct Case {
    const char* name;
    std::vector<ReuseRecord> runs = {};
    std::vector<std::uint32_t> last_listed = {};
    std::vector<std::uint32_t> filled = {};
    std::vector<std::uint32_t> entered = {};
    std::uint32_t rest_from = 3;
    float last_scale = kScale;
    std::uint64_t epoch_step = 0;
    bool read = true;
  };
  const std::vector<Case> cases = {
      {.name = "nothing doubts it", .runs = {moved(0, 0, 3)}, .read = false},
      {.name = "a run moved from elsewhere", .runs = {moved(0, 7, 3)}, .read = false},
      {.name = "the last lay-out listed it", .runs = {moved(0, 0, 3)}, .last_listed = {1}},
      {.name = "listed at its old index", .runs = {moved(0, 7, 3)}, .last_listed = {8}},
      {.name = "the carry filled it", .runs = {moved(0, 0, 3)}, .filled = {1}},
      {.name = "a read-back entered it", .runs = {moved(0, 0, 3)}, .entered = {1}},
      {.name = "a read-back reached the rest", .runs = {moved(0, 0, 3)}, .rest_from = 1},
      {.name = "another scale", .runs = {moved(0, 0, 3)}, .last_scale = 2.0f},
      {.name = "another layout epoch", .runs = {moved(0, 0, 3)}, .epoch_step = 1},
      {.name = "outside the runs", .runs = {moved(0, 0, 1), moved(2, 2, 1)}},
      {.name = "runs out of order", .runs = {moved(2, 2, 1), moved(0, 0, 2)}},
      {.name = "a copied run",
       .runs = {{.new_start = 0, .old_start = 0, .count = 3, .carry = RunCarry::Copied}}},
      {.name = "runs side by side, nothing doubts them",
       .runs = {moved(0, 0, 1), moved(1, 1, 1), moved(2, 2, 1)},
       .read = false},
      {.name = "runs side by side, the later one listed",
       .runs = {moved(0, 0, 1), moved(1, 1, 2)},
       .last_listed = {1}},
      {.name = "runs side by side, the carry filled the later one",
       .runs = {moved(0, 0, 1), moved(1, 1, 2)},
       .filled = {1}},
      {.name = "runs side by side, a read-back entered the later one",
       .runs = {moved(0, 0, 1), moved(1, 1, 2)},
       .entered = {1}},
      {.name = "runs side by side, a read-back reached the rest from the later one",
       .runs = {moved(0, 0, 1), moved(1, 1, 2)},
       .rest_from = 1},
      {.name = "runs side by side, the later one copied",
       .runs = {moved(0, 0, 1),
                {.new_start = 1, .old_start = 1, .count = 2, .carry = RunCarry::Copied}}},
      {.name = "runs that swapped places, the later one listed at its old index",
       .runs = {moved(0, 1, 1), moved(1, 0, 1), moved(2, 2, 1)},
       .last_listed = {0}},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> nodes(3);
    for (RetainedNode& n : nodes) {
      TextSpec spec;
      spec.text = "a carried text";
      compute_layout_key(spec, kScale);
      n.text = base::Rc<TextSpec>::make(std::move(spec));
      n.size.x = 200.0f;
    }
    const std::vector<std::uint32_t> texts = {0, 1, 2};
    lay_out_texts(*cx, nodes, texts, kScale, MeasuredLeaves(texts));
    nodes[1].text_laid_at.reset();
    const LaidTexts last{c.last_listed, c.last_scale, cx->layout_epoch() - c.epoch_step};
    const CarriedTexts carried{c.runs, last, c.filled};
    const ReadBackReach reach{c.entered, c.rest_from};
    const LaidTexts laid =
        lay_out_texts(*cx, nodes, texts, kScale, MeasuredLeaves(texts), &carried, &reach);
    EXPECT_EQ(laid.texts, c.read ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{})
        << c.name;
    EXPECT_EQ(nodes[1].text_laid_at.has_value(), c.read) << c.name;
  }
}

// A list's rows come as one long stretch of moved texts, which the lay-out
// passes over up to the next text something doubts: each text the last
// lay-out listed is read, wherever in the stretch it lies, and no other.
TEST(CommitText, ALongStretchOfCarriedTextsIsReadWhereDoubtedAlone) {
  auto cx = test::inter_text_context();
  constexpr float kScale = 1.0f;
  constexpr std::uint32_t kTexts = 40;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> listed;
  };
  const std::vector<Case> cases = {
      {"none", {}},
      {"the first", {0}},
      {"the last", {kTexts - 1}},
      {"one deep inside", {29}},
      {"two far apart", {3, 36}},
      {"neighbours", {16, 17}},
  };
  std::vector<RetainedNode> nodes(kTexts);
  std::vector<std::uint32_t> texts;
  for (std::uint32_t i = 0; i < kTexts; ++i) {
    TextSpec spec;
    spec.text = "row " + std::to_string(i);
    compute_layout_key(spec, kScale);
    nodes[i].text = base::Rc<TextSpec>::make(std::move(spec));
    nodes[i].size.x = 200.0f;
    texts.push_back(i);
  }
  lay_out_texts(*cx, nodes, texts, kScale, MeasuredLeaves(texts));
  const std::vector<ReuseRecord> runs = {
      {.new_start = 0, .old_start = 0, .count = kTexts, .carry = RunCarry::Moved}};
  const ReadBackReach reach{{}, kTexts};
  for (const Case& c : cases) {
    for (RetainedNode& n : nodes)
      n.text_laid_at.reset();
    const LaidTexts last{c.listed, kScale, cx->layout_epoch()};
    const CarriedTexts carried{runs, last, {}};
    const LaidTexts laid =
        lay_out_texts(*cx, nodes, texts, kScale, MeasuredLeaves(texts), &carried, &reach);
    EXPECT_EQ(laid.texts, c.listed) << c.name;
  }
}

// What the last apply's lay-out told of the tree stands for the next
// commit only: any commit begun over the tree takes it, so that an
// outcome thrown away, whose lay-out the tree's records may keep, leaves
// the next commit nothing to trust.
TEST(CommitText, TheLastLayOutsReportLastsUntilACommitBeginsOverTheTree) {
  auto rt = runtime_with_fonts(400, 300);
  FnView view([] { return El{}.child(el::text("a label").key("label")); });
  struct Step {
    const char* name;
    std::function<void()> run;
    bool report_stands;
  };
  const std::vector<Step> steps = {
      {"a commit applied", [&] { test::commit(*rt, view); }, true},
      {"an outcome measured and thrown away", [&] { (void)rt->measure_view_extent(view); }, false},
      {"another commit applied", [&] { test::commit(*rt, view); }, true},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(rt->commit.laid_texts.has_value(), s.report_stands) << s.name;
  }
}

// Only the first lay-out since an apply lists every text written since: a
// later build or pass of the same commit finds the texts an earlier one
// laid out marked as its own, and leaves them out of its list.
TEST(CommitText, OnlyTheFirstLayOutSinceAnApplyTellsEveryTextWrittenSince) {
  struct Case {
    const char* name;
    bool thrown_away_first;
    float row_height;  // the second commit's; 20 fills the viewport in one pass
    bool first;
  };
  const Case cases[] = {
      {"the first build", false, 20.0f, true},
      {"a build after one thrown away", true, 20.0f, false},
      {"a commit that measures again", false, 4.0f, false},
  };
  for (const Case& c : cases) {
    auto rt = runtime_with_fonts(400, 600);
    float height = 20.0f;
    FnView view([&] {
      return scrolled_list(10000, [&](std::uint64_t i) {
        return el::text("row " + std::to_string(i)).height(Dimension::points(height));
      });
    });
    test::commit(*rt, view);
    ASSERT_TRUE(rt->commit.laid_texts) << c.name;
    height = c.row_height;
    const CommitOutput out = measure_again(*rt, view, c.thrown_away_first);
    ASSERT_TRUE(out.visits) << c.name;
    EXPECT_EQ(out.visits->first_since_apply, c.first) << c.name;
  }
}

// The same with rows of `row_height` points each.
El scrolled_rows(std::uint64_t count, std::function<float()> row_height) {
  return scrolled_list(count, [row_height](std::uint64_t) {
    return El{}.height(Dimension::points(row_height())).flex_shrink(0.0f);
  });
}

std::size_t rows_built(const std::vector<RetainedNode>& nodes) {
  return static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), [](const auto& n) {
    return n.path.starts_with("tarn-frame/scroll/list/");
  }));
}

TEST(CommitMeasure, ListRowsOfTheEstimatedHeightSettleInOnePass) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] { return scrolled_rows(10000, [] { return 20.0f; }); });
  CommitOutput out;
  rt->build_and_measure(out, view);
  EXPECT_EQ(out.passes, 1u);
  EXPECT_GT(rows_built(out.nodes), 20u) << "the window covers the viewport";
  EXPECT_LT(rows_built(out.nodes), 200u) << "only the window is built";
}

TEST(CommitMeasure, AWindowShorterThanItsViewportMeasuresAgain) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] { return scrolled_rows(10000, [] { return 4.0f; }); });
  CommitOutput out;
  rt->build_and_measure(out, view);
  EXPECT_GE(out.passes, 2u);
  EXPECT_LT(out.passes, kMaxMeasurePasses);
  EXPECT_EQ(view.calls, static_cast<int>(out.passes));
  // The last window reaches past the viewport's bottom.
  EXPECT_GE(rows_built(out.nodes) * 4u, 400u);
  VirtualList* list = rt->lists.find("tarn-frame/scroll/list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->heights[0], 4.0f);
  EXPECT_EQ(list->viewport, 400.0f);
}

TEST(CommitMeasure, RowsThatNeverFillTheViewportStopAtTheBoundWithOneWarning) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] { return scrolled_rows(10000, [] { return 0.0f; }); });
  CommitOutput out;
  ::testing::internal::CaptureStderr();
  rt->build_and_measure(out, view);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.passes, kMaxMeasurePasses);
  EXPECT_EQ(view.calls, static_cast<int>(kMaxMeasurePasses));
  EXPECT_NE(err.find("did not settle in 16 measure passes"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(CommitMeasure, TenThousandRowListKeepsItsIdsAcrossCommits) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] { return scrolled_rows(10000, [] { return 20.0f; }); });
  CommitOutput first;
  rt->build_and_measure(first, view);
  std::unordered_map<std::string, std::uint64_t> ids;
  for (const RetainedNode& n : first.nodes)
    ids.emplace(n.path, n.node_id);
  rt->tree.nodes = std::move(first.nodes);
  rt->layout = std::move(first.store);

  // The first window was chosen for the window's height, the second for the
  // viewport's measured one: the rows both built keep their ids.
  CommitOutput second;
  rt->build_and_measure(second, view);
  EXPECT_EQ(second.passes, 1u);
  std::size_t kept = 0;
  for (const RetainedNode& n : second.nodes) {
    auto it = ids.find(std::string(n.path));
    ASSERT_NE(it, ids.end()) << n.path;
    EXPECT_EQ(n.node_id, it->second) << n.path;
    ++kept;
  }
  EXPECT_GE(kept, 20u + 3u);
  EXPECT_EQ(node_at(second.nodes, "tarn-frame/scroll/list/row-0").laid_rect[3] -
                node_at(second.nodes, "tarn-frame/scroll/list/row-0").laid_rect[1],
            20.0f);
}

TEST(CommitMeasure, AScrolledListExpandsAtItsViewportsOffset) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] { return scrolled_rows(10000, [] { return 20.0f; }); });
  CommitOutput first;
  rt->build_and_measure(first, view);
  const std::uint64_t scroller = node_at(first.nodes, "tarn-frame/scroll").node_id;
  rt->tree.nodes = std::move(first.nodes);
  rt->layout = std::move(first.store);

  rt->scroll.states.state(scroller).y = 50000.0;
  CommitOutput second;
  rt->build_and_measure(second, view);
  EXPECT_EQ(second.passes, 1u);
  EXPECT_LT(rows_built(second.nodes), 200u);
  // Row 2500 starts at the offset; rows far above it are not built.
  const RetainedNode& top = node_at(second.nodes, "tarn-frame/scroll/list/row-2500");
  const RetainedNode& list = node_at(second.nodes, "tarn-frame/scroll/list");
  EXPECT_EQ(top.laid_rect[1] - list.laid_rect[1], 50000.0f);
  EXPECT_EQ(
      std::count_if(second.nodes.begin(), second.nodes.end(),
                    [](const RetainedNode& n) { return n.path == "tarn-frame/scroll/list/row-0"; }),
      0);
  EXPECT_EQ(rt->scroll.states.state(scroller).y, 50000.0);
}

TEST(CommitMeasure, BuiltRowsAreCheckedForDuplicateKeysUnderTheirRowPath) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] {
    return scrolled_list(3, [](std::uint64_t) {
      return El{}.height(Dimension::points(20)).child(El{}.key("k")).child(El{}.key("k"));
    });
  });
  CommitCx cx(rt->commit.state);
  rt->build_context(cx.build, view);
  cx.virtual_lists = &rt->lists;
  cx.warnings.emplace();
  MeasuredView measured = measure(std::move(cx), rt->texts.text, 0);
  ASSERT_TRUE(measured.warnings);
  ASSERT_EQ(measured.warnings->size(), 3u);
  EXPECT_NE((*measured.warnings)[1].find("under \"tarn-frame/scroll/list/row-1\""),
            std::string::npos)
      << (*measured.warnings)[1];
  EXPECT_EQ(std::count_if(measured.nodes.begin(), measured.nodes.end(),
                          [](const RetainedNode& n) {
                            return n.path == "tarn-frame/scroll/list/row-2/k#dup1";
                          }),
            1);
}

// The committed frame becomes the runtime's tree, as the apply step leaves it.
void install(Runtime& rt, CommitOutput& out) {
  rt.tree.nodes = std::move(out.nodes);
  rt.layout = std::move(out.store);
}

// Per row node of the list: its index from its key and its top within the
// list.
std::vector<std::pair<std::size_t, float>> row_tops(const std::vector<RetainedNode>& nodes) {
  const RetainedNode& list = node_at(nodes, "tarn-frame/scroll/list");
  std::vector<std::pair<std::size_t, float>> tops;
  for (const RetainedNode& n : nodes)
    if (n.key && n.key->starts_with("row-") && n.path.starts_with(list.path))
      tops.emplace_back(std::stoul(n.key->substr(4)), n.laid_rect[1] - list.laid_rect[1]);
  return tops;
}

TEST(CommitRemount, ATenThousandRowListScrollsByCommitted) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] { return scrolled_rows(10000, [] { return 20.0f; }); });
  CommitOutput first;
  rt->build_and_measure(first, view);
  const std::uint64_t scroller = node_at(first.nodes, "tarn-frame/scroll").node_id;
  std::unordered_map<std::string, std::uint64_t> ids;
  for (const RetainedNode& n : first.nodes)
    ids.emplace(n.path, n.node_id);
  install(*rt, first);

  // The largest offset is 10,000 rows of 20 points less the 400-point viewport.
  for (const double offset : {10.0, 300.0, 2000.0, 50000.0, 199600.0, 0.0}) {
    rt->scroll.states.state(scroller).y = offset;
    CommitOutput out;
    ASSERT_EQ(rt->remount_lists(out, view), RemountAnswer::Committed) << offset;
    EXPECT_EQ(view.calls, 1) << "the view is not built again";

    const std::size_t first_row = static_cast<std::size_t>(offset / 20.0);
    const std::vector<std::pair<std::size_t, float>> tops = row_tops(out.nodes);
    EXPECT_GT(tops.size(), 20u) << offset;
    EXPECT_LT(tops.size(), 200u) << offset;
    EXPECT_TRUE(std::any_of(tops.begin(), tops.end(), [&](const auto& t) {
      return t.first == first_row;
    })) << offset;
    for (const auto& [row, top] : tops)
      EXPECT_EQ(top, 20.0f * static_cast<float>(row)) << "row " << row << " at " << offset;

    // Parents come first, every path keeps its id, and the moved nodes left
    // placeholders while the rows that left their window stay untouched.
    std::uint64_t moved = 0;
    for (const ReuseRecord& r : out.reuse_records)
      moved += r.count;
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
      const RetainedNode& n = out.nodes[i];
      if (i > 0) {
        ASSERT_TRUE(n.parent);
        EXPECT_LT(*n.parent, i);
      }
      const auto [it, fresh] = ids.emplace(n.path, n.node_id);
      EXPECT_EQ(it->second, n.node_id) << n.path;
    }
    const auto taken = std::count_if(rt->tree.nodes.begin(), rt->tree.nodes.end(),
                                     [](const RetainedNode& n) { return n.taken == 1; });
    EXPECT_EQ(static_cast<std::uint64_t>(taken), moved);
    // From 2,000 to 50,000 points every row leaves its window.
    if (offset == 50000.0) {
      EXPECT_GT(out.pass_keys.size(), 20u);
    }
    for (const std::string& gone : out.pass_keys) {
      EXPECT_EQ(std::count_if(rt->tree.nodes.begin(), rt->tree.nodes.end(),
                              [&](const RetainedNode& n) { return n.path == gone; }),
                1)
          << gone;
      EXPECT_EQ(std::count_if(out.nodes.begin(), out.nodes.end(),
                              [&](const RetainedNode& n) { return n.path == gone; }),
                0)
          << gone;
    }
    install(*rt, out);
  }
}

TEST(CommitRemount, RowsShorterThanTheirEstimateRemeasureWithTheOldNodesWhole) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] {
    return scrolled_list(10000, [](std::uint64_t i) {
      return El{}.height(Dimension::points(i < 100 ? 20.0f : 4.0f)).flex_shrink(0.0f);
    });
  });
  CommitOutput first;
  rt->build_and_measure(first, view);
  const std::uint64_t scroller = node_at(first.nodes, "tarn-frame/scroll").node_id;
  install(*rt, first);
  struct Seen {
    std::string path;
    std::uint64_t id;
    std::optional<std::uint32_t> parent;
    std::uint32_t slot;
    bool operator==(const Seen&) const = default;
  };
  const auto seen = [&] {
    std::vector<Seen> s;
    for (const RetainedNode& n : rt->tree.nodes)
      s.push_back({std::string(n.path), n.node_id, n.parent, n.layout_index});
    return s;
  };
  const std::vector<Seen> before = seen();

  rt->scroll.states.state(scroller).y = 10000.0;
  CommitOutput out;
  ASSERT_EQ(rt->remount_lists(out, view), RemountAnswer::Remeasure);
  EXPECT_TRUE(out.nodes.empty());
  EXPECT_EQ(seen(), before);
  EXPECT_TRUE(std::none_of(rt->tree.nodes.begin(), rt->tree.nodes.end(),
                           [](const RetainedNode& n) { return n.taken != 0; }));

  // The measure step takes over from there with the heights just measured.
  CommitOutput measured;
  rt->build_and_measure(measured, view);
  const std::vector<std::pair<std::size_t, float>> tops = row_tops(measured.nodes);
  ASSERT_GT(tops.size(), 1u);
  for (std::size_t k = 1; k < tops.size(); ++k) {
    EXPECT_EQ(tops[k].first, tops[k - 1].first + 1);
    EXPECT_EQ(tops[k].second - tops[k - 1].second, 4.0f) << tops[k].first;
  }
  const auto y = static_cast<float>(rt->scroll.states.state(scroller).y);
  EXPECT_LE(tops.front().second, y);
  EXPECT_GE(tops.back().second + 4.0f, y + 400.0f);
}

TEST(CommitRemount, AListWithoutARowBuilderAsksForTheFullBuild) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] {
    El scroll = scrolled_rows(0, [] { return 20.0f; });
    El& list = scroll.children_list[0];
    list = El{}.key("list").virtualize().growth(GrowthSpec{});
    for (int i = 0; i < 50; ++i)
      list = std::move(list).child(El{}.key("c" + std::to_string(i)).height(Dimension::points(20)));
    return scroll;
  });
  CommitOutput first;
  rt->build_and_measure(first, view);
  install(*rt, first);
  const std::size_t count = rt->tree.nodes.size();
  const std::size_t slots = rt->layout.key_count();
  CommitOutput out;
  EXPECT_EQ(rt->remount_lists(out, view), RemountAnswer::Rebuild);
  EXPECT_EQ(rt->tree.nodes.size(), count);
  EXPECT_EQ(rt->layout.key_count(), slots);
  EXPECT_TRUE(std::none_of(rt->tree.nodes.begin(), rt->tree.nodes.end(),
                           [](const RetainedNode& n) { return n.taken != 0; }));
}

TEST(CommitRemount, RemountNodeMovesRunsWithTheirSlotsAndMapsParents) {
  auto rt = runtime_with_fonts(400, 300);
  FnView view([] { return El{}.child(El{}.key("a").child(El{}.key("x"))).child(El{}.key("b")); });
  CommitOutput first;
  rt->build_and_measure(first, view);
  install(*rt, first);
  ASSERT_EQ(rt->tree.nodes.size(), 5u);
  std::vector<RetainedNode>& old = rt->tree.nodes;
  std::vector<std::uint64_t> ids;
  for (const RetainedNode& n : old)
    ids.push_back(n.node_id);
  LayoutStore& store = rt->layout;
  store.begin_frame();
  std::vector<RetainedNode> moved;
  std::vector<std::uint32_t> old_to_new(old.size(), 0xFFFFFFFF);
  std::vector<ReuseRecord> runs;
  struct Run {
    std::size_t start, end;
    std::uint8_t row_flag;
  };
  // The root alone, its content alone, then a with x and b as one run; an
  // empty run appends nothing.
  for (const Run& r : std::vector<Run>{{0, 1, 3}, {1, 2, 0}, {2, 5, 1}, {5, 5, 1}})
    remount_node(old, r.start, r.end, moved, old_to_new, store, runs, r.row_flag);

  ASSERT_EQ(moved.size(), 5u);
  ASSERT_EQ(runs.size(), 3u);
  const std::vector<std::array<std::uint64_t, 3>> want_runs = {{0, 0, 1}, {1, 1, 1}, {2, 2, 3}};
  for (std::size_t k = 0; k < runs.size(); ++k) {
    EXPECT_EQ((std::array{runs[k].new_start, runs[k].old_start, runs[k].count}), want_runs[k]);
    EXPECT_EQ(runs[k].path_unchanged, 1);
    EXPECT_EQ(runs[k].carry, RunCarry::Moved);
  }
  const std::vector<std::optional<std::uint32_t>> parents = {std::nullopt, 0u, 1u, 2u, 1u};
  const std::vector<std::uint8_t> stale = {1, 0, 1, 0, 0};
  for (std::size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(moved[i].parent, parents[i]) << i;
    EXPECT_EQ(moved[i].flag_4, stale[i]) << i;
    EXPECT_EQ(moved[i].node_id, ids[i]) << i;
    EXPECT_EQ(store.claims().owner(moved[i].layout_index), i);
    EXPECT_EQ(old[i].taken, 1) << i;
    EXPECT_TRUE(old[i].path.empty()) << i;
    EXPECT_EQ(old[i].node_id, ids[i]) << i;
    EXPECT_EQ(old[i].parent,
              i == 0 ? std::nullopt : std::optional<std::uint32_t>(i == 4 ? 1 : i - 1));
  }
  EXPECT_EQ(moved[3].path, "tarn-frame/#0/a/x");
  EXPECT_EQ(store.seen, 5u);
}

// The runtime's path-to-id map, as the layout read-back leaves it.
void index_paths(Runtime& rt) {
  rt.tree.path_ids.clear();
  for (const RetainedNode& n : rt.tree.nodes)
    rt.tree.path_ids.try_emplace(n.path, n.node_id);
}

TEST(CommitRelayout, ListsKeepTheRowTheUserLooksAt) {
  struct Case {
    const char* name;
    std::uint64_t rows;
    double offset;
    FollowMode follow_mode;
    std::optional<RowAnchor> anchor;
  };
  // Rows of 20 points in a 400-point viewport: 100 rows end at 2,000 and
  // scroll at most to 1,600.
  const std::vector<Case> cases = {
      {"middle", 10000, 2010.0, FollowMode::Off, RowAnchor{"row-100", 2000}},
      {"pinned to the end", 10000, 2010.0, FollowMode::FollowsEnd, std::nullopt},
      {"empty", 0, 0.0, FollowMode::Off, std::nullopt},
      {"past the extent", 100, 1.0e6, FollowMode::Off, RowAnchor{"row-80", 1600}},
  };
  for (const Case& c : cases) {
    auto rt = runtime_with_fonts(400, 600);
    FnView view([&] { return scrolled_rows(c.rows, [] { return 20.0f; }); });
    CommitOutput first;
    rt->build_and_measure(first, view);
    const std::uint64_t scroller = node_at(first.nodes, "tarn-frame/scroll").node_id;
    install(*rt, first);
    ScrollState& state = rt->scroll.states.state(scroller);
    state.y = c.offset;
    state.follow_mode = c.follow_mode;
    // The window is built where the list is scrolled to.
    CommitOutput scrolled;
    rt->build_and_measure(scrolled, view);
    install(*rt, scrolled);
    index_paths(*rt);

    CommitOutput relaid;
    ASSERT_EQ(commit::relayout(relayout_records(*rt), relaid), RelayoutAnswer::Relaid) << c.name;
    EXPECT_EQ(view.calls, 2) << c.name;
    const VirtualList* list = rt->lists.find("tarn-frame/scroll/list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->anchor, c.anchor) << c.name;
    for (const RetainedNode& n : relaid.nodes)
      EXPECT_EQ(n.flag_4, 0) << c.name << " " << n.path << ": measured rows are current";
  }
}

TEST(CommitRelayout, AListScrolledPastItsRowsIsNotApplicable) {
  auto rt = runtime_with_fonts(400, 600);
  FnView view([] { return scrolled_rows(10000, [] { return 20.0f; }); });
  CommitOutput first;
  rt->build_and_measure(first, view);
  const std::uint64_t scroller = node_at(first.nodes, "tarn-frame/scroll").node_id;
  install(*rt, first);
  // The first window was chosen for the window's height, which holds rows
  // far beyond any offset's wants; the second for the measured viewport.
  CommitOutput second;
  rt->build_and_measure(second, view);
  install(*rt, second);
  index_paths(*rt);
  const std::size_t slots = rt->layout.key_count();

  rt->scroll.states.state(scroller).y = 100.0;
  CommitOutput near;
  ASSERT_EQ(commit::relayout(relayout_records(*rt), near), RelayoutAnswer::Relaid)
      << "the window still covers 100";
  install(*rt, near);

  rt->scroll.states.state(scroller).y = 5000.0;
  CommitOutput far;
  EXPECT_EQ(commit::relayout(relayout_records(*rt), far), RelayoutAnswer::NotApplicable);
  EXPECT_TRUE(far.nodes.empty());
  EXPECT_EQ(rt->layout.key_count(), slots) << "the store goes back to the runtime";
  EXPECT_EQ(view.calls, 2);
  for (const RetainedNode& n : rt->tree.nodes) {
    EXPECT_EQ(n.taken, 0) << n.path;
    EXPECT_FALSE(n.path.empty());
  }
}

TEST(CommitRelayout, DirtyNodesAndKeptRuns) {
  // 0 root, 1 a, 2 a/b, 3 a/b/c, 4 a/b/c/d, 5 a/b/e, 6 f, 7 f/g.
  const std::vector<std::optional<std::uint32_t>> parents = {std::nullopt, 0u, 1u, 2u,
                                                             3u,           2u, 0u, 6u};
  struct Case {
    const char* name;
    std::vector<std::size_t> not_taken;
    std::optional<std::size_t> list;
    std::vector<std::uint8_t> dirty;
    std::vector<std::array<std::uint64_t, 2>> runs;  // start, count
  };
  const std::vector<Case> cases = {
      {"every node taken: nodes with children down to the grandchildren",
       {},
       std::nullopt,
       {1, 1, 1, 0, 0, 0, 1, 0},
       {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 1}, {6, 1}, {7, 1}}},
      {"a list deep down marks its ancestors",
       {},
       5,
       {1, 1, 1, 0, 0, 1, 1, 0},
       {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 1}, {6, 1}, {7, 1}}},
      {"a node not taken over is dirty with its ancestors and starts no run",
       {4},
       std::nullopt,
       {1, 1, 1, 1, 1, 0, 1, 0},
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}, {7, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> nodes(parents.size());
    PathIds ids;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      nodes[i].parent = parents[i];
      nodes[i].node_id = 100 + i;
      nodes[i].taken = 1;
    }
    for (std::size_t i : c.not_taken)
      nodes[i].taken = 0;
    VirtualListTable lists;
    if (c.list) {
      (void)lists.list_for("list", "scroll");
      ids.id_by_path.try_emplace("list", 100 + *c.list);
    }
    OldIdIndex index;
    index.build(nodes);
    std::vector<std::uint8_t> dirty;
    std::vector<ReuseRecord> runs;
    relayout_dirty(nodes, nodes.size(), lists, ids, index, dirty, runs);
    EXPECT_EQ(dirty, c.dirty) << c.name;
    std::vector<std::array<std::uint64_t, 2>> got;
    for (const ReuseRecord& r : runs) {
      got.push_back({r.old_start, r.count});
      EXPECT_EQ(r.new_start, r.old_start);
      EXPECT_EQ(r.path_unchanged, 1);
      EXPECT_EQ(r.carry, RunCarry::Moved);
    }
    EXPECT_EQ(got, c.runs) << c.name;
  }
}

// Ids that share a slot of the direct-mapped cache are still found, the
// first of two equal ids wins, and an id not in the list is not found.
TEST(OldIdIndexTest, FindsEveryIdWhateverItsSlot) {
  // 16 nodes: a 32-slot cache, so ids 32 apart share a slot.
  const std::vector<std::uint64_t> ids = {5,  37, 69, 5,  7,  8,  9,  10,
                                          11, 12, 13, 14, 15, 16, 17, 101};
  std::vector<RetainedNode> nodes(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    nodes[i].node_id = ids[i];
  OldIdIndex index;
  index.build(nodes);
  const std::vector<std::pair<std::uint64_t, std::optional<std::size_t>>> finds = {
      {5, 0}, {37, 1}, {69, 2}, {101, 15}, {17, 14}, {133, std::nullopt}, {6, std::nullopt},
  };
  for (const auto& [id, at] : finds)
    EXPECT_EQ(index.find(id), at) << id;
}

}  // namespace
}  // namespace tarn::commit
