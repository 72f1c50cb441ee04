#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn-layout/store.h"
#include "tarn/el/el.h"
#include "tarn/el/text_prepare.h"
#include "tarn/runtime/commit/adjust.h"
#include "tarn/runtime/commit/flatten.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/runtime.h"

namespace tarn::commit {
namespace {

using Key = std::optional<std::string>;

TEST(CommitPaths, SegmentsAndConcatenation) {
  struct Case {
    std::string parent;
    Key key;
    std::size_t index;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, 12, "#12"},
      {"", std::nullopt, 0, "#0"},
      {"", "root", 0, "root"},
      {"#0/list", "row", 4, "#0/list/row"},
      {"#0/list", std::nullopt, 3, "#0/list/#3"},
      {"#0", std::nullopt, std::numeric_limits<std::size_t>::max(), "#0/#18446744073709551615"},
      // Keys are escaped, so that none reads as a position or a separator.
      {"#0", "#1", 1, "#0/%231"},
      {"#0", "a/b", 1, "#0/a%2Fb"},
      {"#0", "50%", 1, "#0/50%25"},
      {"#0", "a#b", 1, "#0/a#b"},
      {"#0", "%2F", 1, "#0/%252F"},
  };
  for (const Case& c : cases) {
    std::string path = c.parent;
    push_path_segment(path, c.key, c.index);
    EXPECT_EQ(path, c.want) << c.parent << " + " << c.key.value_or("#");
    EXPECT_EQ(concat_path(c.parent, c.key, c.index), c.want);
    // A buffer that held a longer path, and one that held a shorter one.
    for (std::string spelled :
         {std::string("#0/a/much/longer/path/than/any/case/#99"), std::string("x")}) {
      spell_path(spelled, c.parent, c.key, c.index);
      EXPECT_EQ(spelled, c.want);
    }
  }
}

TEST(CommitPaths, PathMatchesComparesEscapedSegments) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> name;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"a/bb/c", "a", true},     {"a/bb/c", "bb", true},         {"a/bb/c", "c", true},
      {"a/bb/c", "b", false},    {"a/bb/c", std::nullopt, true}, {"", "", true},
      {"", "a", false},          {"#0/%231", "#1", true},        {"#0/#1", "#1", false},
      {"#0/a%2Fb", "a/b", true}, {"#0/a/b", "a/b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path_matches(c.path, c.name), c.matches) << c.path << " ~ " << c.name.value_or("-");
}

// One committed frame of a test: the previous list, the store and the maps
// live across frames as the runtime keeps them.
struct Frames {
  CommitState state;
  LayoutStore store;
  std::vector<RetainedNode> nodes;
  std::vector<ReusePair> pairs;

  void commit(const El& root, float scale = 1.0f) {
    run([&](FlattenCx& cx, std::vector<RetainedNode>& list) {
      flatten(root, std::nullopt, 0, Inherited{}, store, list, scale, cx);
    });
  }
  // The walk the runtime makes over a view it owns: the elements' parts
  // move into the nodes.
  void commit_owned(El root) {
    run([&](FlattenCx& cx, std::vector<RetainedNode>& list) {
      flatten_into(std::move(root), std::nullopt, 0, Inherited{}, store, list, 1.0f, cx);
    });
  }

  template <class Walk>
  void run(Walk walk) {
    store.begin_frame();
    FlattenCx cx(state, nodes);
    std::vector<RetainedNode> list;
    walk(cx, list);
    if (store.seen != store.expected) store.sweep_unclaimed();
    EXPECT_TRUE(cx.path.empty());
    pairs = std::move(cx.reuse_pairs);
    nodes = std::move(list);
  }

  [[nodiscard]] std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const RetainedNode& n : nodes)
      out.emplace_back(n.path);
    return out;
  }
  [[nodiscard]] std::uint64_t id_of(std::string_view path) const {
    for (const RetainedNode& n : nodes)
      if (n.path == path) return n.node_id;
    ADD_FAILURE() << "no node at " << path;
    return 0;
  }
};

El keyed(std::string key) {
  return El{}.key(std::move(key));
}

TEST(CommitIds, RootAndRepeatedFrameTakeEverythingOverInOrder) {
  Frames f;
  const El tree = El{}.child(keyed("a")).child(El{}).child(El{}.child(keyed("b")));
  f.commit(tree);
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"#0", "#0/a", "#0/#1", "#0/#2", "#0/#2/b"}));
  EXPECT_TRUE(f.pairs.empty());
  std::vector<std::uint64_t> first_ids;
  for (const RetainedNode& n : f.nodes)
    first_ids.push_back(n.node_id);

  const std::vector<RetainedNode> before = f.nodes;
  f.commit(tree);
  ASSERT_EQ(f.nodes.size(), first_ids.size());
  for (std::size_t i = 0; i < f.nodes.size(); ++i) {
    EXPECT_EQ(f.nodes[i].node_id, first_ids[i]);
    EXPECT_EQ(f.nodes[i].path, before[i].path);
    EXPECT_EQ(f.pairs[i],
              (ReusePair{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)}));
  }
  EXPECT_EQ(f.nodes[1].parent, 0u);
  EXPECT_EQ(f.nodes[4].parent, 3u);
}

// A new node's path is the text the path table wrote for it, not a copy,
// and the node that takes its record over next frame holds that same text.
TEST(CommitIds, PathTextsAreSharedAndTakenOver) {
  Frames f;
  const El tree = El{}.child(keyed("a-key-longer-than-a-short-string")).child(El{}.child(El{}));
  f.commit(tree);
  std::vector<const char*> texts;
  for (const RetainedNode& n : f.nodes) {
    const PathIdTable::Placed placed = f.state.ids.id_by_path.try_emplace(n.path, 0);
    EXPECT_FALSE(placed.fresh) << n.path;
    EXPECT_EQ(placed.path.view().data(), n.path.view().data()) << n.path;
    texts.push_back(n.path.view().data());
  }
  f.commit(tree);
  ASSERT_EQ(f.nodes.size(), texts.size());
  for (std::size_t i = 0; i < f.nodes.size(); ++i)
    EXPECT_EQ(f.nodes[i].path.view().data(), texts[i]) << f.nodes[i].path;
}

TEST(CommitIds, MovesFollowPathsAndReuseSwitchKeepsIdsOnly) {
  Frames f;
  f.commit(El{}.child(keyed("x")).child(El{}).child(El{}).child(El{}.child(keyed("k"))));
  const std::uint64_t x = f.id_of("#0/x");
  const std::uint64_t second = f.id_of("#0/#1");
  const std::uint64_t third = f.id_of("#0/#2");
  const std::uint64_t k_under_3 = f.id_of("#0/#3/k");

  // x moves behind its siblings; the unkeyed child now at index 1 was at
  // index 2; k moves to another parent.
  f.commit(El{}.child(El{}).child(El{}.child(keyed("k"))).child(keyed("x")));
  EXPECT_EQ(f.id_of("#0/x"), x);
  EXPECT_EQ(f.id_of("#0/#0") != second && f.id_of("#0/#0") != third, true);
  EXPECT_EQ(f.id_of("#0/#1"), second);
  EXPECT_NE(f.id_of("#0/#1/k"), k_under_3);

  f.state.reuse_enabled = false;
  const std::vector<std::string> paths = f.paths();
  std::vector<std::uint64_t> ids;
  for (const RetainedNode& n : f.nodes)
    ids.push_back(n.node_id);
  f.commit(El{}.child(El{}).child(El{}.child(keyed("k"))).child(keyed("x")));
  EXPECT_TRUE(f.pairs.empty());
  EXPECT_EQ(f.paths(), paths);
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(f.nodes[i].node_id, ids[i]);
}

// The old record of an id is the first that holds it, whether a pass finds
// it by its first lookup's scan of the old list or by the index its later
// lookups make.
TEST(CommitIds, OldRecordsByIdAreTheFirstWithTheIdByScanAndByIndex) {
  std::vector<RetainedNode> old(5);
  const std::vector<std::uint64_t> ids = {5, 7, 5, 9, 7};
  for (std::size_t i = 0; i < old.size(); ++i)
    old[i].node_id = ids[i];
  struct Case {
    std::uint64_t id;
    std::optional<std::size_t> want;
  };
  const std::vector<Case> cases = {{5, 0}, {7, 1}, {9, 3}, {4, std::nullopt}};
  for (const Case& first : cases) {
    CommitState state;
    FlattenCx cx(state, old);
    EXPECT_EQ(cx.old_index_of(first.id), first.want) << first.id;
    for (const Case& c : cases)
      EXPECT_EQ(cx.old_index_of(c.id), c.want) << first.id << " then " << c.id;
  }
}

TEST(CommitIds, AnUnkeyedChildTakesOverTheRecordOfItsOwnPlace) {
  Frames f;
  f.commit(El{}.child(El{}).child(El{}).child(El{}));
  const std::uint64_t first = f.id_of("#0/#0");
  const std::uint64_t second = f.id_of("#0/#1");
  const std::uint64_t third = f.id_of("#0/#2");

  // The keyed child takes no old record, so the next old record in order is
  // the one at #0/#0: under the same parent, its path as long as #0/#1.
  f.commit(El{}.child(keyed("k")).child(El{}).child(El{}));
  EXPECT_NE(f.id_of("#0/k"), first);
  EXPECT_EQ(f.id_of("#0/#1"), second);
  EXPECT_EQ(f.id_of("#0/#2"), third);
  EXPECT_EQ(f.pairs, (std::vector<ReusePair>{{0, 0}, {2, 2}, {3, 3}}));
}

// Repeated keys share a path and an id. A lookup by that id sets the
// cursor back, in front of the y record the first y took over: the
// second y continues the same parent at the same place, yet that record
// gave its path away and is not taken twice.
TEST(CommitIds, ARecordTakenOverIsNotTakenAgainInOrder) {
  Frames f;
  f.commit(El{}.child(keyed("x")).child(keyed("y")).child(keyed("x")).child(keyed("y")));
  const std::uint64_t y = f.id_of("#0/y");

  f.commit(El{}.child(keyed("y")).child(keyed("x")).child(keyed("x")).child(keyed("y")));
  EXPECT_EQ(f.pairs, (std::vector<ReusePair>{{0, 0}, {2, 1}, {3, 2}, {1, 3}}));
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"#0", "#0/y", "#0/x", "#0/x", "#0/y"}));
  EXPECT_EQ(f.nodes[4].node_id, y);
}

TEST(CommitIds, EscapedKeysNeverTakeAnotherElementsId) {
  Frames f;
  // "#1" would read as the second child's position, "a/b" as a child b of
  // a keyed a.
  f.commit(
      El{}.child(keyed("#1")).child(El{}).child(keyed("a").child(keyed("b"))).child(keyed("a/b")));
  std::vector<std::uint64_t> ids;
  for (const RetainedNode& n : f.nodes)
    ids.push_back(n.node_id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(f.paths(),
            (std::vector<std::string>{"#0", "#0/%231", "#0/#1", "#0/a", "#0/a/b", "#0/a%2Fb"}));
}

TEST(CommitFlatten, MemoSlotChildrenComeFirstAndRevisionsRunInPreOrder) {
  Frames f;
  El root = El{}.child(keyed("own")).child(El{});
  root.memo = base::Rc<MemoRecord>::make(MemoRecord{El{}.child(keyed("memo")), 1, 1, 1});
  f.commit(root);
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"#0", "#0/memo", "#0/own", "#0/#2"}));
  for (std::size_t i = 1; i < f.nodes.size(); ++i)
    EXPECT_EQ(f.nodes[i].revision, f.nodes[i - 1].revision + 1);
  // The layout store holds the same tree: the root's three children.
  const LayoutNode& layout_root = f.store.node(f.nodes[0].layout_index);
  ASSERT_EQ(layout_root.child_count(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(f.store.child(layout_root, i), f.nodes[i + 1].layout_index);
}

TEST(CommitFlatten, AnOwnedViewGivesTheNodesOfABorrowedOne) {
  const auto view = [] {
    return El{}
        .child(keyed("a key well past the short-string size"))
        .child(El{}.child(keyed("b")).child(el::text("text")))
        .child(El{});
  };
  Frames borrowed;
  Frames owned;
  borrowed.commit(view());
  owned.commit_owned(view());
  const std::vector<std::uint32_t> first_revisions = [&] {
    std::vector<std::uint32_t> out;
    for (const RetainedNode& n : owned.nodes)
      out.push_back(n.revision);
    return out;
  }();
  // The next frame declares the same, keys included: every node keeps its
  // revision.
  owned.commit_owned(view());
  ASSERT_EQ(owned.nodes.size(), borrowed.nodes.size());
  for (std::size_t i = 0; i < owned.nodes.size(); ++i) {
    const RetainedNode& o = owned.nodes[i];
    const RetainedNode& b = borrowed.nodes[i];
    EXPECT_EQ(o.key, b.key) << i;
    EXPECT_EQ(o.path, b.path) << i;
    EXPECT_EQ(o.role, b.role) << i;
    EXPECT_EQ(o.parent, b.parent) << i;
    EXPECT_EQ(o.child_index, b.child_index) << i;
    EXPECT_EQ(o.text.has_value(), b.text.has_value()) << i;
    EXPECT_EQ(o.revision, first_revisions[i]) << i;
  }
  EXPECT_EQ(owned.nodes[1].key, "a key well past the short-string size");
}

El with_direction(El e, ElDirection d) {
  e.flags = static_cast<std::uint16_t>(e.flags | (static_cast<unsigned>(d) << El::kDirectionShift));
  return e;
}

TEST(CommitFlatten, DirectionFromTextAndInheritance) {
  Frames f;
  f.commit(with_direction(El{}, ElDirection::RightToLeft)
               .child(with_direction(el::text("12 34"), ElDirection::FromText))
               .child(with_direction(el::text("\u05d0bc"), ElDirection::FromText))
               .child(with_direction(el::text("abc"), ElDirection::FromText))
               .child(El{}));
  const std::vector<bool> rtl = {f.nodes[0].rtl, f.nodes[1].rtl, f.nodes[2].rtl, f.nodes[3].rtl,
                                 f.nodes[4].rtl};
  EXPECT_EQ(rtl, (std::vector<bool>{true, true, true, false, true}));
  EXPECT_EQ(f.nodes[4].direction_set, 1);
  // A set direction reaches the text record as an explicit one.
  EXPECT_EQ((*f.nodes[3].text)->direction, DirectionSource::Explicit);
  EXPECT_EQ((*f.nodes[2].text)->rtl, 1);
}

TEST(CommitAdjust, BorderSnapAtOneAndAHalf) {
  struct Case {
    float width;
    float want;
  };
  const std::vector<Case> cases = {
      {1.0f, 1.0f / 1.5f}, {0.1f, 1.0f / 1.5f},   {0.0f, 0.0f},
      {2.0f, 3.0f / 1.5f}, {-1.0f, -1.0f / 1.5f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(snap_border_width(c.width, 1.5f), c.want) << c.width;
  EXPECT_TRUE(std::isnan(snap_border_width(NAN, 1.5f)));

  // Four zero widths leave a compact style untouched.
  El zero;
  zero.visual_mut().border_snap = 1;
  PackedStyle style = zero.style;
  snap_borders(style, zero.decor, zero.visual, 1.5f);
  EXPECT_TRUE(packed_style_eq(style, zero.style));

  Frames f;
  El bordered = El{}.border(1.0f, Color{1, 1, 1, 1});
  bordered.visual_mut().border_snap = 1;
  f.commit(bordered, 1.5f);
  const flexgrid::FullStyle full = unpack_layout_style(f.store.node(f.nodes[0].layout_index).style);
  EXPECT_FLOAT_EQ(full.border.left.value(), 1.0f / 1.5f);
  EXPECT_FLOAT_EQ(full.border.bottom.value(), 1.0f / 1.5f);
}

TEST(CommitAdjust, SecureTextIsWipedAndHasNoKey) {
  El field = el::text("hunter2");
  TextSpec& spec = field.text_mut();
  spec.secure = 1;
  spec.runs.push_back(TextSpan{});
  Frames f;
  f.commit(El{}.child(std::move(field)));
  const TextSpec& kept = **f.nodes[1].text;
  EXPECT_TRUE(kept.runs.empty());
  EXPECT_EQ(kept.text.find("hunter2"), std::string::npos);
  EXPECT_EQ(kept.layout_key, 0u);
  EXPECT_EQ(f.store.node(f.nodes[1].layout_index).measure, 0u);
}

TEST(CommitAdjust, TextWithoutDirectionStaysShared) {
  El text = el::text("abc");
  compute_layout_key(text.text_mut(), 1.0f);
  const base::Rc<TextSpec> shared = *text.text;
  Frames f;
  f.commit(El{}.child(text));
  EXPECT_TRUE(base::Rc<TextSpec>::ptr_eq(*f.nodes[1].text, shared));
  EXPECT_EQ(f.store.node(f.nodes[1].layout_index).measure, shared->layout_key);
}

// A text whose record is taken over from the previous frame ends with the
// layout key a first commit of the same view computes, whether the old
// record lends its key or the words and style differ.
TEST(CommitAdjust, TakenOverTextHasTheKeyOfAFirstCommit) {
  const auto styled = [](std::string_view words, const auto& change) {
    El t = el::text(words);
    change(t.text_mut());
    return El{}.child(std::move(t));
  };
  const auto plain = [](TextSpec&) {};
  struct Case {
    std::string_view name;
    std::function<El()> first;
    std::function<El()> second;
    float scale = 1.0f;
  };
  const std::vector<Case> cases = {
      {"same words", [&] { return styled("abc", plain); }, [&] { return styled("abc", plain); }},
      {"other words", [&] { return styled("abc", plain); }, [&] { return styled("abd", plain); }},
      {"other scale", [&] { return styled("abc", plain); }, [&] { return styled("abc", plain); },
       2.0f},
      {"larger size", [&] { return styled("abc", plain); },
       [&] { return styled("abc", [](TextSpec& t) { t.style.size = 20.0f; }); }},
      {"italic", [&] { return styled("abc", plain); },
       [&] { return styled("abc", [](TextSpec& t) { t.italic = 1; }); }},
      {"layout option", [&] { return styled("abc", plain); },
       [&] { return styled("abc", [](TextSpec& t) { t.layout_option = 1; }); }},
      {"upper case", [&] { return styled("abc", plain); },
       [&] { return styled("abc", [](TextSpec& t) { t.case_transform = CaseTransform::Upper; }); }},
      {"capitals after upper case",
       [&] { return styled("abc", [](TextSpec& t) { t.case_transform = CaseTransform::Upper; }); },
       [&] { return styled("ABC", plain); }},
      {"right to left", [&] { return styled("abc", plain); },
       [] { return with_direction(El{}, ElDirection::RightToLeft).child(el::text("abc")); }},
  };
  for (const Case& c : cases) {
    Frames f;
    f.commit(c.first());
    f.commit(c.second(), c.scale);
    ASSERT_EQ(f.pairs.size(), 2u) << c.name << ": the text's record is taken over";
    Frames fresh;
    fresh.commit(c.second(), c.scale);
    const TextSpec& kept = **f.nodes[1].text;
    const TextSpec& made = **fresh.nodes[1].text;
    EXPECT_EQ(kept.layout_key, made.layout_key) << c.name;
    EXPECT_EQ(kept.key_valid, 1) << c.name;
    EXPECT_EQ(kept.key_scale, c.scale) << c.name;
    EXPECT_EQ(f.store.node(f.nodes[1].layout_index).measure,
              fresh.store.node(fresh.nodes[1].layout_index).measure)
        << c.name;
  }
}

TEST(CommitAdjust, RightToLeftMirrorsCornersAndEdges) {
  El e = with_direction(El{}.corner_radii(1, 2, 3, 4).border_sides(5, 6, 7, 8, Color{}),
                        ElDirection::RightToLeft);
  const base::Rc<Decor> decor = *e.decor;
  Frames f;
  f.commit(e);
  EXPECT_EQ((*f.nodes[0].decor)->corner_radii, (std::array<float, 4>{2, 1, 4, 3}));
  EXPECT_EQ((*f.nodes[0].visual)->edge_widths.values, (std::array<float, 4>{6, 5, 7, 8}));
  // The element's own records are untouched.
  EXPECT_EQ(decor->corner_radii, (std::array<float, 4>{1, 2, 3, 4}));
}

TEST(CommitAdjust, TintReplacesColoursNotChosenByTheElement) {
  const Color tint{0.5f, 0.25f, 0.0f, 1.0f};
  Frames f;
  f.state.tint = tint;
  f.commit(El{}.child(el::text("a")).child(el::text("b").color(Color{1, 0, 0, 1})));
  EXPECT_EQ((*f.nodes[1].text)->color, tint);
  EXPECT_EQ((*f.nodes[2].text)->color, (Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace tarn::commit
