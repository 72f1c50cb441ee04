#include "platform/json/reader.h"

#include <charconv>

#include <fmt/format.h>

namespace json {
namespace {

bool is_white(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// Length of the well-formed UTF-8 sequence (RFC 3629) starting at s[0], or 0.
std::size_t utf8_sequence(const unsigned char* s, std::size_t avail) {
  unsigned char c = s[0];
  std::size_t len;
  std::uint32_t min;
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2, min = 0x80;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3, min = 0x800;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (avail < len) return 0;
  std::uint32_t cp = c & (0xff >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    if ((s[k] & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (s[k] & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

}  // namespace

void TextReader::skip_white() {
  while (pos_ < text_.size() && is_white(text_[pos_]))
    ++pos_;
}

char TextReader::peek() {
  skip_white();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

// The end is the view's length: a NUL byte is a character like any other.
bool TextReader::at_end() {
  skip_white();
  return pos_ >= text_.size();
}

std::string TextReader::position_text(std::size_t offset) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < offset && k < text_.size(); ++k) {
    if (text_[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, offset - line_start);
}

std::string TextReader::error_here(std::string_view message) {
  skip_white();
  // The offending byte counts as read, so the column names it.
  std::size_t offset = pos_ < text_.size() ? pos_ + 1 : pos_;
  return std::string(message) + position_text(offset);
}

std::string TextReader::error_after(std::string_view message) const {
  return std::string(message) + position_text(pos_);
}

bool TextReader::fail_here(std::string_view message) {
  error_ = error_here(message);
  return false;
}

bool TextReader::fail_after(std::string_view message) {
  error_ = error_after(message);
  return false;
}

bool TextReader::enter() {
  if (++depth_ > kMaxDepth) return fail_here("recursion limit exceeded");
  ++pos_;
  return true;
}

bool TextReader::parse_literal(std::string_view word) {
  for (char c : word) {
    if (pos_ >= text_.size()) return fail_after("EOF while parsing a value");
    if (text_[pos_] != c) return fail_here("expected ident");
    ++pos_;
  }
  return true;
}

// Reads the string token at the cursor. Without escapes the result points
// into the text; otherwise it is decoded into scratch.
bool TextReader::scan_string(std::string_view& out, std::string& scratch) {
  ++pos_;  // opening quote
  const char* data = text_.data();
  std::size_t size = text_.size();
  std::size_t start = pos_;
  bool decoded = false;
  while (true) {
    // Fast path over plain ASCII.
    while (pos_ < size) {
      auto c = static_cast<unsigned char>(data[pos_]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++pos_;
    }
    if (pos_ >= size) return fail_after("EOF while parsing a string");
    auto c = static_cast<unsigned char>(data[pos_]);
    if (c == '"') {
      if (decoded) {
        scratch.append(data + start, pos_ - start);
        out = scratch;
      } else {
        out = std::string_view(data + start, pos_ - start);
      }
      ++pos_;
      return true;
    }
    if (c >= 0x80) {
      std::size_t len =
          utf8_sequence(reinterpret_cast<const unsigned char*>(data + pos_), size - pos_);
      if (len == 0) return fail_here("invalid unicode code point");
      pos_ += len;
      continue;
    }
    if (c < 0x20)
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    // Backslash escape.
    if (!decoded) {
      scratch.clear();
      decoded = true;
    }
    scratch.append(data + start, pos_ - start);
    ++pos_;
    if (pos_ >= size) return fail_after("EOF while parsing a string");
    char e = data[pos_++];
    switch (e) {
      case '"':
        scratch.push_back('"');
        break;
      case '\\':
        scratch.push_back('\\');
        break;
      case '/':
        scratch.push_back('/');
        break;
      case 'b':
        scratch.push_back('\b');
        break;
      case 'f':
        scratch.push_back('\f');
        break;
      case 'n':
        scratch.push_back('\n');
        break;
      case 'r':
        scratch.push_back('\r');
        break;
      case 't':
        scratch.push_back('\t');
        break;
      case 'u': {
        auto read_hex = [&](std::uint32_t& cp) {
          if (size - pos_ < 4) {
            pos_ = size;
            return fail_after("EOF while parsing a string");
          }
          cp = 0;
          for (int k = 0; k < 4; ++k) {
            int d = hex_digit(data[pos_]);
            if (d < 0) return fail_here("invalid escape");
            cp = (cp << 4) | static_cast<std::uint32_t>(d);
            ++pos_;
          }
          return true;
        };
        std::uint32_t cp = 0;
        if (!read_hex(cp)) return false;
        if (cp >= 0xdc00 && cp <= 0xdfff) return fail_after("lone leading surrogate in hex escape");
        if (cp >= 0xd800 && cp <= 0xdbff) {
          if (size - pos_ < 2 || data[pos_] != '\\' || data[pos_ + 1] != 'u') {
            return fail_after("unexpected end of hex escape");
          }
          pos_ += 2;
          std::uint32_t low = 0;
          if (!read_hex(low)) return false;
          if (low < 0xdc00 || low > 0xdfff)
            return fail_after("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        append_utf8(scratch, cp);
        break;
      }
      default:
        --pos_;
        return fail_here("invalid escape");
    }
    start = pos_;
  }
}

bool TextReader::parse_string(std::string& out) {
  std::string_view view;
  if (!scan_string(view, scratch_)) return false;
  out.assign(view.data(), view.size());
  return true;
}

bool TextReader::parse_number(Number& out) {
  const char* data = text_.data();
  std::size_t size = text_.size();
  std::size_t start = pos_;
  bool negative = false;
  if (data[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= size) return fail_after("EOF while parsing a value");
  if (data[pos_] == '0') {
    ++pos_;
    if (pos_ < size && data[pos_] >= '0' && data[pos_] <= '9') return fail_here("invalid number");
  } else if (data[pos_] >= '1' && data[pos_] <= '9') {
    while (pos_ < size && data[pos_] >= '0' && data[pos_] <= '9')
      ++pos_;
  } else {
    return fail_here("invalid number");
  }
  std::size_t int_end = pos_;
  bool whole = true;
  if (pos_ < size && data[pos_] == '.') {
    whole = false;
    ++pos_;
    if (pos_ >= size) return fail_after("EOF while parsing a value");
    if (data[pos_] < '0' || data[pos_] > '9') return fail_here("invalid number");
    while (pos_ < size && data[pos_] >= '0' && data[pos_] <= '9')
      ++pos_;
  }
  if (pos_ < size && (data[pos_] == 'e' || data[pos_] == 'E')) {
    whole = false;
    ++pos_;
    if (pos_ < size && (data[pos_] == '+' || data[pos_] == '-')) ++pos_;
    if (pos_ >= size) return fail_after("EOF while parsing a value");
    if (data[pos_] < '0' || data[pos_] > '9') return fail_here("invalid number");
    while (pos_ < size && data[pos_] >= '0' && data[pos_] <= '9')
      ++pos_;
  }
  if (whole) {
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (std::size_t k = negative ? start + 1 : start; k < int_end; ++k) {
      auto digit = static_cast<std::uint64_t>(data[k] - '0');
      if (__builtin_mul_overflow(magnitude, 10, &magnitude) ||
          __builtin_add_overflow(magnitude, digit, &magnitude)) {
        overflow = true;
        break;
      }
    }
    if (!overflow && !negative) {
      out.kind = Number::Kind::unsigned_whole;
      out.u = magnitude;
      return true;
    }
    // "-0" is no negative whole number; it reads as the float -0.0 below.
    if (!overflow && magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
      out.kind = Number::Kind::signed_whole;
      out.i = static_cast<std::int64_t>(0 - magnitude);
      return true;
    }
  }
  double d = 0.0;
  auto [end, ec] = std::from_chars(data + start, data + pos_, d);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; only overflow is out of range.
    std::string_view token(data + start, pos_ - start);
    std::size_t e = token.find_first_of("eE");
    bool tiny = e != std::string_view::npos ? token[e + 1] == '-'
                                            : token.substr(negative ? 1 : 0, 1) == "0";
    if (!tiny) return fail_after("number out of range");
    d = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != data + pos_) {
    return fail_after("invalid number");
  }
  out.kind = Number::Kind::floating;
  out.d = d;
  return true;
}

bool TextReader::parse_value(Value& out) {
  if (at_end()) return fail_after("EOF while parsing a value");
  char c = peek();
  switch (c) {
    case 'n':
      if (!parse_literal("null")) return false;
      out = nullptr;
      return true;
    case 't':
      if (!parse_literal("true")) return false;
      out = true;
      return true;
    case 'f':
      if (!parse_literal("false")) return false;
      out = false;
      return true;
    case '"': {
      std::string_view view;
      if (!scan_string(view, scratch_)) return false;
      out = std::string(view);
      return true;
    }
    case '[': {
      if (!enter()) return false;
      out = Value::array();
      auto& array = out.get_ref<Array&>();
      for (bool first = true;; first = false) {
        auto more = next_element(first);
        if (!more) {
          error_ = std::move(more.error());
          return false;
        }
        if (!*more) return true;
        array.emplace_back();
        if (!parse_value(array.back())) return false;
      }
    }
    case '{': {
      if (!enter()) return false;
      out = Value::object();
      auto& object = out.get_ref<Object&>();
      std::string key;
      for (bool first = true;; first = false) {
        auto more = next_member(first, key);
        if (!more) {
          error_ = std::move(more.error());
          return false;
        }
        if (!*more) return true;
        Value child;
        if (!parse_value(child)) return false;
        // Keys usually arrive in order; the hint makes that case cheap. A
        // repeated key keeps the later value.
        if (object.empty() || object.rbegin()->first < key) {
          object.emplace_hint(object.end(), std::move(key), std::move(child));
        } else {
          object.insert_or_assign(std::move(key), std::move(child));
        }
        key.clear();
      }
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        Number n;
        if (!parse_number(n)) return false;
        switch (n.kind) {
          case Number::Kind::unsigned_whole:
            out = n.u;
            break;
          case Number::Kind::signed_whole:
            out = n.i;
            break;
          case Number::Kind::floating:
            out = n.d;
            break;
        }
        return true;
      }
      return fail_here("expected value");
  }
}

bool TextReader::skip_value() {
  if (at_end()) return fail_after("EOF while parsing a value");
  char c = peek();
  switch (c) {
    case 'n':
      return parse_literal("null");
    case 't':
      return parse_literal("true");
    case 'f':
      return parse_literal("false");
    case '"': {
      std::string_view view;
      return scan_string(view, scratch_);
    }
    case '[': {
      if (!enter()) return false;
      for (bool first = true;; first = false) {
        auto more = next_element(first);
        if (!more) {
          error_ = std::move(more.error());
          return false;
        }
        if (!*more) return true;
        if (!skip_value()) return false;
      }
    }
    case '{': {
      if (!enter()) return false;
      std::string key;
      for (bool first = true;; first = false) {
        auto more = next_member(first, key);
        if (!more) {
          error_ = std::move(more.error());
          return false;
        }
        if (!*more) return true;
        if (!skip_value()) return false;
      }
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        Number n;
        return parse_number(n);
      }
      return fail_here("expected value");
  }
}

base::Result<Value> TextReader::value() {
  Value out;
  if (!parse_value(out)) return base::err(std::move(error_));
  return out;
}

base::Result<void> TextReader::skip() {
  if (!skip_value()) return base::err(std::move(error_));
  return {};
}

base::Result<std::string> TextReader::string() {
  std::string out;
  if (peek() != '"') return base::err(error_here("expected string"));
  if (!parse_string(out)) return base::err(std::move(error_));
  return out;
}

base::Result<Number> TextReader::number() {
  Number out;
  if (!parse_number(out)) return base::err(std::move(error_));
  return out;
}

base::Result<bool> TextReader::boolean() {
  bool value = peek() == 't';
  if (!parse_literal(value ? "true" : "false")) return base::err(std::move(error_));
  return value;
}

base::Result<void> TextReader::null() {
  if (!parse_literal("null")) return base::err(std::move(error_));
  return {};
}

base::Result<void> TextReader::begin_object() {
  if (!enter()) return base::err(std::move(error_));
  return {};
}

base::Result<bool> TextReader::next_member(bool first, std::string& key) {
  char c = peek();
  if (c == '}') {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (at_end()) return base::err(error_after("EOF while parsing an object"));
    if (c != ',') return base::err(error_here("expected `,` or `}`"));
    ++pos_;
    c = peek();
    if (c == '}') return base::err(error_here("trailing comma"));
  }
  if (at_end()) return base::err(error_after("EOF while parsing an object"));
  if (c != '"') return base::err(error_here("key must be a string"));
  std::string_view view;
  if (!scan_string(view, scratch_)) return base::err(std::move(error_));
  key.assign(view.data(), view.size());
  c = peek();
  if (at_end()) return base::err(error_after("EOF while parsing an object"));
  if (c != ':') return base::err(error_here("expected `:`"));
  ++pos_;
  return true;
}

base::Result<void> TextReader::begin_array() {
  if (!enter()) return base::err(std::move(error_));
  return {};
}

base::Result<bool> TextReader::next_element(bool first) {
  char c = peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (at_end()) return base::err(error_after("EOF while parsing a list"));
  if (!first) {
    if (c != ',') return base::err(error_here("expected `,` or `]`"));
    ++pos_;
    c = peek();
    if (c == ']') return base::err(error_here("trailing comma"));
    if (at_end()) return base::err(error_after("EOF while parsing a list"));
  }
  return true;
}

base::Result<void> TextReader::end_array() {
  char c = peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return {};
  }
  if (at_end()) return base::err(error_after("EOF while parsing a list"));
  return base::err(error_here("trailing characters"));
}

base::Result<void> TextReader::finish() {
  if (!at_end()) return base::err(error_here("trailing characters"));
  return {};
}

base::Result<Value> parse(std::string_view text) {
  TextReader reader(text);
  Value value = TRY(reader.value());
  TRY(reader.finish());
  return value;
}

}  // namespace json
