// Keep's decisions as functions of the facts they read: each row names
// the facts that differ from a case that keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/runtime/paint/keep/decision.h"

namespace tarn {
namespace {

// One row: the name is printed on failure, the ask holds the facts given to decide_pass, and the
// decision is the expected answer.
struct PassCase {
  std::string name;
  PassAsk ask;
  KeepDecision decision;
};

// Two facts rule out keeping altogether: no nodes, or neither recording nor copying. Otherwise the
// last decision is taken again only if copying is allowed, the last pass took the whole tree and
// the facts were decided alike; failing one of these, the nodes are checked.
TEST(KeepDecision, APassPaintsTakesTheLastDecisionOrChecksItsNodes) {
  const PassAsk taking{.nodes = true,
                       .recording = true,
                       .reuse_allowed = true,
                       .last_took_whole = true,
                       .decided_alike = true};
  // Changes a copy of the base, so a row differs from it only in what its lambda sets and rows
  // cannot affect each other.
  const auto with = [&](auto change) {
    PassAsk ask = taking;
    change(ask);
    return ask;
  };
  // Recording makes no difference once copying is allowed: the row that only copies gets the same
  // answer as the base.
  const std::vector<PassCase> cases = {
      {"after a whole tree, alike", taking, KeepDecision::TakeLast},
      {"no nodes", with([](PassAsk& a) { a.nodes = false; }), KeepDecision::Paint},
      {"neither records nor copies",
       with([](PassAsk& a) { a.recording = a.reuse_allowed = false; }), KeepDecision::Paint},
      {"records alone", with([](PassAsk& a) { a.reuse_allowed = false; }),
       KeepDecision::CheckNodes},
      {"copies alone", with([](PassAsk& a) { a.recording = false; }), KeepDecision::TakeLast},
      {"the last pass copied parts", with([](PassAsk& a) { a.last_took_whole = false; }),
       KeepDecision::CheckNodes},
      {"something moved", with([](PassAsk& a) { a.decided_alike = false; }),
       KeepDecision::CheckNodes},
  };
  for (const PassCase& c : cases)
    EXPECT_EQ(decide_pass(c.ask), c.decision) << c.name;
}

struct CopyCase {
  std::string name;
  CopyAsk ask;
  KeepDecision decision;
};

// A single failed condition is enough to refuse the copy, and the answer is then to paint, not to
// check further.
TEST(KeepDecision, ASubtreeIsCopiedOnlyWhileEverythingItWasDrawnFromHolds) {
  // Five facts must be true and slide_takes_text must be false, so its row is the one that sets a
  // fact instead of clearing it.
  const CopyAsk copying{.same_paint = true,
                        .fit = true,
                        .same_size = true,
                        .drawn_in_place = true,
                        .same_atlas = true,
                        .slide_takes_text = false};
  const auto with = [&](auto change) {
    CopyAsk ask = copying;
    change(ask);
    return ask;
  };
  const std::vector<CopyCase> cases = {
      {"all holds", copying, KeepDecision::Copy},
      {"another paint record", with([](CopyAsk& a) { a.same_paint = false; }), KeepDecision::Paint},
      {"unfit last pass", with([](CopyAsk& a) { a.fit = false; }), KeepDecision::Paint},
      {"another subtree size", with([](CopyAsk& a) { a.same_size = false; }), KeepDecision::Paint},
      {"drawn out of its range", with([](CopyAsk& a) { a.drawn_in_place = false; }),
       KeepDecision::Paint},
      {"the atlas moved its glyphs", with([](CopyAsk& a) { a.same_atlas = false; }),
       KeepDecision::Paint},
      {"a slide takes its text", with([](CopyAsk& a) { a.slide_takes_text = true; }),
       KeepDecision::Paint},
  };
  for (const CopyCase& c : cases)
    EXPECT_EQ(decide_copy(c.ask), c.decision) << c.name;
}

struct WholeCase {
  std::string name;
  WholeAsk ask;
  KeepDecision decision;
};

// This choice falls back to Copy and not to Paint: a root that fails a condition here can still be
// copied, just not by taking the lists whole.
TEST(KeepDecision, ACopiedRootTakesTheListsWholeWhenTheyAreAllItDrew) {
  // Neither pass is tagged in the base. Tags matter only once they are asked for: owners_tagged
  // needs last_tagged as well, so both set gives TakeWhole and owners_tagged alone gives Copy.
  const WholeAsk whole{.roots = true,
                       .same_count = true,
                       .covers_lists = true,
                       .nothing_drawn = true,
                       .owners_tagged = false,
                       .last_tagged = false};
  const auto with = [&](auto change) {
    WholeAsk ask = whole;
    change(ask);
    return ask;
  };
  const std::vector<WholeCase> cases = {
      {"the root of both", whole, KeepDecision::TakeWhole},
      {"not the root", with([](WholeAsk& a) { a.roots = false; }), KeepDecision::Copy},
      {"another node count", with([](WholeAsk& a) { a.same_count = false; }), KeepDecision::Copy},
      {"the lists hold more", with([](WholeAsk& a) { a.covers_lists = false; }),
       KeepDecision::Copy},
      {"something drawn before", with([](WholeAsk& a) { a.nothing_drawn = false; }),
       KeepDecision::Copy},
      {"tags asked, last pass's whole",
       with([](WholeAsk& a) { a.owners_tagged = a.last_tagged = true; }), KeepDecision::TakeWhole},
      {"tags asked, last pass's short", with([](WholeAsk& a) { a.owners_tagged = true; }),
       KeepDecision::Copy},
  };
  for (const WholeCase& c : cases)
    EXPECT_EQ(decide_whole(c.ask), c.decision) << c.name;
}

// A decision's cases, each a change of the facts of the first case.
template <class Ask>
struct Cases {
  // A nested type, so each kind of ask gets its own row type holding that ask by value.
  struct Case {
    std::string name;
    Ask ask;
    KeepDecision decision;
  };
  // The facts of the case that keeps; add copies them for every row, so they must be set before
  // the first add.
  Ask base;
  // Starts empty because the tests initialise only base, and is filled by add.
  std::vector<Case> cases = {};

  // Applies the change to a fresh copy of base, so rows never build on one another and their order
  // does not matter. The change is a plain function pointer, so a lambda passed here cannot
  // capture. Returning the object lets the calls be chained.
  Cases& add(std::string name, void (*change)(Ask&), KeepDecision decision) {
    Ask ask = base;
    change(ask);
    cases.push_back({std::move(name), ask, decision});
    return *this;
  }
  // Nothing is tested until this runs, so a chain has to end with it. The expectation does not
  // stop the test, so one wrong row still lets the rest be checked and named.
  void check(KeepDecision (*decide)(const Ask&)) const {
    for (const Case& c : cases)
      EXPECT_EQ(decide(c.ask), c.decision) << c.name;
  }
};

// A usable key does not itself allow copying; it leads to CheckNodes. When keep was off, the key
// differs, the lists were forgotten or there were no entries, the answer is Paint.
TEST(KeepDecision, LastFramesListsServeOnlyUnderTheSameFrameKey) {
  Cases<KeyAsk> t{.base = {.last_on = true,
                           .same_key = true,
                           .key_ignored = false,
                           .forgotten = false,
                           .last_entries = true}};
  t.add(
       "the same key", [](KeyAsk&) {}, KeepDecision::CheckNodes)
      .add(
          "keep was off", [](KeyAsk& a) { a.last_on = false; }, KeepDecision::Paint)
      .add(
          "another key", [](KeyAsk& a) { a.same_key = false; }, KeepDecision::Paint)
      .add(
          "another key, ignored",
          [](KeyAsk& a) {
            // This row changes two facts: a differing key alone gives Paint, but with key_ignored
            // also set it is overruled and the nodes are checked as in the base.
            a.same_key = false;
            a.key_ignored = true;
          },
          KeepDecision::CheckNodes)
      .add(
          "forgotten", [](KeyAsk& a) { a.forgotten = true; }, KeepDecision::Paint)
      .add(
          "no entries last frame", [](KeyAsk& a) { a.last_entries = false; }, KeepDecision::Paint)
      .check(decide_key);
}

// Carried runs only save a check, so every failure falls back to CheckNodes and never to Paint.
// All four facts are required: a checked last decision, exactly the next commit, some runs, and
// notes made of this same tree.
TEST(KeepDecision, CarriedRunsStandOnlyForTheTreeTheLastDecisionChecked) {
  Cases<CarriedAsk> t{
      .base = {.last_checked = true, .next_commit = true, .runs = true, .noted_of_tree = true}};
  t.add(
       "carried from the checked tree", [](CarriedAsk&) {}, KeepDecision::TakeCarried)
      .add(
          "nothing checked last", [](CarriedAsk& a) { a.last_checked = false; },
          KeepDecision::CheckNodes)
      .add(
          "two commits since", [](CarriedAsk& a) { a.next_commit = false; },
          KeepDecision::CheckNodes)
      .add(
          "no runs", [](CarriedAsk& a) { a.runs = false; }, KeepDecision::CheckNodes)
      .add(
          "noted of another tree", [](CarriedAsk& a) { a.noted_of_tree = false; },
          KeepDecision::CheckNodes)
      .check(decide_carried);
}

// Every refusal gives Copy, which drops only the in-place rows and not the reuse itself. A root
// kept whole is among the refusals, although more than half the tree is then kept.
TEST(KeepDecision, RowsStayInPlaceWhileHalfTheTreeIsKeptAtItsIndexes) {
  Cases<RowsAsk> t{.base = {.at_last_indexes = true,
                            .nodes = true,
                            .root_kept = false,
                            .half_kept = true,
                            .reuse_allowed = true,
                            .follows_order = false}};
  t.add(
       "half kept in place", [](RowsAsk&) {}, KeepDecision::KeepRowsInPlace)
      .add(
          "nodes moved", [](RowsAsk& a) { a.at_last_indexes = false; }, KeepDecision::Copy)
      .add(
          "an empty tree", [](RowsAsk& a) { a.nodes = false; }, KeepDecision::Copy)
      .add(
          "the root kept whole", [](RowsAsk& a) { a.root_kept = true; }, KeepDecision::Copy)
      .add(
          "less than half kept", [](RowsAsk& a) { a.half_kept = false; }, KeepDecision::Copy)
      .add(
          "nothing to copy from", [](RowsAsk& a) { a.reuse_allowed = false; }, KeepDecision::Copy)
      .add(
          "a paint order", [](RowsAsk& a) { a.follows_order = true; }, KeepDecision::Copy)
      .check(decide_rows);
}

TEST(KeepDecision, KeptSubtreesGoUnvisitedOnlyWhilePlacementReadsNothingApart) {
  // Only the three facts that must hold are set. The others are left at their defaults, and the
  // first row passes only if those defaults do not block the decision.
  Cases<UnvisitedAsk> t{.base = {.reuse_allowed = true, .recording = true, .rows_in_place = true}};
  // After the first row, three rows clear a required fact and the other eleven each set one
  // blocker. Since a single blocker refuses, each row shows that its fact is really read; a fact
  // the decision ignored would return CopyUnvisited and fail by name.
  t.add(
       "a quiet pass, rows in place", [](UnvisitedAsk&) {}, KeepDecision::CopyUnvisited)
      .add(
          "nothing to copy from", [](UnvisitedAsk& a) { a.reuse_allowed = false; },
          KeepDecision::Copy)
      .add(
          "not recording", [](UnvisitedAsk& a) { a.recording = false; }, KeepDecision::Copy)
      .add(
          "rows appended", [](UnvisitedAsk& a) { a.rows_in_place = false; }, KeepDecision::Copy)
      .add(
          "the lists taken whole", [](UnvisitedAsk& a) { a.took_whole = true; }, KeepDecision::Copy)
      .add(
          "every node changed", [](UnvisitedAsk& a) { a.scene_changed_all = true; },
          KeepDecision::Copy)
      .add(
          "a selection", [](UnvisitedAsk& a) { a.selection = true; }, KeepDecision::Copy)
      .add(
          "held nodes", [](UnvisitedAsk& a) { a.held = true; }, KeepDecision::Copy)
      .add(
          "a loop", [](UnvisitedAsk& a) { a.loops = true; }, KeepDecision::Copy)
      .add(
          "a scale settles", [](UnvisitedAsk& a) { a.scales_settle = true; }, KeepDecision::Copy)
      .add(
          "sticky nodes", [](UnvisitedAsk& a) { a.sticky = true; }, KeepDecision::Copy)
      .add(
          "growing rows", [](UnvisitedAsk& a) { a.rows_grow = true; }, KeepDecision::Copy)
      .add(
          "a flight", [](UnvisitedAsk& a) { a.flights = true; }, KeepDecision::Copy)
      .add(
          "a paint order", [](UnvisitedAsk& a) { a.follows_order = true; }, KeepDecision::Copy)
      .add(
          "cache layers", [](UnvisitedAsk& a) { a.cache_layers = true; }, KeepDecision::Copy)
      .check(decide_unvisited);
}

// Passing over a subtree is refused with Paint, unlike the unvisited case above, which falls back
// to Copy. Many blockers are shared between the two, but a slide that may open counts only in this
// table.
TEST(KeepDecision, FarSubtreesArePassedOverOnlyWhereNothingDrawsThemApart) {
  // The far pass must be on and the subtree ends found; the nine facts set by later rows stay at
  // their defaults, as the first row depends on.
  Cases<FarAsk> t{.base = {.far_pass_on = true, .ends_found = true}};
  t.add(
       "nothing apart", [](FarAsk&) {}, KeepDecision::PassOver)
      .add(
          "the far pass off", [](FarAsk& a) { a.far_pass_on = false; }, KeepDecision::Paint)
      .add(
          "no subtree ends", [](FarAsk& a) { a.ends_found = false; }, KeepDecision::Paint)
      .add(
          "a paint order", [](FarAsk& a) { a.follows_order = true; }, KeepDecision::Paint)
      .add(
          "a flight", [](FarAsk& a) { a.flights = true; }, KeepDecision::Paint)
      .add(
          "cache layers", [](FarAsk& a) { a.cache_layers = true; }, KeepDecision::Paint)
      .add(
          "sticky nodes", [](FarAsk& a) { a.sticky = true; }, KeepDecision::Paint)
      .add(
          "a loop", [](FarAsk& a) { a.loops = true; }, KeepDecision::Paint)
      .add(
          "a scale settles", [](FarAsk& a) { a.scales_settle = true; }, KeepDecision::Paint)
      .add(
          "growing rows", [](FarAsk& a) { a.rows_grow = true; }, KeepDecision::Paint)
      .add(
          "a slide may open", [](FarAsk& a) { a.slides = true; }, KeepDecision::Paint)
      .add(
          "a selection", [](FarAsk& a) { a.selection = true; }, KeepDecision::Paint)
      .check(decide_far);
}

}  // namespace
}  // namespace tarn
