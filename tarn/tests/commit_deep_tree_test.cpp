#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/measure.h"
#include "tarn/runtime/commit/tree_depth.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tests/scrolled_list.h"

namespace tarn::commit {
namespace {

using test::FnView;
using test::scrolled_list;

// `depth` elements, each the only child of the one above, the innermost
// `inner`.
El chain(std::size_t depth, El inner = El{}.height(Dimension::points(10))) {
  for (std::size_t i = 1; i < depth; ++i)
    inner = El{}.child(std::move(inner));
  return inner;
}

TEST(TreeExtent, CountsLevelsAndElementsAndStopsPastTheBound) {
  EXPECT_EQ(tree_extent(El{}).depth, 1u);
  EXPECT_EQ(tree_extent(El{}).elements, 1u);
  const TreeExtent wide = tree_extent(El{}.child(El{}).child(El{}.child(El{}).child(El{})));
  EXPECT_EQ(wide.depth, 3u);
  EXPECT_EQ(wide.elements, 5u);
  // A memo slot's children count as the element's, leaves among them.
  El memo_held = El{}.child(El{});
  memo_held.memo = base::Rc<MemoRecord>::make(MemoRecord{El{}.child(El{}).child(El{}), 1, 1, 1});
  const TreeExtent held = tree_extent(memo_held);
  EXPECT_EQ(held.depth, 2u);
  EXPECT_EQ(held.elements, 4u);
  EXPECT_EQ(held.virtual_lists, 0u);
  // Virtual lists are counted wherever they are: the root, a leaf, a
  // container and a memo slot's children; a list that is not virtual is not.
  El lists = El{}.virtualize().child(El{}.virtualize()).child(El{}.growth(GrowthSpec{}));
  lists = std::move(lists).child(El{}.virtualize().child(El{}));
  lists.memo = base::Rc<MemoRecord>::make(MemoRecord{El{}.child(El{}.virtualize()), 1, 1, 1});
  EXPECT_EQ(tree_extent(lists).virtual_lists, 4u);
  EXPECT_EQ(tree_extent(lists).elements, 6u);
  EXPECT_EQ(tree_extent(lists).repeating_levels, 0u);
  // Sibling levels whose keys may repeat, wherever they are; a virtual
  // list's level is checked as its rows are built.
  const auto pair = [](std::string a, std::string b) {
    return El{}.child(El{}.key(std::move(a))).child(El{}.key(std::move(b)));
  };
  El keyed = El{}.child(pair("a", "a")).child(pair("a", "b"));
  keyed = std::move(keyed).child(pair("x", "x").virtualize());
  keyed.memo = base::Rc<MemoRecord>::make(MemoRecord{El{}.child(pair("m", "m")), 1, 1, 1});
  EXPECT_EQ(tree_extent(keyed).repeating_levels, 2u);
  EXPECT_EQ(tree_extent(pair("a", "b")).repeating_levels, 0u);
  const TreeExtent bound = tree_extent(chain(kMaxTreeDepth));
  EXPECT_EQ(bound.depth, kMaxTreeDepth);
  EXPECT_EQ(bound.elements, kMaxTreeDepth);
  // Past the bound the walk stops, without recursing, once it is too deep.
  // A leaf one level past the bound is too deep as well.
  const TreeExtent leaf_past = tree_extent(chain(kMaxTreeDepth + 1));
  EXPECT_EQ(leaf_past.depth, kMaxTreeDepth + 1);
  EXPECT_EQ(leaf_past.elements, kMaxTreeDepth + 1);
  const TreeExtent past = tree_extent(chain(100'000));
  EXPECT_EQ(past.depth, kMaxTreeDepth + 1);
  EXPECT_EQ(past.elements, kMaxTreeDepth + 1);
}

// A memo record's children count alike wherever the record stands, deep
// or shallow, in whatever order the trees come; a record replaced under
// the same memo id is counted afresh. The level of the element holding it
// repeats a key as its recorded children and its own children do together.
TEST(TreeExtent, AMemoRecordCountsAlikeWhereverItStands) {
  const auto memo_of = [](El recorded) {
    El e;
    e.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(recorded), 1, 1, 1});
    return e;
  };
  // Children: a container holding a leaf, and a leaf.
  const El held = memo_of(El{}.child(El{}.child(El{})).child(El{}));
  const El replaced = memo_of(El{}.child(El{}).child(El{}).child(El{}));
  // Children whose keys repeat, and children whose keys repeat only with
  // the element's own.
  const El repeats = memo_of(El{}.child(El{}.key("a")).child(El{}.key("a")));
  const El apart = memo_of(El{}.child(El{}.key("a")));
  // Recordings that reach far in depth, and in elements.
  const El deep = memo_of(chain(kMaxTreeDepth - 1));
  const El wide = memo_of(El{}.children(std::vector<El>(70'000)));
  struct Case {
    std::string_view name;
    El tree;
    std::size_t depth;
    std::size_t elements;
    std::size_t repeating_levels = 0;
  };
  const Case cases[] = {
      {"alone", held, 3, 4},
      {"at the bound", chain(kMaxTreeDepth - 2, held), kMaxTreeDepth, kMaxTreeDepth + 1},
      // Past it, the counts are what the walk reached when it stopped.
      {"past the bound", chain(kMaxTreeDepth - 1, held), kMaxTreeDepth + 1, kMaxTreeDepth + 2},
      {"alone again", held, 3, 4},
      {"twice", El{}.child(held).child(held), 4, 9},
      {"replaced", replaced, 2, 4},
      {"keys repeat", repeats, 2, 3, 1},
      {"keys repeat, twice", El{}.child(repeats).child(repeats), 3, 7, 2},
      {"keys repeat, a virtual list", El(repeats).virtualize(), 2, 3},
      {"keys repeat, a virtual list below", El{}.child(El(repeats).virtualize()), 3, 4},
      {"keys repeat, a child of its own", El(repeats).child(El{}.key("b")), 2, 4, 1},
      {"keys apart", apart, 2, 2},
      {"keys apart, a child of its own repeats one", El(apart).child(El{}.key("a")), 2, 3, 1},
      {"deep", deep, kMaxTreeDepth - 1, kMaxTreeDepth - 1},
      {"deep, twice", El{}.child(deep).child(deep), kMaxTreeDepth, 2 * kMaxTreeDepth - 1},
      {"wide", wide, 2, 70'001},
      {"wide, twice", El{}.child(wide).child(wide), 3, 140'003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TreeExtent extent = tree_extent(c.tree);
    EXPECT_EQ(extent.depth, c.depth);
    EXPECT_EQ(extent.elements, c.elements);
    EXPECT_EQ(extent.repeating_levels, c.repeating_levels);
  }
}

// Records walked once and let go are forgotten as the kept extents grow;
// a record still held, walked beside each of them, counts as it did.
TEST(TreeExtent, RecordsLetGoLeaveTheHeldOnesCountedAsBefore) {
  const auto memo_of = [](El recorded, std::uint64_t id) {
    El e;
    e.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(recorded), id, id, 1});
    return e;
  };
  const El held = memo_of(El{}.child(El{}.child(El{})).child(El{}), 1);
  for (std::uint64_t i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const El gone = memo_of(El{}.child(El{}), i + 2);
    const TreeExtent extent = tree_extent(El{}.child(held).child(gone));
    EXPECT_EQ(extent.depth, 4u);
    EXPECT_EQ(extent.elements, 7u);
  }
  EXPECT_EQ(tree_extent(held).elements, 4u);
}

struct DeepCase {
  std::string_view name;
  std::function<El()> view;
  // Retained, with the window's frame; a view left out leaves the frame
  // and an empty element in it.
  std::size_t nodes;
  std::vector<std::string> said;  // the kept warnings
};

// Views at and past the bound through one commit: a tree within it is
// committed whole; past it the view (or the row) is left out with a
// warning, and nothing recurses once per level on the way.
TEST(CommitDeepTree, ViewsPastTheBoundAreLeftOutWithAWarning) {
  const std::string view_text =
      "tarn: the view is deeper than 1024 levels; it is left out of the window";
  const std::string row_text =
      "tarn: a list row is deeper than 1024 levels; it is left out of the window";
  const std::string rows_text =
      "tarn: the view with its list rows is deeper than 1024 levels; it is left out of the window";
  const DeepCase cases[] = {
      {"at the bound", [] { return chain(kMaxTreeDepth - 1); }, kMaxTreeDepth, {}},
      {"100,000 levels", [] { return chain(100'000); }, 2, {view_text}},
      {"a row of 100,000 levels",
       [] { return scrolled_list(1, [](std::uint64_t) { return chain(100'000); }); },
       4,
       {row_text}},
      {"rows that pass the bound under the list",
       [] { return scrolled_list(1, [](std::uint64_t) { return chain(kMaxTreeDepth - 2); }); },
       2,
       {rows_text}},
  };
  for (const DeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto rt = std::make_unique<Runtime>(400.0f, 600.0f, 1.0f, 0, TextContext::empty());
    FnView view(c.view);
    CommitCx cx(rt->commit.state);
    rt->build_context(cx.build, view);
    cx.virtual_lists = &rt->lists;
    cx.warnings.emplace();
    MeasuredView measured = measure(std::move(cx), rt->texts.text, 0);
    EXPECT_EQ(measured.nodes.size(), c.nodes);
    ASSERT_TRUE(measured.warnings);
    EXPECT_EQ(*measured.warnings, c.said);
  }
}

// A tree at the bound and one far past it through whole frames, paint
// included: the first draws its innermost box, the second an empty window.
TEST(CommitDeepTree, WholeFramesAtAndPastTheBound) {
  for (std::size_t depth : {kMaxTreeDepth - 2, std::size_t{100'000}}) {
    SCOPED_TRACE(depth);
    StatesView none;
    tarn::testing::ScriptedHooks hooks(none);
    hooks.on_view = [depth] {
      return chain(depth, El{}.width(Dimension::points(10))
                              .height(Dimension::points(10))
                              .background(Color{1.0f, 0.0f, 0.0f, 1.0f}));
    };
    const RgbaImage image =
        tarn::testing::render_scene(hooks, {40, 40, 1.0f, tarn::testing::SceneTheme::Dark});
    const std::uint8_t* first = image.pixels.data();
    EXPECT_EQ(first[0] == 255 && first[1] == 0, depth <= kMaxTreeDepth);
  }
}

}  // namespace
}  // namespace tarn::commit
