#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvex {

// A UTC instant with nanoseconds, as the recorder writes its times.
using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// Every clock-relative text reads the wall clock at the call; the overloads
// taking `now` exist so a caller (and the tests) can fix it. Local dates use
// the process's time zone (TZ).

// "Today at 18:05", "Yesterday at 18:05" or "Mar 14 at 18:05".
std::string format_relative_date(UtcTime t);
std::string format_relative_date(UtcTime t, UtcTime now);

// "Mar  4, 2025, 21:07": the local date and time in full.
std::string format_full_date(UtcTime t);

// "Just now", "3 minutes ago", "1 hour ago", "2 days ago", else the full date.
std::string format_age(UtcTime t);
std::string format_age(UtcTime t, UtcTime now);

// The age of a file time, or "earlier" when it is unknown.
std::string format_file_age(std::optional<std::chrono::system_clock::time_point> modified);
std::string format_file_age(std::optional<std::chrono::system_clock::time_point> modified,
                            UtcTime now);

// Sizes in binary units labelled kB and MB: "512 kB", "1.5 MB".
std::string format_size(uint64_t bytes);

// Compact counts: "999", "1.2K", "3.4M".
std::string format_count(uint64_t n);

// A number with its noun: "1 clip", "2 clips", "0 recordings".
std::string format_quantity(uint64_t n, std::string_view one, std::string_view many);

// "+18", "0", "-3".
std::string format_signed(int64_t n);

// "Unranked", or the tier capitalised with its division: "Gold II".
std::string format_rank(std::string_view tier, std::string_view division);

// The recorder's state word as the screens show it.
std::string status_label(std::string_view status);

// `text` without the Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace morvex
