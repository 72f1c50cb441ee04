/*
 * Reads values out of pasted HTML and escapes plain text for writing it back. attribute_value
 * finds an attribute and passes its raw value through decode_char_refs, while link_target_allowed
 * and read_inline_style decode no references themselves and so need text that has been through
 * that step. Scans that look for white space move by the character length html_char_at reports;
 * scans for ASCII marks move byte by byte. Nothing is kept between calls, and a returned string
 * view points into the caller's text, so it lives no longer than that text.
 */
#include "tarn-edit/html_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/utf8.h"

namespace tarn {

namespace {

// A reference's ";" lies within this many bytes after its "&".
constexpr std::size_t kReferenceReach = 33;
// The link check looks at no more of a target than this.
constexpr std::size_t kSchemeReach = 64;

// Lookup is by exact spelling, so "AMP" is found and "Amp" is not. The count in the type must
// follow the entries: too small does not compile, too large leaves pairs with empty names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kNamedReferences{{
    {"lt", "<"},         {"LT", "<"},         {"gt", ">"},         {"GT", ">"},
    {"amp", "&"},        {"AMP", "&"},        {"quot", "\""},      {"QUOT", "\""},
    {"apos", "'"},       {"nbsp", "\u00A0"},  {"NBSP", "\u00A0"},  {"copy", "\u00A9"},
    {"bull", "\u2022"},  {"mdash", "\u2014"}, {"ndash", "\u2013"}, {"lsquo", "\u2018"},
    {"rsquo", "\u2019"}, {"ldquo", "\u201C"}, {"rdquo", "\u201D"}, {"hellip", "\u2026"},
    {"colon", ":"},      {"Tab", "\t"},       {"NewLine", "\n"},
}};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Moves by whole characters so that a space of several bytes, such as U+00A0, is recognised.
bool holds_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = html_char_at(text, i);
    if (is_unicode_white_space(c.code_point)) return true;
    i += c.length;
  }
  return false;
}

// Gives -1 for a character that is no digit in the base: 'a' is 10 in base 16 and -1 in base 10.
int digit_value(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A numeric reference's name after its "#": a scalar value, or none.
std::optional<char32_t> numeric_reference(std::string_view name) {
  // "65" stays decimal, while "x41" switches to base 16 and also gives 65.
  unsigned base = 10;
  if (!name.empty() && (name[0] == 'x' || name[0] == 'X')) {
    base = 16;
    name.remove_prefix(1);
  }
  // One plus sign is passed over; if nothing follows it, the empty name gives none.
  if (!name.empty() && name[0] == '+') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : name) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<unsigned>(d);
    // Tested after each digit, so the value stays within 32 bits and the next multiplication
    // cannot overflow 64. Leading zeros do no harm, however many there are.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  // Surrogates and values above 0x10FFFF are not scalar values and have no UTF-8 form.
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The reference named between "&" and ";", appended; false when it is none.
bool append_reference(std::string_view name, std::string& out) {
  // Reads the first byte unchecked, so the name must not be empty; decode_char_refs tests that
  // first.
  if (name[0] == '#') {
    const std::optional<char32_t> c = numeric_reference(name.substr(1));
    if (!c) return false;
    base::append_utf8(out, *c);
    return true;
  }
  for (const auto& [known, character] : kNamedReferences) {
    if (known == name) {
      out += character;
      return true;
    }
  }
  return false;
}

bool is_html_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The hyphen and colon belong to a name, so "data-href" and "xlink:href" are each read whole and
// do not match "href".
bool is_attribute_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':';
}

// Knows lower case only, since link_target_allowed lowers letters first. The colon is left out so
// that the scan stops at it.
bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::vector<std::string_view> words_of(std::string_view value) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // npos means that no word is open; otherwise this is the offset where the open word began.
  std::size_t word_start = std::string_view::npos;
  while (i < value.size()) {
    const base::Utf8Char c = html_char_at(value, i);
    if (is_unicode_white_space(c.code_point)) {
      if (word_start != std::string_view::npos)
        words.push_back(value.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = i;
    }
    i += c.length;
  }
  // A word that runs to the end has no space after it to close it, so it is added here.
  if (word_start != std::string_view::npos) words.push_back(value.substr(word_start));
  return words;
}

// A CSS number as a 32-bit float; none for anything else or NaN.
std::optional<float> css_number(std::string_view word) {
  // from_chars takes no leading plus sign, so one is removed: "+700" reads as 700, "++700" as
  // none.
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty() || word[0] == '+') return std::nullopt;
  float value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "700px" is none rather than 700.
  if (error != std::errc() || end != word.data() + word.size() || std::isnan(value))
    return std::nullopt;
  return value;
}

// Numbers split at 600: "600" switches bold on, "500" switches it off. A word that is neither
// known nor a number changes neither list.
void read_font_weight(std::string_view first, std::vector<StyleKind>& on,
                      std::vector<StyleKind>& off) {
  if (equals_ignoring_ascii_case(first, "bold") || equals_ignoring_ascii_case(first, "bolder")) {
    on.push_back(StyleKind::Bold);
  } else if (equals_ignoring_ascii_case(first, "normal") ||
             equals_ignoring_ascii_case(first, "lighter")) {
    off.push_back(StyleKind::Bold);
  } else if (const std::optional<float> weight = css_number(first)) {
    (*weight >= 600 ? on : off).push_back(StyleKind::Bold);
  }
}

// Each word counts by itself, so "underline line-through" switches on both styles, and words for
// colour or line shape are passed over.
void read_text_decoration(const std::vector<std::string_view>& words, std::vector<StyleKind>& on,
                          std::vector<StyleKind>& off) {
  for (const std::string_view word : words) {
    if (equals_ignoring_ascii_case(word, "underline")) {
      on.push_back(StyleKind::Underline);
    } else if (equals_ignoring_ascii_case(word, "line-through")) {
      on.push_back(StyleKind::Strikethrough);
    } else if (equals_ignoring_ascii_case(word, "none")) {
      off.push_back(StyleKind::Underline);
      off.push_back(StyleKind::Strikethrough);
    }
  }
}

}  // namespace

// Values below 0x80 are answered by is_unicode_white_space before it calls this. The zero-width
// space U+200B lies just past the 0x2000 range and does not count.
bool is_non_ascii_white_space(char32_t c) {
  return c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const base::Utf8Char c = html_char_at(text, start);
    if (!is_unicode_white_space(c.code_point)) break;
    start += c.length;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Going backwards, the last byte may be the middle of a character, so `at` retreats to where
    // that character starts. For "a" followed by U+00A0, end goes from 3 to 1. Text that is all
    // white space never gets here, because start has already reached the end.
    std::size_t at = end - 1;
    while (at > start && !base::is_utf8_boundary(text, at))
      --at;
    if (!is_unicode_white_space(html_char_at(text, at).code_point)) break;
    end = at;
  }
  return text.substr(start, end - start);
}

std::string decode_char_refs(std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // Everything before `copied` has been dealt with. In "a &lt; b", the "&" is at 2, the name is 2
  // bytes long, and copying resumes at 2 + 1 + 2 + 1 = 6.
  std::size_t copied = 0;
  while (amp != std::string_view::npos) {
    out.append(text.substr(copied, amp - copied));
    // The offset found is relative to the byte after "&". The window includes the ";", so a name
    // has at most 32 bytes.
    const std::size_t semicolon = text.substr(amp + 1, kReferenceReach).find(';');
    std::size_t resume = amp + 1;
    if (semicolon != std::string_view::npos) {
      const std::string_view name = text.substr(amp + 1, semicolon);
      if (!name.empty() && !holds_white_space(name) && append_reference(name, out))
        resume = amp + 1 + semicolon + 1;
    }
    // An unmoved resume means no reference was replaced. Only the "&" is written and the search
    // goes on right behind it, so "&&lt;" becomes "&<".
    if (resume == amp + 1) out.push_back('&');
    copied = resume;
    amp = text.find('&', copied);
  }
  out.append(text.substr(copied));
  return out;
}

std::optional<std::string> attribute_value(std::string_view attributes, std::string_view name) {
  const std::string_view s = attributes;
  std::size_t i = 0;
  auto skip_space = [&] {
    while (i < s.size() && is_html_space(s[i]))
      ++i;
  };
  while (true) {
    skip_space();
    if (i >= s.size()) return std::nullopt;
    // A stray character, such as the "/" of a self-closing tag, is stepped over so that the loop
    // always advances.
    if (!is_attribute_name_char(s[i])) {
      ++i;
      continue;
    }
    const std::size_t name_start = i;
    while (i < s.size() && is_attribute_name_char(s[i]))
      ++i;
    const std::string_view found = s.substr(name_start, i - name_start);
    skip_space();
    // A name without "=" has no value, even when it is the one asked for. The index already stands
    // at the next name, so reading simply goes on.
    if (i >= s.size() || s[i] != '=') continue;
    ++i;
    skip_space();
    if (i >= s.size()) return std::nullopt;
    std::string_view value;
    if (s[i] == '"' || s[i] == '\'') {
      const std::size_t close = s.find(s[i], i + 1);
      // An unclosed quotation mark lets the value run to the end of the text.
      const std::size_t end = close == std::string_view::npos ? s.size() : close;
      value = s.substr(i + 1, end - i - 1);
      i = close == std::string_view::npos ? s.size() : close + 1;
    } else {
      const std::size_t start = i;
      while (i < s.size() && !is_html_space(s[i]) && s[i] != '/' && s[i] != '>')
        ++i;
      value = s.substr(start, i - start);
    }
    // Compared only after the value has been consumed, so that text inside another attribute's
    // value, as in title="href=x", is not taken for an attribute.
    if (equals_ignoring_ascii_case(found, name)) return decode_char_refs(value);
  }
}

bool link_target_allowed(std::string_view target) {
  std::string kept;
  // Builds a lowered copy without white space and controls, and the scheme is read from that copy:
  // "Mail", a tab, then "To:a" is kept as "mailto:a" and allowed.
  for (std::size_t i = 0; i < target.size() && kept.size() < kSchemeReach;) {
    const base::Utf8Char c = html_char_at(target, i);
    const char32_t cp = c.code_point;
    if (!is_unicode_white_space(cp) && cp >= 0x21 && !(cp >= 0x7F && cp <= 0x9F)) {
      if (cp < 0x80) {
        kept.push_back(ascii_lower(static_cast<char>(cp)));
      } else {
        // Only ASCII can be a scheme: any other kept character stands for
        // itself as one.
        kept.push_back('\x80');
      }
    }
    i += c.length;
  }
  // A target of nothing but white space and controls is refused, as is an empty one.
  if (kept.empty()) return false;
  std::size_t scheme_end = 0;
  while (scheme_end < kept.size() && is_scheme_char(kept[scheme_end]))
    ++scheme_end;
  // Without a colon right after the leading scheme characters the target is relative: "/page:1"
  // stops at "/". By the same test "localhost:80" has the scheme "localhost" and is refused, and
  // ":x" has an empty one.
  if (scheme_end == kept.size() || kept[scheme_end] != ':') return true;
  const std::string_view scheme = std::string_view(kept).substr(0, scheme_end);
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

void read_inline_style(std::string_view css, std::vector<StyleKind>& on,
                       std::vector<StyleKind>& off) {
  std::size_t start = 0;
  // The bound includes the size so that start, set to end + 1, ends the loop only after the last
  // piece. A trailing ";" gives one empty piece, which has no colon and is skipped.
  while (start <= css.size()) {
    std::size_t end = css.find(';', start);
    if (end == std::string_view::npos) end = css.size();
    const std::string_view piece = css.substr(start, end - start);
    // Moved on before the checks below, since their `continue` would otherwise repeat the same
    // piece.
    start = end + 1;
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view property = trim_white_space(piece.substr(0, colon));
    const std::vector<std::string_view> words = words_of(piece.substr(colon + 1));
    // Protects the reads of words[0] below.
    if (words.empty()) continue;
    if (equals_ignoring_ascii_case(property, "font-weight")) {
      read_font_weight(words[0], on, off);
    } else if (equals_ignoring_ascii_case(property, "font-style")) {
      if (equals_ignoring_ascii_case(words[0], "italic") ||
          equals_ignoring_ascii_case(words[0], "oblique"))
        on.push_back(StyleKind::Italic);
      else if (equals_ignoring_ascii_case(words[0], "normal"))
        off.push_back(StyleKind::Italic);
    } else if (equals_ignoring_ascii_case(property, "text-decoration") ||
               equals_ignoring_ascii_case(property, "text-decoration-line")) {
      read_text_decoration(words, on, off);
    }
  }
}

// Unescaped runs are appended in one go. Bytes can be tested singly because the four characters
// are ASCII and cannot occur inside a longer UTF-8 sequence. Apostrophes pass unchanged, so an
// attribute value written this way needs double quotation marks around it.
void escape_html_text(std::string_view text, std::string& out) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view escaped;
    switch (text[i]) {
      case '&':
        escaped = "&amp;";
        break;
      case '<':
        escaped = "&lt;";
        break;
      case '>':
        escaped = "&gt;";
        break;
      case '"':
        escaped = "&quot;";
        break;
      default:
        // Goes on to the next byte of the loop, leaving the run open.
        continue;
    }
    out.append(text.substr(copied, i - copied));
    out += escaped;
    copied = i + 1;
  }
  out.append(text.substr(copied));
}

}  // namespace tarn
