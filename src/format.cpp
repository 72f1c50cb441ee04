/*
 * Turns times, sizes, counts, ranks and states into the text shown to the user. The time functions
 * come in pairs: the shorter form reads the wall clock and passes it as `now` to the other, whose
 * result then depends only on its arguments and the local time zone. Instants are broken down by
 * local_tm and printed by format_tm. The rank and trimming functions treat their text as UTF-8
 * through ICU, and no state is kept between calls.
 */
#include "src/format.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <ctime>

namespace morvex {
namespace {

UtcTime wall_now() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

std::tm local_tm(UtcTime t) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::floor<std::chrono::seconds>(t)));
  std::tm out{};
  localtime_r(&seconds, &out);
  return out;
}

// strftime in the C locale: English month names whatever the user's locale.
std::string format_tm(const std::tm& tm, const char* pattern) {
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
  return std::string(buffer, n);
}

bool same_date(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

// The local calendar date one day before `day`, found through mktime so that
// month and year boundaries and daylight-saving shifts come out right.
std::tm previous_date(std::tm day) {
  // Day 0 is allowed here: mktime turns March 0 into the last day of February.
  day.tm_mday -= 1;
  // At noon, a clock shift of an hour cannot move the result onto a neighbouring date; the -1
  // below lets mktime find out whether summer time applies.
  day.tm_hour = 12;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  std::time_t noon = std::mktime(&day);
  std::tm out{};
  localtime_r(&noon, &out);
  return out;
}

std::string unit_ago(int64_t count, const char* unit) {
  return fmt::format("{} {}{} ago", count, unit, count == 1 ? "" : "s");
}

}  // namespace

std::string format_relative_date(UtcTime t) {
  return format_relative_date(t, wall_now());
}

std::string format_relative_date(UtcTime t, UtcTime now) {
  std::tm when = local_tm(t);
  std::tm today = local_tm(now);
  std::string time = format_tm(when, "%H:%M");
  if (same_date(when, today)) return "Today at " + time;
  // Calendar days count, not 24 hours: at 00:10, a time twenty minutes earlier reads "Yesterday at
  // 23:50".
  if (same_date(when, previous_date(today))) return "Yesterday at " + time;
  // "%e" pads a single digit with a space, so March 5 gives "Mar  5". Future dates end up here
  // too.
  return format_tm(when, "%b %e") + " at " + time;
}

std::string format_full_date(UtcTime t) {
  return format_tm(local_tm(t), "%b %e, %Y, %H:%M");
}

std::string format_age(UtcTime t) {
  return format_age(t, wall_now());
}

std::string format_age(UtcTime t, UtcTime now) {
  int64_t elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - t).count();
  // A time in the future gives a negative value and also reads "Just now".
  if (elapsed < 60) return "Just now";
  if (elapsed < 3600) return unit_ago(elapsed / 60, "minute");
  if (elapsed < 86400) return unit_ago(elapsed / 3600, "hour");
  // The bound is eight days, so "7 days ago" is the last relative text. Division drops the
  // remainder: 5400 seconds read "1 hour ago".
  if (elapsed < 691200) return unit_ago(elapsed / 86400, "day");
  return format_full_date(t);
}

std::string format_file_age(std::optional<std::chrono::system_clock::time_point> modified) {
  return format_file_age(modified, wall_now());
}

std::string format_file_age(std::optional<std::chrono::system_clock::time_point> modified,
                            UtcTime now) {
  if (!modified) return "earlier";
  return format_age(std::chrono::time_point_cast<std::chrono::nanoseconds>(*modified), now);
}

// fmt prints the exact binary value of the double, so a decimal tie rounds
// to the even digit.
std::string format_size(uint64_t bytes) {
  // Scaling by a power of two is exact at these sizes, so ties are real: 1310720 bytes are 1.25
  // and print "1.2 MB". One byte short of a mebibyte takes the other branch and prints "1024 kB".
  double mib = static_cast<double>(bytes) * 0x1p-20;
  if (mib >= 1.0) return fmt::format("{:.1f} MB", mib);
  return fmt::format("{:.0f} kB", static_cast<double>(bytes) * 0x1p-10);
}

// From 999,950 on, thousands would round up to "1000.0K": those read in
// millions.
std::string format_count(uint64_t n) {
  if (n < 1000) return fmt::format("{}", n);
  // 999949 still prints "999.9K", and 999950 becomes "1.0M".
  if (n < 999950) return fmt::format("{:.1f}K", static_cast<double>(n) / 1000.0);
  return fmt::format("{:.1f}M", static_cast<double>(n) / 1000000.0);
}

std::string format_quantity(uint64_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

std::string format_signed(int64_t n) {
  return n > 0 ? fmt::format("+{}", n) : fmt::format("{}", n);
}

std::string format_rank(std::string_view tier, std::string_view division) {
  if (tier.empty() || tier == "UNRANKED") return "Unranked";
  auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(tier.data(), tier.size()));
  // Moves by one whole code point, so a first letter stored as a surrogate pair is not split.
  int32_t first_end = text.moveIndex32(0, 1);
  icu::UnicodeString head = text.tempSubString(0, first_end);
  icu::UnicodeString rest = text.tempSubString(first_end);
  // Full case mappings: "ß" upper-cases to "SS".
  head.toUpper(icu::Locale::getRoot());
  // The root locale keeps the result independent of the user's language; Turkish rules would turn
  // the "I" of "DIAMOND" into a dotless one.
  rest.toLower(icu::Locale::getRoot());
  std::string out;
  head.append(rest).toUTF8String(out);
  if (!division.empty()) {
    out += ' ';
    out += division;
  }
  return out;
}

std::string status_label(std::string_view status) {
  if (status.empty()) return "Unknown";
  if (status == "idle") return "Idle";
  if (status == "error") return "Error";
  if (status == "recording") return "Recording";
  if (status == "monitoring") return "Monitoring";
  if (status == "shutting_down") return "Shutting down";
  // A state not listed above is shown as it came.
  return std::string(status);
}

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A malformed byte gives a negative `c` and ends the trimming, so it stays in the text.
    // `start` moves only once the character is known to be white space.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // Text of white space alone has `start` at the end already, so this loop is skipped and the
  // result is empty. The returned view points into the caller's text and must not outlive it.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace morvex
