/*
 * Checks the runtime's small free functions and helper types one at a time, by handing literal
 * inputs to a routine and comparing what comes back. Tables of cases drive the name, host-step and
 * elision tests. A single test builds a runtime, through the fixture, to get a real node tree for
 * its ancestor and candidate lookups. The commit timer tests pass finish times in as arguments, so
 * nothing sleeps and the outcome doesn't hang on the machine's speed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tarn/el/byte_range.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/commit/sibling_keys.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/frame/host_step_plan.h"
#include "tarn/runtime/input/shortcut.h"
#include "tarn/runtime/interaction/drag_trace.h"
#include "tarn/runtime/interaction/hot_candidates.h"
#include "tarn/runtime/interaction/ime.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/paint/clip_corners.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tooling/flagged_ids.h"
#include "tarn/runtime/tree/node_table.h"
#include "tarn/states/key.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

TEST(RuntimeNames, Channels) {
  // The numbers sit at the edges of ranges: 63 is still custom while 64 is a colour, and 95 has
  // its own name while 96 falls back to custom, as does 65535, the largest 16-bit value. Names
  // aren't unique, since 3 and 89 both print as scale, so a name can't be mapped back to a
  // channel.
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {0, "opacity"},
      {3, "scale"},
      {11, "travel"},
      {12, "custom"},
      {63, "custom"},
      {64, "fill-color"},
      {69, "shadow-color"},
      {72, "shadow-color"},
      {75, "gradient-color"},
      {76, "gradient-color"},
      {78, "border-bottom-color"},
      {80, "radial-color"},
      {87, "radial-color"},
      {88, "icon-turn"},
      {89, "scale"},
      {93, "shadow"},
      {94, "group-rest"},
      {95, "trim"},
      {96, "custom"},
      {65535, "custom"},
  };
  for (const auto& [channel, name] : cases)
    EXPECT_EQ(channel_name(channel), name) << channel;
}

TEST(RuntimeNames, EnumerationsPrintTheirVariantNames) {
  // The text for kStart is Down, so the printed names are a format of their own and renaming an
  // enumerator must not change them.
  EXPECT_EQ(drag_phase_name(DragRecord::kStart), "Down");
  EXPECT_EQ(drag_outcome_name(input::DragOutcome::Cancelled), "Cancelled");
  EXPECT_EQ(file_dialog_kind_name(FileDialogKind::Folder), "Folder");
  EXPECT_EQ(modifier_name(Modifier::Fn), "Fn");
}

TEST(KeyDebugText, Forms) {
  // The third key holds a quote, a backslash and a newline. Each is escaped, so its three
  // characters print as six, and the line break can't split the output.
  const std::pair<Key, std::string_view> cases[] = {
      {Key::named(Key::Kind::PageDown), "PageDown"},
      {Key::text_key("a"), "Text(\"a\")"},
      {Key::text_key("\"\\\n"), "Text(\"\\\"\\\\\\n\")"},
      {Key::command_key(7), "Command(7)"},
      {Key::function_key(12), "Function(12)"},
      {Key::modifier_key(Modifier::ShiftLeft, false),
       "Modifier { modifier: ShiftLeft, pressed: false }"},
  };
  for (const auto& [key, text] : cases)
    EXPECT_EQ(key_debug_text(key), text);
  EXPECT_EQ(Key::text_key("a"), Key::text_key("a"));
  EXPECT_NE(Key::text_key("a"), Key::text_key("b"));
  EXPECT_EQ(Key::named(Key::Kind::Enter), Key::named(Key::Kind::Enter));
  // Both keys carry the number 1, so equality has to compare the kind as well as the payload.
  EXPECT_NE(Key::command_key(1), Key::function_key(1));
}

TEST(HostStepPlan, Table) {
  // Steps by their numbers, as the plan's table gives them.
  using Plan = std::vector<std::pair<int, int>>;
  // Flattens each step to its code and argument, so that comparing two plans checks the order of
  // the steps too and a mismatch prints as plain numbers.
  const auto numbered = [](const std::vector<HostStep>& steps) {
    Plan plan;
    for (const HostStep& s : steps)
      plan.emplace_back(static_cast<int>(s.code), s.arg);
    return plan;
  };
  struct Case {
    std::uint8_t turn;
    std::uint16_t flags;
    Plan plan;
  };
  // Turn and flags act together: flags 2 gives two steps on turn 0 and none on turn 2. In these
  // rows step 6 comes with bit 0x100, and steps 1, 5 and 10 come with turn 1. Codes rise within a
  // plan.
  const Case cases[] = {
      {0, 2, {{0, 0}, {3, 0}}},
      {2, 2, {}},
      {1,
       0x103,
       {{0, 3}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}},
      {0, 0, {{0, 0}, {2, 0}, {7, 1}, {8, 0}, {9, 0}, {11, 0}}},
      {0, 0x101, {{0, 1}, {2, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {11, 0}}},
      {2, 3, {{4, 1}, {7, 1}, {8, 0}, {9, 0}, {12, 0}}},
      {1,
       0x100,
       {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numbered(host_step_plan(c.turn, c.flags)), c.plan) << int(c.turn) << " " << c.flags;
}

TEST(TraceTextLog, KeepsTheNewest) {
  std::vector<std::string> log;
  for (int i = 0; i < 512; ++i)
    push_trace_text(log, std::to_string(i));
  EXPECT_EQ(log.size(), 512u);
  // The push that finds 512 entries first cuts the log to its newest 256, then appends: 0 to 255
  // go, 256 to 511 stay, and the new text makes 257.
  push_trace_text(log, "new");
  ASSERT_EQ(log.size(), 257u);
  EXPECT_EQ(log.front(), "256");
  EXPECT_EQ(log.back(), "new");
}

TEST(PendingReplies, FocusResetAndRelease) {
  PendingReplies pending;
  const auto awaited = [&] {
    pending.queue = {{"a", ReplyStatus::Awaited, 0}, {"b", ReplyStatus::Awaited, 0}};
  };
  // Holds when no entry has any other status, so a single reply still awaited makes it false.
  const auto cancelled = [&] {
    return std::ranges::all_of(pending.queue, [](const PendingReplies::Entry& e) {
      return e.status == ReplyStatus::Cancelled;
    });
  };
  awaited();
  pending.holder_key = "field";
  // Focus landing on the holder's own key leaves its replies alone. Any move to another key, as
  // below, cancels them and clears the holder.
  pending.on_focus(std::string("field"));
  EXPECT_FALSE(cancelled());
  pending.on_focus(std::string("other"));
  EXPECT_TRUE(cancelled());
  EXPECT_FALSE(pending.holder_key);

  awaited();
  pending.reset();
  EXPECT_TRUE(cancelled());
  awaited();
  // The earlier focus change cleared the holder, so moving focus to nothing is no departure from a
  // field and the replies stay awaited.
  pending.on_focus(std::nullopt);
  EXPECT_FALSE(cancelled());
  pending.release();
  EXPECT_TRUE(cancelled());
}

TEST(ResolveIds, PastTheTableIsNone) {
  const std::vector<std::string> table = {"zero", "one"};
  // An id past the table keeps its place in the result with a null pointer, so results line up
  // with the ids asked for and the pointer must be tested before it is read.
  const auto resolved = resolve_ids({1, 5}, table);
  ASSERT_EQ(resolved.size(), 2u);
  EXPECT_EQ(*resolved[0].second, "one");
  EXPECT_EQ(resolved[1].second, nullptr);
}

TEST(RuntimeRoutines, KeyPathCandidates) {
  std::vector<std::string> probed;
  // Candidates run from the whole path to ever shorter tails, cutting one leading segment each
  // time. Returning true from the callback ends the walk and becomes the result.
  const bool stopped = key_path_candidates("list/row/title", [&](std::string_view c) {
    probed.emplace_back(c);
    return false;
  });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(probed, (std::vector<std::string>{"list/row/title", "row/title", "title"}));
  probed.clear();
  EXPECT_TRUE(key_path_candidates("a/b", [&](std::string_view c) {
    probed.emplace_back(c);
    return true;
  }));
  EXPECT_EQ(probed.size(), 1u);
}

TEST(RuntimeRoutines, PathsEqualSkippingIndexes) {
  EXPECT_TRUE(paths_equal_skipping_indexes("list/#3/title", "list/#7/title"));
  EXPECT_FALSE(paths_equal_skipping_indexes("list/#3/title", "list/#3"));
  // Differing keys in the first segment still compare equal, so a true result doesn't prove that
  // two paths are the same. Paths with different segment counts come out unequal.
  EXPECT_TRUE(paths_equal_skipping_indexes("a/x", "b/x"));
  EXPECT_FALSE(paths_equal_skipping_indexes("a/x/y", "a/x"));
}

TEST(RuntimeRoutines, FocusOrder) {
  // A positive first number goes ahead of zero and of negatives, and smaller positives go first.
  // The second number of each pair decides only between equals, as in (0, 1) before (0, 2).
  EXPECT_TRUE(focus_order_less(2, 9, 5, 1));
  EXPECT_TRUE(focus_order_less(5, 9, 0, 1));
  EXPECT_TRUE(focus_order_less(5, 9, -1, 1));
  EXPECT_TRUE(focus_order_less(0, 1, 0, 2));
  EXPECT_FALSE(focus_order_less(0, 2, 0, 1));
}

TEST(RuntimeRoutines, RangeThroughElision) {
  struct Case {
    ByteRange range, cut;
    std::optional<ByteRange> out;
  };
  // The cut 3 to 10 removes seven bytes and puts three in their place, so offsets after it move
  // back by four: 12 to 15 becomes 8 to 11. An end inside the cut widens to the far side of the
  // replacement, as 2 to 5 becomes 2 to 6. A range wholly inside the cut, or an empty one, gives
  // none.
  const Case cases[] = {
      {{2, 5}, {3, 10}, ByteRange{2, 6}},  {{4, 8}, {3, 10}, std::nullopt},
      {{0, 2}, {3, 10}, ByteRange{0, 2}},  {{12, 15}, {3, 10}, ByteRange{8, 11}},
      {{1, 12}, {3, 10}, ByteRange{1, 8}}, {{3, 5}, {3, 10}, std::nullopt},
      {{5, 12}, {3, 10}, ByteRange{6, 8}}, {{4, 4}, {6, 10}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(range_through_elision(c.range, c.cut), c.out) << c.range.start << "," << c.range.end;
}

TEST(RuntimeRoutines, RoundedClipCuts) {
  const ClipCorner round{0, 0, 1, 1, 10};
  EXPECT_FALSE(rounded_clip_cuts({20, 20, 40, 40}, std::span(&round, 1)));
  EXPECT_TRUE(rounded_clip_cuts({0, 0, 40, 40}, std::span(&round, 1)));
  const ClipCorner square{0, 0, 1, 1, 0};
  EXPECT_TRUE(rounded_clip_cuts({-1, -1, 40, 40}, std::span(&square, 1)));
  // A negative size selects a corner that reaches further than its magnitude: with -10 a rectangle
  // starting at 15 is still cut and one at 16 is clear.
  const ClipCorner continuous{0, 0, 1, 1, -10};
  EXPECT_TRUE(rounded_clip_cuts({15, 15, 40, 40}, std::span(&continuous, 1)));
  EXPECT_FALSE(rounded_clip_cuts({16, 16, 40, 40}, std::span(&continuous, 1)));
  // Comparisons with NaN are false, so a rectangle that can't be placed has to come out as cut
  // rather than as clear of the corner.
  EXPECT_TRUE(rounded_clip_cuts({NAN, NAN, 40, 40}, std::span(&round, 1)));
}

TEST(RuntimeRoutines, ImeClauses) {
  const std::u16string kana = u"\u3042\u3044";
  const std::uint32_t clauses[] = {0, 2};
  const std::uint8_t attributes[] = {1, 1};
  // Clause bounds count UTF-16 units and the result counts UTF-8 bytes: two kana of three bytes
  // each turn 0 to 2 into 0 to 6. A bound past the text, such as 5, voids the whole list.
  EXPECT_EQ(ime_clause_ranges(kana, clauses, attributes), (std::vector<ImeClause>{{0, 6, true}}));
  const std::uint32_t bad[] = {0, 5};
  EXPECT_TRUE(ime_clause_ranges(kana, bad, attributes).empty());
}

TEST(RuntimeCollectors, PruneAndEntries) {
  NodeTable<std::string> table = {{1, "one"}, {2, "two"}, {3, "three"}};
  drop_absent_node_entries(table, [](std::uint64_t id) { return id != 2; });
  EXPECT_EQ(table.size(), 2u);
  const std::uint64_t ids[] = {1, 2, 3};
  bool missing = false;
  // The lookup stops at the first absent id. Entry 2 was dropped above, so only the entry for 1
  // comes back although 3 is still in the table.
  const auto entries = entries_for_ids(table, ids, missing);
  EXPECT_TRUE(missing);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(*entries[0], "one");
  drop_absent_node_entries(table, [](std::uint64_t) { return false; });
  EXPECT_TRUE(table.empty());
}

TEST(RuntimeCollectors, AncestorsKeysAndCandidates) {
  auto rt = test::make_runtime();
  const auto root = test::add_node(*rt, std::nullopt, "root");
  const auto child = test::add_node(*rt, root, "child");
  // The set includes the starting node itself, so a root gives one member and its child two.
  EXPECT_EQ(ancestor_set(rt->tree.nodes, root), (std::unordered_set<std::uint32_t>{root}));
  EXPECT_EQ(ancestor_set(rt->tree.nodes, child).size(), 2u);
  EXPECT_TRUE(ancestor_set(rt->tree.nodes, std::nullopt).empty());

  const std::vector<std::optional<std::string>> aba = {"a", "b", std::nullopt};
  const std::vector<std::optional<std::string>> a = {"a"};
  const std::vector<std::optional<std::string>> c = {"c", std::nullopt};
  EXPECT_TRUE(keys_repeat(aba, a));
  // Both lists hold an unkeyed entry, and two missing keys don't count as a repeat.
  EXPECT_FALSE(keys_repeat(aba, c));

  const std::uint64_t counts[] = {10, 10};
  const std::uint64_t largest_nine[] = {9, 8};
  EXPECT_EQ(hot_candidates(rt->tree.nodes, 0, 2, counts, largest_nine),
            std::vector<std::uint32_t>{1});
  const std::uint32_t flagged[] = {4, 5, 6};
  const std::uint8_t flags[] = {1, 0, 1};
  EXPECT_EQ(flagged_ids(flagged, flags), (std::vector<std::uint32_t>{4, 6}));
}

TEST(BuildScratch, BudgetReportsAtMostOnceASecond) {
  BuildScratch scratch;
  const auto t0 = BuildScratch::Clock::now();
  {
    CommitTimer untimed(scratch, std::nullopt);
    EXPECT_FALSE(untimed.start());
    EXPECT_FALSE(untimed.finish({}, t0 + std::chrono::seconds(5)));
    EXPECT_EQ(scratch.depth, 0);
  }
  // Finishes 50 ms plus the given delay after the timer's start, far over the budget of 1.0, so
  // whether a report appears depends only on the time since the last one.
  const auto slow = [&](std::chrono::milliseconds at) {
    CommitTimer timer(scratch, 1.0);
    return timer.finish(CommitReason::Poll, *timer.start() + std::chrono::milliseconds(50) + at);
  };
  EXPECT_TRUE(slow(std::chrono::milliseconds(0)));
  EXPECT_FALSE(slow(std::chrono::milliseconds(200)));
  EXPECT_FALSE(slow(std::chrono::milliseconds(400)));
  EXPECT_EQ(scratch.skipped, 2u);
  // More than a second has passed since the first report, so this one goes out and carries the two
  // held back in between.
  const std::optional<CommitReport> later = slow(std::chrono::milliseconds(1500));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->skipped, 2u);
  EXPECT_TRUE(commit_report_text(*later).starts_with("tarn: commit took "));
}

TEST(BuildScratch, NestedCommitNeitherResetsNorReports) {
  BuildScratch scratch;
  CommitTimer outer(scratch, 1.0);
  scratch.phases[0] = 4.0;
  {
    CommitTimer inner(scratch, 1.0);
    // A nested timer must leave the outer commit's phase times alone, and it reports nothing
    // itself even after a full second.
    EXPECT_EQ(scratch.phases[0], 4.0);
    EXPECT_FALSE(inner.finish({}, *inner.start() + std::chrono::seconds(1)));
  }
  // Without a start time there is nothing to measure, so the phase stays at zero.
  add_phase_time(scratch, CommitPhase::Layout, std::nullopt, BuildScratch::Clock::now());
  EXPECT_EQ(scratch.phases[1], 0.0);
  // One millisecond exactly meets the budget of 1.0, and only going over it makes a report.
  const auto exact = outer.finish({}, *outer.start() + std::chrono::milliseconds(1));
  EXPECT_FALSE(exact);
}

}  // namespace
}  // namespace tarn
