/*
 * Checks how kill events become highlights for one player: which role the player had, how far each
 * span reaches, how kills chain into multi-kills and how overlapping spans merge. Small builders
 * make the events and the timeline, build_highlights turns them into spans, and a comparison
 * helper checks kind, title and times. The name matching that decides the player's role is tested
 * separately at the end.
 */
#include "src/highlight.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

const std::optional<std::string> kPlayer = "Me#EUW";

// The fraction goes into nanoseconds: 32.5 becomes 32 s and 500000000 ns.
TimelineEvent kill(double t, std::string_view killer, std::string_view victim) {
  TimelineEvent e;
  e.event_type = "kill";
  e.video_timestamp = {static_cast<std::int64_t>(t),
                       static_cast<std::int32_t>((t - static_cast<std::int64_t>(t)) * 1e9)};
  e.raw_data = {{"KillerName", killer}, {"VictimName", victim}};
  return e;
}

// A duration of 0 stands for an unknown length, so spans are not cut at the end.
Timeline timeline_of(std::vector<TimelineEvent> events, std::int64_t duration = 0) {
  Timeline t;
  t.events = std::move(events);
  t.duration_secs = duration;
  return t;
}

struct Span {
  HighlightKind kind;
  std::string title;
  double start;
  double end;
};

void expect_spans(const std::vector<Highlight>& actual, const std::vector<Span>& expected) {
  // ASSERT_EQ leaves this function when the sizes differ, which keeps the indexing below within
  // both vectors.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].kind, expected[i].kind) << i;
    EXPECT_EQ(actual[i].title, expected[i].title) << i;
    EXPECT_DOUBLE_EQ(actual[i].start, expected[i].start) << i;
    EXPECT_DOUBLE_EQ(actual[i].end, expected[i].end) << i;
  }
}

const HighlightOptions kReview{};

TEST(Highlights, ExamplesOfTheReview) {
  using K = HighlightKind;
  struct Case {
    const char* name;
    std::vector<TimelineEvent> events;
    std::int64_t duration;
    std::vector<Span> expected;
  };
  // A span runs from 10 s before the event to 3 s after it, starting no earlier than 0; 4 s is too
  // short and 5 s stays. Kills chain when neighbours are at most 12 s apart, however long the
  // chain grows. At 12.5 s there is no chain, but 10 to 23 and 22.5 to 35.5 overlap and merge into
  // one kill. A death 10 s after the last kill makes a trade; at 13 s it only lengthens the span,
  // since 90 to 108 touches 108 to 121.
  const Case cases[] = {
      {"short kill dropped", {kill(1, "Me", "A")}, 0, {}},
      {"kill at 2 s stays", {kill(2, "Me", "A")}, 0, {{K::Kill, "Kill", 0, 5}}},
      {"capped by the length", {kill(99, "Me", "A")}, 100, {{K::Kill, "Kill", 89, 100}}},
      {"beyond the length dropped", {kill(106, "Me", "A")}, 100, {}},
      {"double kill at 12 s",
       {kill(20, "Me", "A"), kill(32, "Me", "B")},
       0,
       {{K::MultiKill, "Double kill", 10, 35}}},
      {"no chain at 12.5 s",
       {kill(20, "Me", "A"), kill(32.5, "Me", "B")},
       0,
       {{K::Kill, "Kill", 10, 35.5}}},
      {"quadra",
       {kill(0, "Me", "A"), kill(10, "Me", "B"), kill(20, "Me", "C"), kill(30, "Me", "D")},
       0,
       {{K::MultiKill, "Quadra kill", 0, 33}}},
      {"trade",
       {kill(100, "Me", "A"), kill(105, "Me", "B"), kill(115, "X", "Me")},
       0,
       {{K::TradeKill, "Trade kill", 90, 118}}},
      {"death too late for a trade",
       {kill(100, "Me", "A"), kill(105, "Me", "B"), kill(118, "X", "Me")},
       0,
       {{K::MultiKill, "Double kill", 90, 121}}},
      {"death before the chain",
       {kill(99, "X", "Me"), kill(100, "Me", "A"), kill(105, "Me", "B")},
       0,
       {{K::MultiKill, "Double kill", 89, 108}}},
      {"single kill then death",
       {kill(50, "Me", "A"), kill(53, "X", "Me")},
       0,
       {{K::Kill, "Kill", 40, 56}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_spans(build_highlights(timeline_of(c.events, c.duration), kPlayer, kReview), c.expected);
  }
}

TEST(Highlights, DescriptionsAndRoles) {
  auto no_killer = kill(50, "", "Me#NA1");
  // A null killer gives the general wording, and the victim matches the player despite another
  // tag.
  no_killer.raw_data["KillerName"] = nullptr;
  auto h = build_highlights(timeline_of({no_killer}), kPlayer, kReview);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].kind, HighlightKind::Death);
  EXPECT_EQ(h[0].description, "Killed by an enemy");

  TimelineEvent assist;
  assist.event_type = "kill";
  assist.video_timestamp = {60, 0};
  // The killer is absent here, and the number among the assisters is passed over before the name
  // matches.
  assist.raw_data = {{"VictimName", "V"}, {"Assisters", {1, " me "}}};
  h = build_highlights(timeline_of({assist}), kPlayer, kReview);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].description, "Assisted an ally against V");

  auto both = kill(70, "ME", "V");
  // Listed as both killer and assister, the player gets one highlight, with the kill taking
  // precedence.
  both.raw_data["Assisters"] = {"Me"};
  h = build_highlights(timeline_of({both}), kPlayer, kReview);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].kind, HighlightKind::Kill);
  EXPECT_EQ(h[0].description, "Killed V");

  auto six = timeline_of({kill(10, "Me", "A"), kill(20, "Me", "B"), kill(30, "Me", "C"),
                          kill(40, "Me", "D"), kill(50, "Me", "E"), kill(60, "Me", "F")});
  h = build_highlights(six, kPlayer, kReview);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].title, "6x kill");
  EXPECT_EQ(h[0].description, "6 kills in quick succession");

  // Without a player name no event can be given a role, so there are no highlights.
  EXPECT_TRUE(build_highlights(six, std::nullopt, kReview).empty());
  auto other = kill(50, "Me", "A");
  other.event_type = "Kill";
  EXPECT_TRUE(build_highlights(timeline_of({other}), kPlayer, kReview).empty());
}

TEST(Highlights, WithoutMerging) {
  HighlightOptions options = kReview;
  options.merge = false;
  // The chain stands beside its two kills instead of absorbing them: the starts are 10, 10 and 20.
  auto h =
      build_highlights(timeline_of({kill(20, "Me", "A"), kill(30, "Me", "B")}), kPlayer, options);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].kind, HighlightKind::Kill);
  EXPECT_EQ(h[1].kind, HighlightKind::MultiKill);  // equal start: single events first
  EXPECT_EQ(h[2].kind, HighlightKind::Kill);
}

TEST(NamesMatch, Rules) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  };
  // The tag after "#" and surrounding spaces, non-ASCII ones included, do not count. Case is
  // ignored for ASCII letters only, so the accented pair differs. A name that is just a tag equals
  // an empty one.
  const Case cases[] = {
      {"GameName#EUW", "  gamename  ", true},     {"GameName#EUW", "GAMENAME#NA1", true},
      {"\xc3\x89lan", "\xc3\xa9lan", false},      {"Name", "Name2", false},
      {"\xc2\xa0Name\xe3\x80\x80", "name", true}, {"", "#tag", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names_match(c.a, c.b), c.match) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace morvex
