/*
 * Checks the reading of a recording's timeline, from single timestamps up to whole documents.
 * parse_rfc3339 is tested alone first, then parse_timeline with minimal, full and broken
 * documents. parse_timeline_for_row reads the same text for a history row and keeps less of it,
 * yet must refuse the same input with the same message and position. The error and row tests
 * therefore give both readers the same texts and compare their results.
 */
#include "src/timeline.h"

#include <string>

#include <gtest/gtest.h>

#include "src/timeline_row.h"

namespace morvex {
namespace {

// Other expected times are written as offsets from this one, so 18:35:09 on the same day is
// kMarch14 + 1800.
constexpr std::int64_t kMarch14 = 1773511509;  // 2026-03-14T18:05:09Z

TEST(Rfc3339, RelaxedForms) {
  struct Case {
    const char* text;
    std::int64_t secs;
    std::uint32_t nanos;
  };
  // The offset is taken away to reach UTC: 19:05:09+01:00 and 17:05:09-0100 both mean 18:05:09Z,
  // while 19:05:09 utc is an hour later. Ten fraction digits are accepted and still give nine
  // digits of nanoseconds. Times before 1970 count as negative seconds, so the last second of 1969
  // is -1.
  const Case cases[] = {
      {"2026-03-14T18:05:09.250Z", kMarch14, 250000000},
      {"2026-03-14T19:05:09+01:00", kMarch14, 0},
      {"2026-03-14 19:05:09 +01:00", kMarch14, 0},
      {"2026-03-14t18:05:09z", kMarch14, 0},
      {"2026-03-14T19:05:09 utc", kMarch14 + 3600, 0},
      {"2026-03-14T17:05:09-0100", kMarch14, 0},
      {"2026 -03 -14T18 :05 :09Z  ", kMarch14, 0},
      {"2026-03-14T18:05:09.1234567891Z", kMarch14, 123456789},
      {"1970-01-01T00:00:00Z", 0, 0},
      {"1969-12-31T23:59:59Z", -1, 0},
      {"2024-02-29T00:00:00Z", 1709164800, 0},
  };
  for (const auto& c : cases) {
    auto r = parse_rfc3339(c.text);
    // Reading *r is valid only on success, so a failed row ends the test here and the rows after
    // it are not tried.
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(*r, (UtcDateTime{c.secs, c.nanos})) << c.text;
  }
}

// The message tells how far the text got: it ended too soon, held a wrong character, went on after
// the zone, or was well formed but named no real time. A zone is required, so a text that stops
// after the seconds counts as ending too soon. 2025-02-29 has the right shape but is out of range,
// as 2025 is not a leap year.
TEST(Rfc3339, Refusals) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"2026-03-14T18:05:09", "premature end of input"},
      {"2026-03-14", "premature end of input"},
      {"", "premature end of input"},
      {"2026-03-14X18:05:09Z", "input contains invalid characters"},
      {"26-03-14T18:05:09Z", "input contains invalid characters"},
      {"2026-03-14T18:05:09Zx", "trailing input"},
      {"2026-13-14T18:05:09Z", "input is out of range"},
      {"2025-02-29T18:05:09Z", "input is out of range"},
      {"2026-03-14T24:05:09Z", "input is out of range"},
      {"2026-03-14T18:05:09+24:00", "input is out of range"},
      {"2026-03-14T18:05:09.Z", "input contains invalid characters"},
  };
  for (const auto& c : cases) {
    auto r = parse_rfc3339(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

// Only recording_id and start_time are required. The result is compared with a default Timeline
// that has just these two set, so a wrong default in another field also fails. In the array form
// the elements are taken by position and the missing ones at the end keep their defaults.
TEST(Timeline, MinimalObjectAndArrayForms) {
  auto r = parse_timeline(R"({"recording_id": "r1", "start_time": "2026-03-14T18:05:09Z"})");
  ASSERT_TRUE(r) << r.error();
  Timeline expected;
  expected.recording_id = "r1";
  expected.start_time = {kMarch14, 0};
  EXPECT_EQ(*r, expected);
  auto a = parse_timeline(R"(["r1", "2026-03-14T18:05:09Z"])");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, expected);
}

TEST(Timeline, FullDocument) {
  auto r = parse_timeline(R"({
  "version": 3,
  "recording_id": "r2",
  "start_time": "2026-03-14T18:05:09Z",
  "end_time": "2026-03-14T18:35:09Z",
  "duration_secs": 1800,
  "events": [
    {"video_timestamp": [754, 250000000], "event_type": "kill", "description": "d",
     "raw_data": {"KillerName": "Me", "b": 1, "b": 2}, "uri": "u",
     "game_timestamp": [700, 0], "timestamp": "2026-03-14T18:17:43Z"},
    {},
    {"raw_data": null},
    [[1, 2]]
  ],
  "game_id": 18446744073709551615,
  "raw_session": null,
  "raw_summoner": {},
  "raw_end_game_stats": {"gameLength": 1799, "x": -1.5},
  "video_file": "v.mp4",
  "video_path": "/videos/v.mp4",
  "audio_tracks": ["Game", "Mic"]
})");
  ASSERT_TRUE(r) << r.error();
  const Timeline& t = *r;
  EXPECT_EQ(t.end_time, (UtcDateTime{kMarch14 + 1800, 0}));
  EXPECT_EQ(t.duration_secs, 1800);
  ASSERT_EQ(t.events.size(), 4u);
  EXPECT_EQ(t.events[0].video_timestamp, (Duration{754, 250000000}));
  // The pair holds seconds and nanoseconds: 754 + 250000000 / 1e9 = 754.25.
  EXPECT_DOUBLE_EQ(t.events[0].video_timestamp.seconds(), 754.25);
  // Inside raw data a repeated key is allowed and the last value wins, so "b" is 2. Repeating one
  // of the timeline's or an event's own fields is an error instead.
  EXPECT_EQ(*json::write_compact(t.events[0].raw_data), R"({"KillerName":"Me","b":2})");
  EXPECT_EQ(t.events[0].game_timestamp, (Duration{700, 0}));
  EXPECT_EQ(t.events[1], TimelineEvent{});
  EXPECT_TRUE(t.events[2].raw_data.is_null());
  // An event may be an array too; its first element is video_timestamp, so [[1, 2]] sets only that
  // field.
  EXPECT_EQ(t.events[3].video_timestamp, (Duration{1, 2}));
  EXPECT_EQ(t.game_id, 18446744073709551615u);
  // For these raw values null means absent, while an empty object is present and empty. The two
  // must stay distinct, as raw_summoner below shows.
  EXPECT_FALSE(t.raw_session);
  ASSERT_TRUE(t.raw_summoner);
  EXPECT_TRUE(t.raw_summoner->empty());
  EXPECT_TRUE((*t.raw_end_game_stats)["x"].is_number_float());
  EXPECT_EQ(t.video_path, std::filesystem::path("/videos/v.mp4"));
  EXPECT_EQ(t.audio_tracks, (std::vector<std::string>{"Game", "Mic"}));
}

// Columns count from 1 and point to where reading stopped. In {"recording_id": "r"}, which is 21
// characters long, the missing start_time is noticed only at the closing brace, hence column 21.
TEST(Timeline, ReadingErrors) {
  // This prefix is 60 characters long, so text added to it starts at column 61. In "game_id": -1
  // the number ends 13 characters later, which gives column 73. Changing the prefix would shift
  // the expected columns of the cases built on it.
  const std::string head = R"({"recording_id": "r", "start_time": "2026-03-14T18:05:09Z", )";
  struct Case {
    std::string text;
    std::string error;
  };
  // The array form takes 2 to 15 elements: one is an invalid length, and a sixteenth is reported
  // as trailing characters. With nested arrays the timeline object is level 1, so the 128th
  // bracket opens level 129 and is refused there: 75 characters come before the brackets, and 75 +
  // 128 = 203.
  const Case cases[] = {
      {R"({"start_time": "2026-03-14T18:05:09Z"})",
       "missing field `recording_id` at line 1 column 38"},
      {R"({"recording_id": "r"})", "missing field `start_time` at line 1 column 21"},
      {"[]", "invalid length 0, expected struct Timeline with 15 elements at line 1 column 2"},
      {R"(["r"])",
       "invalid length 1, expected struct Timeline with 15 elements at line 1 column 5"},
      {R"("r")", "invalid type: string \"r\", expected struct Timeline at line 1 column 3"},
      {R"({"recording_id": "r", "start_time": "2026-03-14T18:05:09"})",
       "premature end of input at line 1 column 57"},
      {R"({"recording_id": "r", "start_time": 5})",
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 "
       "column 37"},
      {head + R"("duration_secs": null})", "invalid type: null, expected i64 at line 1 column 81"},
      {head + R"("duration_secs": 12.0})",
       "invalid type: floating point `12.0`, expected i64 at line 1 column 81"},
      {head + R"("duration_secs": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 96"},
      {head + R"("game_id": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 73"},
      {head + R"("events": null})", "invalid type: null, expected a sequence at line 1 column 74"},
      {head + R"("audio_tracks": null})",
       "invalid type: null, expected a sequence at line 1 column 80"},
      {head + R"("audio_tracks": [1]})",
       "invalid type: integer `1`, expected a string at line 1 column 78"},
      {head + R"("video_path": 1})",
       "invalid type: integer `1`, expected path string at line 1 column 75"},
      {head + R"("events": [], "events": []})", "duplicate field `events` at line 1 column 83"},
      {head + R"("events": [{"uri": "a", "uri": "b"}]})",
       "duplicate field `uri` at line 1 column 90"},
      {head + R"("events": [5]})",
       "invalid type: integer `5`, expected struct TimelineEvent at line 1 column 72"},
      {head + R"("events": [{"video_timestamp": [12]}]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 95"},
      {head + R"("events": [{"video_timestamp": [12, 0, 1]}]})",
       "trailing characters at line 1 column 98"},
      {head + R"("events": [{"video_timestamp": 12.5}]})",
       "invalid type: floating point `12.5`, expected a tuple of size 2 at line 1 column 95"},
      {head + R"("events": [{"video_timestamp": [12, 3000000000]}]})",
       "invalid value: integer `3000000000`, expected i32 at line 1 column 106"},
      {head + R"("events": [{"video_timestamp": {}}]})",
       "invalid type: map, expected a tuple of size 2 at line 1 column 93"},
      {head + R"("events": [{"event_type": null}]})",
       "invalid type: null, expected a string at line 1 column 90"},
      {head + R"("x": [1,]})", "trailing comma at line 1 column 69"},
      {std::string(
           R"(["r", "2026-03-14T18:05:09Z", null, 0, [], null, null, null, null, null, null, null, null, null, [], 1])"),
       "trailing characters at line 1 column 100"},
      {R"({"recording_id": "r", "start_time": "2026-03-14T18:05:09Z"} {})",
       "trailing characters at line 1 column 61"},
      {head + R"("raw_session": )" + std::string(128, '[') + std::string(128, ']') + "}",
       "recursion limit exceeded at line 1 column 203"},
      // Raw values that a history row checks without building.
      {head + R"("raw_rune_page": )" + std::string(128, '[') + std::string(128, ']') + "}",
       "recursion limit exceeded at line 1 column 205"},
      {head + R"("raw_rune_page": nul})", "expected ident at line 1 column 81"},
      {head + R"("raw_champion_select": {"a" 1}})", "expected `:` at line 1 column 89"},
      {head + R"("events": [{"raw_data": [1,]}]})", "trailing comma at line 1 column 88"},
      {head + R"("events": [{"event_type": "kill", "raw_data": {"a": "\x"}}])",
       "invalid escape at line 1 column 115"},
      {head + R"("events": [{"raw_data": {}, "raw_data": {}}]})",
       "duplicate field `raw_data` at line 1 column 99"},
  };
  // Running both readers on each text means the row reader cannot skip over a raw value unread:
  // broken JSON inside one must still be found, at the same column.
  for (const auto& c : cases) {
    auto r = parse_timeline(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
    // A history row's reading fails the same way.
    auto row = parse_timeline_for_row(c.text);
    ASSERT_FALSE(row) << c.text;
    EXPECT_EQ(row.error(), c.error) << c.text;
  }
  // 128 levels in all (the timeline object and 127 arrays) still read.
  EXPECT_TRUE(parse_timeline(head + R"("raw_session": )" + std::string(127, '[') +
                             std::string(127, ']') + "}"));
}

// A row keeps the raw data of "lp_change" events only, whether the type
// comes before or after it, and leaves the two raw values no row reads out.
TEST(Timeline, RowReadingKeepsWhatARowReads) {
  const char* text = R"({"recording_id": "r", "start_time": "2026-03-14T18:05:09Z",
    "events": [
      {"event_type": "lp_change", "raw_data": {"tier": "GOLD", "leaguePointsDelta": 18}},
      {"raw_data": {"tier": "SILVER", "leaguePointsDelta": -3}, "event_type": "lp_change"},
      {"event_type": "kill", "raw_data": {"KillerName": "Me"}, "description": "d"},
      {"event_type": "lp_change", "raw_data": null},
      {"event_type": "lp_change"}
    ],
    "raw_champion_select": {"a": 1}, "raw_rune_page": [2], "raw_summoner": {"gameName": "Me"},
    "raw_session": {"gameData": {}}, "raw_live_client_data": {}, "raw_end_game_stats": {}})";
  auto full = parse_timeline(text);
  ASSERT_TRUE(full) << full.error();
  auto row = parse_timeline_for_row(text);
  ASSERT_TRUE(row) << row.error();
  // The expected row starts from the full reading and takes away only what a row drops. Anything
  // else the row reader lost, such as the kill event's description or an empty raw object, would
  // make the comparison fail.
  Timeline expected = *full;
  // Only the kill event changes. The last two events carry no raw data that could be kept or
  // dropped.
  expected.events[2].raw_data = nullptr;
  expected.raw_champion_select.reset();
  expected.raw_rune_page.reset();
  EXPECT_EQ(*row, expected);
  // In this event raw_data comes before event_type, so the type is still unknown when the raw data
  // is met. A reader that decided at that moment would lose the data.
  EXPECT_EQ(*json::write_compact(row->events[1].raw_data),
            R"({"leaguePointsDelta":-3,"tier":"SILVER"})");
}

}  // namespace
}  // namespace morvex
