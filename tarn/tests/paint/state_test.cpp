/*
 * Checks the order in which tree nodes are painted, first on hand-built node lists and then on
 * whole runtimes. The list tests give parents and order fields straight to compute_paint_order.
 * The runtime tests let a commit or sync_state gather the same facts from elements and flights,
 * and read the result from the tree. An empty order means that the array order already serves,
 * which is why several expectations are empty lists. Raised subtrees move to the end as groups,
 * and an attached node follows the group its target is in.
 */
#include "tarn/runtime/paint/state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn::paint {
namespace {

using Order = std::vector<std::uint32_t>;

// A node is known by its index in the list, and `parent` is such an index; nullopt makes the root.
// The order fields keep their defaults until a test sets them.
OrderNode child_of(std::optional<std::uint32_t> parent, std::optional<std::string_view> key = {}) {
  OrderNode n;
  n.parent = parent;
  n.key = key;
  return n;
}

// Each call fills a new PaintOrder, so nothing of one result can leak into the next.
PaintOrder order_of(std::span<const OrderNode> nodes, std::span<const std::uint32_t> flying,
                    TreeFlags flags = {}) {
  PaintOrder out;
  compute_paint_order(nodes, flying, flags, out);
  return out;
}

// 0 root > 1 a > 2 a1, 3 a2; 4 b > 5 b1; 6 c
std::vector<OrderNode> sample_tree() {
  // Stored in pre-order, each parent ahead of its children and each subtree in one unbroken run.
  // With nothing raised, the array order is therefore the paint order.
  return {child_of(std::nullopt), child_of(0, "a"),  child_of(1, "a1"), child_of(1, "a2"),
          child_of(0, "b"),       child_of(4, "b1"), child_of(0, "c")};
}

TEST(PaintOrder, RaisedNodesArePaintedLast) {
  struct Case {
    std::string_view name;
    std::vector<std::uint32_t> flying;
    std::vector<std::uint32_t> on_top;
    Order order;
  };
  // Raising 1 takes its subtree 1 2 3 out and puts it behind 0 4 5 6. Raising 6 changes nothing,
  // since it is last already, so the order stays empty. In the case of two groups, 2 leaves its
  // parent's run, which gives 0 1 3 6, then 2, then 4 5. Index 42 lies beyond the seven nodes and
  // raises nothing.
  const Case cases[] = {
      {"plain", {}, {}, {}},
      {"a flying first child", {1}, {}, {0, 4, 5, 6, 1, 2, 3}},
      {"a flying leaf", {6}, {}, {}},
      {"nested raised nodes", {1}, {3}, {0, 4, 5, 6, 1, 2, 3}},
      {"inner before outer", {3}, {1}, {0, 4, 5, 6, 1, 2, 3}},
      {"two groups", {4}, {2}, {0, 1, 3, 6, 2, 4, 5}},
      {"a flight whose node is gone", {42}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<OrderNode> nodes = sample_tree();
    for (const std::uint32_t i : c.on_top)
      nodes[i].on_top = true;
    // The flag is set even where no node is on top: it lets the field count but raises nothing by
    // itself.
    const PaintOrder got = order_of(nodes, c.flying, TreeFlags{.on_top = true});
    EXPECT_EQ(got.order, c.order) << c.name;
    EXPECT_TRUE(got.attached.empty()) << c.name;
  }
  std::vector<OrderNode> nodes = sample_tree();
  nodes[3].on_top = true;
  nodes[1].on_top = true;
  EXPECT_EQ(order_of(nodes, {}, TreeFlags{.on_top = true}).order, (Order{0, 4, 5, 6, 1, 2, 3}));
  // The same two nodes are still marked, but without the flag their on_top fields have no effect.
  EXPECT_EQ(order_of(nodes, {}, TreeFlags{}).order, Order{});
}

TEST(PaintOrder, NodesOutOfPreOrderAreWalkedFromTheirParents) {
  // 0 root > 1 a > 3 a1, 2 b: a1 stored after b; then a child stored
  // before its parent.
  const std::vector<OrderNode> split = {child_of(std::nullopt), child_of(0), child_of(0),
                                        child_of(1)};
  // Node 3 is a child of node 1, so it is painted before node 2 although it is stored after it.
  EXPECT_EQ(order_of(split, {}).order, (Order{0, 1, 3, 2}));
  // Node 1 names node 2 as its parent, so a parent's index may be higher than its child's.
  const std::vector<OrderNode> child_first = {child_of(std::nullopt), child_of(2), child_of(0)};
  EXPECT_EQ(order_of(child_first, {}).order, (Order{0, 2, 1}));
  EXPECT_EQ(order_of(sample_tree(), {}).order, Order{});
}

TEST(PaintOrder, NestedRaisedNodeFollowsItsGroup) {
  std::vector<OrderNode> nodes = sample_tree();
  nodes[1].on_top = true;
  nodes[2].on_top = true;
  // Node 2 lies inside the raised node 1, so it stays in that group but moves behind its unraised
  // sibling: 1 3 2, not 1 2 3.
  EXPECT_EQ(order_of(nodes, {}, TreeFlags{.on_top = true}).order, (Order{0, 4, 5, 6, 1, 3, 2}));
}

TEST(PaintOrder, AttachedNodesJoinTheirTargetsGroup) {
  struct Case {
    std::string_view name;
    std::vector<std::pair<std::uint32_t, std::string_view>> attach;
    Order order;
    Order attached;
  };
  // Node 1 flies in each case, so the raised group is 1 2 3. Only a node that the attachment
  // brings into the group is listed as attached: 3 is there already and is not. In the chain, 5
  // joins through a2, which puts b1 in the group, and so 6, attached to b1, joins after it.
  const Case cases[] = {
      {"names a raised node's child", {{6, "a1"}}, {0, 4, 5, 1, 2, 3, 6}, {6}},
      {"already in the group", {{3, "a1"}}, {0, 4, 5, 6, 1, 2, 3}, {}},
      {"no such key", {{6, "zz"}}, {0, 4, 5, 6, 1, 2, 3}, {}},
      {"target not raised", {{6, "b1"}}, {0, 4, 5, 6, 1, 2, 3}, {}},
      {"a chain", {{5, "a2"}, {6, "b1"}}, {0, 4, 1, 2, 3, 5, 6}, {5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<OrderNode> nodes = sample_tree();
    for (const auto& [i, key] : c.attach)
      nodes[i].attach_key = key;
    const std::vector<std::uint32_t> flying = {1};
    // The flags stay at their defaults: with a node raised by a flight, attach keys take effect
    // without one.
    const PaintOrder got = order_of(nodes, flying);
    EXPECT_EQ(got.order, c.order) << c.name;
    EXPECT_EQ(got.attached, c.attached) << c.name;
  }
}

TEST(PaintOrder, ZValuesSortSiblings) {
  std::vector<OrderNode> nodes = {child_of(std::nullopt), child_of(0), child_of(0), child_of(0)};
  nodes[1].z = 1;
  nodes[2].z = -1;
  // The z values are 1, -1 and 0 for nodes 1, 2 and 3, so the siblings sort to 2 3 1.
  EXPECT_EQ(order_of(nodes, {}, TreeFlags{.z_order = true}).order, (Order{0, 2, 3, 1}));
  nodes[1].z = 0;
  nodes[2].z = 0;
  // Equal z values keep the stored order, and an order equal to the array comes back empty.
  EXPECT_EQ(order_of(nodes, {}, TreeFlags{.z_order = true}).order, Order{});
  nodes[1].layer_class = LayerClass::AttachedOrDismissable;
  nodes[2].layer_class = LayerClass::HeldOrSticky;
  // The plain node 3 comes first, then the held or sticky one, then the attached or dismissable
  // one.
  EXPECT_EQ(order_of(nodes, {}, TreeFlags{.layering = true}).order, (Order{0, 3, 2, 1}));
  // Layer classes count under the layering flag alone; z_order reads only the z values, which are
  // equal here.
  EXPECT_EQ(order_of(nodes, {}, TreeFlags{.z_order = true}).order, Order{});
}

TEST(SyncState, AFlyingNodeOfTheRuntimeIsPaintedLast) {
  auto rt = test::make_runtime();
  const std::uint32_t root = test::add_node(*rt, std::nullopt, "root");
  const std::uint32_t a = test::add_node(*rt, root, "a");
  test::add_node(*rt, root, "b");
  sync_state(paint_records(*rt));
  EXPECT_TRUE(rt->tree.paint_order.empty());
  Flight flight;
  // A flight names its node by node_id, not by index, so sync_state has to look the index up
  // before it can raise the node.
  flight.owner = rt->tree.nodes[a].node_id;
  rt->motion.flights.entries.emplace_back(flight);
  sync_state(paint_records(*rt));
  EXPECT_EQ(rt->tree.paint_order, (Order{0, 2, 1}));
  EXPECT_TRUE(rt->tree.attached_nodes.empty());
}

El keyed_box(std::string key) {
  return El{}.key(std::move(key)).width(Dimension::points(10)).height(Dimension::points(10));
}

using Keys = std::vector<std::string>;

// The keys of the listed nodes, passing over the window's own nodes.
Keys keys_of(const Runtime& rt, const Order& nodes) {
  Keys keys;
  for (const std::uint32_t i : nodes) {
    const std::optional<std::string>& key = rt.tree.nodes[i].key;
    // A commit can put nodes of the window around the view's own, so indices would not match the
    // view and keys are compared instead. An empty paint order gives an empty key list.
    if (key && !key->starts_with("tarn-")) keys.push_back(*key);
  }
  return keys;
}

// The order comes from what the elements declare: drawn on top, their z
// and the key they attach to, carried through the commit to the nodes.
TEST(SyncState, ReadsTheElementsOrderFields) {
  struct Case {
    const char* what;
    std::function<El()> view;
    Keys order;  // empty: the array order
    Keys attached;
    TreeFlags flags;
  } cases[] = {
      {"plain elements keep the array order",
       [] { return keyed_box("root").child(keyed_box("a")).child(keyed_box("b")); },
       {},
       {},
       {}},
      {"an element on top is drawn after its later siblings",
       [] {
         return keyed_box("root")
             .child(keyed_box("a").on_top().child(keyed_box("a1")))
             .child(keyed_box("b"));
       },
       {"root", "b", "a", "a1"},
       {},
       {.on_top = true}},
      {"z sorts siblings",
       [] {
         return keyed_box("root")
             .child(keyed_box("a").z_index(2))
             .child(keyed_box("b"))
             .child(keyed_box("c").z_index(-1));
       },
       {"root", "c", "b", "a"},
       {},
       {.z_order = true}},
      {"an element attached to one inside a raised subtree rises with it",
       [] {
         return keyed_box("root")
             .child(keyed_box("menu").on_top().child(keyed_box("item")))
             .child(keyed_box("tip").anchor_to(AnchorSpec{.key = "item"}))
             .child(keyed_box("other"));
       },
       {"root", "other", "menu", "item", "tip"},
       {"tip"},
       {.layering = true, .on_top = true}},
  };
  for (const Case& c : cases) {
    auto rt = test::make_runtime();
    test::FnView view(c.view);
    // Reads the runtime anew at each call, so one check serves both after the commit and after the
    // separate pass.
    const auto expect_order = [&](const char* when) {
      EXPECT_EQ(keys_of(*rt, rt->tree.paint_order), c.order) << c.what << when;
      EXPECT_EQ(keys_of(*rt, rt->tree.attached_nodes), c.attached) << c.what << when;
      const TreeFlags& f = rt->paint.pass.tree_flags;
      EXPECT_EQ(f.layering, c.flags.layering) << c.what << when;
      EXPECT_EQ(f.on_top, c.flags.on_top) << c.what << when;
      EXPECT_EQ(f.z_order, c.flags.z_order) << c.what << when;
    };
    // The first commit's walk gathers what the order reads; a pass of its
    // own over the same tree finds the same.
    test::commit(*rt, view);
    expect_order(", as the first commit's walk gathered it");
    sync_state(paint_records(*rt));
    expect_order(", as the pass read it");
  }
}

// A commit keeps the revision of each node it finds unchanged, and the
// order pass takes that node's order bits as it last read them: a node
// gaining or losing a feature, beside nodes that keep theirs, orders the
// tree as a runtime that never saw it otherwise.
TEST(SyncState, OrderFollowsAFeatureAcrossCommits) {
  struct Case {
    const char* what;
    std::function<El(El)> feature;
  } cases[] = {
      {"on top", [](El e) { return std::move(e).on_top(); }},
      {"z", [](El e) { return std::move(e).z_index(-1); }},
      {"anchored", [](El e) { return std::move(e).anchor_to(AnchorSpec{.key = "a"}); }},
      {"dismissable",
       [](El e) { return std::move(e).on_dismiss(DismissMode::EscapeOnly, [](HandlerCx&) {}); }},
      {"sticky", [](El e) { return std::move(e).sticky(StickySpec{}); }},
  };
  for (const Case& c : cases) {
    // The view captures this by reference, so changing it between commits changes what the same
    // view builds.
    bool on = false;
    const auto view = [&] {
      El b = keyed_box("b");
      return keyed_box("root")
          .child(keyed_box("a"))
          .child(on ? c.feature(std::move(b)) : std::move(b));
    };
    auto rt = test::make_runtime();
    test::FnView live(view);
    // The steps leave the feature off, add it, keep it, remove it and add it again. The repeated
    // `true` commits an unchanged tree, where order bits read earlier have to hold.
    for (const bool step : {false, true, true, false, true}) {
      on = step;
      test::commit(*rt, live);
      // A new runtime at each step has no earlier commit to carry bits over from, so its result is
      // the reference.
      auto fresh = test::make_runtime();
      test::FnView once(view);
      test::commit(*fresh, once);
      const TreeFlags& got = rt->paint.pass.tree_flags;
      const TreeFlags& want = fresh->paint.pass.tree_flags;
      EXPECT_EQ(got.layering, want.layering) << c.what << " " << step;
      EXPECT_EQ(got.on_top, want.on_top) << c.what << " " << step;
      EXPECT_EQ(got.z_order, want.z_order) << c.what << " " << step;
      // Sticky state is kept with the scroll data, apart from the tree flags, and has to follow
      // the feature as well.
      EXPECT_EQ(rt->scroll.sticky.on, fresh->scroll.sticky.on) << c.what << " " << step;
      EXPECT_EQ(keys_of(*rt, rt->tree.paint_order), keys_of(*fresh, fresh->tree.paint_order))
          << c.what << " " << step;
    }
  }
}

}  // namespace
}  // namespace tarn::paint
