// A view built again without memos declares most of its elements as it did
// before: the commit keeps the revision of every node that declares what
// its old node declared, so that paint keeps what it drew, while the
// closures of the latest build are the ones the runtime calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Color kEqualRed{1.0f, 0.0f, 0.0f, 1.0f};

struct PressLog {
  // The build whose closure took the last press.
  int pressed_by = 0;
};

struct Window : test::ClockedWindow<PressLog> {
  std::function<El()> view;
  int builds = 0;

  Window() {
    hooks.on_view = [this] {
      ++builds;
      return view();
    };
  }
  void rebuild() {
    rt->commit.dirty = 1;
    frame();
  }
  [[nodiscard]] std::uint32_t revision(std::string_view key) const { return node(key)->revision; }
};

El card(std::string key, Color fill) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(80))
      .height(Dimension::points(40))
      .background(fill);
}

// One card the test changes between two builds, beside two that stay.
struct Change {
  std::string name;
  std::function<El(El)> apply;
  // Whether the changed card keeps its revision.
  bool kept;
};

TEST(EqualNodes, ANodeDeclaringWhatItsOldNodeDeclaredKeepsItsRevision) {
  const std::vector<Change> changes = {
      {"nothing", [](El e) { return e; }, true},
      {"a new closure in a filled slot",
       [](El e) { return std::move(e).on_press([](PressLog&) {}); }, true},
      {"its fill", [](El e) { return std::move(e).background(kEqualRed); }, false},
      {"its size", [](El e) { return std::move(e).height(Dimension::points(41)); }, false},
      {"a handler slot filled", [](El e) { return std::move(e).on_double_press([](PressLog&) {}); },
       false},
      {"a child added", [](El e) { return std::move(e).child(el::text("other").key("added")); },
       true},
      {"a tooltip", [](El e) { return std::move(e).tooltip("More"); }, false},
  };
  for (const Change& c : changes) {
    Window w;
    bool changed = false;
    w.view = [&] {
      El middle = card("middle", kGrey).on_press([](PressLog&) {});
      if (changed) middle = c.apply(std::move(middle));
      return El{}
          .key("root")
          .width(Dimension::points(400))
          .height(Dimension::points(600))
          .child(card("first", kGrey).child(el::text("same").key("label")))
          .child(std::move(middle))
          .child(card("last", kGrey));
    };
    w.show();
    const std::uint32_t first = w.revision("first");
    const std::uint32_t middle = w.revision("middle");
    w.rebuild();
    EXPECT_EQ(w.revision("first"), first) << c.name << ": an unchanged build keeps it";
    EXPECT_EQ(w.revision("middle"), middle) << c.name;

    changed = true;
    w.rebuild();
    EXPECT_EQ(w.revision("middle") == middle, c.kept) << c.name;
    EXPECT_EQ(w.revision("first"), first) << c.name << ": the card beside it stays";
  }
}

TEST(EqualNodes, ATextKeepsItsRevisionWhileItsContentIsTheSame) {
  Window w;
  std::string label = "Victory in 32 min";
  w.view = [&] {
    return El{}.key("root").child(el::text(label).key("label")).child(el::text("x").key("other"));
  };
  w.show();
  const std::uint32_t before = w.revision("label");
  w.rebuild();
  EXPECT_EQ(w.revision("label"), before) << "a text record built again with the same words";
  label = "Defeat in 32 min";
  w.rebuild();
  EXPECT_NE(w.revision("label"), before);
  EXPECT_EQ((*w.node("label")->text)->text, "Defeat in 32 min");
}

// The kept node carries the latest build's closures: a press after a
// rebuild reaches the closure made by that rebuild, not the one that was
// there when the node was first drawn.
TEST(EqualNodes, APressReachesTheClosureOfTheLatestBuild) {
  Window w;
  w.view = [&] {
    const int build = w.builds;
    return El{}
        .key("root")
        .width(Dimension::points(400))
        .height(Dimension::points(600))
        .child(card("button", kGrey).absolute_at(10, 10).on_press([build](PressLog& log) {
          log.pressed_by = build;
        }));
  };
  w.show();
  const std::uint32_t revision = w.revision("button");
  for (int round = 0; round < 3; ++round) {
    w.rebuild();
    ASSERT_EQ(w.revision("button"), revision) << "round " << round;
    const int latest = w.builds;
    const Point at{30.0f, 20.0f};
    host_pointer_press(*w.rt, at, w.script.now);
    host_pointer_release(*w.rt, at, w.script.now);
    w.frame();
    EXPECT_EQ(w.state.pressed_by, latest) << "round " << round;
  }
}

// Every node is filed under its id, path and key after each commit: the
// first, and whether a rebuild kept every node in its place, added one,
// took one away or came after that one's exit ended.
void expect_indexes_follow(const RetainedTree& tree, std::string_view step) {
  ASSERT_EQ(tree.node_ids.size(), tree.nodes.size()) << step;
  ASSERT_EQ(tree.path_ids.size(), tree.nodes.size()) << step;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& n = tree.nodes[i];
    EXPECT_EQ(tree.node_ids.at(n.node_id), i) << step << ": " << n.path;
    EXPECT_EQ(tree.path_ids.find(n.path), n.node_id) << step << ": " << n.path;
    if (n.key) {
      EXPECT_EQ(tree.key_index.at(*n.key), n.node_id) << step << ": " << n.path;
    }
  }
}

TEST(EqualNodes, TheIndexesFollowTheTreeWhetherOrNotItsPlacesStay) {
  Window w;
  bool extra = false;
  w.view = [&] {
    El root = El{}.key("root").child(card("a", kGrey)).child(card("b", kGrey));
    if (extra) root = std::move(root).child(card("c", kEqualRed));
    return std::move(root).child(card("d", kGrey));
  };
  w.show();
  expect_indexes_follow(w.rt->tree, "first");
  w.rebuild();
  expect_indexes_follow(w.rt->tree, "kept");
  extra = true;
  w.rebuild();
  expect_indexes_follow(w.rt->tree, "added");
  EXPECT_TRUE(w.rt->tree.key_index.contains("c"));
  extra = false;
  w.rebuild();
  expect_indexes_follow(w.rt->tree, "taken away");
  w.settle();
  ASSERT_EQ(w.node("c"), nullptr) << "the exit ended";
  w.rebuild();
  expect_indexes_follow(w.rt->tree, "after the exit");
  EXPECT_FALSE(w.rt->tree.key_index.contains("c"));
}

// A card and its inner card as a memo hands them back: the element without
// its children, which the record holds.
El memo_card(const std::string& key, Color fill, std::uint64_t memo_id) {
  El recorded = card(key, fill).child(card(key + "/inner", fill));
  El element = recorded;
  element.children_list.clear();
  element.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(recorded), memo_id, memo_id, 1});
  return element;
}

// Memoised rows are taken over from the last list rather than built again,
// and the tables still file every node: while the rows stay in their places,
// when one of them is recorded anew, when another row of as many nodes
// takes one's place between rows that stay, when they change places, and
// while and after one of them leaves.
TEST(EqualNodes, TheIndexesFollowMemoisedRowsTakenOver) {
  Window w;
  std::uint64_t next_memo = 1;
  std::vector<El> rows;
  for (const char* key : {"a", "b", "c"})
    rows.push_back(memo_card(key, kGrey, next_memo++));
  w.view = [&] {
    El root = El{}.key("root");
    for (const El& row : rows)
      root = std::move(root).child(row);
    return root;
  };
  const auto step = [&](std::string_view name) {
    w.rebuild();
    expect_indexes_follow(w.rt->tree, name);
  };
  w.show();
  step("kept in place");
  EXPECT_FALSE(w.rt->commit.kept_runs.empty()) << "the rows were taken over whole";
  rows[1] = memo_card("b", kEqualRed, next_memo++);
  step("one recorded anew");
  rows[1] = memo_card("e", kGrey, next_memo++);
  step("one replaced by another of its size");
  std::swap(rows[0], rows[2]);
  step("changed places");
  rows.erase(rows.begin());
  step("one leaving");
  w.settle();
  ASSERT_EQ(w.node("c"), nullptr) << "the exit ended";
  step("after the exit");
  EXPECT_FALSE(w.rt->tree.key_index.contains("c"));
}

// A first commit files the path of every node of its tree under the
// node's id, and no other path: a repeated sibling key is renamed, so its
// node has a path of its own.
TEST(EqualNodes, TheFirstCommitFilesEveryPathOfItsTree) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
  };
  const Case cases[] = {{"distinct keys", {"a", "b", "d"}}, {"a repeated key", {"a", "a", "d"}}};
  for (const Case& c : cases) {
    Window w;
    w.view = [&] {
      El root = El{}.key("root");
      for (const std::string& k : c.keys)
        root = std::move(root).child(card(k, kGrey));
      return root;
    };
    w.show();
    expect_indexes_follow(w.rt->tree, c.name);
    EXPECT_FALSE(w.rt->tree.path_ids.contains("tarn-frame/root/c")) << c.name;
  }
}

}  // namespace
}  // namespace tarn
