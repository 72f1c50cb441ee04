/*
 * Builds the message texts for JSON values that don't match what a record expects. One group of
 * functions describes the offending value, with `found` choosing by the value's type and handing
 * numbers and strings to the typed variants. The other group puts such a description, a count or a
 * key into a fixed sentence. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "platform/json/errors.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/debug_text.h"

namespace json {
namespace {}  // namespace

std::string float_text(double value) {
  // NaN and infinities leave first, because the parsing below relies on an 'e' that their text
  // lacks.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Shortest round-trip digits and decimal exponent from the scientific form.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  // The sign is taken from the text, not from a comparison with zero, so negative zero keeps it
  // and gives "-0.0".
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // One digit always stays, so zero still has "0" here.
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string out = negative ? "-" : "";
  double magnitude = std::fabs(value);
  if (magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
    // 1234.5 arrives as "1.2345e+03": digits "12345", exponent 3, so point is 4 and the text
    // becomes "1234.5".
    int point = exponent + 1;  // digits before the decimal point
    if (magnitude == 0.0) {
      out += "0.0";
    } else if (point <= 0) {
      out += "0.";
      // For 0.00015 the digits are "15" and point is -3, so three zeros go between "0." and the
      // digits.
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      out += digits;
      // For 1500.0 the digits are "15" and point is 4, so two zeros restore the magnitude before
      // ".0".
      out.append(static_cast<std::size_t>(point) - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(point));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  // Printing the parsed int drops the plus sign and zero padding: "e+21" becomes "e21", "e-07"
  // becomes "e-7".
  out += fmt::format("e{}", exponent);
  return out;
}

std::string found_unsigned(std::uint64_t value) {
  return fmt::format("integer `{}`", value);
}

std::string found_signed(std::int64_t value) {
  return fmt::format("integer `{}`", value);
}

std::string found_float(double value) {
  // Going through float_text keeps ".0" on whole doubles, so the number 60.0 doesn't read like an
  // integer.
  return fmt::format("floating point `{}`", float_text(value));
}

std::string found_string(std::string_view text) {
  return "string " + base::debug_quoted(text);
}

std::string found(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_unsigned:
      return found_unsigned(value.get<std::uint64_t>());
    case Value::value_t::number_integer:
      return found_signed(value.get<std::int64_t>());
    case Value::value_t::number_float:
      return found_float(value.get<double>());
    case Value::value_t::string:
      return found_string(value.get_ref<const std::string&>());
    case Value::value_t::array:
      return "sequence";
    case Value::value_t::object:
      return "map";
    case Value::value_t::binary:
      return "byte array";
    case Value::value_t::discarded:
      return "discarded";
  }
  // Reached only if the type matches none of the cases above.
  return "unknown";
}

std::string invalid_type(std::string_view found, std::string_view wanted) {
  return fmt::format("invalid type: {}, expected {}", found, wanted);
}

std::string invalid_value(std::string_view found, std::string_view wanted) {
  return fmt::format("invalid value: {}, expected {}", found, wanted);
}

std::string invalid_length(std::size_t count, std::string_view wanted) {
  return fmt::format("invalid length {}, expected {}", count, wanted);
}

std::string missing_field(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

// Names keep the caller's order. An empty span falls through to the loop and yields just "one of
// ".
std::string name_list(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  return fmt::format("unknown variant `{}`, expected {}", name, name_list(names));
}

}  // namespace json
