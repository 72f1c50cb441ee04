// Keep's decisions as functions of the facts they read: each row names
// the facts that differ from a case that keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/runtime/paint/keep/decision.h"

namespace tarn {
namespace {

struct PassCase {
  std::string name;
  PassAsk ask;
  KeepDecision decision;
};

TEST(KeepDecision, APassPaintsTakesTheLastDecisionOrChecksItsNodes) {
  const PassAsk taking{.nodes = true,
                       .recording = true,
                       .reuse_allowed = true,
                       .last_took_whole = true,
                       .decided_alike = true};
  const auto with = [&](auto change) {
    PassAsk ask = taking;
    change(ask);
    return ask;
  };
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

TEST(KeepDecision, ASubtreeIsCopiedOnlyWhileEverythingItWasDrawnFromHolds) {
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

TEST(KeepDecision, ACopiedRootTakesTheListsWholeWhenTheyAreAllItDrew) {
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

}  // namespace
}  // namespace tarn
