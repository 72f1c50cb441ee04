#include "tarn-layout/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/flexgrid/style.h"

namespace tarn {
namespace {

using flexgrid::FullStyle;
using flexgrid::Length;

PackedStyle width_style(float w) {
  FullStyle s;
  s.size.width = Length::points(w);
  return pack_layout_style(s);
}

// Claims a node whose children were claimed before, as flattening does.
LayoutStore::Update claim(LayoutStore& store, std::uint64_t key, std::uint32_t owner,
                          PackedStyle style, std::vector<std::uint32_t> children = {},
                          bool measured = false, std::uint64_t measure = 0) {
  std::uint64_t mark = store.child_stack.size();
  for (std::uint32_t c : children)
    store.push_child(c);
  return store.update_node(key, owner, std::move(style), measured, measure, false, mark, false);
}

void fill_cache(LayoutNode& n) {
  n.cache_flags |= 1u << 9;
}

// Each slot's owner in this pass, kUnclaimed where it has none.
std::vector<std::uint32_t> owners(const LayoutStore& store) {
  const LayoutStore::SlotClaims claims = store.claims();
  std::vector<std::uint32_t> out;
  for (std::uint32_t slot = 0; slot < claims.size(); ++slot)
    out.push_back(claims.owner(slot));
  return out;
}

TEST(LayoutStore, AnUnchangedNodeKeepsItsCacheAndStaysOffTheDirtyList) {
  LayoutStore store = LayoutStore::with_capacity(8);
  store.begin_frame();
  std::uint32_t a = claim(store, 1, 0, width_style(10)).index;
  std::uint32_t b = claim(store, 2, 1, width_style(20)).index;
  std::uint32_t root = claim(store, 3, 2, PackedStyle(), {a, b}).index;
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
  fill_cache(store.node(root));

  store.begin_frame();
  claim(store, 1, 0, width_style(10));
  claim(store, 2, 1, width_style(20));
  LayoutStore::Update again = claim(store, 3, 2, PackedStyle(), {a, b});
  EXPECT_FALSE(again.changed);
  EXPECT_NE(store.node(root).cache_flags & (1u << 9), 0u);
  EXPECT_TRUE(store.dirty.empty());
  EXPECT_EQ(store.seen, store.expected);

  // Reordering the children is a change that clears the cache.
  store.begin_frame();
  claim(store, 2, 0, width_style(20));
  claim(store, 1, 1, width_style(10));
  LayoutStore::Update reordered = claim(store, 3, 2, PackedStyle(), {b, a});
  EXPECT_TRUE(reordered.changed);
  EXPECT_EQ(store.node(root).cache_flags & 0x3FF, 0u);
  EXPECT_TRUE(store.node(root).dirty());
}

// A node claimed with the force flag alone, its own style and children as
// before, keeps its cache for the layout to settle; a frame that ends
// without one clears it.
TEST(LayoutStore, ANodeChangedOnlyBelowIsHeldUntilALayoutSettlesIt) {
  LayoutStore store = LayoutStore::with_capacity(8);
  store.begin_frame();
  std::uint32_t a = claim(store, 1, 0, width_style(10)).index;
  std::uint32_t root = claim(store, 2, 1, PackedStyle(), {a}).index;
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
  fill_cache(store.node(root));

  store.begin_frame();
  claim(store, 1, 0, width_style(10));
  store.push_child(a);
  const LayoutStore::Update held =
      store.update_node(2, 1, PackedStyle(), false, 0, false, store.child_stack.size() - 1, true);
  EXPECT_TRUE(held.changed);
  EXPECT_NE(store.node(root).cache_flags & (1u << 9), 0u);
  EXPECT_FALSE(store.node(root).dirty());
  EXPECT_EQ(store.dirty, std::vector<std::uint32_t>{root});
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
  EXPECT_TRUE(node_cache_empty(store.node(root)));
  EXPECT_TRUE(store.dirty.empty());
}

// A layout settles held caches only when the store says its dirty list may
// hold a node without the dirty mark: the store never says no while one is
// there, and a first frame, all of whose nodes are new, says no.
TEST(LayoutStore, SaysWhenItsDirtyListMayHoldANodeWithoutTheMark) {
  struct Case {
    const char* name;
    // Claims the second frame's nodes (keys 1 and 2 are the leaf and root).
    void (*frame)(LayoutStore&, std::uint32_t leaf);
    bool may_hold;
  };
  const Case cases[] = {
      {"unchanged",
       [](LayoutStore& s, std::uint32_t leaf) {
         claim(s, 1, 0, width_style(10));
         claim(s, 2, 1, PackedStyle(), {leaf});
       },
       false},
      {"the leaf restyled",
       [](LayoutStore& s, std::uint32_t leaf) {
         claim(s, 1, 0, width_style(20));
         claim(s, 2, 1, PackedStyle(), {leaf});
       },
       false},
      {"the root changed only below",
       [](LayoutStore& s, std::uint32_t leaf) {
         claim(s, 1, 0, width_style(10));
         s.push_child(leaf);
         s.update_node(2, 1, PackedStyle(), false, 0, false, s.child_stack.size() - 1, true);
       },
       true},
      {"the leaf removed",
       [](LayoutStore& s, std::uint32_t) {
         claim(s, 2, 0, PackedStyle());
         s.sweep_unclaimed();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutStore store = LayoutStore::with_capacity(8);
    store.begin_frame();
    const std::uint32_t leaf = claim(store, 1, 0, width_style(10)).index;
    std::uint32_t root = claim(store, 2, 1, PackedStyle(), {leaf}).index;
    EXPECT_FALSE(store.may_hold_caches());
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
    fill_cache(store.node(root));

    store.begin_frame();
    c.frame(store, leaf);
    EXPECT_EQ(store.may_hold_caches(), c.may_hold);
    const bool unmarked = std::ranges::any_of(
        store.dirty, [&](std::uint32_t slot) { return !store.node(slot).dirty(); });
    EXPECT_TRUE(store.may_hold_caches() || !unmarked);
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
    EXPECT_FALSE(store.may_hold_caches());
  }
}

TEST(LayoutStore, TurningATextIntoAContainerMarksItDirty) {
  LayoutStore store = LayoutStore::with_capacity(8);
  store.begin_frame();
  std::uint32_t text = claim(store, 1, 0, PackedStyle(), {}, true, 42).index;
  std::uint32_t root = text;
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
  fill_cache(store.node(text));

  store.begin_frame();
  LayoutStore::Update u = claim(store, 1, 0, PackedStyle(), {}, false);
  EXPECT_TRUE(u.changed);
  EXPECT_TRUE(store.node(text).dirty());
  EXPECT_FALSE(store.node(text).measured());
  EXPECT_EQ(store.node(text).cache_flags & 0x3FF, 0u);
}

TEST(LayoutStore, SweptKeysFreeTheirNodeForTheNextNewKey) {
  LayoutStore store = LayoutStore::with_capacity(8);
  store.begin_frame();
  std::uint32_t gone = claim(store, 1, 0, width_style(5)).index;
  std::uint32_t root = claim(store, 2, 1, PackedStyle(), {gone}).index;
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  store.begin_frame();
  claim(store, 2, 0, PackedStyle());
  EXPECT_NE(store.seen, store.expected);
  store.sweep_unclaimed();
  EXPECT_EQ(store.key_count(), 1u);
  EXPECT_EQ(store.free, std::vector<std::uint32_t>{gone});
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  store.begin_frame();
  EXPECT_EQ(claim(store, 9, 0, PackedStyle()).index, gone);
}

TEST(LayoutStore, EndFrameCompactsOnlyALargelyEmptyStore) {
  struct Case {
    std::size_t capacity;
    std::size_t live;
    bool compacts;
  };
  for (Case c : {Case{400, 100, true}, Case{64, 10, false}, Case{400, 101, false}}) {
    LayoutStore store = LayoutStore::with_capacity(c.capacity);
    store.begin_frame();
    for (std::size_t i = 0; i < c.capacity; ++i)
      claim(store, i + 1, std::uint32_t(i), width_style(float(i)));
    std::uint32_t root = 0;
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

    // Keep the last `live` nodes, as children of the last one.
    store.begin_frame();
    std::vector<std::uint32_t> kids;
    for (std::size_t i = c.capacity - c.live; i + 1 < c.capacity; ++i) {
      kids.push_back(claim(store, i + 1, std::uint32_t(kids.size()), width_style(float(i))).index);
    }
    root = claim(store, c.capacity, std::uint32_t(kids.size()), width_style(float(c.capacity - 1)),
                 kids)
               .index;
    store.sweep_unclaimed();
    std::vector<std::uint32_t> slots(c.live, 0xFFFFFFFF);
    store.end_frame(root, [&](std::uint32_t owner, std::uint32_t slot) { slots[owner] = slot; });

    EXPECT_EQ(store.nodes.capacity() == std::max<std::size_t>(2 * c.live, 32), c.compacts)
        << c.capacity;
    if (!c.compacts) continue;
    EXPECT_EQ(store.nodes.size(), c.live);
    EXPECT_EQ(slots[c.live - 1], root);
    const LayoutNode& r = store.node(root);
    ASSERT_EQ(r.child_count(), c.live - 1);
    for (std::size_t i = 0; i + 1 < c.live; ++i) {
      EXPECT_EQ(store.child(r, i), slots[i]);
      EXPECT_EQ(store.node(slots[i]).style.width, float(c.capacity - c.live + i));
    }
  }
}

TEST(LayoutStore, ABoxedStyleEqualToTheStoredCompactOneIsUnchanged) {
  LayoutStore store = LayoutStore::with_capacity(4);
  store.begin_frame();
  std::uint32_t root = claim(store, 1, 0, width_style(10)).index;
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  PackedStyle boxed = width_style(10);
  boxed.boxed = clone_boxed_layout_style(unpack_layout_style(boxed));
  store.begin_frame();
  EXPECT_FALSE(claim(store, 1, 0, std::move(boxed)).changed);
  EXPECT_FALSE(store.node(root).style.is_boxed());
}

TEST(LayoutStore, RekeyedRecordsKeepTheirNodes) {
  LayoutStore store = LayoutStore::with_capacity(4);
  store.begin_frame();
  std::uint32_t a = claim(store, 1, 0, width_style(1)).index;
  std::uint32_t b = claim(store, 2, 1, width_style(2)).index;
  std::uint32_t root = b;
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  store.begin_frame();
  RekeyEntry run[] = {{1, 2, a}};
  store.rekey_run(run, 5);
  EXPECT_EQ(store.key_slot(2), a);
  EXPECT_EQ(store.free, std::vector<std::uint32_t>{b});
  EXPECT_EQ(store.claims().owner(a), 5u);
  EXPECT_EQ(store.expected, 1u);
}

// A pass starts with every slot unclaimed, whichever slots the passes
// before it claimed: all of them, some, none, or a free run's slots it
// put back when it found one taken.
TEST(LayoutStore, APassStartsWithEverySlotUnclaimed) {
  struct Pass {
    std::vector<std::uint32_t> kept;  // one by one
    bool free_run = false;            // then a free run over every slot
  };
  const struct {
    const char* what;
    std::vector<Pass> passes;
  } cases[] = {
      {"every slot, pass after pass", {{{0, 1, 2, 3}}, {{0, 1, 2, 3}}}},
      {"every slot, then one", {{{0, 1, 2, 3}}, {{2}}}},
      {"one, then every slot", {{{2}}, {{0, 1, 2, 3}}}},
      {"every slot, then none", {{{0, 1, 2, 3}}, {}}},
      {"every slot, then a free run put back", {{{0, 1, 2, 3}}, {{3}, true}}},
      {"a free run kept, then a pass", {{{}, true}, {{1}}}},
  };
  const std::vector<std::uint32_t> all = {0, 1, 2, 3};
  const std::vector<std::uint32_t> none(all.size(), LayoutStore::kUnclaimed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutStore store = LayoutStore::with_capacity(8);
    store.begin_frame();
    for (std::uint32_t i = 0; i < all.size(); ++i)
      claim(store, i + 1, i, width_style(float(i)));
    std::uint32_t root = 0;
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
    for (const Pass& pass : c.passes) {
      store.begin_frame();
      EXPECT_EQ(owners(store), none);
      for (const std::uint32_t slot : pass.kept)
        store.keep_node(slot, 10 + slot);
      if (pass.free_run) {
        EXPECT_EQ(store.keep_free_run(all, 0, std::nullopt).has_value(), pass.kept.empty());
      }
      store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
    }
    store.begin_frame();
    EXPECT_EQ(owners(store), none);
    EXPECT_TRUE(store.keep_free_run(all, 0, std::nullopt).has_value());
    EXPECT_EQ(owners(store), all);
  }
}

// A key finds its slot whichever owner claims it, and a new key at an
// owner whose slot holds another key gets a slot of its own.
TEST(LayoutStore, KeysFindTheirSlotsWhateverOwnerClaimsThem) {
  LayoutStore store = LayoutStore::with_capacity(8);
  store.begin_frame();
  const std::uint32_t a = claim(store, 10, 0, width_style(1)).index;
  const std::uint32_t b = claim(store, 20, 1, width_style(2)).index;
  std::uint32_t root = claim(store, 30, 2, PackedStyle(), {a, b}).index;
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  store.begin_frame();
  EXPECT_EQ(claim(store, 20, 0, width_style(2)).index, b);
  EXPECT_EQ(claim(store, 10, 1, width_style(1)).index, a);
  EXPECT_EQ(claim(store, 30, 2, PackedStyle(), {b, a}).index, root);
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  store.begin_frame();
  const LayoutStore::Update fresh = claim(store, 40, 0, width_style(4));
  EXPECT_TRUE(fresh.changed);
  EXPECT_NE(fresh.index, a);
  EXPECT_NE(fresh.index, b);
  EXPECT_EQ(claim(store, 20, 1, width_style(2)).index, b);
  EXPECT_EQ(claim(store, 30, 2, PackedStyle(), {fresh.index, b}).index, root);
  store.sweep_unclaimed();
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  // The swept key's slot answers for it no more.
  store.begin_frame();
  const LayoutStore::Update back = claim(store, 10, 1, width_style(1));
  EXPECT_TRUE(back.changed);
  EXPECT_EQ(store.key_slot(10), back.index);
}

// One node of a pass, claimed after its children as flattening does, or
// kept with its children (`kept`, the children as the last pass left them).
struct PassNode {
  std::uint64_t key;
  std::vector<std::uint64_t> children;
  bool kept = false;
};

// Runs a pass over `nodes`; answers whether each claimed key changed.
std::map<std::uint64_t, bool> run_pass(LayoutStore& store, const std::vector<PassNode>& nodes) {
  std::map<std::uint64_t, bool> changed;
  store.begin_frame();
  for (std::uint32_t owner = 0; owner < nodes.size(); ++owner) {
    const PassNode& p = nodes[owner];
    if (p.kept) {
      store.keep_node(*store.key_slot(p.key), owner);
      continue;
    }
    std::vector<std::uint32_t> slots;
    for (const std::uint64_t c : p.children)
      slots.push_back(*store.key_slot(c));
    changed[p.key] = claim(store, p.key, owner, PackedStyle(), slots).changed;
  }
  return changed;
}

std::vector<std::uint64_t> child_keys(const LayoutStore& store, std::uint64_t key) {
  const LayoutNode& n = store.node(*store.key_slot(key));
  std::vector<std::uint64_t> keys;
  for (std::size_t i = 0; i < n.child_count(); ++i)
    keys.push_back(store.slot_keys()[store.child(n, i)]);
  return keys;
}

// A pass writes its children over the last pass's only while it writes the
// entries that stand there: from the first entry that differs, the nodes
// claimed later still compare against the last pass's children, and the
// frame ends with the pass's own entries alone, however many the last
// pass left.
TEST(LayoutStore, APassReadsTheLastPassChildrenWhereverItsOwnDiffer) {
  // 10(1(2, 3), 4(5), 6): the children of 1, 4 and 10 side by side.
  const std::vector<PassNode> first = {{2, {}},  {3, {}}, {1, {2, 3}},    {5, {}},
                                       {4, {5}}, {6, {}}, {10, {1, 4, 6}}};
  struct Case {
    const char* what;
    std::vector<PassNode> pass;
    std::vector<std::uint64_t> changed;  // the claimed keys that changed
  };
  const Case cases[] = {
      {"the same tree", first, {}},
      {"a new node's children ahead of the rest",
       {{8, {}},
        {7, {8}},
        {2, {}},
        {3, {}},
        {1, {2, 3}},
        {5, {}},
        {4, {5}},
        {6, {}},
        {10, {7, 1, 4, 6}}},
       {7, 8, 10}},
      {"the first node's children swapped",
       {{3, {}}, {2, {}}, {1, {3, 2}}, {5, {}}, {4, {5}}, {6, {}}, {10, {1, 4, 6}}},
       {1}},
      {"the last child gone",
       {{2, {}}, {3, {}}, {1, {2, 3}}, {5, {}}, {4, {5}}, {10, {1, 4}}},
       {10}},
      {"a child more past the last pass's children",
       {{2, {}}, {3, {}}, {1, {2, 3}}, {5, {}}, {4, {5}}, {9, {}}, {6, {9}}, {10, {1, 4, 6}}},
       {9, 6}},
      {"a kept node's children ahead of where they stood",
       {{4, {5}, true}, {5, {}, true}, {2, {}}, {3, {}}, {1, {2, 3}}, {6, {}}, {10, {1, 4, 6}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutStore store = LayoutStore::with_capacity(16);
    run_pass(store, first);
    std::uint32_t root = *store.key_slot(10);
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

    const std::map<std::uint64_t, bool> changed = run_pass(store, c.pass);
    std::vector<std::uint64_t> changed_keys;
    for (const auto& [key, was_changed] : changed)
      if (was_changed) changed_keys.push_back(key);
    std::ranges::sort(changed_keys);
    std::vector<std::uint64_t> expected_changed = c.changed;
    std::ranges::sort(expected_changed);
    EXPECT_EQ(changed_keys, expected_changed);
    store.sweep_unclaimed();
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
    std::size_t entries = 0;
    for (const PassNode& p : c.pass) {
      EXPECT_EQ(child_keys(store, p.key), p.children) << "node " << p.key;
      entries += p.children.size();
    }
    EXPECT_EQ(store.children.size(), entries);
  }
}

// A tree x(y) beside root(a(b, c), d(e), f), claimed children first, and
// the run of its nodes from the root on, in tree order.
struct RunTree {
  LayoutStore store;
  std::uint32_t before = 0;  // kept ahead of the run
  std::vector<std::uint32_t> run;
  std::uint32_t root = 0;
};

RunTree build_run_tree() {
  RunTree t{LayoutStore::with_capacity(16), 0, {}, 0};
  LayoutStore& s = t.store;
  s.begin_frame();
  const std::uint32_t y = claim(s, 9, 0, width_style(5)).index;
  t.before = claim(s, 8, 1, PackedStyle(), {y}).index;
  const std::uint32_t b = claim(s, 3, 2, width_style(1)).index;
  const std::uint32_t c = claim(s, 4, 3, width_style(2)).index;
  const std::uint32_t a = claim(s, 2, 4, PackedStyle(), {b, c}).index;
  const std::uint32_t e = claim(s, 6, 5, width_style(3)).index;
  const std::uint32_t d = claim(s, 5, 6, PackedStyle(), {e}).index;
  const std::uint32_t f = claim(s, 7, 7, width_style(4)).index;
  t.root = claim(s, 1, 8, PackedStyle(), {a, d, f}).index;
  t.run = {t.root, a, b, c, d, e, f};
  s.end_frame(t.root, [](std::uint32_t, std::uint32_t) {});
  return t;
}

void end_frame(RunTree& t) {
  t.store.end_frame(t.root, [](std::uint32_t, std::uint32_t) {});
}

// Both trees' stores hold the same children, and the run's nodes the same
// starts into them.
void expect_same_children(const RunTree& a, const RunTree& b) {
  EXPECT_EQ(a.store.children, b.store.children);
  for (const std::uint32_t slot : a.run)
    EXPECT_EQ(a.store.node(slot).children_start, b.store.node(slot).children_start);
}

// A run kept in one call leaves every slot, owner, child list, count and
// write mark exactly as keeping its nodes one by one does: after a frame
// that claimed the nodes afresh (their children lie apart, parents after
// their children) and after frames that kept them (their children side by
// side), whether the owners hold the boxes or not, and given where the
// last frame's keep put the children or not.
TEST(LayoutStore, AKeptRunEndsAsItsNodesKeptOneByOne) {
  RunTree whole = build_run_tree();
  RunTree one_by_one = build_run_tree();
  const struct {
    const char* what;
    LayoutStore::KeptBoxes boxes;
    bool told_last = false;
  } frames[] = {
      {"after a frame that claimed the nodes", LayoutStore::KeptBoxes::Held},
      {"after a kept frame, boxes unknown", LayoutStore::KeptBoxes::Unknown},
      {"after a kept frame, boxes held", LayoutStore::KeptBoxes::Held},
      {"told where the last keep put them, boxes held", LayoutStore::KeptBoxes::Held, true},
      {"told where the last keep put them, boxes unknown", LayoutStore::KeptBoxes::Unknown, true},
  };
  std::optional<KeptChildren> last;
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.what);
    whole.store.begin_frame();
    one_by_one.store.begin_frame();
    whole.store.keep_node(whole.before, 0);
    one_by_one.store.keep_node(one_by_one.before, 0);
    last = whole.store.keep_run(whole.run, 1, frame.boxes,
                                frame.told_last ? last : std::optional<KeptChildren>());
    for (std::uint32_t i = 0; i < one_by_one.run.size(); ++i)
      one_by_one.store.keep_node(one_by_one.run[i], 1 + i, frame.boxes);
    expect_same_children(whole, one_by_one);
    EXPECT_EQ(owners(whole.store), owners(one_by_one.store));
    EXPECT_EQ(whole.store.seen, one_by_one.store.seen);
    for (const std::uint32_t slot : whole.run)
      EXPECT_EQ(whole.store.box_written(slot), one_by_one.store.box_written(slot));
    end_frame(whole);
    end_frame(one_by_one);
  }
}

// A run is kept by the keep that tests its slots only where each lies
// inside the store, is not yet claimed by this pass and is not dirty: then
// it ends as a keep of held boxes leaves it, whether told where the last
// keep put its children or not; else every owner, count and child entry
// stays as it was. So in a pass that began with no slot dirty, and in one
// that may find dirty slots it did not claim (a node outside the run left
// dirty and queued), which tests the nodes too.
TEST(LayoutStore, AFreeRunIsKeptAsAKeepOfHeldBoxesKeepsItAndAnyOtherLeftAsItWas) {
  struct Case {
    const char* what;
    // After the pass began and the node ahead of the run was kept.
    void (*before_keep)(RunTree&);
    std::vector<std::uint32_t> (*slots)(const RunTree&);
    bool told_last;
    bool kept;
  };
  const auto nothing = [](RunTree&) {};
  const auto run = [](const RunTree& t) { return t.run; };
  const Case cases[] = {
      {"every slot free", nothing, run, false, true},
      {"every slot free, told where the last keep put them", nothing, run, true, true},
      {"a slot this pass claimed", [](RunTree& t) { t.store.keep_node(t.run[3], 40); }, run, true,
       false},
      {"a slot named twice", nothing,
       [](const RunTree& t) {
         std::vector<std::uint32_t> slots = t.run;
         slots.push_back(t.run[2]);
         return slots;
       },
       false, false},
      {"a slot past the store", nothing,
       [](const RunTree& t) {
         std::vector<std::uint32_t> slots = t.run;
         slots.push_back(999);
         return slots;
       },
       false, false},
      // Marked and listed as a frame that ended no layout leaves it, so that
      // the store may hold a dirty slot it did not claim.
      {"a dirty slot",
       [](RunTree& t) {
         t.store.node(t.run[4]).children_word |= LayoutNode::kDirty;
         t.store.dirty.push_back(t.run[4]);
         t.store.begin_frame();
         t.store.keep_node(t.before, 0);
       },
       run, false, false},
  };
  for (const Case& c : cases) {
    for (const bool dirty_outside : {false, true}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(dirty_outside ? "a dirty node outside the run"
                                 : "no dirty node outside the run");
      RunTree tested = build_run_tree();
      RunTree held = build_run_tree();
      // A pass that keeps the run, so that the next one may be told where
      // its children went, then the pass up to the keep.
      const auto lead_up = [&c, dirty_outside](RunTree& t) {
        t.store.begin_frame();
        t.store.keep_node(t.before, 0);
        const KeptChildren last = t.store.keep_run(t.run, 1, LayoutStore::KeptBoxes::Held);
        end_frame(t);
        if (dirty_outside) {
          const std::uint32_t below = t.store.child(t.store.node(t.before), 0);
          t.store.node(below).children_word |= LayoutNode::kDirty;
          t.store.dirty.push_back(below);
        }
        t.store.begin_frame();
        t.store.keep_node(t.before, 0);
        c.before_keep(t);
        return c.told_last ? std::optional(last) : std::nullopt;
      };
      const std::optional<KeptChildren> tested_last = lead_up(tested);
      const std::optional<KeptChildren> held_last = lead_up(held);
      if (dirty_outside) {
        EXPECT_FALSE(tested.store.dirty_only_claimed());
      }
      const std::vector<std::uint32_t> owners_before = owners(tested.store);
      const std::vector<std::uint32_t> children = tested.store.children;
      const std::uint64_t seen = tested.store.seen;
      const std::vector<std::uint32_t> slots = c.slots(tested);
      const std::optional<KeptChildren> kept = tested.store.keep_free_run(slots, 1, tested_last);
      ASSERT_EQ(kept.has_value(), c.kept);
      if (!c.kept) {
        EXPECT_EQ(owners(tested.store), owners_before);
        EXPECT_EQ(tested.store.children, children);
        EXPECT_EQ(tested.store.seen, seen);
        continue;
      }
      const KeptChildren twin =
          held.store.keep_run(slots, 1, LayoutStore::KeptBoxes::Held, held_last);
      EXPECT_EQ(kept->first_slot, twin.first_slot);
      EXPECT_EQ(kept->slots, twin.slots);
      EXPECT_EQ(kept->start, twin.start);
      EXPECT_EQ(kept->count, twin.count);
      expect_same_children(tested, held);
      EXPECT_EQ(owners(tested.store), owners(held.store));
      EXPECT_EQ(tested.store.seen, held.store.seen);
    }
  }
}

// Told where the last pass's keep put a run's children, a keep moves them
// whole only while they stand there: whatever wrote the run's children
// since, or puts them elsewhere now, leaves it to read every node, and the
// run ends as its nodes kept one by one.
TEST(LayoutStore, AKeptRunTrustsWhereItsChildrenStoodOnlyWhileTheyStillDo) {
  struct Case {
    const char* what;
    // After the told keep, in its pass, and before the next keep, in its.
    void (*after_keep)(RunTree&);
    void (*before_keep)(RunTree&);
  };
  const auto nothing = [](RunTree&) {};
  const Case cases[] = {
      {"nothing moved them", nothing, nothing},
      {"a node of the run claimed again with other children",
       [](RunTree& t) { claim(t.store, 2, 2, PackedStyle(), {t.run[3]}); }, nothing},
      {"a pass between claimed them afresh in another order",
       [](RunTree& t) {
         end_frame(t);
         LayoutStore& s = t.store;
         s.begin_frame();
         s.keep_node(t.before, 0);
         const std::uint32_t e = claim(s, 6, 1, width_style(3)).index;
         const std::uint32_t d = claim(s, 5, 2, PackedStyle(), {e}).index;
         const std::uint32_t b = claim(s, 3, 3, width_style(1)).index;
         const std::uint32_t c = claim(s, 4, 4, width_style(2)).index;
         const std::uint32_t a = claim(s, 2, 5, PackedStyle(), {c, b}).index;
         const std::uint32_t f = claim(s, 7, 6, width_style(4)).index;
         claim(s, 1, 7, PackedStyle(), {d, a, f});
       },
       nothing},
      {"more children now come before the run", nothing,
       [](RunTree& t) {
         const std::uint32_t z = claim(t.store, 11, 9, width_style(6)).index;
         claim(t.store, 10, 10, PackedStyle(), {z});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunTree told = build_run_tree();
    RunTree one_by_one = build_run_tree();
    // The told keep, then what moves the children, up to the next keep.
    const auto lead_up = [&c](RunTree& t) {
      t.store.begin_frame();
      t.store.keep_node(t.before, 0);
      const KeptChildren kept = t.store.keep_run(t.run, 1);
      c.after_keep(t);
      end_frame(t);
      t.store.begin_frame();
      c.before_keep(t);
      t.store.keep_node(t.before, 0);
      return kept;
    };
    const KeptChildren last = lead_up(told);
    lead_up(one_by_one);
    told.store.keep_run(told.run, 1, LayoutStore::KeptBoxes::Unknown, last);
    for (std::uint32_t i = 0; i < one_by_one.run.size(); ++i)
      one_by_one.store.keep_node(one_by_one.run[i], 1 + i);
    expect_same_children(told, one_by_one);
    EXPECT_EQ(told.store.seen, one_by_one.store.seen);
  }
}

// The read-back takes again only the boxes a frame wrote: a node claimed
// afresh holds none yet, and a kept node holds its old boxes only when its
// owner says so.
TEST(LayoutStore, ABoxCountsWrittenUntilTheFrameEndsUnlessItsOwnerHoldsIt) {
  struct Case {
    const char* what;
    std::optional<LayoutStore::KeptBoxes> kept;  // none: claimed afresh
    bool written;
  };
  const Case cases[] = {
      {"claimed afresh", std::nullopt, true},
      {"kept, boxes unknown", LayoutStore::KeptBoxes::Unknown, true},
      {"kept, boxes held", LayoutStore::KeptBoxes::Held, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutStore store = LayoutStore::with_capacity(4);
    store.begin_frame();
    const std::uint32_t a = claim(store, 1, 0, width_style(10)).index;
    std::uint32_t root = claim(store, 2, 1, PackedStyle(), {a}).index;
    EXPECT_TRUE(store.box_written(a));
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
    EXPECT_FALSE(store.box_written(a));

    store.begin_frame();
    if (c.kept) {
      store.keep_node(a, 0, *c.kept);
    } else {
      claim(store, 1, 0, width_style(10));
    }
    claim(store, 2, 1, PackedStyle(), {a});
    EXPECT_EQ(store.box_written(a), c.written);
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
    EXPECT_FALSE(store.box_written(a));
  }
}

}  // namespace
}  // namespace tarn
