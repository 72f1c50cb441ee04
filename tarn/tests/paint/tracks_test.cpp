/*
 * Exercises the lookup of a node's index by id, the decision whether a node may keep its paint
 * track, the copying of tracked values from a fresh element into a retained node, and the lookup
 * of row values by key. The inputs are small lists and records built by hand, with no window or
 * text context. Node records are held through shared handles, so the sync tests check both the
 * value written and whether the node still points at the same record. A write must detach a shared
 * record first, or its other holders would change too.
 */
#include "tarn/runtime/paint/tracks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn-text/icon/records.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// The position and size match the frame {10, 20, 30, 40} of the keep test, so an unedited node
// agrees with its scene node. The parent is an index into the node list, not an id.
RetainedNode node_with(std::uint64_t id, std::optional<std::uint32_t> parent) {
  RetainedNode n;
  n.node_id = id;
  n.parent = parent;
  n.local_pos = {10, 20};
  n.size = {30, 40};
  return n;
}

TEST(IdCursor, InOrderLookupsNeverBuildTheMap) {
  // The ids are out of numeric order, so a right answer can only be the position in the list.
  const std::vector<RetainedNode> nodes = {node_with(5, std::nullopt), node_with(9, 0u),
                                           node_with(7, 0u)};
  IdCursor cursor;
  EXPECT_EQ(cursor.find(nodes, 5), 0u);
  EXPECT_EQ(cursor.find(nodes, 9), 1u);
  EXPECT_EQ(cursor.find(nodes, 7), 2u);
  EXPECT_FALSE(cursor.map_built());

  // A lookup a few nodes ahead scans to it; one behind takes the map.
  IdCursor jumping;
  // From a fresh cursor this passes over two nodes and still needs no map; asking for index 1
  // afterwards goes backwards and builds it.
  EXPECT_EQ(jumping.find(nodes, 7), 2u);
  EXPECT_FALSE(jumping.map_built());
  EXPECT_EQ(jumping.find(nodes, 9), 1u);
  EXPECT_TRUE(jumping.map_built());
  EXPECT_EQ(jumping.find(nodes, 7), 2u);
  EXPECT_EQ(jumping.find(nodes, 5), 0u);
  // An id that no node has gives an empty result, not an index past the end.
  EXPECT_EQ(jumping.find(nodes, 42), std::nullopt);
}

TEST(IdCursor, ALookupFarAheadTakesTheMapAndARepeatedIdItsLastIndex) {
  std::vector<RetainedNode> nodes;
  for (std::uint64_t id = 0; id < 39; ++id)
    nodes.push_back(node_with(id, std::nullopt));
  // Ids 0 to 38 sit at their own index and id 3 comes again at index 39, so the lookup of 3 must
  // give 39 and not 3.
  nodes.push_back(node_with(3, std::nullopt));
  IdCursor cursor;
  // Fifteen nodes ahead is already too far for the scan, while the two of the test above were not.
  EXPECT_EQ(cursor.find(nodes, 15), 15u);
  EXPECT_TRUE(cursor.map_built());
  EXPECT_EQ(cursor.find(nodes, 16), 16u);
  EXPECT_EQ(cursor.find(nodes, 3), 39u);
}

TEST(PaintTrackKeep, RefusalsAndTheUnchangedNode) {
  const Rect frame{10, 20, 30, 40};
  Scene scene;
  NodeInit init;
  init.frame = frame;
  // Both scene nodes are inserted at the very frame the keep calls pass, so nothing is in motion
  // unless a case makes it so.
  scene.insert_node(1, std::nullopt, init, PresenceRecord{}, 0);
  scene.insert_node(2, 1, init, PresenceRecord{}, 0);

  const std::vector<RetainedNode> old_nodes = {node_with(1, std::nullopt), node_with(2, 0u)};
  struct Case {
    std::string name;
    // The new list comes first and the old one second; mixing them up would still compile, as both
    // have the same type.
    std::function<void(std::vector<RetainedNode>&, std::vector<RetainedNode>&)> change;
    bool keep;
  };
  // Every case starts from two equal lists, so a refusal comes from its own edit. "New parent"
  // edits only node 0: the parent index of node 1 stays 0, but the id found there is 3 instead of
  // 1.
  const std::vector<Case> cases = {
      {"unchanged", [](auto&, auto&) {}, true},
      {"taken", [](auto&, auto& old) { old[1].taken = 1; }, false},
      {"moved", [](auto& now, auto&) { now[1].local_pos.x += 0.001f; }, false},
      {"scaled", [](auto& now, auto&) { now[1].scale = 0.5f; }, false},
      {"new parent", [](auto& now, auto&) { now[0].node_id = 3; }, false},
      {"decor", [](auto& now, auto&) { now[1].decor = base::Rc<Decor>::make(); }, false},
      {"text", [](auto& now, auto&) { now[1].text = base::Rc<TextSpec>::make(); }, false},
      {"opacity", [](auto& now, auto&) { now[1].opacity = 0.5f; }, false},
      // The flatten hands a node keeping its revision the old text record:
      // the revision answers for it.
      {"text under a kept revision",
       [](auto& now, auto& old) {
         // The revision has to be set for this. The plain "text" case also has equal revisions,
         // both left at their default, and is refused.
         now[1].revision = old[1].revision = 7;
         now[1].text = base::Rc<TextSpec>::make();
       },
       true},
      {"text under a new revision",
       [](auto& now, auto& old) {
         now[1].revision = 8;
         old[1].revision = 7;
         now[1].text = base::Rc<TextSpec>::make();
       },
       false},
      {"a transition now",
       [](auto& now, auto&) {
         // Motion counts on either side: here only the new node has it, in the next case only the
         // old one.
         Semantics s;
         s.transition = TransitionSpec{};
         now[1].semantics = base::Rc<Semantics>::make(std::move(s));
       },
       false},
      {"a loop before",
       [](auto&, auto& old) {
         Semantics s;
         s.loop = LoopSpec{Spin{}, 2.0, 0.0};
         old[1].semantics = base::Rc<Semantics>::make(std::move(s));
       },
       false},
      {"semantics without motion",
       [](auto& now, auto&) {
         // A semantics record on one side alone is no reason to refuse; only the motion inside it
         // is.
         Semantics s;
         s.label = "card";
         now[1].semantics = base::Rc<Semantics>::make(std::move(s));
       },
       true},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> now = old_nodes;
    std::vector<RetainedNode> old = old_nodes;
    c.change(now, old);
    const PaintTrackRecord record{old, {}};
    EXPECT_EQ(paint_track_keep(record, scene, now, 1, 1, frame), c.keep) << c.name;
  }
  // The excluded list holds node ids: 2 is the id of the node at index 1.
  const std::uint64_t excluded[] = {2};
  EXPECT_FALSE(paint_track_keep({old_nodes, excluded}, scene, old_nodes, 1, 1, frame));
  // Without an index in the fifth argument there is no node to carry the track over from, so the
  // answer is no.
  EXPECT_FALSE(paint_track_keep({old_nodes, {}}, scene, old_nodes, 1, std::nullopt, frame));
  // A scene node away from the frame is not at rest there.
  EXPECT_FALSE(paint_track_keep({old_nodes, {}}, scene, old_nodes, 1, 1, Rect{0, 0, 30, 40}));
  // A row its reorder still shifts waits until it lands.
  PaintTrackRecord shifting{old_nodes, {}};
  shifting.row_shift = [](std::size_t i) { return i == 1 ? 12.0 : 0.0; };
  EXPECT_FALSE(paint_track_keep(shifting, scene, old_nodes, 1, 1, frame));
  // A shift function that gives zero does not refuse, so it is the value for the row that decides
  // and not the presence of the function.
  shifting.row_shift = [](std::size_t) { return 0.0; };
  EXPECT_TRUE(paint_track_keep(shifting, scene, old_nodes, 1, 1, frame));
}

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

TEST(SyncTrackedValues, WritesOnlyWhatChangedAndCopiesOnlyThen) {
  El fresh = el::text("a");
  fresh.text_mut().color = kRed;
  fresh.decor_mut().border_color = kBlue;
  fresh = std::move(fresh).vertical_gradient(kRed, kBlue);

  RetainedNode node;
  node.text = fresh.text;  // shared with the element
  // A second handle to the record, kept to tell by pointer whether the sync replaced the node's
  // text. The colours are equal, so it must not.
  const auto shared_text = *fresh.text;
  sync_tracked_values(kTrackContentColor | kTrackDecorColor, fresh, node);
  EXPECT_TRUE(base::Rc<TextSpec>::ptr_eq(*node.text, shared_text)) << "equal colour copied";
  ASSERT_TRUE(node.decor) << "a node without a decoration record gets one";
  EXPECT_EQ((*node.decor)->border_color, kBlue);
  // Only the border colour is tracked here, so the new record keeps the default fill.
  EXPECT_EQ((*node.decor)->fill_color, Color{});

  RetainedNode blue;
  TextSpec blue_text;
  blue_text.color = kBlue;
  blue.text = base::Rc<TextSpec>::make(blue_text);
  // This handle makes the record shared, so the sync has to copy before it writes; the last check
  // of this block reads the old colour through it.
  const auto before = *blue.text;
  sync_tracked_values(0, fresh, blue);
  EXPECT_EQ((*blue.text)->color, kBlue) << "an empty set changes nothing";
  sync_tracked_values(kTrackContentColor, fresh, blue);
  EXPECT_EQ((*blue.text)->color, kRed);
  EXPECT_EQ(before->color, kBlue) << "the shared record stays as it was";

  // Neither text nor tint: the content colour has nowhere to go.
  RetainedNode bare;
  sync_tracked_values(kTrackContentColor | kTrackGradientEnd, fresh, bare);
  EXPECT_FALSE(bare.text);
  EXPECT_FALSE(bare.visual) << "a node without a gradient ignores the gradient end";
}

TEST(SyncTrackedValues, GradientEndAndTint) {
  static const icon::IconSource kIcon{"dot", R"(<circle cx="8" cy="8" r="4"/>)", 16};
  // Both gradient colours are red here and blue on the node, so a top colour copied by mistake
  // would show. Only the end moves: {blue, blue} becomes {blue, red}.
  El fresh = El{}.vertical_gradient(kRed, kRed).icon(kIcon);
  fresh.visual_mut().tint = kBlue;
  RetainedNode node;
  ElVisual visual;
  visual.icon = &kIcon;
  visual.tint = kRed;
  visual.gradient = std::array<Color, 2>{kBlue, kBlue};
  node.visual = base::Rc<ElVisual>::make(visual);
  sync_tracked_values(kTrackContentColor | kTrackGradientEnd, fresh, node);
  EXPECT_EQ((*node.visual)->tint, kBlue);
  EXPECT_EQ((*(*node.visual)->gradient)[0], kBlue) << "the top stays";
  EXPECT_EQ((*(*node.visual)->gradient)[1], kRed);

  // The tint is an icon's: without one, neither side has a content colour.
  visual.icon = nullptr;
  RetainedNode plain;
  plain.visual = base::Rc<ElVisual>::make(visual);
  sync_tracked_values(kTrackContentColor, fresh, plain);
  EXPECT_EQ((*plain.visual)->tint, kRed) << "a node without an icon";
  // The reverse of the case above: the node has an icon and the element only a tint, whose green
  // must not reach the node.
  El no_icon = El{};
  no_icon.visual_mut().tint = Color{0, 1, 0, 1};
  sync_tracked_values(kTrackContentColor, no_icon, node);
  EXPECT_EQ((*node.visual)->tint, kBlue) << "an element without an icon gives none";
}

// Each half of the colour pair follows its own bit, only when both records
// have a pair, and an equal colour leaves a shared record shared.
TEST(SyncTrackedValues, ColourPairHalves) {
  El fresh;
  fresh.visual_mut().color_pair = std::array<Color, 2>{kRed, kBlue};
  struct Case {
    const char* what;
    std::uint64_t bits;
    std::optional<std::array<Color, 2>> before;
    std::optional<std::array<Color, 2>> after;
    // Whether the node ends with a record of its own, judged by pointer, since an equal value
    // alone would not reveal a needless copy.
    bool copied;
  } cases[] = {
      {"first half", kTrackPairFirst, std::array{kBlue, kRed}, std::array{kRed, kRed}, true},
      {"second half", kTrackPairSecond, std::array{kBlue, kRed}, std::array{kBlue, kBlue}, true},
      {"both", kTrackPairFirst | kTrackPairSecond, std::array{kBlue, kRed}, std::array{kRed, kBlue},
       true},
      {"already equal", kTrackPairFirst | kTrackPairSecond, std::array{kRed, kBlue},
       std::array{kRed, kBlue}, false},
      {"no pair on the node", kTrackPairFirst, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    ElVisual visual;
    visual.color_pair = c.before;
    RetainedNode node;
    node.visual = base::Rc<ElVisual>::make(visual);
    // Keeps the record shared during the sync, so that a write shows as a new pointer.
    const auto shared = *node.visual;
    sync_tracked_values(c.bits, fresh, node);
    EXPECT_EQ((*node.visual)->color_pair, c.after) << c.what;
    EXPECT_EQ(!base::Rc<ElVisual>::ptr_eq(*node.visual, shared), c.copied) << c.what;
  }
  RetainedNode node;
  ElVisual visual;
  visual.color_pair = std::array{kBlue, kBlue};
  node.visual = base::Rc<ElVisual>::make(visual);
  sync_tracked_values(kTrackPairFirst, El{}, node);
  EXPECT_EQ((*(*node.visual)->color_pair)[0], kBlue) << "a fresh element without a pair";
}

// The scale track hands over all four floats, copying a shared visual
// record even when they agree, and gives a node without one a record.
TEST(SyncTrackedValues, ScaleIsWrittenWhole) {
  El fresh;
  // Four different values, so that a float dropped or swapped on the way would be noticed.
  fresh.visual_mut().scale = ScaleRecord{{0.5f, 2.0f, 3.0f, 4.0f}};
  RetainedNode node;
  node.visual = fresh.visual;
  const auto shared = *fresh.visual;
  sync_tracked_values(kTrackScale, fresh, node);
  EXPECT_EQ((*node.visual)->scale, (*fresh.visual)->scale);
  EXPECT_FALSE(base::Rc<ElVisual>::ptr_eq(*node.visual, shared)) << "written without comparing";

  ElVisual other;
  other.tint = kRed;
  RetainedNode tinted;
  tinted.visual = base::Rc<ElVisual>::make(other);
  sync_tracked_values(kTrackScale, fresh, tinted);
  EXPECT_EQ((*tinted.visual)->scale.values, (std::array<float, 4>{0.5f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ((*tinted.visual)->tint, kRed) << "only the scale is written";

  RetainedNode bare;
  sync_tracked_values(kTrackScale, fresh, bare);
  ASSERT_TRUE(bare.visual);
  EXPECT_EQ((*bare.visual)->scale.values[1], 2.0f);
  // A missing visual record on the element counts as the default scale, so the 0.5, 2, 3, 4
  // written just before is reset and not left standing.
  sync_tracked_values(kTrackScale, El{}, bare);
  EXPECT_EQ((*bare.visual)->scale, ScaleRecord{}) << "an element without a visual record";
  sync_tracked_values(0, fresh, bare);
  EXPECT_EQ((*bare.visual)->scale, ScaleRecord{}) << "an empty set changes nothing";
}

TEST(RowValuesByKey, KnownKeysHeldSlotsElseTheDefault) {
  ListEntry entry;
  entry.list.row_keys = {"a", "b", "c", "d"};
  // The index is derived from the keys, so it is rebuilt once they are set.
  entry.list.rebuild_key_index();
  // Three slots for four keys: "b" has an empty slot and "d" has none, and both must fall back to
  // 3.
  entry.row_values = {7, std::nullopt, 9};  // "d" lies past the table
  entry.default_row_value = 3;
  const std::vector<std::string> keys = {"c", "b", "zz", "d", "a", "c"};
  // One value for each requested key, in request order and with repeats kept: "c" is slot 2 and
  // gives 9 both times, "a" gives 7, and the unknown "zz" gives the default.
  EXPECT_EQ(row_values_by_key(entry, keys), (std::vector<std::uint32_t>{9, 3, 3, 3, 7, 9}));
  EXPECT_TRUE(row_values_by_key(entry, {}).empty());
}

}  // namespace
}  // namespace tarn
