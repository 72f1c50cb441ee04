/*
 * Turns the text of a timeline document into a Timeline in two ways: whole, or trimmed to what a
 * history row looks at. Both ways are driven by tables that pair JSON keys with members, and the
 * Codec specialisations here read the date-times and the [seconds, nanoseconds] pairs those
 * members hold. A date-time is first scanned left to right for its shape, then checked for range
 * and converted to UTC seconds. The full tables and the row tables mirror each other, so a field
 * added to one has to be added to its counterpart.
 */
#include "src/timeline.h"

#include "platform/json/record.h"
#include "src/timeline_row.h"

namespace morvex {
namespace {

// Scanner::error views these texts without copying them, which holds because they are literals
// that live as long as the program.
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";
constexpr std::string_view kOutOfRange = "input is out of range";

// Compared by hand rather than with std::isspace, whose answer depends on the locale and which is
// undefined for negative char values.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at the very end of a year.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted by 399 to round down: January
  // of year 0 gives y = -1, era -1 and a year-of-era of 399 rather than a negative one.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: (153 * k + 2) / 5 gives the start of the k-th month after March, 31 for
  // April (k = 1) and 61 for May (k = 2).
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
  // 1970-01-01 itself: era 4, yoe 369, doy 306, doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Needs m in 1 to 12, since it indexes the table with m - 1; the caller tests the month first in
// the same condition.
unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// A date-time is read in every event of a timeline: the scanner keeps its
// first failure and answers with a flag, so that only a failure makes a
// text.
struct Scanner {
  std::string_view s;
  std::size_t i = 0;
  std::string_view error;

  bool at_end() const { return i >= s.size(); }
  // Returns false so that a caller can record the message and leave in one statement. Callers stop
  // at the first false; going on would overwrite the message with a later one.
  bool fail(std::string_view message) {
    error = message;
    return false;
  }
  void skip_space() {
    while (!at_end() && is_blank(s[i]))
      ++i;
  }
  // Exactly n digits.
  bool digits(int n, unsigned& v) {
    v = 0;
    for (int k = 0; k < n; ++k) {
      if (at_end()) return fail(kTooShort);
      char c = s[i];
      if (c < '0' || c > '9') return fail(kInvalid);
      v = v * 10 + static_cast<unsigned>(c - '0');
      ++i;
    }
    return true;
  }
  // A separator, optionally preceded by white space.
  bool separator(char sep) {
    skip_space();
    if (at_end()) return fail(kTooShort);
    if (s[i] != sep) return fail(kInvalid);
    ++i;
    return true;
  }
};

// The offset in seconds east of UTC.
bool scan_offset(Scanner& sc, std::int64_t& offset) {
  sc.skip_space();
  if (sc.at_end()) return sc.fail(kTooShort);
  char c = sc.s[sc.i];
  offset = 0;
  if (c == 'Z' || c == 'z') {
    ++sc.i;
    return true;
  }
  if (c == 'U' || c == 'u') {
    std::string_view rest = sc.s.substr(sc.i, 3);
    // Length is tested before the letters, so a lone "UX" at the end of the text is reported as
    // too short, not as invalid.
    if (rest.size() < 3) return sc.fail(kTooShort);
    if ((rest[1] != 'T' && rest[1] != 't') || (rest[2] != 'C' && rest[2] != 'c')) {
      return sc.fail(kInvalid);
    }
    sc.i += 3;
    return true;
  }
  if (c != '+' && c != '-') return sc.fail(kInvalid);
  ++sc.i;
  unsigned hours = 0;
  unsigned minutes = 0;
  if (!sc.digits(2, hours)) return false;
  // The colon is optional: "+05:30" and "+0530" both give 5 * 3600 + 30 * 60 = 19800 seconds.
  if (!sc.at_end() && sc.s[sc.i] == ':') ++sc.i;
  if (!sc.digits(2, minutes)) return false;
  if (hours > 23 || minutes > 59) return sc.fail(kOutOfRange);
  offset = static_cast<std::int64_t>(hours) * 3600 + minutes * 60;
  if (c == '-') offset = -offset;
  return true;
}

// Up to nine digits after the point, as nanoseconds; later digits are read
// and dropped.
bool scan_fraction(Scanner& sc, std::uint32_t& nanos) {
  nanos = 0;
  // Without a point there is no fraction: nothing is consumed, and the offset scan starts at the
  // same character.
  if (sc.at_end() || sc.s[sc.i] != '.') return true;
  ++sc.i;
  int count = 0;
  while (!sc.at_end() && sc.s[sc.i] >= '0' && sc.s[sc.i] <= '9') {
    if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(sc.s[sc.i] - '0');
    ++count;
    ++sc.i;
  }
  // A point needs at least one digit: "." at the end of the text is too short, ".Z" is invalid.
  if (count == 0) return sc.fail(sc.at_end() ? kTooShort : kInvalid);
  // Scales a short fraction up to nanoseconds: ".5" leaves nanos = 5 and count = 1, and eight
  // multiplications make it 500000000.
  for (int k = count; k < 9; ++k)
    nanos *= 10;
  return true;
}

struct DateTimeFields {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t nanos = 0;
  std::int64_t offset = 0;
};

// Checks the shape and leaves the ranges of date and time to parse_rfc3339, so "2024-13-01" alone
// fails as too short rather than out of range. The || chains stop at the first failure, which
// keeps its message.
bool scan_date_time(Scanner& sc, DateTimeFields& f) {
  if (!sc.digits(4, f.year) || !sc.separator('-') || !sc.digits(2, f.month) || !sc.separator('-') ||
      !sc.digits(2, f.day)) {
    return false;
  }
  if (sc.at_end()) return sc.fail(kTooShort);
  char t = sc.s[sc.i];
  // Exactly one character parts date and time; a second space would reach digits() and fail as
  // invalid.
  if (t != 'T' && t != 't' && t != ' ') return sc.fail(kInvalid);
  ++sc.i;
  if (!sc.digits(2, f.hour) || !sc.separator(':') || !sc.digits(2, f.minute) ||
      !sc.separator(':') || !sc.digits(2, f.second) || !scan_fraction(sc, f.nanos) ||
      !scan_offset(sc, f.offset)) {
    return false;
  }
  sc.skip_space();
  if (!sc.at_end()) return sc.fail(kTooLong);
  return true;
}

}  // namespace

base::Result<UtcDateTime> parse_rfc3339(std::string_view text) {
  Scanner sc{text, 0, {}};
  DateTimeFields f;
  if (!scan_date_time(sc, f)) return base::err(std::string(sc.error));
  // A leap second (60) is kept as the first second of the next minute.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in_month(f.year, f.month) ||
      f.hour > 23 || f.minute > 59 || f.second > 60) {
    return base::err(std::string(kOutOfRange));
  }
  // Subtracting the offset turns local time into UTC: 1970-01-01T01:00:00+01:00 gives 0 + 3600 -
  // 3600 = 0. Dates before 1970 give negative seconds.
  std::int64_t secs = days_from_civil(f.year, f.month, f.day) * 86400 +
                      static_cast<std::int64_t>(f.hour) * 3600 + f.minute * 60 + f.second -
                      f.offset;
  return UtcDateTime{secs, f.nanos};
}

}  // namespace morvex

namespace morvex {
namespace {

// An event as a history row reads it: the raw data stays text until the
// event's type says whether the row looks at it.
struct RowEvent {
  TimelineEvent event;
  // A view that owns nothing, so it has to be used while the text it points into is still there;
  // read_row_events does so before it returns.
  std::string_view raw_data;  // empty when missing
};

}  // namespace
}  // namespace morvex

namespace json {

using morvex::Duration;
using morvex::RowEvent;
using morvex::Timeline;
using morvex::TimelineEvent;
using morvex::UtcDateTime;

template <>
struct Codec<UtcDateTime> {
  static constexpr std::string_view kWanted = "an RFC 3339 formatted date and time string";
  static base::Result<void> from_value(const Value& value, UtcDateTime& out) {
    if (!value.is_string()) return base::err(invalid_type(found(value), kWanted));
    out = TRY(morvex::parse_rfc3339(value.get_ref<const std::string&>()));
    return {};
  }
  static base::Result<void> from_text(TextReader& reader, UtcDateTime& out) {
    if (reader.peek() != '"') return text_type_error(reader, kWanted);
    std::string_view text = TRY(reader.string_view());
    auto time = morvex::parse_rfc3339(text);
    // The parser knows only its own string, so the reader turns its message into an error of the
    // document. out is assigned on success alone.
    if (!time) return base::err(reader.error_after(time.error()));
    out = *time;
    return {};
  }
};

// The two numbers are kept as written, with no carry: [1, 1500000000] stays so, and
// Duration::seconds() makes 2.5 of it.
template <>
struct Codec<Duration> {
  static constexpr std::string_view kWanted = "a tuple of size 2";
  static base::Result<void> from_value(const Value& value, Duration& out) {
    if (!value.is_array()) return base::err(invalid_type(found(value), kWanted));
    if (value.size() < 2) return base::err(invalid_length(value.size(), kWanted));
    TRY(Codec<std::int64_t>::from_value(value[0], out.secs));
    TRY(Codec<std::int32_t>::from_value(value[1], out.nanos));
    // Surplus elements are refused only after the first two are read, so a wrong type in those is
    // reported first, and out may already be written when this fails.
    if (value.size() > 2) return base::err(invalid_length(value.size(), kFewerElements));
    return {};
  }
  static base::Result<void> from_text(TextReader& reader, Duration& out) {
    if (reader.peek() != '[') return text_type_error(reader, kWanted);
    TRY(reader.begin_array());
    for (int i = 0; i < 2; ++i) {
      // The flag tells the reader whether this is the first element. For [5] the second round
      // finds none and fails with a length of 1.
      if (!TRY(reader.next_element(i == 0))) {
        return base::err(reader.error_after(invalid_length(static_cast<std::size_t>(i), kWanted)));
      }
      TRY(i == 0 ? Codec<std::int64_t>::from_text(reader, out.secs)
                 : Codec<std::int32_t>::from_text(reader, out.nanos));
    }
    return reader.end_array();
  }
};

// One row of RowEvent's table: the event's member, read as the full table
// reads it.
template <auto M>
constexpr Field<RowEvent> row_event_field(std::string_view key) {
  using T = typename detail::member_of<decltype(M)>::type;
  // Reads into the nested event through the member pointer, with the Codec of that member's own
  // type. Only the text-reading function is set, so the table serves reading from text, the one
  // way it is used here.
  return {key,
          Presence::defaulted,
          nullptr,
          [](TextReader& reader, RowEvent& e) { return Codec<T>::from_text(reader, e.event.*M); },
          nullptr,
          nullptr};
}

template <>
const RecordSpec<TimelineEvent>& record_spec<TimelineEvent>() {
  static constexpr Field<TimelineEvent> fields[] = {
      field<&TimelineEvent::video_timestamp>("video_timestamp"),
      field<&TimelineEvent::game_timestamp>("game_timestamp"),
      field<&TimelineEvent::timestamp>("timestamp"),
      field<&TimelineEvent::event_type>("event_type"),
      field<&TimelineEvent::description>("description"),
      field<&TimelineEvent::raw_data>("raw_data"),
      field<&TimelineEvent::uri>("uri"),
  };
  static const RecordSpec<TimelineEvent> spec{"TimelineEvent", fields,
                                              [] { return TimelineEvent{}; }};
  return spec;
}

// Only recording_id and start_time are required; a recording still running has no end_time yet and
// has to load.
template <>
const RecordSpec<Timeline>& record_spec<Timeline>() {
  static constexpr Field<Timeline> fields[] = {
      field<&Timeline::recording_id>("recording_id", Presence::required),
      field<&Timeline::start_time>("start_time", Presence::required),
      field<&Timeline::end_time>("end_time"),
      field<&Timeline::duration_secs>("duration_secs"),
      field<&Timeline::events>("events"),
      field<&Timeline::game_id>("game_id"),
      field<&Timeline::raw_session>("raw_session"),
      field<&Timeline::raw_summoner>("raw_summoner"),
      field<&Timeline::raw_champion_select>("raw_champion_select"),
      field<&Timeline::raw_rune_page>("raw_rune_page"),
      field<&Timeline::raw_live_client_data>("raw_live_client_data"),
      field<&Timeline::raw_end_game_stats>("raw_end_game_stats"),
      field<&Timeline::video_file>("video_file"),
      field<&Timeline::video_path>("video_path"),
      field<&Timeline::audio_tracks>("audio_tracks"),
  };
  static const RecordSpec<Timeline> spec{"Timeline", fields, [] { return Timeline{}; }};
  return spec;
}

// ---- the history row's reading -------------------------------------------
//
// The same tables with the same order, names and presences, so that every
// failure reads the same; only the raw values a row never looks at are
// checked without being built.

template <>
const RecordSpec<RowEvent>& record_spec<RowEvent>() {
  static constexpr Field<RowEvent> fields[] = {
      row_event_field<&TimelineEvent::video_timestamp>("video_timestamp"),
      row_event_field<&TimelineEvent::game_timestamp>("game_timestamp"),
      row_event_field<&TimelineEvent::timestamp>("timestamp"),
      row_event_field<&TimelineEvent::event_type>("event_type"),
      row_event_field<&TimelineEvent::description>("description"),
      {"raw_data", Presence::defaulted, nullptr,
       [](TextReader& reader, RowEvent& e) -> base::Result<void> {
         e.raw_data = TRY(reader.raw_text());
         return {};
       },
       nullptr, nullptr},
      row_event_field<&TimelineEvent::uri>("uri"),
  };
  static const RecordSpec<RowEvent> spec{"TimelineEvent", fields, [] { return RowEvent{}; }};
  return spec;
}

namespace {

// The type may follow the raw data in the file, so the raw data is built
// once the whole event is read.
base::Result<void> read_row_events(TextReader& reader, Timeline& timeline) {
  std::vector<RowEvent> events;
  TRY(Codec<std::vector<RowEvent>>::from_text(reader, events));
  timeline.events.clear();
  timeline.events.reserve(events.size());
  for (RowEvent& e : events) {
    // An empty view means the key was missing; an empty text is not valid JSON, so parsing it
    // would fail rather than give null.
    if (e.event.event_type == "lp_change" && !e.raw_data.empty()) {
      e.event.raw_data = TRY(parse(e.raw_data));
    }
    timeline.events.push_back(std::move(e.event));
  }
  return {};
}

// Consumes the value so that the reader can go on to the next key, and leaves the member at its
// default, an empty optional.
base::Result<void> skip_unread(TextReader& reader, Timeline&) {
  return reader.skip();
}

// A function of its own, because record_spec<Timeline> already holds the full table;
// parse_timeline_for_row passes this one explicitly.
const RecordSpec<Timeline>& row_spec() {
  static constexpr Field<Timeline> fields[] = {
      field<&Timeline::recording_id>("recording_id", Presence::required),
      field<&Timeline::start_time>("start_time", Presence::required),
      field<&Timeline::end_time>("end_time"),
      field<&Timeline::duration_secs>("duration_secs"),
      {"events", Presence::defaulted, nullptr, read_row_events, nullptr, nullptr},
      field<&Timeline::game_id>("game_id"),
      field<&Timeline::raw_session>("raw_session"),
      field<&Timeline::raw_summoner>("raw_summoner"),
      {"raw_champion_select", Presence::defaulted, nullptr, skip_unread, nullptr, nullptr},
      {"raw_rune_page", Presence::defaulted, nullptr, skip_unread, nullptr, nullptr},
      field<&Timeline::raw_live_client_data>("raw_live_client_data"),
      field<&Timeline::raw_end_game_stats>("raw_end_game_stats"),
      field<&Timeline::video_file>("video_file"),
      field<&Timeline::video_path>("video_path"),
      field<&Timeline::audio_tracks>("audio_tracks"),
  };
  static const RecordSpec<Timeline> spec{"Timeline", fields, [] { return Timeline{}; }};
  return spec;
}

}  // namespace
}  // namespace json

namespace morvex {

base::Result<Timeline> parse_timeline(std::string_view text) {
  return json::read_record_text<Timeline>(text);
}

// The result lacks raw_champion_select, raw_rune_page and most events' raw_data even when the file
// has them, so it must not be compared with a full Timeline or written back in its place. It keeps
// no view into text: the raw views are turned into values or dropped while the events are read.
base::Result<Timeline> parse_timeline_for_row(std::string_view text) {
  json::TextReader reader(text);
  Timeline timeline;
  TRY(json::read_record_text(reader, json::row_spec(), timeline));
  TRY(reader.finish());
  return timeline;
}

}  // namespace morvex
