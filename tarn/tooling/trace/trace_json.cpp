/*
 * Appends numbers and strings to a caller's buffer as JSON text and keeps no state of its own.
 * Numbers go through std::to_chars, so the locale cannot change them, and both floating-point
 * forms write null for NaN and the infinities, which JSON cannot hold. Strings are first made
 * valid UTF-8 where needed and then escaped. Rounding to integers stands apart and touches no
 * buffer.
 */
#include "tarn/tooling/trace/trace_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/utf8.h"

namespace tarn::trace_json {

void append_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  const std::string_view text(buf, res.ptr);
  out += text;
  // A whole number comes out bare, so 1 gives "1" and gains ".0", while 0.25 and 1e-07 already
  // have their mark.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void append_int(std::string& out, std::int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

namespace {

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether JSON writes the byte as it is.
bool is_plain(unsigned char c) {
  return c >= 0x20 && c != '"' && c != '\\';
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  // Declared out here because text may come to view it; inside the branch it would be gone before
  // the loop reads it.
  std::string lossy;
  if (!is_ascii(text) && !base::is_valid_utf8(text)) {
    lossy = base::utf8_lossy(text);
    text = lossy;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A stretch that needs no escape goes in at once.
    std::size_t plain = i;
    while (plain < text.size() && is_plain(static_cast<unsigned char>(text[plain])))
      ++plain;
    out.append(text.data() + i, plain - i);
    if (plain == text.size()) break;
    // The loop's own step then passes the escaped byte.
    i = plain;
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          // Two hex digits are enough below 0x20: byte 0x1f ends in "1f".
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::int64_t round_to_int(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // As a double this literal is 2^63, one past the largest int64, so equality must saturate too:
  // casting it would be undefined.
  if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

}  // namespace tarn::trace_json

namespace tarn::trace_json {

void append_plain(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Fixed notation can run long: the largest double takes 309 digits, and the smallest ones need
  // over 320 decimal places.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

}  // namespace tarn::trace_json
