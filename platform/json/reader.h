#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/json/value.h"

namespace json {

// A number token as JSON text writes it: a whole number without fraction or
// exponent is unsigned when not negative and signed when negative; any other
// number, and a whole number beyond the 64-bit ranges, is a double.
struct Number {
  enum class Kind : std::uint8_t { unsigned_whole, signed_whole, floating };
  Kind kind = Kind::unsigned_whole;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0.0;
};

// What a record read straight from text does with a key it has read
// already: refuse it with "duplicate field `k`", or let the later value
// replace the earlier one, as a value built whole does.
enum class RepeatedKeys : std::uint8_t { refused, later_wins };

// Strict one-pass reader over JSON text (RFC 8259): strings must be valid
// UTF-8, nesting deeper than 128 arrays or objects fails with "recursion
// limit exceeded", and every failure text ends in " at line L column C"
// (both counted from 1, columns in bytes). Records read themselves token by
// token through it; any value can also be built whole.
class TextReader {
 public:
  static constexpr int kMaxDepth = 128;

  explicit TextReader(std::string_view text) : text_(text) {}

  // Records read through this reader follow it; refused unless set.
  RepeatedKeys repeated_keys() const { return repeated_keys_; }
  void set_repeated_keys(RepeatedKeys rule) { repeated_keys_ = rule; }

  // The next byte after white space (space, tab, line feed, carriage
  // return), or '\0' at the end of the text. A NUL byte in the text peeks
  // the same; at_end tells the two apart.
  char peek() {
    skip_white();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  // Whether only white space is left. The end is the view's length: a NUL
  // byte is a character like any other.
  bool at_end() {
    skip_white();
    return pos_ >= text_.size();
  }

  // Any JSON value, built whole; a repeated key keeps the later value.
  base::Result<Value> value();
  // Checks and passes over one value without building it.
  base::Result<void> skip();
  // The same, giving the value's text (a view into the text read), so that
  // a reader can build it later, or not at all.
  base::Result<std::string_view> raw_text();
  // The string token at the cursor.
  base::Result<std::string> string();
  // The same, borrowed: it points into the text, or (when it held escapes)
  // into the reader, and stays valid until the next token is read.
  base::Result<std::string_view> string_view();
  // The number token at the cursor.
  base::Result<Number> number();
  // The literal true or false at the cursor.
  base::Result<bool> boolean();
  // Consumes the literal null at the cursor.
  base::Result<void> null();

  // Objects: begin_object consumes "{"; next_member then yields each key
  // (consuming it and its ":") until it consumes "}" and returns false.
  base::Result<void> begin_object();
  base::Result<bool> next_member(bool first, std::string& key);
  // The same with the key borrowed as string_view() borrows a string.
  base::Result<bool> next_member(bool first, std::string_view& key);

  // Arrays: begin_array consumes "["; next_element returns true when an
  // element follows and false once it consumed "]". end_array closes an
  // array whose reader wants no further element: anything but "]" is
  // "trailing characters".
  base::Result<void> begin_array();
  base::Result<bool> next_element(bool first);
  base::Result<void> end_array();

  // Only white space may follow the value.
  base::Result<void> finish();

  // A failure text at the next unread byte, or at the last byte read.
  std::string error_here(std::string_view message);
  std::string error_after(std::string_view message) const;

 private:
  bool parse_value(Value& out);
  bool parse_array(Value& out);
  bool parse_object(Value& out);
  bool skip_value();
  bool scan_string(std::string_view& out);
  bool scan_string_rest(std::size_t start, std::string_view& out);
  bool scan_escape();
  bool parse_number(Number& out);
  bool parse_float(std::size_t start, Number& out);
  bool parse_literal(std::string_view word);
  bool member_key(bool first, std::string_view& key, bool& more);
  bool element_follows(bool first, bool& more);
  bool enter();
  bool fail_here(std::string_view message);
  bool fail_after(std::string_view message);
  std::string position_text(std::size_t offset) const;
  // Compact text has no white space between tokens: look once before
  // looping.
  void skip_white() {
    if (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') skip_white_run();
  }
  void skip_white_run();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  RepeatedKeys repeated_keys_ = RepeatedKeys::refused;
  std::string error_;
  // Decoded strings that held escapes.
  std::string scratch_;
  // The elements of the arrays being built, innermost last, so that each
  // array is made once at its final size.
  std::vector<Value> elements_;
};

// Reads one whole JSON text: the value, then only white space.
base::Result<Value> parse(std::string_view text);

}  // namespace json
