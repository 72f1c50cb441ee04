#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/value.h"

namespace json {

// The texts of record reading failures. "found" describes the offending
// value, "wanted" what the record expected there.

// "null", "boolean `true`", "integer `7`", "floating point `60.0`",
// "string \"x\"", "sequence", "map".
std::string found(const Value& value);
std::string found_unsigned(std::uint64_t value);
std::string found_signed(std::int64_t value);
std::string found_float(double value);
std::string found_string(std::string_view text);

// The shortest decimal text that reads back as the same double: plain when
// 1e-5 <= |x| < 1e16 (with ".0" when whole), otherwise scientific with no "+"
// and no leading zeros in the exponent ("1e21", "1.5e-7").
std::string float_text(double value);

std::string invalid_type(std::string_view found, std::string_view wanted);
std::string invalid_value(std::string_view found, std::string_view wanted);
std::string invalid_length(std::size_t count, std::string_view wanted);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string name_list(std::span<const std::string_view> names);

}  // namespace json
