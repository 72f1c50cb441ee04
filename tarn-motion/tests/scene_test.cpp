/*
 * Drives whole scenes and compares what they report with values worked out by hand or with a
 * second scene fed the same writes another way. Nodes are mounted under an id and live in a slot;
 * writes by id or by slot change their channels, and a step turns the changes into frame records
 * and a list of removed nodes. Time moves only when a test advances it, and it must be advanced
 * before the step that should show it. Poses, clamping and shared descriptions are also exercised
 * on their own, without a scene.
 */
#include "tarn-motion/scene/scene.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarn-motion/trace.h"

namespace tarn {
namespace {

// An opaque white node with the description's default presence. Tests that need an enter, an exit
// spring or a clip change the returned copy before mounting it.
MountDesc plain(Rect frame, std::optional<NodeId> parent = std::nullopt) {
  MountDesc d;
  d.parent = parent;
  d.frame = frame;
  d.fill = {1, 1, 1, 1};
  return d;
}

// Mounts without an enter, so the node is present from the start and its records show its frame
// with no animation mixed in.
void insert(Scene& s, NodeId id, std::optional<NodeId> parent, Rect frame = {0, 0, 10, 10}) {
  s.mount(id, plain(frame, parent), false, 0);
}

// Steps the scene at 60 frames per second until `until`.
void run(Scene& s, double until) {
  // Starts from the store's own time, so calls follow on from one another: `run(s, 0.1)` then
  // `run(s, 0.3)` covers 0.3 in all, and a time already reached steps nothing. The last step is
  // cut to land on `until`; the 1e-9 keeps rounding from adding a sliver of a step after it.
  for (double t = s.store().time(); t < until - 1e-9;) {
    t = std::min(t + 1.0 / 60.0, until);
    s.advance_time(t);
    s.step();
  }
}

// Null means the step wrote no record for the node, which tests use to prove that it was left
// alone. The pointer leads into the step's own records and is no copy, so look it up again after
// another step. To read a node whether or not it was just recorded, ask `frame_record`.
const FrameRecord* find_record(const SceneStep& step, NodeId id) {
  for (const FrameRecord& r : step.records) {
    if (r.owner == id) return &r;
  }
  return nullptr;
}

// Covers removal of a subtree, reuse of its slots and the sibling links. The tree is 1 over 2 and
// 4, with 3 under 2.
TEST(SceneNodes, RemovalOrderSlotsAndLinks) {
  Scene s;
  insert(s, 1, std::nullopt);
  insert(s, 2, 1);
  insert(s, 3, 2);
  insert(s, 4, 1);
  // Read before the removal, because an id that has left no longer leads to its slot.
  std::uint32_t n_slot = s.slot_of(1);
  s.step();
  s.remove(1);
  const SceneStep& step = s.step();
  // Children come before their parent, and siblings in the order they were mounted: 3 before 2,
  // then 4, then 1. Whoever frees things per node can rely on a parent outliving its children in
  // this list.
  EXPECT_EQ(std::vector<NodeId>(step.removed.begin(), step.removed.end()),
            (std::vector<NodeId>{3, 2, 4, 1}));
  // A removal is reported by one step and not repeated by the next.
  EXPECT_TRUE(s.step().removed.empty());
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Absent);
  insert(s, 9, std::nullopt);
  // Node 1 was the last of the four to go, and its slot is the first to serve again. The new node
  // must find no sibling link and no frame record left there by the old one.
  EXPECT_EQ(s.slot_of(9), n_slot);
  EXPECT_EQ(s.links(n_slot).prev_sibling, kNone);
  EXPECT_EQ(s.frame_record(9), nullptr);

  insert(s, 10, 9);
  insert(s, 11, 9);
  insert(s, 12, 9);
  // Taking out the middle child has to join its neighbours in both directions; taking out the last
  // one below has to move the parent's `last_child` back to 10.
  s.remove(11);
  EXPECT_EQ(s.links(s.slot_of(10)).next_sibling, s.slot_of(12));
  EXPECT_EQ(s.links(s.slot_of(12)).prev_sibling, s.slot_of(10));
  s.remove(12);
  EXPECT_EQ(s.links(n_slot).last_child, s.slot_of(10));
  s.rebuild_order();
  EXPECT_EQ(std::vector<std::uint32_t>(s.order().begin(), s.order().end()),
            (std::vector<std::uint32_t>{n_slot, s.slot_of(10)}));

  // A parent that isn't in the scene ends the process with this message instead of mounting an
  // orphan. The statement runs in a child process, so `s` itself is unchanged by it.
  EXPECT_DEATH(insert(s, 20, 99),
               "insert NodeId\\(20\\): parent NodeId\\(99\\) isn't in the scene");
}

// A flag written with the value it already has makes no record, and a real change makes one. The
// snapping half works in device pixels at a scale of 1.25.
TEST(SceneNodes, TrailingFlagAndSnapping) {
  Scene s;
  s.store().set_scale_factor(1.25f);
  insert(s, 1, std::nullopt, {10.006f, 0, 20, 10});
  s.step();
  s.set_trailing(1, false);
  EXPECT_TRUE(s.step().records.empty());
  s.set_trailing(1, true);
  EXPECT_EQ(s.step().records.size(), 1u);
  Rect snapped = *s.snapped_frame(1);
  // 10.006 points are 12.5075 device pixels and the answer, 10.0, is 12.5 of them, so the grid is
  // finer than whole device pixels. The width stays 20 because the right edge, 30.006, moves by as
  // much as the left.
  EXPECT_EQ(snapped.x, 10.0f);
  EXPECT_EQ(snapped.width, 20.0f);
}

// Keeps the order of the records, so comparing the result checks the order in which nodes were
// recorded as well as which ones were.
std::vector<NodeId> record_owners(const SceneStep& step) {
  std::vector<NodeId> owners;
  for (const FrameRecord& r : step.records)
    owners.push_back(r.owner);
  return owners;
}

TEST(SceneNodes, AStepRecordsTheChangedNodesAndTheChildrenTheirRecordsMoved) {
  // A root with twenty leaves, the first of which holds a child.
  Scene s;
  // Ids 2 to 21 are the leaves and 100 is the child of 2, which makes 22 nodes. The first step
  // records them all and the second, with nothing written between, records none.
  insert(s, 1, std::nullopt, {0, 0, 100, 100});
  for (NodeId id = 2; id <= 21; ++id)
    insert(s, id, 1, {0, static_cast<float>(id), 10, 10});
  insert(s, 100, 2, {1, 1, 5, 5});
  EXPECT_EQ(s.step().records.size(), 22u);
  EXPECT_TRUE(s.step().records.empty());

  s.layout_pass(2, {5, 2, 10, 10}, LayoutMotion::instant());
  s.set_color(9, prop::kFill, ValueKind::Color, {1, 0, 0, 1});
  const SceneStep& step = s.step();
  // Node 2 changed its frame and 9 its fill; 100 was not written but follows its parent, from 0 +
  // 1 to 5 + 1 = 6. It comes after 9 although its parent comes before, so records are not in
  // depth-first order.
  EXPECT_EQ(record_owners(step), (std::vector<NodeId>{2, 9, 100}));
  EXPECT_EQ(find_record(step, 100)->x, 6.0f);

  s.set_color(21, prop::kFill, ValueKind::Color, {0, 1, 0, 1});
  // A leaf's change of fill reaches no one else, not even its parent.
  EXPECT_EQ(record_owners(s.step()), (std::vector<NodeId>{21}));
}

// Both passes, the one over the whole order (more than one node in eight
// dirty) and the one over the dirty nodes, leave every node they reach
// clean: the next step records nothing.
TEST(SceneNodes, EitherRecordPassLeavesEveryNodeClean) {
  // `moved` is in the order of the writes, `recorded` in the order the step must give, whatever
  // the first was: {5, 2} is still recorded as 2, 5, 100.
  struct Case {
    std::vector<NodeId> moved;
    std::vector<NodeId> recorded;
  };
  const std::vector<NodeId> all = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 100};
  // With 22 nodes, one in eight is 2.75. One or two moved nodes therefore take the pass over the
  // dirty nodes, and eleven take the pass over the whole order. The root alone is a single dirty
  // node, yet its move reaches every node below it.
  const Case cases[] = {
      {{2}, {2, 100}},
      {{5, 2}, {2, 5, 100}},
      {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100}},
      {{1}, all},
  };
  for (const Case& c : cases) {
    // A root with twenty leaves, the first of which holds a child.
    Scene s;
    insert(s, 1, std::nullopt, {0, 0, 100, 100});
    for (NodeId id = 2; id <= 21; ++id)
      insert(s, id, 1, {0, static_cast<float>(id), 10, 10});
    insert(s, 100, 2, {1, 1, 5, 5});
    s.step();
    // Each new frame differs from the mounted one, at least in its x of 3, so every write counts
    // as a change. The motion is instant so that nothing is still moving when the second step is
    // asked for records.
    for (NodeId id : c.moved)
      s.layout_pass(id, {3, static_cast<float>(id) + 1, 10, 10}, LayoutMotion::instant());
    EXPECT_EQ(record_owners(s.step()), c.recorded);
    for (NodeId id : all)
      EXPECT_FALSE(s.dirty(s.slot_of(id))) << id;
    EXPECT_TRUE(s.step().records.empty());
  }
}

// A run of ids answers clean at once only while its nodes hold slots that
// follow one another and none waits on a write; a node mounted into a
// freed slot, or moved since the last step, leaves the run to be asked
// node by node.
TEST(SceneNodes, CleanRunNeedsFollowingCleanSlots) {
  // `count` ids from `first` on, both ends included: {6, 4} asks about 6, 7, 8 and 9.
  struct Case {
    const char* what;
    NodeId first;
    std::uint64_t count;
    bool clean;
  };
  // A root and ten leaves (ids 1 to 11); leaf 4 left and id 12 took its
  // slot; leaf 8 moved after the last step.
  Scene s;
  insert(s, 1, std::nullopt, {0, 0, 100, 100});
  for (NodeId id = 2; id <= 11; ++id)
    insert(s, id, 1);
  // The order matters: 4 has to leave first so that 12 is mounted into its slot, away from 11. The
  // step after that cleans them all, and the move of 8 comes last so that it stays dirty while the
  // questions are asked.
  s.remove(4);
  insert(s, 12, 1);
  s.step();
  s.layout_pass(8, {3, 3, 10, 10}, LayoutMotion::instant());
  // In {3, 3} the id 4 is gone, in {11, 2} the slot of 12 does not follow that of 11, and in {11,
  // 3} the id 13 was not mounted at all. A run of no nodes answers false too, so a caller can't
  // take true from an empty range.
  const Case cases[] = {
      {"all clean, slots following", 1, 3, true},
      {"one node", 5, 1, true},
      {"a dirty node inside", 6, 4, false},
      {"an id that left", 3, 3, false},
      {"a slot taken again, apart from the one before", 11, 2, false},
      {"ids past the scene", 11, 3, false},
      {"no node", 5, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.clean_run(c.first, c.count), c.clean) << c.what;
}

// A run answered clean is held for the next question, and each change of
// a node's slot within it is seen the next time it is asked.
TEST(SceneNodes, CleanRunAskedAgainSeesEachChangeOfASlot) {
  // `change` runs between the two questions; `first` and `count` belong to the second one, since
  // the first asks for all eleven nodes each time.
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    NodeId first;
    std::uint64_t count;
    bool clean;
  };
  const Case cases[] = {
      {"nothing changed", [](Scene&) {}, 1, 11, true},
      {"a part of the run", [](Scene&) {}, 3, 4, true},
      {"a node past the run mounted", [](Scene& s) { insert(s, 12, 1); }, 1, 11, true},
      {"a node inside removed", [](Scene& s) { s.remove(5); }, 1, 11, false},
      {"the last node removed", [](Scene& s) { s.remove(11); }, 1, 11, false},
      {"two nodes mounted again in each other's slots",
       [](Scene& s) {
         // The slot freed last is taken first, so 5 comes back in the slot of 6 and 6 in that of
         // 5. Both nodes are present and clean, and only the order of their slots makes the run
         // false.
         s.remove(5);
         s.remove(6);
         insert(s, 5, 1);
         insert(s, 6, 1);
       },
       5, 2, false},
      {"a node mounted again in its own slot",
       [](Scene& s) {
         // With a single slot freed the node gets its own back, so the run follows on as before
         // and must answer true.
         s.remove(5);
         insert(s, 5, 1);
       },
       1, 11, true},
  };
  for (const Case& c : cases) {
    // A root and ten leaves, ids 1 to 11 in slots that follow one another.
    Scene s;
    insert(s, 1, std::nullopt, {0, 0, 100, 100});
    for (NodeId id = 2; id <= 11; ++id)
      insert(s, id, 1);
    s.step();
    // This question is what makes the scene hold the run. Without it the second question would be
    // answered afresh and could not show a stale answer.
    ASSERT_TRUE(s.clean_run(1, 11)) << c.what;
    c.change(s);
    // Cleans any node the change mounted, so that the second answer depends on the slots alone.
    s.step();
    EXPECT_EQ(s.clean_run(c.first, c.count), c.clean) << c.what;
  }
}

// By bits, so that zeros of either sign and NaNs count as they are.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Lane by lane for the same reason: comparing the arrays with == would find a NaN unlike itself
// and zeros of either sign alike.
bool same_bits(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  return same_bits(a[0], b[0]) && same_bits(a[1], b[1]) && same_bits(a[2], b[2]) &&
         same_bits(a[3], b[3]);
}

// Compares field by field, with the floats by their bits. A field added to `FrameRecord` has to be
// added here as well, or the tests that compare two scenes pass over any difference in it.
bool same_record(const FrameRecord& a, const FrameRecord& b) {
  return a.phase == b.phase && a.active == b.active && a.parent == b.parent && a.owner == b.owner &&
         a.phase_epoch == b.phase_epoch && same_bits(a.presence_level, b.presence_level) &&
         same_bits(a.pivot.x, b.pivot.x) && same_bits(a.pivot.y, b.pivot.y) &&
         same_bits(a.mask, b.mask) && same_bits(a.feather, b.feather) &&
         same_bits(a.fill, b.fill) && same_bits(a.x, b.x) && same_bits(a.y, b.y) &&
         same_bits(a.width, b.width) && same_bits(a.height, b.height) &&
         same_bits(a.opacity, b.opacity) && same_bits(a.scale_x, b.scale_x) &&
         same_bits(a.scale_y, b.scale_y) && same_bits(a.rotation, b.rotation) &&
         same_bits(a.blur, b.blur) && a.flags == b.flags && same_bits(a.radii, b.radii);
}

// Two absent frames are the same, and one absent frame differs from any present one.
bool same_resting(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  if (!a || !b) return !a && !b;
  return same_bits(a->x, b->x) && same_bits(a->y, b->y) && same_bits(a->width, b->width) &&
         same_bits(a->height, b->height);
}

// A node recorded at its mount ends the step with the record, resting
// frame and flags the step's pass would have given it, whatever the
// writes between the mount and the step, and so it does a step later.
TEST(SceneNodes, ARecordAtTheMountIsTheOneTheStepWouldWrite) {
  struct Mount {
    NodeId id;
    std::optional<NodeId> parent;
    Rect frame;
  };
  // A root, two children (the first one's child mounted after its
  // sibling) and a node at the origin with no size, which moves nothing
  // of its child's.
  const std::vector<Mount> tree = {{1, std::nullopt, {0, 0, 100, 100}},
                                   {2, 1, {10, 10, 40, 20}},
                                   {3, 1, {10, 40, 40, 20}},
                                   {4, 2, {2, 3, 5, 5}},
                                   {5, 1, {0, 0, 0, 0}},
                                   {6, 5, {4, 4, 8, 8}}};
  // A channel the record does not read, as a text's colour.
  constexpr PropId kOutsideChannel = 66;
  // `coloured` acts during the mounts and `between` after the last one, which covers writes on
  // either side of the moment a node is recorded.
  struct Case {
    const char* name;
    bool coloured;                        // each node's colour written at its mount
    std::function<void(Scene&)> between;  // what runs after the mounts
  };
  const Case cases[] = {
      {"nothing", false, [](Scene&) {}},
      {"colours written at the mounts", true, [](Scene&) {}},
      {"the parent moved", false,
       [](Scene& s) {
         // Node 4 was recorded at its mount from the old place of its parent, so the move has to
         // reach that record too.
         s.place_frame(2, {12, 10, 40, 20});
       }},
      {"a child's colour", false,
       [](Scene& s) {
         s.set_color(4, prop::kFill, ValueKind::Color, {1, 0, 0, 1});
       }},
      {"a trailing child", false, [](Scene& s) { s.set_trailing(3, true); }},
      {"a frame in motion", false,
       [](Scene& s) {
         // The motion has not advanced at the first frame, at time 0, and has by the second, so
         // both a start and a frame on the way are compared.
         s.layout_pass(2, {30, 10, 40, 20}, LayoutMotion::remount());
       }},
      {"a node removed and its slot taken", false,
       [](Scene& s) {
         // Node 7 takes the slot in which 6 may already have been recorded. It must end up with a
         // record of its own under another parent, not the one left there.
         s.remove(6);
         insert(s, 7, 3, {1, 1, 2, 2});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene stepped;
    Scene at_mount;
    for (Scene* s : {&stepped, &at_mount}) {
      // Both scenes run with step records off, so the comparison reads each node's stored record
      // through `frame_record`.
      s->set_step_records(false);
      for (const Mount& m : tree) {
        const std::uint32_t slot = s->mount(m.id, plain(m.frame, m.parent), false, 0);
        if (c.coloured) s->set_color(m.id, kOutsideChannel, ValueKind::Color, {0, 0, 1, 1});
        // The one difference between the scenes. It comes after the colour, as a caller that
        // records at the mount would do once the node's colours are written.
        if (s == &at_mount) s->record_mounted(slot);
      }
      c.between(*s);
    }
    // The record is there before any step has run, which shows that the early path was taken and
    // the comparison below means something.
    EXPECT_NE(at_mount.frame_record(1), nullptr);
    // The second frame catches what a single one can't: flags left set or cleared wrongly by the
    // first step would make a node recorded again, or passed over, a step later.
    for (int frame = 0; frame < 2; ++frame) {
      stepped.advance_time(frame / 60.0);
      at_mount.advance_time(frame / 60.0);
      stepped.step();
      at_mount.step();
      // Up to 7, although most cases mount six: an id that is not in the scene must have no record
      // on either side, and is then skipped.
      for (NodeId id = 1; id <= 7; ++id) {
        const FrameRecord* want = stepped.frame_record(id);
        const FrameRecord* got = at_mount.frame_record(id);
        ASSERT_EQ(want == nullptr, got == nullptr) << id;
        if (want == nullptr) continue;
        EXPECT_TRUE(same_record(*want, *got)) << id << " in frame " << frame;
        EXPECT_EQ(stepped.resting_frame(id), at_mount.resting_frame(id)) << id;
      }
    }
  }
}

// A node mounted at rest, one of each kind the mount records by its base
// values alone and a few it leaves to the full record, is recorded at its
// mount bit for bit as the step would record it, and so is its child,
// which reads what the node's record handed down.
TEST(SceneNodes, AMountAtRestIsRecordedAsTheStepWouldRecordIt) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  // Each case is one node, mounted between a plain parent and a plain child. `scale` and `between`
  // have defaults, so that a case names only what it needs.
  struct Case {
    const char* name;
    MountDesc node;
    float scale = 2.0f;                             // the device pixels of a point
    std::function<void(Scene&)> between = nullptr;  // what runs after the mounts
  };
  // Starts from a plain child of node 1 and lets `change` set what the case is about, which keeps
  // each entry down to the values that matter.
  const auto node = [](Rect frame, std::function<void(MountDesc&)> change) {
    MountDesc d = plain(frame, 1);
    change(d);
    return d;
  };
  const auto same = [](MountDesc&) {};
  const Case cases[] = {
      {"its base values", node({7.3f, 2.71f, 33.3f, 9.9f},
                               [](MountDesc& d) {
                                 d.radii = {1, 2, 3, 4.5f};
                                 d.fill = {0.2f, 0.4f, 0.6f, 0.5f};
                                 // An ordinary opacity; the cases further down go past 1 and to
                                 // NaN, where clamping or comparing in a different order on the
                                 // two paths would give other bits.
                                 d.opacity = 0.25f;
                                 d.presence.enter.pivot_x = 0.1f;
                                 d.presence.enter.pivot_y = 0.9f;
                               })},
      {"edges off the grid at scale 1.5", node({0.013f, 5.0078f, 1.0f / 3.0f, 2.4921875f}, same),
       1.5f},
      {"edges off the grid at scale 1", node({0.5078125f, -0.0078125f, 7.2f, 7.2f}, same), 1.0f},
      {"an opacity past 1", node({1, 1, 4, 4}, [](MountDesc& d) { d.opacity = 1.5f; })},
      {"a NaN opacity", node({1, 1, 4, 4}, [&](MountDesc& d) { d.opacity = nan; })},
      {"a negative zero origin", node({-0.0f, -0.0f, 4, 4}, same)},
      {"an infinite size", node({1, 1, kInf, 4}, same)},
      {"a NaN edge", node({nan, 1, 4, 4}, same)},
      {"a clip edge at rest", node({1, 1, 4, 4},
                                   [](MountDesc& d) {
                                     // A node at rest shows its present pose, so the clip edge of
                                     // its enter must leave the two records alike, and so must the
                                     // enter pose apart from the identity in the next case.
                                     d.presence.enter.clip_edge = ClipEdge::Left;
                                     d.presence.enter.clip_softness = 0.3f;
                                   })},
      {"an enter pose apart from the identity", node({1, 1, 4, 4},
                                                     [](MountDesc& d) {
                                                       d.presence.enter.opacity = 0;
                                                       d.presence.enter.scale = 0.5f;
                                                       d.presence.enter.offset_x = 3;
                                                     })},
      {"a trailing node", node({1, 1, 4, 4}, same), 2.0f,
       [](Scene& s) { s.set_trailing(2, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene stepped;
    Scene at_mount;
    for (Scene* s : {&stepped, &at_mount}) {
      s->set_step_records(false);
      // Set before the mounts, because a record made at the mount already depends on the scale.
      s->store().set_scale_factor(c.scale);
      // Ids 1 to 3 in turn. The parent sits at fractions of a point, so the node's own edges add
      // to an uneven origin, and the child shows whether the node's record handed down the same
      // values.
      const MountDesc mounts[] = {plain({3.3f, 4.7f, 200, 100}), c.node,
                                  plain({0.25f, 0.5f, 2, 2}, 2)};
      for (NodeId id = 1; id <= 3; ++id) {
        const std::uint32_t slot = s->mount(id, mounts[id - 1], false, 0);
        if (s == &at_mount) s->record_mounted(slot);
      }
      if (c.between) c.between(*s);
    }
    stepped.step();
    at_mount.step();
    for (NodeId id = 1; id <= 3; ++id) {
      const FrameRecord* want = stepped.frame_record(id);
      const FrameRecord* got = at_mount.frame_record(id);
      ASSERT_NE(want, nullptr) << id;
      ASSERT_NE(got, nullptr) << id;
      EXPECT_TRUE(same_record(*want, *got)) << id;
      // Compared by bits here, where the test above could use ==: two resting frames with a NaN
      // edge would not be equal to each other.
      EXPECT_TRUE(same_resting(stepped.resting_frame(id), at_mount.resting_frame(id))) << id;
    }
  }
}

// Covers which writes are dropped, which land at once and which start a motion, and what is noted
// about them in `changes()`.
TEST(SceneProps, SkipRulesAndChangeRecords) {
  Scene s;
  s.attach_trace(std::make_unique<MotionTrace>(nullptr, 60.0, 1.0f));
  insert(s, 1, std::nullopt);
  s.animate_scalar(1, prop::kOpacity, ValueKind::Fraction, 1.0f, 0.3f, 0);
  // The opacity is 1 already, so no track is opened. The call is still noted as a change, which
  // the size of 1 below checks.
  EXPECT_FALSE(s.store().has_track(1, prop::kOpacity));
  ASSERT_EQ(s.changes().size(), 1u);
  EXPECT_EQ(s.changes()[0].bits, 4u);

  // With a last argument of 0, a duration of 1e-6 counts as none: it is noted as 0 and the value
  // is there after one step. The scale below, with the same duration but 0.1 in last place, does
  // move.
  s.animate_scalar(1, prop::kOpacity, ValueKind::Fraction, 0.0f, 1e-6f, 0);
  EXPECT_EQ(s.changes().back().duration, 0.0f);
  s.step();
  EXPECT_EQ(s.value(1, prop::kOpacity)->at(0), 0.0f);
  EXPECT_FALSE(s.store().is_moving(1, prop::kOpacity));
  s.animate_scalar(1, prop::kScale, ValueKind::Scale, 2.0f, 1e-6f, 0.1f);
  EXPECT_TRUE(s.store().is_moving(1, prop::kScale));

  // A new node holds no scroll value, so there is nothing to move from and the goal is taken at
  // once. Channel 64 behaves alike below: 5.0 is read back with no step and nothing moves.
  s.animate_vec2(1, prop::kScroll, ValueKind::Geometry, 0, 40, 0.3f, 0);
  EXPECT_EQ(*s.value(1, prop::kScroll), (std::array<float, 2>{0, 40}));
  s.animate_scalar(1, 64, ValueKind::Color, 5.0f, 0.3f, 0);
  EXPECT_EQ(s.value(1, 64)->at(0), 5.0f);
  EXPECT_FALSE(s.store().is_moving(1, 64));

  // During a commit a goal within 0.001 of the new value is left alone.
  s.animate_scalar(1, prop::kBlur, ValueKind::Blur, 0.5004f, 0.3f, 0);
  // The goal of 0.5004 is 0.0004 from the 0.5 written next, so the motion goes on undisturbed.
  // Once skipping is off, the same write stops it and the value is exactly 0.5.
  s.set_skip_unchanged(true);
  s.set_scalar(1, prop::kBlur, ValueKind::Blur, 0.5f);
  EXPECT_TRUE(s.store().is_moving(1, prop::kBlur));
  s.set_skip_unchanged(false);
  s.set_scalar(1, prop::kBlur, ValueKind::Blur, 0.5f);
  EXPECT_FALSE(s.store().is_moving(1, prop::kBlur));
  EXPECT_EQ(s.value(1, prop::kBlur)->at(0), 0.5f);
}

// Reads a node that nothing has been written to since its mount, then checks that writes equal to
// a goal leave the motion toward it alone.
TEST(SceneProps, ReadsOfBaseValuesAndColours) {
  Scene s;
  MountDesc d = plain({10, 10, 100, 50});
  d.fill = {0.2f, 0.4f, 0.6f, 0.0000005f};
  s.mount(1, d, false, 0);
  // An alpha of 0.0000005 reads as fully transparent, and the colour behind it is dropped as well:
  // red, green and blue come back as 0.
  EXPECT_EQ(*s.color(1, prop::kFill), (Color{0, 0, 0, 0}));
  // A channel of one number comes back in a pair with 0 in second place. Scale and presence have a
  // base value on each node; scroll has none, so it reads as absent until it is written.
  EXPECT_EQ(*s.value(1, prop::kScale), (std::array<float, 2>{1, 0}));
  EXPECT_EQ(*s.value(1, prop::kPresence), (std::array<float, 2>{1, 0}));
  EXPECT_FALSE(s.value(1, prop::kScroll).has_value());
  EXPECT_FALSE(s.has_channel(1, prop::kScroll));
  EXPECT_TRUE(s.has_channel(1, prop::kMask));
  EXPECT_EQ(*s.frame_rect(1, prop::kFrame), (Rect{10, 10, 100, 50}));
  EXPECT_TRUE(s.is_settled_at(1, {10, 10, 100, 50}));

  // Corners compared: the frame keeps its motion toward (10, 10, 110, 60).
  s.animate_vec4(1, prop::kFrame, ValueKind::Geometry, {0, 0, 100, 50}, 0.3f, 0);
  // As a rectangle this goal is (10, 10, 100, 50), the one `set_frame` writes below. The epoch
  // staying the same shows that the write was skipped and did not start anything over.
  s.animate_vec4(1, prop::kFrame, ValueKind::Geometry, {10, 10, 110, 60}, 0.3f, 0);
  std::uint32_t epoch = s.store().epoch(s.store().find(1, prop::kFrame));
  s.set_skip_unchanged(true);
  s.set_frame(1, prop::kFrame, ValueKind::Geometry, {10, 10, 100, 50});
  EXPECT_EQ(s.store().epoch(s.store().find(1, prop::kFrame)), epoch);
  // Being bound for the rectangle is not enough: while the frame still moves, the node isn't
  // settled there.
  EXPECT_FALSE(s.is_settled_at(1, {10, 10, 100, 50}));

  // A moving colour goal out of gamut is compared as displayed.
  s.set_color(1, 64, ValueKind::Color, {1, 0, 0, 1});
  // Red of 1.2 is shown as 1, so the write of (1, 0, 0, 1) below matches the goal as displayed.
  // Skipping is still on from above, and this check depends on it.
  s.animate_color(1, 64, ValueKind::Color, {1.2f, 0, 0, 1}, 0.3f, 0);
  std::uint32_t colour = s.store().find(1, 64);
  epoch = s.store().epoch(colour);
  s.set_color(1, 64, ValueKind::Color, {1, 0, 0, 1});
  EXPECT_EQ(s.store().epoch(colour), epoch);
  EXPECT_TRUE(s.store().is_active(colour));
}

// Each colour written lands as its own encoding, whichever colours came
// before it, also once more colours came between than the scene keeps
// encoded; zeros of either sign and a NaN stay apart.
TEST(SceneProps, ColoursWrittenInTurnKeepTheirOwnLanes) {
  // The order is the point: the first colour comes twice in a row, then after one other, then
  // after several, and the two zeros and the NaN stand next to each other, where a comparison by
  // value would mix them up.
  const std::vector<Color> colours = {{0.2f, 0.4f, 0.6f, 1},    {0.2f, 0.4f, 0.6f, 1},
                                      {0.9f, 0.1f, 0.0f, 0.5f}, {0.2f, 0.4f, 0.6f, 1},
                                      {0.0f, 0.0f, 0.0f, 1},    {-0.0f, 0.0f, 0.0f, 1},
                                      {std::nanf(""), 0, 0, 1}, {0.0f, 0.0f, 0.0f, 1},
                                      {0.2f, 0.4f, 0.6f, 1},    {0.9f, 0.1f, 0.0f, 0.5f}};
  Scene s;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const NodeId id = i + 1;
    insert(s, id, std::nullopt);
    s.set_color(id, 66, ValueKind::Color, colours[i]);
    // A colour written by id lands in a track, and its lanes hold the encoded value, not the red,
    // green and blue that were passed in.
    const std::uint32_t track = s.store().find(id, 66);
    ASSERT_NE(track, kNone) << i;
    // Encoded afresh for each colour, so the expectation does not depend on anything the scene
    // keeps from earlier writes.
    const MotionValue want = encode_color(colours[i]);
    const std::span<const float> got = s.store().lane_values(track);
    for (std::size_t lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got[lane]), std::bit_cast<std::uint32_t>(want[lane]))
          << "colour " << i << ", lane " << lane;
    }
  }
}

// A colour written by slot to a node that holds no track of its channel
// reads as one written by id: the same colour and the same record. Written
// by id it lands in a track; by slot, past the scene's own channels, it
// rests in the scene until it is next written; the colour the node's base
// shows already opens nothing either way. Written with the node's other
// colours at once, it lands as written alone by slot.
TEST(SceneProps, AColourWrittenBySlotLandsAsOneWrittenById) {
  // `opens_by_id` and `opens_by_slot` tell whether the node holds any track in the store after the
  // write. They differ where a colour written by slot rests in the scene.
  struct Case {
    PropId channel;
    std::optional<Color> colour;  // none: the colour the base shows
    bool opens_by_id;
    bool opens_by_slot;
  };
  // Channel 66 is not one of the scene's own, so by slot it opens no track. The fill opens one
  // either way, unless the colour written is the one already shown.
  const Case cases[] = {{66, Color{0.2f, 0.4f, 0.6f, 1}, true, false},
                        {prop::kFill, Color{0.9f, 0.1f, 0.0f, 0.5f}, true, true},
                        {prop::kFill, std::nullopt, false, false}};
  using Bits = std::array<std::uint32_t, 4>;
  for (const Case& c : cases) {
    Scene by_id;
    Scene by_slot;
    Scene together;
    insert(by_id, 1, std::nullopt);
    insert(by_slot, 1, std::nullopt);
    insert(together, 1, std::nullopt);
    const Color colour = c.colour.value_or(*by_id.color(1, c.channel));
    by_id.set_color(1, c.channel, ValueKind::Color, colour);
    by_slot.set_untracked_color(by_slot.slot_of(1), c.channel, ValueKind::Color, colour);
    // Channel 67 goes along to show that a second colour in the same call does not disturb the
    // first. It rests in the scene too, so `holds_any` for `together` still depends on the first
    // channel alone.
    const ChannelColour written[] = {{c.channel, colour}, {67, Color{0.1f, 0.2f, 0.3f, 1}}};
    together.set_untracked_colours(together.slot_of(1), written);
    EXPECT_EQ(by_id.store().holds_any(1), c.opens_by_id) << c.channel;
    EXPECT_EQ(by_slot.store().holds_any(1), c.opens_by_slot) << c.channel;
    EXPECT_EQ(together.store().holds_any(1), c.opens_by_slot) << c.channel;
    EXPECT_EQ(together.has_channel(1, c.channel), by_slot.has_channel(1, c.channel)) << c.channel;
    // This asks the scene, not the store. For channel 66 the store of `by_slot` holds nothing, yet
    // the scene has to answer as it does for a real track, or callers could tell the two apart.
    EXPECT_EQ(by_slot.has_track(by_slot.slot_of(1), c.channel),
              by_id.has_track(by_id.slot_of(1), c.channel))
        << c.channel;
    EXPECT_EQ(by_slot.has_channel(1, c.channel), by_id.has_channel(1, c.channel)) << c.channel;
    const std::optional<Color> shown = by_slot.color(1, c.channel);
    ASSERT_TRUE(shown) << c.channel;
    EXPECT_EQ(std::bit_cast<Bits>(*shown), std::bit_cast<Bits>(*by_id.color(1, c.channel)))
        << c.channel;
    const std::optional<Color> beside = together.color(1, c.channel);
    ASSERT_TRUE(beside) << c.channel;
    EXPECT_EQ(std::bit_cast<Bits>(*beside), std::bit_cast<Bits>(*shown)) << c.channel;
    // Each scene is stepped once, and the records are read before anything steps again.
    const FrameRecord* slot_record = find_record(by_slot.step(), 1);
    const FrameRecord* id_record = find_record(by_id.step(), 1);
    const FrameRecord* together_record = find_record(together.step(), 1);
    ASSERT_TRUE(slot_record && id_record && together_record) << c.channel;
    EXPECT_EQ(slot_record->fill, id_record->fill) << c.channel;
    EXPECT_EQ(together_record->fill, slot_record->fill) << c.channel;
  }
}

// A colour a mount left resting in the scene behaves, under every later
// write, as the track a write by id opens: it moves from where it rests,
// stays when written again as it is, jumps, fades when it goes away, and
// leaves with its node, so that a new node in the slot holds none.
TEST(SceneProps, AColourRestingInTheSceneMovesAsItsTrackWould) {
  constexpr PropId kChannel = 64;
  const Color resting{0.2f, 0.4f, 0.6f, 1};
  const Color other{0.9f, 0.1f, 0.0f, 0.5f};
  struct Case {
    // The same `write` goes to a scene whose colour is in a track and to one whose colour rests;
    // `moving` is what both must then report.
    const char* what;
    std::function<void(Scene&)> write;
    bool moving;
  };
  const Case cases[] = {
      {"animated to another colour",
       [&](Scene& s) { s.animate_color(1, kChannel, ValueKind::Color, other, 0.3f, 0); }, true},
      {"written again as it is",
       [&](Scene& s) { s.set_color(1, kChannel, ValueKind::Color, resting); }, false},
      {"animated to where it rests",
       [&](Scene& s) { s.animate_color(1, kChannel, ValueKind::Color, resting, 0.3f, 0); }, false},
      {"jumped to another colour",
       [&](Scene& s) { s.set_color(1, kChannel, ValueKind::Color, other); }, false},
      {"gone away",
       [&](Scene& s) { s.animate_color(1, kChannel, ValueKind::Color, Color{}, 0.3f, 0); }, true},
      {"retargeted by slot",
       [&](Scene& s) {
         // The write by slot, with the same spring and goal as the first case by id.
         s.retarget_color(s.slot_of(1), kChannel, ValueKind::Color, other,
                          MotionRequest::spring(0.3f, 0));
       },
       true},
  };
  using Bits = std::array<std::uint32_t, 4>;
  // None when the node has no such colour, so a missing colour and a wrong one both fail the
  // comparison.
  const auto bits = [&](const Scene& s, NodeId id) {
    const std::optional<Color> c = s.color(id, kChannel);
    return c ? std::optional(std::bit_cast<Bits>(*c)) : std::nullopt;
  };
  for (const Case& c : cases) {
    Scene by_id;
    Scene by_slot;
    insert(by_id, 1, std::nullopt);
    insert(by_slot, 1, std::nullopt);
    by_id.set_color(1, kChannel, ValueKind::Color, resting);
    by_slot.set_untracked_color(by_slot.slot_of(1), kChannel, ValueKind::Color, resting);
    // Lets time pass before the write, so a motion that counted from the mount and not from the
    // write would show at 0.15.
    run(by_id, 0.1);
    run(by_slot, 0.1);
    c.write(by_id);
    c.write(by_slot);
    // Asked of the store: a resting colour that starts to move must have a track by now, opened at
    // the colour it rested on.
    EXPECT_EQ(by_slot.store().is_moving(1, kChannel), c.moving) << c.what;
    EXPECT_EQ(by_id.store().is_moving(1, kChannel), c.moving) << c.what;
    // The writes come at 0.1 with a duration of 0.3, so 0.15 and 0.25 fall on the way and 1.0 lies
    // well past it.
    for (const double t : {0.15, 0.25, 1.0}) {
      run(by_id, t);
      run(by_slot, t);
      EXPECT_EQ(bits(by_slot, 1), bits(by_id, 1)) << c.what << " at " << t;
    }
    // The new node takes the freed slot. Resting colours are found by slot, so one left behind
    // would show up as the colour of node 2.
    by_id.remove(1);
    by_slot.remove(1);
    insert(by_id, 2, std::nullopt);
    insert(by_slot, 2, std::nullopt);
    EXPECT_FALSE(bits(by_slot, 2)) << c.what;
    EXPECT_FALSE(by_slot.has_channel(2, kChannel)) << c.what;
  }
}

// Follows one parent and child through several steps. The low two bits of the flags tell why a
// record was written: 2 because the parent changed, 1 because the node itself did, 3 for both.
TEST(SceneStepRecords, FlagsBlurClipAndScale) {
  Scene s;
  insert(s, 1, std::nullopt, {0, 0, 100, 100});
  insert(s, 2, 1, {10, 10, 20, 20});
  s.step();
  s.set_frame(1, prop::kFrame, ValueKind::Geometry, {5, 0, 100, 100});
  const SceneStep& a = s.step();
  const FrameRecord* child = find_record(a, 2);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->flags & 3u, 2u);
  // The parent's new x of 5 plus the child's own 10.
  EXPECT_EQ(child->x, 15.0f);

  s.animate_scalar(2, prop::kOpacity, ValueKind::Fraction, 0.0f, 0.5f, 0);
  s.set_frame(1, prop::kFrame, ValueKind::Geometry, {6, 0, 100, 100});
  s.advance_time(0.016);
  const SceneStep& b = s.step();
  // Looked up again, because the pointer from before belongs to the earlier step.
  child = find_record(b, 2);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->flags & 3u, 3u);
  // The bits from 8 upward name what moved. The 4 stands for opacity here, the same value an
  // opacity write gets in `changes()`.
  EXPECT_NE((child->flags >> 8) & 4u, 0u);

  // A blur of 0.01 is too small to draw and is recorded as 0; 0.02 is kept and sets the flag.
  s.set_scalar(2, prop::kBlur, ValueKind::Blur, 0.01f);
  EXPECT_EQ(find_record(s.step(), 2)->blur, 0.0f);
  s.set_scalar(2, prop::kBlur, ValueKind::Blur, 0.02f);
  const FrameRecord* blurred = find_record(s.step(), 2);
  EXPECT_FLOAT_EQ(blurred->blur, 0.02f);
  EXPECT_NE(blurred->flags & frame_flag::kBlurred, 0u);
  // A scale below 0 is recorded as 0, so a node can shrink to nothing but does not turn over.
  s.set_scalar(2, prop::kScale, ValueKind::Scale, -0.2f);
  EXPECT_EQ(find_record(s.step(), 2)->scale_x, 0.0f);
}

// A node mounted at rest shows its present pose, the identity, and its
// record reads as the blend of its poses gives it: a finite absent pose
// drops out, an infinite offset makes the place unknown.
TEST(SceneStepRecords, ANodeAtRestRecordsTheBlendOfItsPoses) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // `identity` is what `blends_to_identity` must answer, `place_known` whether the record has a
  // usable x and y.
  struct Case {
    const char* name;
    PoseDesc enter;
    bool identity;
    bool place_known;
  };
  // At rest the absent pose counts with weight 0. A finite value times 0 adds nothing, but
  // infinity or NaN times 0 is NaN, which is why the last two cases lose their place although the
  // node is fully present.
  const std::array cases{
      Case{"fade", PoseDesc{.opacity = 0}, true, true},
      Case{"offset and scale", PoseDesc{.scale = 0.95f, .offset_y = 12}, true, true},
      Case{"clip", PoseDesc{.clip_softness = 4, .clip_edge = ClipEdge::Top}, true, true},
      Case{"infinite offset", PoseDesc{.offset_x = kInf}, false, false},
      Case{"unknown fraction", PoseDesc{.fraction_y = std::nanf("")}, false, false},
  };
  for (const Case& c : cases) {
    Scene s;
    MountDesc d = plain({4, 8, 40, 20});
    d.presence.enter = c.enter;
    s.mount(1, d, false, 0);
    s.step();
    EXPECT_EQ(blends_to_identity(s.presence_record(s.slot_of(1))), c.identity) << c.name;
    const FrameRecord* r = s.frame_record(1);
    ASSERT_NE(r, nullptr) << c.name;
    // NaN in x or y is how a record says that the place is unknown; opacity, scale and mask are
    // still checked below in that case.
    EXPECT_EQ(!std::isnan(r->x) && !std::isnan(r->y), c.place_known) << c.name;
    if (c.place_known) {
      EXPECT_EQ(r->x, 4.0f) << c.name;
      EXPECT_EQ(r->y, 8.0f) << c.name;
      EXPECT_EQ(r->width, 40.0f) << c.name;
    }
    EXPECT_EQ(r->opacity, 1.0f) << c.name;
    EXPECT_EQ(r->scale_x, 1.0f) << c.name;
    EXPECT_EQ(r->flags & frame_flag::kMasked, 0u) << c.name;
  }
  // A present pose other than the identity, bit for bit, takes the blend.
  PresenceRecord negative_zero;
  // Negative zero equals zero by value, so this fails as soon as the check is made with == and not
  // by bits.
  negative_zero.present.offset_x = -0.0f;
  EXPECT_FALSE(blends_to_identity(negative_zero));
  EXPECT_TRUE(blends_to_identity(PresenceRecord{}));
}

// The scene tells from a description whether a node mounted at rest on it
// blends to the identity. A description's row freed by its last node and
// held again for another pose answers for the new pose, and nodes that
// share a row answer alike.
TEST(SceneStepRecords, ADescriptionHeldAgainAnswersForItsOwnPose) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // `freed` is the pose the row held first, `held` the one it is taken for afterwards. The cases
  // go both ways, from a known place to an unknown one and back, so a kept answer is wrong in
  // each.
  struct Case {
    const char* name;
    PoseDesc freed;
    PoseDesc held;
    bool place_known;
  };
  const std::array cases{
      Case{"finite after infinite", PoseDesc{.offset_x = kInf}, PoseDesc{.offset_y = 12}, true},
      Case{"infinite after finite", PoseDesc{.offset_y = 12}, PoseDesc{.offset_x = kInf}, false},
      Case{"unknown after fade", PoseDesc{.opacity = 0}, PoseDesc{.fraction_y = std::nanf("")},
           false},
  };
  for (const Case& c : cases) {
    Scene s;
    MountDesc first = plain({0, 0, 10, 10});
    first.presence.enter = c.freed;
    s.mount(9, first, false, 0);
    // The step records node 9 with the first pose, which gives the scene reason to have worked out
    // the answer for that row before it is freed.
    s.step();
    s.remove(9);
    MountDesc d = plain({4, 8, 40, 20});
    d.presence.enter = c.held;
    s.mount(1, d, false, 0);
    // Node 2 says that its presence is the last mount's, and so shares the row node 1 has just
    // taken.
    d.same_presence = true;
    s.mount(2, d, false, 0);
    s.step();
    for (const NodeId id : {NodeId{1}, NodeId{2}}) {
      const FrameRecord* r = s.frame_record(id);
      ASSERT_NE(r, nullptr) << c.name;
      EXPECT_EQ(blends_to_identity(s.presence_record(s.slot_of(id))), c.place_known) << c.name;
      EXPECT_EQ(!std::isnan(r->x) && !std::isnan(r->y), c.place_known) << c.name;
    }
  }
}

// A change of fill stays in the node that made it; a move reaches the
// whole subtree, whose records follow it.
TEST(SceneStepRecords, ChildrenRecordedOnlyWhenTheParentMoves) {
  // The offsets add up along the chain: 0 + 10 + 1 puts node 3 at 11 to begin with.
  Scene s;
  insert(s, 1, std::nullopt, {0, 0, 100, 100});
  insert(s, 2, 1, {10, 10, 20, 20});
  insert(s, 3, 2, {1, 1, 5, 5});
  s.step();

  s.set_color(1, prop::kFill, ValueKind::Color, {1, 0, 0, 1});
  const SceneStep& fill = s.step();
  EXPECT_NE(find_record(fill, 1), nullptr);
  EXPECT_EQ(find_record(fill, 2), nullptr);
  EXPECT_EQ(find_record(fill, 3), nullptr);
  // Node 3 got no record in this step, but the one it had stays readable and is still right.
  EXPECT_EQ(s.frame_record(3)->x, 11.0f);

  s.set_frame(1, prop::kFrame, ValueKind::Geometry, {5, 7, 100, 100});
  const SceneStep& moved = s.step();
  const FrameRecord* child = find_record(moved, 2);
  const FrameRecord* grandchild = find_record(moved, 3);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(grandchild, nullptr);
  // The child was moved by its parent alone, so its own bit stays clear. Both below shift by (5,
  // 7): the child to (15, 17), the grandchild to (16, 18).
  EXPECT_EQ(child->flags & 3u, frame_flag::kParentChanged);
  EXPECT_EQ(child->x, 15.0f);
  EXPECT_EQ(child->y, 17.0f);
  EXPECT_EQ(grandchild->x, 16.0f);
  EXPECT_EQ(grandchild->y, 18.0f);

  // Opacity is like fill: the parent is recorded, its children are not, and their records keep
  // their places.
  s.set_scalar(1, prop::kOpacity, ValueKind::Fraction, 0.5f);
  EXPECT_EQ(find_record(s.step(), 2), nullptr);
  EXPECT_EQ(s.frame_record(3)->x, 16.0f);
}

TEST(SceneStepRecords, ClipEdgeFromPresence) {
  // A soft edge and a hard one: the cut must be at the same place, and only the feather differs.
  for (float softness : {8.0f, 0.0f}) {
    Scene s;
    MountDesc d = plain({0, 0, 50, 100});
    d.presence.enter.clip_edge = ClipEdge::Bottom;
    d.presence.enter.clip_softness = softness;
    d.presence.enter_spring = {1.0f, 0};
    s.mount(1, d, true, 0);
    // Holds the enter at its half without running any time. Half of the height of 100 is cut from
    // the bottom, so the mask there is 50, while the feather is the full softness and not half of
    // it.
    s.set_scalar(1, prop::kPresence, ValueKind::Presence, 0.5f);
    const FrameRecord* r = find_record(s.step(), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->mask[3], 50.0f);
    EXPECT_FLOAT_EQ(r->feather[3], softness);
    EXPECT_NE(r->flags & frame_flag::kMasked, 0u);
  }
}

// Runs 90 frames, 1.5 of time for a spring of 0.3, which leaves ample room to come to rest.
TEST(SceneStep, MountedEnterRunsOverFrames) {
  Scene s;
  MountDesc d = plain({0, 0, 40, 40});
  d.presence.enter.opacity = 0;
  d.presence.enter.scale = 0.95f;
  d.presence.enter_spring = {0.3f, 0};
  s.mount(1, d, true, 0);
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Entering);
  // Below any opacity a record can carry, so the first record passes the comparison and sets the
  // mark for the next.
  float last_opacity = -1;
  float last_scale = 0;
  for (int frame = 1; frame <= 90; ++frame) {
    s.advance_time(frame / 60.0);
    const SceneStep& step = s.step();
    // Frames in which the node doesn't change have no record. The last values are kept across
    // them, so after the loop they are those of the final change.
    if (const FrameRecord* r = find_record(step, 1)) {
      EXPECT_GE(r->opacity, last_opacity);
      EXPECT_GE(r->scale_x, last_scale);
      last_opacity = r->opacity;
      last_scale = r->scale_x;
    }
  }
  EXPECT_EQ(last_opacity, 1.0f);
  EXPECT_EQ(last_scale, 1.0f);
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Present);
  // Once the enter is done, a step must say that nothing animates, or a caller that draws while it
  // does would go on for good.
  EXPECT_FALSE(s.step().animating);
}

TEST(ScenePresence, RearmStartsARunningEnterOverAndLeavesOthersAlone) {
  Scene s;
  MountDesc d = plain({0, 0, 40, 40});
  d.presence.enter.opacity = 0;
  d.presence.enter_spring = {0.3f, 0};
  s.mount(1, d, true, 0);
  // Node 2 is mounted without an enter and serves as the one that a rearm has to leave alone.
  s.mount(2, d, false, 0);
  s.advance_time(0.1);
  s.step();
  const float ran = (*s.value(1, prop::kPresence))[0];
  ASSERT_GT(ran, 0.0f);
  s.rearm_presence(1);
  EXPECT_EQ((*s.value(1, prop::kPresence))[0], 0.0f) << "from absent again";
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Entering);
  // 0.1 after the rearm, as the first reading was 0.1 after the mount. The same value shows that
  // the enter began again from rest, carrying over neither progress nor speed.
  s.advance_time(0.2);
  s.step();
  EXPECT_NEAR((*s.value(1, prop::kPresence))[0], ran, 1e-4f) << "the whole enter, from now";
  s.rearm_presence(2);
  EXPECT_EQ(s.presence_phase(2).phase, PresencePhase::Present) << "a present node stays";
  s.rearm_presence(3);  // no such node
}

// The enter pose asks for an offset, a smaller scale and a blur as well. Partway through, the
// opacity is on its way while the other three already read as present.
TEST(SceneStep, ReducedMotionEnterOnlyFades) {
  Scene s;
  s.store().set_reduce_motion(true);
  MountDesc d = plain({0, 0, 40, 40});
  d.presence.enter.opacity = 0;
  d.presence.enter.offset_y = 12;
  d.presence.enter.scale = 0.9f;
  d.presence.enter.blur = 3;
  s.mount(1, d, true, 0);
  s.advance_time(0.05);
  const FrameRecord* r = find_record(s.step(), 1);
  ASSERT_NE(r, nullptr);
  EXPECT_GT(r->opacity, 0.0f);
  EXPECT_LT(r->opacity, 1.0f);
  EXPECT_EQ(r->y, 0.0f);
  EXPECT_EQ(r->scale_x, 1.0f);
  EXPECT_EQ(r->blur, 0.0f);
}

// A child mounted inside a parent still in the first half of its fade in
// rides along with it; past the half it enters by itself, and a mount
// asked not to animate never does.
TEST(ScenePresence, ChildOfAnEnteringParentRidesAlongUntilItsHalf) {
  // `phase` is that of the child right after its mount, before any step.
  struct Case {
    double parent_time;
    bool animate;
    PresencePhase phase;
  };
  const Case cases[] = {{0.0, true, PresencePhase::Present},
                        {0.0, false, PresencePhase::Present},
                        {0.25, true, PresencePhase::Entering},
                        {0.25, false, PresencePhase::Present}};
  for (const Case& c : cases) {
    Scene s;
    // The spring of 0.3 has the parent past its half at 0.25 but not yet done, as the assertion
    // below makes sure; a parent already present would make the later cases prove nothing.
    MountDesc fade = plain({0, 0, 40, 40});
    fade.presence.enter.opacity = 0;
    fade.presence.enter_spring = {0.3f, 0};
    s.mount(1, fade, true, 0);
    s.step();
    run(s, c.parent_time);
    ASSERT_EQ(s.presence_phase(1).phase, PresencePhase::Entering) << c.parent_time;
    // A copy of the parent's description, so the child has a fade of its own to run; whether it
    // does depends only on the parent's progress and the flag.
    MountDesc child = fade;
    child.parent = 1;
    s.mount(2, child, c.animate, 0);
    EXPECT_EQ(s.presence_phase(2).phase, c.phase) << c.parent_time << " " << c.animate;
  }
}

TEST(ScenePresence, ExitOrderingAndRemoval) {
  Scene s;
  MountDesc d = plain({0, 0, 40, 40});
  d.presence.exit_spring = {0.2f, 0};
  s.mount(1, d, false, 0);
  s.mount(2, d, false, 0);
  s.step();
  // Exiting leaves the node in the scene. It goes on being recorded until its spring is done, and
  // then a step removes it without a call to `remove`.
  s.exit(1);
  // The epoch counts changes of phase, so its staying the same after the second exit proves that
  // the exit under way was not started over.
  std::uint32_t epoch = s.presence_phase(1).epoch;
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Exiting);
  s.exit(1);  // a second exit changes nothing
  EXPECT_EQ(s.presence_phase(1).epoch, epoch);
  // An exit from full presence starts from the identity, since that is the look the node has at
  // that moment.
  EXPECT_EQ(s.presence_record(s.slot_of(1)).present, PresencePose{});

  std::vector<NodeId> removed;
  float last = 1;
  // Stops at the step that removes the node; `removed` is copied each time because the next step
  // has a list of its own.
  for (int frame = 1; frame <= 60 && removed.empty(); ++frame) {
    s.advance_time(frame / 60.0);
    const SceneStep& step = s.step();
    removed.assign(step.removed.begin(), step.removed.end());
    if (const FrameRecord* r = find_record(step, 1)) {
      EXPECT_EQ(r->phase, PresencePhase::Exiting);
      // The opacity may stay level but not rise, which would be seen as a flicker on the way out.
      EXPECT_LE(r->opacity, last);
      last = r->opacity;
    }
  }
  EXPECT_EQ(removed, std::vector<NodeId>{1});
  // Node 2 has the same description and was mounted beside it; an exit must not reach it through
  // what the two share.
  EXPECT_EQ(s.presence_phase(2).phase, PresencePhase::Present);
}

TEST(ScenePresence, EnterExitReenterKeepsTheLookContinuous) {
  Scene s;
  MountDesc d = plain({0, 0, 40, 40});
  d.presence.enter.opacity = 0;
  d.presence.enter.scale = 0.9f;
  d.presence.enter_spring = {0.4f, 0};
  d.presence.exit_spring = {0.4f, 0};
  s.mount(1, d, true, 0);
  // 0 after the mount, 1 after the exit and 2 after the second mount: one for each turn between
  // entering and exiting.
  EXPECT_EQ(s.presence_phase(1).epoch, 0u);
  run(s, 0.1);
  // Copied, since later calls write the node's record anew.
  FrameRecord entering = *s.frame_record(1);
  EXPECT_EQ(entering.phase, PresencePhase::Entering);

  s.exit(1);
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Exiting);
  EXPECT_EQ(s.presence_phase(1).epoch, 1u);
  // Brings the records up to date without advancing time, so any gap between the two looks would
  // be a jump made by the exit itself.
  s.take_frame_records();
  FrameRecord exiting = *s.frame_record(1);
  EXPECT_NEAR(exiting.opacity, entering.opacity, 1e-4);
  EXPECT_NEAR(exiting.scale_x, entering.scale_x, 1e-4);
  // The presence keeps its upward speed for a moment, then falls.
  run(s, 0.3);
  FrameRecord faded = *s.frame_record(1);
  EXPECT_LT(faded.opacity, exiting.opacity);

  // Mounting an id that is still leaving turns it round. It enters from the faded look it has now,
  // not from the enter pose.
  s.mount(1, d, true, 0);
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Entering);
  EXPECT_EQ(s.presence_phase(1).epoch, 2u);
  s.take_frame_records();
  FrameRecord again = *s.frame_record(1);
  EXPECT_NEAR(again.opacity, faded.opacity, 1e-4);
  EXPECT_NEAR(again.scale_x, faded.scale_x, 1e-4);
  run(s, 2.0);
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Present);
  EXPECT_EQ(s.frame_record(1)->opacity, 1.0f);
}

// Steps the presence state machine directly, without a scene. Both exits start from a copy of the
// same entering record, with a presence of 0.0005.
TEST(ScenePresence, ExitEarlyInTheEnter) {
  PresenceRecord rec;
  std::uint32_t epoch = 0;
  PresencePose faded;
  faded.opacity = 0;
  presence_step(rec, epoch, presence_event::Mount{true, faded, MotionRequest::spring(0.3f, 0)});
  PresencePose gone;
  gone.opacity = 0;
  // Barely begun and nearly invisible: removed at once.
  PresenceRecord r1 = rec;
  r1.absent.opacity = 0.001f;
  r1.present.opacity = 0.001f;
  PresenceActions a1 =
      presence_step(r1, epoch, presence_event::Exit{0.0005f, gone, {}, 0, ClipEdge::None, {}});
  // Exactly one action: with an opacity of about 0.001 there is nothing to fade, so no exit is
  // started.
  ASSERT_EQ(a1.count, 1u);
  EXPECT_EQ(a1.view()[0].kind, PresenceActionKind::RemoveNow);
  // Seen opacity 0.5: exits from the current look with presence back at 1.
  PresenceRecord r2 = rec;
  r2.absent.opacity = 0.5f;
  PresenceActions a2 =
      presence_step(r2, epoch, presence_event::Exit{0.0005f, gone, {}, 0, ClipEdge::None, {}});
  EXPECT_EQ(r2.state, PresenceState::Exiting);
  // The seen look is 0.5 + 0.0005 * 0.5, about 0.50025. It becomes the present pose, and presence
  // jumps to 1, so the blend still gives the same opacity and the exit has its whole way to run.
  EXPECT_NEAR(r2.present.opacity, 0.5f, 1e-3);
  bool set_one = false;
  // Looks for the jump among all actions, since the order and number of the others are not what is
  // checked here.
  for (const PresenceAction& a : a2.view()) {
    set_one |= a.kind == PresenceActionKind::SetNow && a.a == 1.0f;
  }
  EXPECT_TRUE(set_one);
}

// An offset rules out blur altogether; without one, a blur of 10 is held to 4.
TEST(ScenePresence, EnterPoseBlurOnlyWithoutOffset) {
  PoseDesc moving;
  moving.offset_y = 12;
  moving.blur = 10;
  EXPECT_EQ(clamp_pose(moving).blur, 0.0f);
  PoseDesc still;
  still.blur = 10;
  EXPECT_EQ(clamp_pose(still).blur, 4.0f);
  PoseDesc small;
  small.scale = 0.5f;
  EXPECT_EQ(clamp_pose(small).scale, 0.9f);
  // This flag lowers the least scale from 0.9 to 0.5, so the same 0.5 that was raised before is
  // now kept. The upper bound is still 1.1 with the flag set.
  small.flags = 1;
  EXPECT_EQ(clamp_pose(small).scale, 0.5f);
  small.scale = 1.3f;
  EXPECT_EQ(clamp_pose(small).scale, 1.1f);
  small.scale = std::nanf("");
  EXPECT_EQ(clamp_pose(small).scale, 0.5f);  // a scale not a number takes the lower bound
}

TEST(SceneMount, ChildrenRideAlongEarlyParentEnters) {
  // One value on either side of the half: at 0.3 the child rides along, at 0.7 it enters by
  // itself.
  for (auto [parent_presence, animates] : {std::pair{0.3f, false}, std::pair{0.7f, true}}) {
    Scene s;
    MountDesc parent = plain({0, 0, 100, 100});
    parent.presence.enter.opacity = 0;
    parent.presence.enter_spring = {1.0f, 0};
    s.mount(1, parent, true, 0);
    // Sets the presence and then sends it on to 1, so the parent is in motion from a known value
    // and the case does not hang on the shape of a spring.
    s.set_scalar(1, prop::kPresence, ValueKind::Presence, parent_presence);
    s.animate_scalar(1, prop::kPresence, ValueKind::Presence, 1.0f, 1.0f, 0);
    MountDesc child = plain({0, 0, 10, 10}, 1);
    child.presence.enter.opacity = 0;
    s.mount(2, child, true, 0);
    EXPECT_EQ(s.presence_phase(2).phase,
              animates ? PresencePhase::Entering : PresencePhase::Present)
        << parent_presence;
  }
}

TEST(SceneMount, RemountExitingAndPresentNodes) {
  Scene s;
  MountDesc d = plain({0, 0, 40, 40});
  d.presence.enter.opacity = 0;
  d.presence.exit_spring = {0.4f, 0};
  s.mount(1, d, false, 0);
  s.step();
  s.exit(1);
  run(s, 0.1);
  // The step may have nothing new to record for the node; full opacity then stands in for what was
  // seen.
  float seen = find_record(s.step(), 1) ? s.frame_record(1)->opacity : 1.0f;
  s.mount(1, d, true, 0);  // re-enters from where it is
  EXPECT_EQ(s.presence_phase(1).phase, PresencePhase::Entering);
  const FrameRecord* r = find_record(s.step(), 1);
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->opacity, seen, 0.02f);

  // A present node mounted again. The same frame changes nothing and opens no track, while a new
  // one moves there with a spring of 0.4. The `false` holds back the enter, not the motion of the
  // frame.
  Scene p;
  p.mount(5, plain({0, 0, 40, 40}), false, 0);
  p.step();
  p.mount(5, plain({0, 0, 40, 40}), false, 0);
  EXPECT_FALSE(p.store().has_track(5, prop::kFrame));
  p.mount(5, plain({100, 0, 40, 40}), false, 0);
  std::uint32_t frame = p.store().find(5, prop::kFrame);
  ASSERT_NE(frame, kNone);
  EXPECT_EQ(p.store().last_spec(p.store().first_lane(frame)), MotionSpec::spring(0.4f, 0));
  EXPECT_TRUE(p.store().is_active(frame));
}

// Works on the list alone. Each `hold` adds one holder to an entry and hands back its index, and
// each `release` gives one up.
TEST(ScenePresence, DescriptionsAreSharedUntilTheLastHolderLetsGo) {
  PresenceDescs descs;
  PresenceDesc fade;
  fade.enter.opacity = 0;
  PresenceDesc slide = fade;
  slide.enter.offset_y = 12;
  const std::uint32_t a = descs.hold(fade);
  EXPECT_EQ(descs.hold(fade), a);
  const std::uint32_t b = descs.hold(slide);
  EXPECT_NE(b, a);
  EXPECT_EQ(descs.hold(fade), a);  // found again past a newer one
  EXPECT_EQ(descs.held(), 2u);
  // `a` was handed out three times above, so it takes three releases to free it; two would leave
  // the entry held.
  for (int i = 0; i < 3; ++i)
    descs.release(a);
  EXPECT_EQ(descs.held(), 1u);
  EXPECT_EQ(descs[b].enter.offset_y, 12.0f);
  PresenceDesc slow = fade;
  slow.exit_spring.duration = 2;
  const std::uint32_t c = descs.hold(slow);
  EXPECT_EQ(c, a);  // the freed entry serves again
  EXPECT_EQ(descs[c].exit_spring.duration, 2.0f);
  // The first fade was freed and its entry now serves `slow`, so a fade held again must get an
  // entry of its own and not find the old one by its index.
  EXPECT_NE(descs.hold(fade), c);
  // Letting go of none is allowed and changes no count: the three held are slide, slow and the new
  // fade.
  descs.release(kNone);
  EXPECT_EQ(descs.held(), 3u);

  // A description read from the list itself, past the recent ones, held
  // while the list grows.
  PresenceDescs many;
  std::vector<std::uint32_t> first_held;
  for (int i = 0; i < 8; ++i) {
    PresenceDesc d;
    d.enter.offset_x = static_cast<float>(i);
    first_held.push_back(many.hold(d));
  }
  // The argument refers to an entry of the very list the call adds to. If the storage moves while
  // it grows, the description must still arrive whole, which the offset of 1 below checks.
  const std::uint32_t again = many.hold(many[first_held[1]]);
  // An equal description is only looked for among the recent ones, so this second copy gets a new
  // entry, which makes nine held and not eight. Sharing saves room but is not promised.
  EXPECT_NE(again, first_held[1]);
  EXPECT_EQ(many[again].enter.offset_x, 1.0f);
  EXPECT_EQ(many.held(), 9u);
}

// Nodes mounted alike share a description, and one node's change or
// removal leaves the others' as they were.
TEST(ScenePresence, ANodeKeepsItsOwnDescriptionWhenAnotherChanges) {
  Scene s;
  MountDesc d = plain({0, 0, 10, 10});
  d.presence.exit_spring = {0.4f, 0};
  for (NodeId id : {1, 2, 3})
    s.mount(id, d, false, 0);
  // Node 2 gets a spring of its own, 3 leaves and 1 is mounted again with another flag. Each gives
  // up its hold on the shared description, and none may write into it.
  PresenceDesc quick = d.presence;
  quick.exit_spring = {0.1f, 0};
  s.update_presence(2, quick);
  s.remove(3);
  MountDesc again = d;
  again.presence.exit_flag = true;
  s.mount(1, again, false, 0);
  EXPECT_TRUE(s.presence_desc(s.slot_of(1)).exit_flag);
  EXPECT_EQ(s.presence_desc(s.slot_of(1)).exit_spring.duration, 0.4f);
  EXPECT_FALSE(s.presence_desc(s.slot_of(2)).exit_flag);
  EXPECT_EQ(s.presence_desc(s.slot_of(2)).exit_spring.duration, 0.1f);
  // Mounted with the first description again, after every earlier holder has moved on: it must get
  // the values of `d` and not those of any later change.
  s.mount(4, d, false, 0);
  EXPECT_FALSE(s.presence_desc(s.slot_of(4)).exit_flag);
  EXPECT_EQ(s.presence_desc(s.slot_of(4)).exit_spring.duration, 0.4f);

  // Node 2 leaves on its own quick spring, node 4 on the shared one.
  s.step();
  s.exit(2);
  s.exit(4);
  // 0.25 lies between the springs: the exit of 0.1 is over and its node gone, the one of 0.4 is
  // still running.
  run(s, 0.25);
  s.step();
  EXPECT_EQ(s.presence_phase(2).phase, PresencePhase::Absent);
  EXPECT_EQ(s.presence_phase(4).phase, PresencePhase::Exiting);
}

// A node's poses are those its presence last gave it: a new description
// alone, taken mid-enter or at rest, leaves its look as it was, and a node
// inserted with poses of its own keeps them.
TEST(ScenePresence, ANodeKeepsItsPosesWhenItsDescriptionChanges) {
  MountDesc d = plain({0, 0, 40, 40});
  d.presence.enter.opacity = 0;
  d.presence.enter.scale = 0.9f;
  d.presence.enter_spring = {1.0f, 0};
  PresenceDesc other;
  other.enter.opacity = 0.5f;
  other.enter.offset_y = 12;
  // `changed_at` is when the new description arrives: 0.2 is early in an enter of 1.0, and 2.0 is
  // after it has ended.
  struct Case {
    const char* name;
    double changed_at;
  };
  for (const Case& c : {Case{"mid-enter", 0.2}, Case{"at rest", 2.0}}) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.mount(1, d, true, 0);
    s.mount(2, d, true, 0);
    run(s, c.changed_at);
    // A copy, taken so that the bytes before and after the change can be compared.
    const PresenceRecord before = s.presence_record(s.slot_of(2));
    s.update_presence(2, other);
    const PresenceRecord after = s.presence_record(s.slot_of(2));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(PresenceRecord)), 0);
    // Halfway present, the record blends in the absent pose.
    for (NodeId id : {1, 2})
      s.set_scalar(id, prop::kPresence, ValueKind::Presence, 0.5f);
    // Node 1 kept its description and serves as the measure: with the same presence of 0.5, both
    // must blend the same poses, so opacity, scale and y agree. Had node 2 taken the new absent
    // pose, the offset of 12 would show in its y.
    const SceneStep& step = s.step();
    const FrameRecord* same = find_record(step, 1);
    const FrameRecord* changed = find_record(step, 2);
    ASSERT_NE(same, nullptr);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->opacity, same->opacity);
    EXPECT_EQ(changed->scale_x, same->scale_x);
    EXPECT_EQ(changed->y, same->y);
  }

  Scene s;
  // Handed over as a record and not as a description. At rest the node shows its present pose, so
  // the scale of 1.05 goes straight into the frame record.
  PresenceRecord own;
  own.absent.opacity = 0.25f;
  own.present.scale = 1.05f;
  s.insert_node(1, std::nullopt, NodeInit{}, own, 0);
  const PresenceRecord held = s.presence_record(s.slot_of(1));
  EXPECT_EQ(std::memcmp(&held, &own, sizeof(PresenceRecord)), 0);
  const FrameRecord* r = find_record(s.step(), 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->scale_x, 1.05f);
}

// A mount that says its presence is the last mount's holds what a mount
// that says nothing holds, whatever was held, freed or taken again between
// the two.
TEST(SceneMount, ASamePresenceMountHoldsWhatAFullOneHolds) {
  enum class Op { Mount, Remove, Update };
  // `look` is not read for a removal.
  struct Step {
    Op op;
    NodeId id;
    int look;  // an index into `looks`
  };
  // Three descriptions that differ from one another in one field each; index 0 is the default.
  std::array<PresenceDesc, 3> looks;
  looks[1].enter.offset_y = 12;
  looks[2].exit_spring.duration = 2;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // "Its entry taken again" is the hardest case: look 1 is freed with node 1, and the update of
  // node 3 to look 2 may take the freed entry. Node 2 then says "as the last mount", and a scene
  // that trusted the remembered entry would give it look 2.
  const std::vector<Case> cases = {
      {"alike", {{Op::Mount, 1, 0}, {Op::Mount, 2, 0}, {Op::Mount, 3, 0}}},
      {"another between", {{Op::Mount, 1, 0}, {Op::Mount, 2, 1}, {Op::Mount, 3, 1}}},
      {"the last holder removed", {{Op::Mount, 1, 1}, {Op::Remove, 1, 0}, {Op::Mount, 2, 1}}},
      {"its entry taken again",
       {{Op::Mount, 3, 0},
        {Op::Mount, 1, 1},
        {Op::Remove, 1, 0},
        {Op::Update, 3, 2},
        {Op::Mount, 2, 1}}},
      {"another held by an update",
       {{Op::Mount, 1, 0}, {Op::Mount, 2, 0}, {Op::Update, 1, 1}, {Op::Mount, 3, 0}}},
      {"a remount", {{Op::Mount, 1, 2}, {Op::Mount, 1, 1}, {Op::Mount, 2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene full;
    Scene hinted;
    // No mount has come yet, so the first one can't claim to be like the last.
    int last_look = -1;
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Op::Mount: {
          MountDesc d = plain({0, 0, 10, 10});
          d.presence = looks[step.look];
          full.mount(step.id, d, false, 0);
          // Set after the full mount, so only `hinted` is told. It compares with the last mount
          // and not with the last step: removals and updates leave `last_look` as it is.
          d.same_presence = step.look == last_look;
          hinted.mount(step.id, d, false, 0);
          last_look = step.look;
          break;
        }
        case Op::Remove:
          full.remove(step.id);
          hinted.remove(step.id);
          break;
        case Op::Update:
          full.update_presence(step.id, looks[step.look]);
          hinted.update_presence(step.id, looks[step.look]);
          break;
      }
    }
    for (NodeId id : {1, 2, 3}) {
      ASSERT_EQ(full.slot_of(id), hinted.slot_of(id));
      // A node removed, or not mounted in this case, has no slot, and both scenes agree on that by
      // the line above.
      if (full.slot_of(id) == kNone) continue;
      const std::uint32_t slot = full.slot_of(id);
      // The index must match as well as the bytes, so the hint may not change how entries are
      // shared or reused either.
      EXPECT_EQ(full.node(slot).presence_desc, hinted.node(slot).presence_desc) << id;
      EXPECT_EQ(
          std::memcmp(&full.presence_desc(slot), &hinted.presence_desc(slot), sizeof(PresenceDesc)),
          0)
          << id;
    }
  }
}

// A layout with a motion moves the frame and an instant one ends any motion on the spot, whether
// or not the frame had a track.
TEST(SceneLayout, InstantJumpsAndUnchangedLayouts) {
  Scene s;
  insert(s, 1, std::nullopt, {0, 0, 100, 50});
  s.layout_pass(1, {50, 0, 100, 50}, LayoutMotion::remount());
  EXPECT_TRUE(s.store().is_moving(1, prop::kFrame));
  // The same rectangle again: the motion toward it is already under way.
  s.layout_pass(1, {50, 0, 100, 50}, LayoutMotion::remount());
  s.layout_pass(1, {80, 0, 100, 50}, LayoutMotion::instant());
  EXPECT_FALSE(s.store().is_moving(1, prop::kFrame));
  EXPECT_EQ(*s.frame_rect(1, prop::kFrame), (Rect{80, 0, 100, 50}));

  // Without a frame track the track is made at the old rectangle and jumps.
  insert(s, 2, std::nullopt, {0, 0, 10, 10});
  s.layout_pass(2, {5, 0, 10, 10}, LayoutMotion::instant());
  std::uint32_t frame = s.store().find(2, prop::kFrame);
  ASSERT_NE(frame, kNone);
  // One write and not two: opening the track at the old rectangle doesn't count as one. The goal
  // holds corners, so a width of 10 from x 5 ends at 15.
  EXPECT_EQ(s.store().set_count(frame), 1u);
  EXPECT_EQ(s.store().track_goal4(frame), (std::array<float, 4>{5, 0, 15, 10}));
  s.step();
  EXPECT_EQ(*s.frame_rect(2, prop::kFrame), (Rect{5, 0, 10, 10}));
  EXPECT_FALSE(s.store().is_moving(2, prop::kFrame));
}

// Each way a node's frame comes to hold a track, with another node whose
// frame holds none beside it: the frame each shows is its track's lanes
// while it has one, and its base otherwise, after a step too.
TEST(SceneLayout, FrameShownByEachWriterOfAFrameTrack) {
  // `write` acts on node 1 only; node 2 is there to show that its frame still comes from its base.
  struct Case {
    const char* name;
    std::function<void(Scene&)> write;
  };
  const LayoutMotion remount = LayoutMotion::remount();
  const std::vector<Case> cases = {
      {"placed",
       [](Scene& s) {
         s.place_frame(1, {5, 0, 100, 50});
       }},
      {"laid out at once",
       [](Scene& s) {
         s.layout_pass(1, {5, 0, 100, 50}, LayoutMotion::instant());
       }},
      {"laid out moving",
       [&](Scene& s) {
         s.layout_pass(1, {50, 0, 100, 50}, remount);
       }},
      {"animated",
       [](Scene& s) {
         // Given as corners, left, top, right and bottom, where the layout calls around it take a
         // width and a height.
         s.animate_vec4(1, prop::kFrame, ValueKind::Geometry, {20, 0, 70, 50}, 0.3f, 0);
       }},
      {"set",
       [](Scene& s) {
         s.set_vec4(1, prop::kFrame, ValueKind::Geometry, {1, 2, 31, 42});
       }},
      {"travel handed over",
       [&](Scene& s) {
         // The travel alone isn't what opens the frame's track here. The plain layout at 0.05
         // takes over from it midway and leaves the frame moving in one.
         s.start_travel(s.slot_of(1), {0, 0, 100, 50}, {400, 0, 400, 0}, remount);
         s.advance_time(0.05);
         s.step();
         s.layout_pass(1, {60, 0, 100, 50}, remount);
       }},
  };
  for (const Case& c : cases) {
    Scene s;
    insert(s, 1, std::nullopt, {0, 0, 100, 50});
    insert(s, 2, std::nullopt, {0, 60, 100, 50});
    s.step();
    c.write(s);
    // Read once straight after the write and once after a step, since the two could fill in the
    // shown frame by different ways.
    for (int stepped = 0; stepped < 2; ++stepped) {
      const std::uint32_t track = s.store().find(1, prop::kFrame);
      ASSERT_NE(track, kNone) << c.name;
      const std::span<const float> l = s.store().lane_values(track);
      // The lanes hold corners, so the size comes from the differences of opposite edges.
      EXPECT_EQ(*s.frame_rect(1, prop::kFrame), (Rect{l[0], l[1], l[2] - l[0], l[3] - l[1]}))
          << c.name << " stepped " << stepped;
      EXPECT_EQ(*s.frame_rect(2, prop::kFrame), (Rect{0, 60, 100, 50})) << c.name;
      s.advance_time(s.store().time() + 0.05);
      s.step();
    }
  }
  // A node mounted again under the id of one whose frame held a track
  // shows its own base.
  Scene s;
  insert(s, 1, std::nullopt, {0, 0, 100, 50});
  s.layout_pass(1, {50, 0, 100, 50}, remount);
  s.remove(1);
  s.step();
  // The id is the same as before, but the old track went with the old node. Were it still found,
  // the frame would read somewhere on the way to x 50.
  insert(s, 1, std::nullopt, {7, 0, 10, 10});
  EXPECT_EQ(*s.frame_rect(1, prop::kFrame), (Rect{7, 0, 10, 10}));
}

TEST(SceneLayout, LeadingEdgeLeadsTheMove) {
  // Both directions, because the edge that leads is the one on the side the node moves to: the
  // right edge going right, the left edge going left.
  for (bool right : {true, false}) {
    Scene s;
    insert(s, 1, std::nullopt, right ? Rect{0, 0, 100, 10} : Rect{50, 0, 100, 10});
    LayoutMotion m = LayoutMotion::remount();
    // Quick in front and slow behind, so after 0.1 the edges are far apart and the margin of 10
    // below tells them apart without doubt.
    m.leading = MotionRequest::spring(0.1f, 0);
    m.trailing = MotionRequest::spring(1.0f, 0);
    s.layout_pass(1, right ? Rect{50, 0, 100, 10} : Rect{0, 0, 100, 10}, m);
    run(s, 0.1);
    Rect r = *s.frame_rect(1, prop::kFrame);
    // How far each edge has come from where it began, which is 0 and 100 going right, 50 and 150
    // going left.
    float left_moved = std::fabs(r.x - (right ? 0.0f : 50.0f));
    float right_moved = std::fabs(r.x + r.width - (right ? 100.0f : 150.0f));
    if (right) {
      EXPECT_GT(right_moved, left_moved + 10);
    } else {
      EXPECT_GT(left_moved, right_moved + 10);
    }
  }
}

// The child sits 200 - 180 = 20 from the parent's right edge, and that gap is what must hold while
// the parent grows.
TEST(SceneLayout, TrailingChildFollowsTheRightEdge) {
  Scene s;
  insert(s, 1, std::nullopt, {0, 0, 200, 50});
  insert(s, 2, 1, {180, 0, 20, 20});
  s.set_trailing(2, true);
  s.step();
  s.layout_pass(1, {0, 0, 300, 50}, LayoutMotion::remount());
  // The base moves at once with the parent's layout: 300 - 20 is 280. The way there is shown by
  // the records.
  EXPECT_EQ(s.node(s.slot_of(2)).base_frame.x, 280.0f);
  s.advance_time(0.1);
  s.step();
  const FrameRecord parent = *s.frame_record(1);
  const FrameRecord child = *s.frame_record(2);
  // Partway through, the child keeps its distance from the edge as drawn, not from the one the
  // parent is bound for.
  EXPECT_NEAR(parent.x + parent.width - child.x, 20.0f, 0.05f);
  run(s, 3.0);
  EXPECT_EQ(s.frame_record(2)->x, 280.0f);
}

TEST(SceneTravel, ProgressVelocityAndEnd) {
  Scene s;
  insert(s, 1, std::nullopt, {200, 0, 100, 100});
  std::uint32_t slot = s.slot_of(1);
  LayoutMotion m = LayoutMotion::remount();
  s.start_travel(slot, {0, 0, 100, 100}, {400, 0, 400, 0}, m);
  // Speed is turned into progress per unit of time: the way is 200 long and the left edge goes at
  // 400, so 2.0. Nothing lies between the two places vertically, so that lane is 0.
  auto v = s.store().live_velocity_vec2(1, prop::kTravel);
  EXPECT_FLOAT_EQ((*v)[0], 2.0f);
  EXPECT_FLOAT_EQ((*v)[1], 0.0f);

  std::uint32_t travel = s.store().find(1, prop::kTravel);
  EXPECT_EQ(s.store().last_spec(s.store().first_lane(travel)), m.horizontal.spec);

  LayoutMotion split = LayoutMotion::remount();
  split.horizontal = MotionRequest::spring(0.2f, 0);
  split.vertical = MotionRequest::spring(0.9f, 0);
  insert(s, 3, std::nullopt, {100, 100, 10, 10});
  s.start_travel(s.slot_of(3), {0, 0, 10, 10}, {0, 0, 0, 0}, split);
  // Horizontal and vertical progress are separate lanes that follow one another, each with the
  // spring of its own direction.
  std::uint32_t lanes = s.store().first_lane(s.store().find(3, prop::kTravel));
  EXPECT_EQ(s.store().last_spec(lanes), split.horizontal.spec);
  EXPECT_EQ(s.store().last_spec(lanes + 1), split.vertical.spec);

  insert(s, 2, std::nullopt, {0, 0, 10, 10});
  // Start and end are the same place. Dividing the speed of 50 by a way of 0 must give 0, not an
  // infinite progress.
  s.start_travel(s.slot_of(2), {0, 0, 10, 10}, {50, 50, 50, 50}, m);
  EXPECT_EQ((*s.store().live_velocity_vec2(2, prop::kTravel))[0], 0.0f);

  run(s, 3.0);
  // When the progress is done, the travel cleans up after itself: the mark is cleared and the
  // offset is gone, so the node stands on its own frame again.
  EXPECT_FALSE(s.node(slot).travelling);
  EXPECT_EQ(*s.frame_rect(1, prop::kFrame), (Rect{200, 0, 100, 100}));
  EXPECT_EQ(s.frame_record(1)->x, 200.0f);
  EXPECT_FALSE(s.travel_offset(1).has_value());
}

TEST(SceneTravel, LayoutWithTravelAndHandOver) {
  Scene s;
  insert(s, 1, std::nullopt, {0, 0, 50, 50});
  LayoutMotion travel = LayoutMotion::remount();
  travel.travel = true;
  s.layout_pass(1, {100, 0, 50, 50}, travel);
  EXPECT_TRUE(s.node(s.slot_of(1)).travelling);
  run(s, 0.1);
  // Taken just before the new layout, with the speeds of its edges, since the frame's motion has
  // to go on from exactly there.
  VisualRect seen = s.visual_rect(s.slot_of(1));
  s.layout_pass(1, {0, 100, 50, 50}, LayoutMotion::remount());
  EXPECT_FALSE(s.node(s.slot_of(1)).travelling);
  float values[4], velocities[4];
  std::uint32_t frame = s.store().find(1, prop::kFrame);
  ASSERT_TRUE(s.store().sample_track(s.store().handle(frame), values, velocities));
  // The frame's track starts at the seen place with the seen speed, so the change from travel to a
  // plain motion shows neither a jump nor a stop.
  EXPECT_NEAR(values[0], seen.x0, 1e-3);
  EXPECT_NEAR(velocities[0], seen.vx0, 0.5f);
  // Makes sure the node was really moving; with a speed near 0 the check above would pass without
  // anything being handed over.
  EXPECT_GT(std::fabs(seen.vx0), 10.0f);

  Scene r;
  r.store().set_reduce_motion(true);
  insert(r, 1, std::nullopt, {0, 0, 50, 50});
  // With reduced motion on, the same request doesn't set the node travelling.
  r.layout_pass(1, {100, 0, 50, 50}, travel);
  EXPECT_FALSE(r.node(r.slot_of(1)).travelling);
}

TEST(SceneTravel, FlightHandsOverTheLook) {
  Scene s;
  MountDesc src = plain({0, 0, 40, 40});
  src.radii = {8, 8, 8, 8};
  src.fill = {1, 0, 0, 1};
  s.mount(1, src, false, 0);
  MountDesc dst = plain({200, 100, 80, 80});
  dst.fill = {0, 0, 1, 1};
  s.mount(2, dst, false, 0);
  s.step();
  // Node 2 takes over the look of node 1 and flies from its place to its own, while node 1 leaves
  // at once without an exit, as the next step reports.
  s.fly(1, 2, 0, 0, LayoutMotion::remount());
  EXPECT_EQ(s.slot_of(1), kNone);
  const SceneStep& step = s.step();
  EXPECT_EQ(std::vector<NodeId>(step.removed.begin(), step.removed.end()), std::vector<NodeId>{1});
  const FrameRecord* r = find_record(step, 2);
  ASSERT_NE(r, nullptr);
  // The first record still looks like the source in place, corners and colour; the tolerances
  // allow for the conversion of the colour and the progress.
  EXPECT_NEAR(r->x, 0.0f, 0.1f);
  EXPECT_NEAR(r->radii[0], 8.0f, 0.1f);
  EXPECT_NEAR(r->fill[0], 1.0f, 0.01f);
  // At the end nothing of the source is left: node 2 is at its own x of 200 with its own blue.
  run(s, 3.0);
  EXPECT_EQ(s.frame_record(2)->x, 200.0f);
  EXPECT_NEAR(s.frame_record(2)->fill[2], 1.0f, 1e-3);

  Scene q;
  q.store().set_reduce_motion(true);
  q.mount(1, src, false, 0);
  q.mount(2, dst, false, 0);
  // With reduced motion nothing flies. The two nodes cross over where they are: the source stays
  // for an exit and the destination enters from a presence of 0.
  q.fly(1, 2, 0, 0, LayoutMotion::remount());
  EXPECT_EQ(q.presence_phase(1).phase, PresencePhase::Exiting);
  EXPECT_EQ(q.presence_phase(2).phase, PresencePhase::Entering);
  EXPECT_EQ(q.value(2, prop::kPresence)->at(0), 0.0f);
}

}  // namespace
}  // namespace tarn
