#include "platform/json/reader.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <tuple>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.h"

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

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Bytes a string cannot hold as they are: the quotation mark, the backslash,
// controls below U+0020, and bytes from 0x80 up, which begin or continue a
// UTF-8 sequence that has to be checked.
bool is_special(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

// A word with the high bit of each byte set where that byte is special (and
// perhaps of later bytes: a borrow only runs towards higher bytes, so the
// lowest flag is always exact).
std::uint64_t special_bytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  std::uint64_t quote = word ^ (kOnes * '"');
  std::uint64_t backslash = word ^ (kOnes * '\\');
  return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
          ((word - kOnes * 0x20) & ~word) | word) &
         kHighs;
}

// The offset of the first special byte at or after `at`, or `size`. Plain
// bytes go sixteen at a time where the processor has SSE2 (most keys and
// short texts fit one look), else and near the end eight at a time.
std::size_t plain_run_end(const char* data, std::size_t at, std::size_t size) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (size - at >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    // Compared as signed bytes, those from 0x80 up are below the space
    // like the controls.
    __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmplt_epi8(bytes, space));
    if (int mask = _mm_movemask_epi8(special))
      return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    at += 16;
  }
#endif
  while (size - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, data + at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    if (std::uint64_t special = special_bytes(word))
      return at + static_cast<std::size_t>(std::countr_zero(special) / 8);
    at += 8;
  }
  while (at < size && !is_special(static_cast<unsigned char>(data[at])))
    ++at;
  return at;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

void TextReader::skip_white_run() {
  while (pos_ < text_.size() && is_white(text_[pos_]))
    ++pos_;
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
// into the text; otherwise it is decoded into scratch_. Most strings are
// plain ASCII: they end at their first special byte, and only the others go
// on to scan_string_rest.
bool TextReader::scan_string(std::string_view& out) {
  const char* data = text_.data();
  std::size_t size = text_.size();
  std::size_t start = pos_ + 1;  // after the opening quote
  pos_ = plain_run_end(data, start, size);
  if (pos_ < size && data[pos_] == '"') {
    out = std::string_view(data + start, pos_ - start);
    ++pos_;
    return true;
  }
  return scan_string_rest(start, out);
}

// The rest of the string that began at start, from its first special byte
// at the cursor.
bool TextReader::scan_string_rest(std::size_t start, std::string_view& out) {
  const char* data = text_.data();
  std::size_t size = text_.size();
  bool decoded = false;
  while (true) {
    pos_ = plain_run_end(data, pos_, size);
    if (pos_ >= size) return fail_after("EOF while parsing a string");
    auto c = static_cast<unsigned char>(data[pos_]);
    if (c == '"') {
      if (decoded) {
        scratch_.append(data + start, pos_ - start);
        out = scratch_;
      } else {
        out = std::string_view(data + start, pos_ - start);
      }
      ++pos_;
      return true;
    }
    if (c >= 0x80) {
      const base::Utf8Char character = base::decode_utf8(text_, pos_);
      if (!character.valid) return fail_here("invalid unicode code point");
      pos_ += character.length;
      continue;
    }
    if (c < 0x20)
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    if (!decoded) {
      scratch_.clear();
      decoded = true;
    }
    scratch_.append(data + start, pos_ - start);
    if (!scan_escape()) return false;
    start = pos_;
  }
}

// Decodes the backslash escape at the cursor into scratch_.
bool TextReader::scan_escape() {
  const char* data = text_.data();
  std::size_t size = text_.size();
  ++pos_;
  if (pos_ >= size) return fail_after("EOF while parsing a string");
  char e = data[pos_++];
  switch (e) {
    case '"':
      scratch_.push_back('"');
      return true;
    case '\\':
      scratch_.push_back('\\');
      return true;
    case '/':
      scratch_.push_back('/');
      return true;
    case 'b':
      scratch_.push_back('\b');
      return true;
    case 'f':
      scratch_.push_back('\f');
      return true;
    case 'n':
      scratch_.push_back('\n');
      return true;
    case 'r':
      scratch_.push_back('\r');
      return true;
    case 't':
      scratch_.push_back('\t');
      return true;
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
        if (low < 0xdc00 || low > 0xdfff) return fail_after("lone leading surrogate in hex escape");
        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
      }
      base::append_utf8(scratch_, cp);
      return true;
    }
    default:
      --pos_;
      return fail_here("invalid escape");
  }
}

// Checks the number token's grammar and reads whole numbers on the way;
// fractions, exponents and whole numbers too long for 64 bits go to
// parse_float.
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
  std::size_t int_start = pos_;
  std::uint64_t magnitude = 0;
  if (data[pos_] == '0') {
    ++pos_;
    if (pos_ < size && is_digit(data[pos_])) return fail_here("invalid number");
  } else if (data[pos_] >= '1' && data[pos_] <= '9') {
    while (pos_ < size && is_digit(data[pos_])) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(data[pos_] - '0');
      ++pos_;
    }
  } else {
    return fail_here("invalid number");
  }
  // Up to 19 digits cannot overflow 64 bits.
  bool fits = pos_ - int_start <= 19;
  bool whole = true;
  if (pos_ < size && data[pos_] == '.') {
    whole = false;
    ++pos_;
    if (pos_ >= size) return fail_after("EOF while parsing a value");
    if (!is_digit(data[pos_])) return fail_here("invalid number");
    while (pos_ < size && is_digit(data[pos_]))
      ++pos_;
  }
  if (pos_ < size && (data[pos_] == 'e' || data[pos_] == 'E')) {
    whole = false;
    ++pos_;
    if (pos_ < size && (data[pos_] == '+' || data[pos_] == '-')) ++pos_;
    if (pos_ >= size) return fail_after("EOF while parsing a value");
    if (!is_digit(data[pos_])) return fail_here("invalid number");
    while (pos_ < size && is_digit(data[pos_]))
      ++pos_;
  }
  if (whole) {
    bool overflow = false;
    if (!fits) {
      magnitude = 0;
      for (std::size_t k = int_start; k < pos_; ++k) {
        auto digit = static_cast<std::uint64_t>(data[k] - '0');
        if (__builtin_mul_overflow(magnitude, 10, &magnitude) ||
            __builtin_add_overflow(magnitude, digit, &magnitude)) {
          overflow = true;
          break;
        }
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
  return parse_float(start, out);
}

// The double of the checked number token from start to the cursor. With at
// most 15 significant digits and a power of ten below 10^23, both are exact
// doubles and one multiplication or division rounds correctly, so the result
// is the one from_chars gives; any other token goes to from_chars.
bool TextReader::parse_float(std::size_t start, Number& out) {
  const char* data = text_.data();
  const char* p = data + start;
  const char* end = data + pos_;
  bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int significant = 0;
  int exponent = 0;
  bool exact = true;
  auto take = [&](char c) {
    if (mantissa == 0 && c == '0') return;
    if (++significant > 15) {
      exact = false;
      return;
    }
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  };
  for (; p < end && is_digit(*p); ++p)
    take(*p);
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p) {
      take(*p);
      --exponent;
    }
  }
  if (p < end) {  // the exponent, capped far beyond any double's
    ++p;
    bool down = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int e = 0;
    for (; p < end; ++p) {
      if (e < 100000) e = e * 10 + (*p - '0');
    }
    exponent += down ? -e : e;
  }
  if (exact && exponent >= -22 && exponent <= 22) {
    auto d = static_cast<double>(mantissa);
    d = exponent < 0 ? d / kExactPowers[-exponent] : d * kExactPowers[exponent];
    out.kind = Number::Kind::floating;
    out.d = negative ? -d : d;
    return true;
  }
  double d = 0.0;
  auto [stop, ec] = std::from_chars(data + start, end, d);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; only overflow is out of range.
    std::string_view token(data + start, pos_ - start);
    std::size_t e = token.find_first_of("eE");
    bool tiny = e != std::string_view::npos ? token[e + 1] == '-'
                                            : token.substr(negative ? 1 : 0, 1) == "0";
    if (!tiny) return fail_after("number out of range");
    d = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || stop != end) {
    return fail_after("invalid number");
  }
  out.kind = Number::Kind::floating;
  out.d = d;
  return true;
}

bool TextReader::parse_array(Value& out) {
  if (!enter()) return false;
  std::size_t mark = elements_.size();
  for (bool first = true;; first = false) {
    bool more = false;
    if (!element_follows(first, more)) return false;
    if (!more) break;
    // Nested arrays grow elements_, so the element is read beside it.
    Value element;
    if (!parse_value(element)) return false;
    elements_.push_back(std::move(element));
  }
  auto begin = elements_.begin() + static_cast<std::ptrdiff_t>(mark);
  out = Array(std::make_move_iterator(begin), std::make_move_iterator(elements_.end()));
  elements_.erase(begin, elements_.end());
  return true;
}

bool TextReader::parse_object(Value& out) {
  if (!enter()) return false;
  out = Value(Value::value_t::object);
  auto& object = out.get_ref<Object&>();
  for (bool first = true;; first = false) {
    std::string_view key;
    bool more = false;
    if (!member_key(first, key, more)) return false;
    if (!more) return true;
    // The member is made before its value is read, and the value is read
    // into it: the key may live in scratch_, which the value's strings
    // reuse, and nothing is moved afterwards. Keys usually arrive in order;
    // the hint at the end makes that case cheap. A repeated key is read
    // again into its member, so the later value is kept.
    auto at = object.emplace_hint(object.end(), std::piecewise_construct,
                                  std::forward_as_tuple(key), std::forward_as_tuple());
    if (!parse_value(at->second)) return false;
  }
}

bool TextReader::parse_value(Value& out) {
  if (at_end()) return fail_after("EOF while parsing a value");
  char c = text_[pos_];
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
      if (!scan_string(view)) return false;
      out = Value(view);
      return true;
    }
    case '[':
      return parse_array(out);
    case '{':
      return parse_object(out);
    default:
      if (c == '-' || is_digit(c)) {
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
  char c = text_[pos_];
  switch (c) {
    case 'n':
      return parse_literal("null");
    case 't':
      return parse_literal("true");
    case 'f':
      return parse_literal("false");
    case '"': {
      std::string_view view;
      return scan_string(view);
    }
    case '[': {
      if (!enter()) return false;
      for (bool first = true;; first = false) {
        bool more = false;
        if (!element_follows(first, more)) return false;
        if (!more) return true;
        if (!skip_value()) return false;
      }
    }
    case '{': {
      if (!enter()) return false;
      for (bool first = true;; first = false) {
        std::string_view key;
        bool more = false;
        if (!member_key(first, key, more)) return false;
        if (!more) return true;
        if (!skip_value()) return false;
      }
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        return parse_number(n);
      }
      return fail_here("expected value");
  }
}

// The next member's key, or more = false once "}" is consumed. The end of
// the text is told apart from a NUL byte only when a byte is not the one
// expected.
bool TextReader::member_key(bool first, std::string_view& key, bool& more) {
  char c = peek();
  if (c == '}') {
    ++pos_;
    --depth_;
    more = false;
    return true;
  }
  if (!first) {
    if (c != ',') {
      if (at_end()) return fail_after("EOF while parsing an object");
      return fail_here("expected `,` or `}`");
    }
    ++pos_;
    c = peek();
    if (c == '}') return fail_here("trailing comma");
  }
  if (c != '"') {
    if (at_end()) return fail_after("EOF while parsing an object");
    return fail_here("key must be a string");
  }
  if (!scan_string(key)) return false;
  if (peek() != ':') {
    if (at_end()) return fail_after("EOF while parsing an object");
    return fail_here("expected `:`");
  }
  ++pos_;
  more = true;
  return true;
}

// Whether an element follows, or more = false once "]" is consumed.
bool TextReader::element_follows(bool first, bool& more) {
  char c = peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    more = false;
    return true;
  }
  if (at_end()) return fail_after("EOF while parsing a list");
  if (!first) {
    if (c != ',') return fail_here("expected `,` or `]`");
    ++pos_;
    c = peek();
    if (c == ']') return fail_here("trailing comma");
    if (at_end()) return fail_after("EOF while parsing a list");
  }
  more = true;
  return true;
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

base::Result<std::string_view> TextReader::raw_text() {
  skip_white();
  std::size_t begin = pos_;
  if (!skip_value()) return base::err(std::move(error_));
  return text_.substr(begin, pos_ - begin);
}

base::Result<std::string> TextReader::string() {
  return std::string(TRY(string_view()));
}

base::Result<std::string_view> TextReader::string_view() {
  if (peek() != '"') return base::err(error_here("expected string"));
  std::string_view out;
  if (!scan_string(out)) return base::err(std::move(error_));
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

base::Result<bool> TextReader::next_member(bool first, std::string_view& key) {
  bool more = false;
  if (!member_key(first, key, more)) return base::err(std::move(error_));
  return more;
}

base::Result<bool> TextReader::next_member(bool first, std::string& key) {
  std::string_view view;
  bool more = TRY(next_member(first, view));
  if (more) key.assign(view.data(), view.size());
  return more;
}

base::Result<void> TextReader::begin_array() {
  if (!enter()) return base::err(std::move(error_));
  return {};
}

base::Result<bool> TextReader::next_element(bool first) {
  bool more = false;
  if (!element_follows(first, more)) return base::err(std::move(error_));
  return more;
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
