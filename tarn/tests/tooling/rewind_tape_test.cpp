/*
 * Feeds painted nodes to the rewind tape frame by frame and checks both the words it writes and
 * the states it replays. Each word holds a slot number above five flag bits, followed by one
 * operand per set flag. Old frames fold into base states, so a replay still works after their
 * words are dropped. The later tests attach a tape to a running scene through a handler's request,
 * which takes effect when the requests are applied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/rewind_tape.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

// Nodes with ids, keys and painted records, recorded frame by frame.
struct TapeScene {
  TapeScene(double window_s = 10.0, std::uint64_t budget = 1 << 20) {
    tape.window_s = window_s;
    tape.budget_bytes = budget;
  }

  // Returns the index into the node and paint lists, not the node id. Both lists grow together
  // here, because a frame whose counts differ records no elements.
  std::size_t add(std::uint64_t id, std::optional<std::string> key, Rect rect,
                  float opacity = 1.0f) {
    RetainedNode node;
    node.node_id = id;
    node.key = std::move(key);
    nodes.push_back(std::move(node));
    painted.push_back(PaintedRecord{opacity, rect});
    return nodes.size() - 1;
  }

  // The words the frame appended.
  std::vector<std::uint32_t> record(double time) {
    const std::size_t before = tape.words.size();
    tape_record_frame(tape, time, 400, 300, nodes, painted, shown);
    // Folding can drop more old words than the frame adds, and then the old size is no valid
    // start. The result is exact only for frames that fold nothing.
    if (tape.words.size() < before) return {};
    return {tape.words.begin() + static_cast<std::ptrdiff_t>(before), tape.words.end()};
  }

  [[nodiscard]] std::vector<std::optional<TapeElementState>> newest() const {
    // Needs at least one recorded frame; with no marks the index would wrap around.
    return rewind_states_at(tape, tape.marks.size() - 1);
  }

  RewindTapeRecord tape;
  std::vector<RetainedNode> nodes;
  std::vector<PaintedRecord> painted;
  std::vector<std::uint8_t> shown;
};

TEST(RewindTape, FramesWriteOnlyWhatChanged) {
  TapeScene s;
  const std::size_t card = s.add(7, "card", {1.0f, 2.0f, 30.0f, 40.0f});
  (void)s.add(8, std::nullopt, {0, 0, 5, 5});  // neither key nor name
  // 31 is slot 0 with all five flags. The operands are the rectangle in hundredths, so 30 becomes
  // 3000, and the opacity in thousandths. The unnamed node adds nothing.
  EXPECT_EQ(s.record(0.0), (std::vector<std::uint32_t>{31, 100, 200, 3000, 4000, 1000}));
  // Unchanged: no word, but a mark of no words.
  EXPECT_TRUE(s.record(0.1).empty());
  EXPECT_EQ(s.tape.marks.back().words, 0u);
  // Only x moves: flags 1 and one operand.
  s.painted[card].rect.x = 1.5f;
  // The operand is the new value, 1.5 times 100, not the distance moved.
  EXPECT_EQ(s.record(0.2), (std::vector<std::uint32_t>{1, 150}));
  // Gone, then back with a full entry.
  s.shown = {0};
  // A word without flags says that its slot is gone, here slot 0.
  EXPECT_EQ(s.record(0.3), (std::vector<std::uint32_t>{0}));
  s.shown.clear();
  // After being gone the element is written in full, though just x differs from its first entry.
  // It gets its old slot back, so the name list keeps one entry.
  EXPECT_EQ(s.record(0.4), (std::vector<std::uint32_t>{31, 150, 200, 3000, 4000, 1000}));
  EXPECT_EQ(s.tape.slot_names, (std::vector<std::string>{"card"}));
}

// A tape told which records a frame rewrote looks at those alone and
// writes what a tape looking at every node writes, frame by frame; a feed
// that does not follow the last one (another commit, a pass missed, all
// rewritten) is recorded whole.
TEST(RewindTape, AFedTapeWritesWhatAWholeLookWrites) {
  TapeScene whole;
  TapeScene fed;
  for (TapeScene* s : {&whole, &fed}) {
    (void)s->add(1, "a", {0, 0, 10, 10});
    (void)s->add(2, "b", {0, 10, 10, 10});
    (void)s->add(2, "b-again", {5, 10, 10, 10});  // a duplicated id
    (void)s->add(3, std::nullopt, {0, 20, 10, 10});
  }
  // Commit and pass tell whether a feed follows the previous one. Passes 1, 2 and 3 do; the jump
  // from 3 to 5 does not, so that frame is compared in full, whatever its rewritten list says.
  struct Step {
    std::uint64_t commit = 1;
    std::uint64_t pass = 1;
    bool all = false;
    std::vector<std::uint32_t> rewritten;
    std::vector<std::pair<std::uint32_t, float>> moves;  // node, new x
  };
  const std::vector<Step> steps{
      {1, 1, true, {}, {}},             // the first frame
      {1, 1, false, {}, {}},            // the same pass: nothing changed
      {1, 2, false, {0}, {{0, 3}}},     // one record rewritten
      {1, 3, false, {0, 2}, {{2, 6}}},  // the duplicate is left out
      {1, 5, false, {1}, {{1, 4}}},     // a pass missed: whole
      {2, 6, false, {}, {}},            // another commit: whole
      {2, 7, true, {}, {{1, 8}}},       // all rewritten: whole
      {2, 8, false, {1, 3}, {{1, 9}}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    for (TapeScene* s : {&whole, &fed})
      for (const auto& [node, x] : step.moves)
        s->painted[node].rect.x = x;
    // The whole tape gets no feed, so its words are the reference for this step.
    const std::vector<std::uint32_t> expected = whole.record(0.1 * static_cast<double>(i));
    const std::size_t before = fed.tape.words.size();
    // Called directly, because the scene's own record method passes no feed.
    tape_record_frame(fed.tape, 0.1 * static_cast<double>(i), 400, 300, fed.nodes, fed.painted, {},
                      TapeFeed{step.commit, step.pass, step.all, step.rewritten});
    EXPECT_EQ(
        std::vector<std::uint32_t>(fed.tape.words.begin() + static_cast<std::ptrdiff_t>(before),
                                   fed.tape.words.end()),
        expected);
    EXPECT_EQ(fed.newest().size(), whole.newest().size());
  }
}

TEST(RewindTape, OneEntryPerNodeIdAndFullEntriesAfterTheGenerationWraps) {
  TapeScene s;
  (void)s.add(7, "first", {1, 0, 0, 0});
  (void)s.add(7, "second", {2, 0, 0, 0});
  // The first node with id 7 wins: the entry holds x 100, and the second node's 200 appears
  // nowhere.
  EXPECT_EQ(s.record(0.0), (std::vector<std::uint32_t>{31, 100, 0, 0, 0, 1000}));
  // The next frame pushes the counter past its maximum, and it restarts at 1 instead of 0. The
  // frame after that follows normally and writes nothing.
  s.tape.generation = std::numeric_limits<std::uint32_t>::max();
  (void)s.record(0.1);
  EXPECT_EQ(s.tape.generation, 1u);
  EXPECT_EQ(s.record(0.2).size(), 0u);
  // Now the next frame takes the maximum itself, and the wrap falls between two frames with the
  // same content.
  s.tape.generation = std::numeric_limits<std::uint32_t>::max() - 1;
  (void)s.record(0.3);
  // The stamp of the wrapped frame no longer follows: a full entry.
  EXPECT_EQ(s.record(0.4).front(), 31u);
}

TEST(RewindTape, ValuesRoundHalfAwayFromZeroAndSaturate) {
  struct Case {
    float value;
    float unit;
    std::int32_t stored;
  };
  // 0.125 times 100 is 12.5 and is stored as 13, its negative as -13. Not a number becomes 0. 3e7
  // times 100 exceeds 32 bits and stops at the largest value, as infinity does.
  for (const Case c :
       {Case{0.125f, 100, 13}, Case{-0.125f, 100, -13},
        Case{std::numeric_limits<float>::quiet_NaN(), 1000, 0}, Case{0.0005f, 1000, 1},
        Case{3e7f, 100, 2147483647}, Case{-3e7f, 100, -2147483647 - 1},
        Case{std::numeric_limits<float>::infinity(), 100, 2147483647}}) {
    EXPECT_EQ(tape_encode(c.value, c.unit), c.stored) << c.value << " x " << c.unit;
  }
}

TEST(RewindTape, WindowAndBudgetKeepTheNewestFrame) {
  struct Case {
    double window_s;
    std::uint64_t budget;
  };
  // Either limit alone would leave no room for a frame, yet the newest one has to stay.
  for (const Case c : {Case{0.0, 1 << 20}, Case{10.0, 0}}) {
    TapeScene s(c.window_s, c.budget);
    const std::size_t card = s.add(7, "card", {0, 0, 10, 10});
    for (int f = 0; f < 5; ++f) {
      s.painted[card].rect.x = static_cast<float>(f);
      (void)s.record(f * 0.1);
      EXPECT_EQ(s.tape.marks.size(), 1u) << c.window_s << " frame " << f;
      ASSERT_TRUE(s.newest()[0]);
      // Frames after the first write just x, so a full state here shows that the dropped frames
      // were folded into the base.
      EXPECT_EQ(s.newest()[0]->x, static_cast<float>(f));
    }
  }
  // Two frames of one time stay while the budget allows.
  TapeScene same(0.0, 1 << 20);
  (void)same.add(7, "card", {0, 0, 10, 10});
  (void)same.record(1.0);
  (void)same.record(1.0);
  EXPECT_EQ(same.tape.marks.size(), 2u);
}

TEST(RewindTape, MismatchedCountsRecordOnlyGoneWords) {
  TapeScene s;
  (void)s.add(7, "a", {0, 0, 1, 1});
  (void)s.add(9, "b", {0, 0, 2, 2});
  (void)s.record(0.0);
  s.painted.pop_back();
  // With fewer painted records than nodes none can be matched, so both slots are written as gone:
  // words 0 and 32.
  EXPECT_EQ(s.record(0.1), (std::vector<std::uint32_t>{0 << 5, 1 << 5}));
  s.painted.push_back(PaintedRecord{1.0f, {0, 0, 2, 2}});
  // Both elements return in full, at six words each.
  EXPECT_EQ(s.record(0.2).size(), 12u);
}

TEST(RewindTape, FoldedFramesAndCompactionReplayToTheSameStates) {
  // At time 0.4 the frames at 0.0 and 0.1 lie more than 0.25 back and fold; the one at 0.2 stays.
  TapeScene s(0.25, 1 << 20);
  for (std::uint64_t id = 1; id <= 4; ++id)
    (void)s.add(id, "n" + std::to_string(id), {static_cast<float>(id), 0, 10, 10}, 0.5f);
  (void)s.record(0.0);
  // Nodes 1 and 3 go for good; 2 moves and fades.
  s.shown = {0, 1, 0, 1};
  s.painted[1].rect.y = -0.125f;
  s.painted[1].opacity = 0.25f;
  (void)s.record(0.1);
  (void)s.record(0.2);
  (void)s.record(0.4);  // the first two frames fold into the base states
  EXPECT_EQ(s.tape.marks.size(), 2u);
  const auto before = s.newest();
  // Drops the slots of the two gone nodes and renumbers the others: n2 moves from slot 1 to 0 and
  // n4 from 3 to 1. That is why the old states are read at 1 and 3 and the new ones at 0 and 1.
  tape_compact(s.tape);
  EXPECT_EQ(s.tape.slot_names, (std::vector<std::string>{"n2", "n4"}));
  EXPECT_EQ(s.tape.name_bytes, 4u);
  const auto after = s.newest();
  ASSERT_EQ(after.size(), 2u);
  ASSERT_TRUE(before[1] && after[0] && before[3] && after[1]);
  EXPECT_EQ(after[0]->y, before[1]->y);
  // -0.125 is stored as -13 hundredths, so it replays as -0.13.
  EXPECT_EQ(after[0]->y, -0.13f);
  EXPECT_EQ(after[0]->opacity, 0.25f);
  EXPECT_EQ(after[1]->x, before[3]->x);
  // Recording goes on with the new numbers.
  s.painted[3].rect.x = 9.0f;
  // Slot 1 with the x flag is 33. The short entry shows that compaction kept the last known
  // values, as otherwise a full one would follow.
  EXPECT_EQ(s.record(0.5), (std::vector<std::uint32_t>{1 << 5 | 1, 900}));
}

TEST(RewindTape, ASharedTapeIsPausedTrimmedAndReadUnderItsLock) {
  const std::shared_ptr<RewindTape> tape = RewindTape::create(2.0, 64 * 1024);
  RetainedNode node;
  node.node_id = 1;
  node.key = "box";
  const std::vector<RetainedNode> nodes(1, node);
  const std::vector<PaintedRecord> painted = {PaintedRecord{1.0f, {5, 6, 7, 8}}};
  tape->record_frame(0.0, 100, 100, nodes, painted, {});
  tape->pause();
  // A frame offered during the pause is dropped, not queued, so the count below stays 1.
  tape->record_frame(0.1, 100, 100, nodes, painted, {});
  EXPECT_EQ(tape->read([](const RewindTapeRecord& r) { return r.marks.size(); }), 1u);
  tape->resume();
  tape->record_frame(0.2, 100, 100, nodes, painted, {});
  trim_rewind_tape(tape);
  // A null tape is accepted and does nothing.
  trim_rewind_tape(nullptr);
  const auto states = tape->read([](const RewindTapeRecord& r) {
    // Trimming brings the threshold to 4096 but leaves the recorded states readable.
    EXPECT_EQ(r.compaction_threshold, 4096u);
    return rewind_states_at(r, r.marks.size() - 1);
  });
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->name, "box");
  EXPECT_EQ(states[0]->height, 8.0f);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// A window whose keyed box the test moves; the tape comes through a
// handler's request.
struct TapeWindowState {};

// The view callback holds this object's address and reads x on each build, so the window must not
// be copied or moved. The state is declared before the hooks that refer to it.
struct TapeWindow {
  TapeWindow() : hooks(testing::ScriptedHooks::of(state)) {
    hooks.on_view = [this] {
      return El{}.key("content").child(El{}.key("box")
                                           .absolute_at(x, 30)
                                           .width(Dimension::points(40))
                                           .height(Dimension::points(40))
                                           .background(Color{0.2f, 0.5f, 0.9f, 1.0f}));
    };
    // The scene starts after the view callback is set and then settles, so each test begins with
    // the box at rest at 20.
    run.emplace(hooks, testing::SceneSize{.width = 300, .height = 200});
    (void)run->settle();
  }

  Runtime& rt() { return run->runtime(); }

  // Finds the box by name, since its slot depends on what else was recorded. The tape needs at
  // least one frame.
  [[nodiscard]] std::optional<TapeElementState> newest_box() const {
    return tape->read([](const RewindTapeRecord& r) -> std::optional<TapeElementState> {
      for (const std::optional<TapeElementState>& s : rewind_states_at(r, r.marks.size() - 1))
        if (s && s->name == "box") return s;
      return std::nullopt;
    });
  }

  TapeWindowState state;
  float x = 20.0f;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
  std::shared_ptr<RewindTape> tape = RewindTape::create(2.0, 64 * 1024);
};

TEST(RewindTapeInRuntime, AHandlerAttachesTheTapeAndEveryFrameIsRecorded) {
  TapeWindow w;
  HandlerCx cx = w.rt().new_handler_cx();
  cx.set_rewind_tape(w.tape);
  // Setting the tape on the handler context is just a request; the runtime takes it over here.
  w.rt().apply_requests(w.hooks, cx);
  ASSERT_EQ(w.rt().rewind_tape, w.tape);
  w.x = 200.0f;
  // Changing x alone does not rebuild the view; marking the commit dirty makes the next frame do
  // so.
  w.rt().commit.dirty = 1;
  (void)w.run->frame();
  const std::optional<TapeElementState> moving = w.newest_box();
  ASSERT_TRUE(moving);
  // The tape holds the place drawn in that frame, between 20 and 200, not the target.
  EXPECT_GT(moving->x, 20.0f) << "the box springs toward its new place";
  EXPECT_LT(moving->x, 200.0f);
  (void)w.run->settle();
  const std::uint32_t index = test::node_index(w.rt(), "box");
  const Rect drawn = w.rt().paint.painted[index].rect;
  const std::optional<TapeElementState> settled = w.newest_box();
  ASSERT_TRUE(settled);
  // The stored value is rounded to hundredths, so it can differ slightly from the drawn one.
  EXPECT_NEAR(settled->x, drawn.x, 0.01f);
  EXPECT_NEAR(settled->width, 40.0f, 0.01f);
  EXPECT_NEAR(settled->opacity, 1.0f, 0.001f);
  // No kept frame lies more than the window behind the newest.
  w.tape->read([](const RewindTapeRecord& r) {
    EXPECT_LE(r.marks.back().time - r.marks.front().time, 2.0);
    return 0;
  });
}

TEST(RewindTapeInRuntime, ALaterRequestReplacesAPendingOneAndNoneDetaches) {
  TapeWindow w;
  const std::shared_ptr<RewindTape> other = RewindTape::create(1.0, 1024);
  HandlerCx first;
  first.set_rewind_tape(w.tape);
  HandlerCx later;
  later.set_rewind_tape(other);
  // Both contexts carry a request, and the absorbed, later one wins.
  first.absorb(std::move(later));
  HandlerCx nothing;
  // A context without a request must not clear the pending one.
  first.absorb(std::move(nothing));
  w.rt().apply_requests(w.hooks, first);
  EXPECT_EQ(w.rt().rewind_tape, other);
  EXPECT_FALSE(first.rewind_tape.has_value()) << "the request was taken";
  HandlerCx detach;
  // Null is a request of its own, to detach, and differs from having made none.
  detach.set_rewind_tape(nullptr);
  w.rt().apply_requests(w.hooks, detach);
  EXPECT_EQ(w.rt().rewind_tape, nullptr);
}

}  // namespace
}  // namespace tarn
