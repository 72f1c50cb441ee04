/*
 * Cuts HTML out of raw clipboard bytes, and filters pasted markup through fixed lists of tags,
 * attributes, URL schemes and CSS tokens. extract_html_fragment and sanitize_pasted_html are
 * separate entry points, and neither calls the other. The sanitizer is one forward scan: text is
 * copied, a start tag goes through parse_tag, which drops the attributes keeps_attribute refuses,
 * and write_start_tag writes it anew. The URL and CSS checks work on normalised copies, while the
 * values written come from the source text.
 */
#include "tarn/clipboard/html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "base/utf8.h"

namespace tarn::clipboard_html {
namespace {

constexpr std::string_view kWhite = "\t\n\f\r ";

bool is_white(char c) {
  return kWhite.find(c) != std::string_view::npos;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '-' || c == ':' || c == '_';
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = lower(c);
  return out;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

// Also trims vertical tabs, which is_white does not count, so inside a tag a vertical tab is part
// of a name or value.
std::string_view trim_white(std::string_view text) {
  while (!text.empty() && (is_white(text.front()) || text.front() == '\v'))
    text.remove_prefix(1);
  while (!text.empty() && (is_white(text.back()) || text.back() == '\v'))
    text.remove_suffix(1);
  return text;
}

// Removed together with everything up to their end tag. The lookup compares exactly, so names here
// must be lowercase. Style is listed too, but sanitize_pasted_html writes it back when its CSS
// passes.
constexpr std::array<std::string_view, 15> kRemovedWithContent = {
    "svg",    "xml",     "math",     "style",    "script",   "iframe",   "object",     "applet",
    "portal", "noembed", "noscript", "noframes", "template", "frameset", "fencedframe"};
// Only the tags are dropped here and the text between them stays: a title element with the text Hi
// leaves Hi.
constexpr std::array<std::string_view, 12> kTagRemoved = {
    "xmp",   "base",  "link",  "meta",     "form",    "embed",
    "frame", "param", "title", "textarea", "listing", "plaintext"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

struct NamedRef {
  std::string_view name;
  char value;
};
// Names are compared lowercased and whole. nbsp becomes a plain space, which
// strip_space_and_controls then removes like any other.
constexpr std::array<NamedRef, 24> kNamedRefs = {{
    {"lt", '<'},       {"nvlt", '<'},   {"gt", '>'},     {"nvgt", '>'},   {"tab", '\t'},
    {"newline", '\n'}, {"sol", '/'},    {"bsol", '\\'},  {"amp", '&'},    {"num", '#'},
    {"lpar", '('},     {"rpar", ')'},   {"quot", '"'},   {"apos", '\''},  {"nbsp", ' '},
    {"semi", ';'},     {"plus", '+'},   {"colon", ':'},  {"grave", '`'},  {"comma", ','},
    {"period", '.'},   {"commat", '@'}, {"equals", '='}, {"dollar", '$'},
}};

// Searched for in lowercased text without spaces, so entries must have neither capitals nor
// spaces. The backslash refuses CSS escapes, which could spell another token differently.
constexpr std::array<std::string_view, 12> kBlockedCss = {
    "expression(", "javascript:", "vbscript:",    "data:", "@import", "url(",
    "image-set(",  "behavior:",   "-moz-binding", "</",    "\\",      "<"};

constexpr std::array<std::string_view, 15> kUrlAttributes = {
    "xlink:href", "background", "poster",   "cite", "longdesc", "lowsrc",  "dynsrc", "data",
    "codebase",   "ping",       "manifest", "icon", "profile",  "classid", "archive"};

bool is_space_or_control(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// A numeric reference's value, none when the digits do not start the run.
std::optional<std::pair<char32_t, std::size_t>> numeric_ref(std::string_view run) {
  // run starts at the # sign, so the digits begin at index 1, or at 2 after an x. For "#x41z" the
  // value is 65 and the returned length 4, which leaves z to the caller as text.
  const bool hex = run.size() >= 2 && (run[1] == 'x' || run[1] == 'X');
  const std::size_t first = hex ? 2 : 1;
  std::size_t end = first;
  const auto digit = [&](char c) {
    return hex ? (is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f')) : is_digit(c);
  };
  while (end < run.size() && digit(run[end]))
    ++end;
  if (end == first) return std::nullopt;
  std::uint64_t value = 0;
  bool overflow = false;
  for (std::size_t i = first; i < end; ++i) {
    const char c = lower(run[i]);
    const std::uint64_t d = is_digit(c) ? static_cast<std::uint64_t>(c - '0')
                                        : static_cast<std::uint64_t>(c - 'a' + 10);
    value = value * (hex ? 16 : 10) + d;
    // Pins the value just above 32 bits, so a long run of digits cannot wrap round 64 bits and
    // come back as a small code point.
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value = 0xFFFFFFFFull + 1;
    }
  }
  char32_t ch = static_cast<char32_t>(value);
  if (overflow || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    ch = base::kReplacementCharacter;
  return std::pair{ch, end};
}

// The attribute rules, by lowercased name and value.
bool keeps_attribute(const TagAttribute& a) {
  const std::string_view name = a.name;
  const std::string_view value = a.value ? std::string_view(*a.value) : std::string_view();
  // Names are written back without escaping, so a character outside this set, such as a quote,
  // costs the whole attribute.
  for (const char c : name)
    if (!(is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == ':' || c == '_'))
      return false;
  if (name.size() >= 2 && name.starts_with("on")) return false;
  if (name == "http-equiv" || name == "formaction" || name == "srcdoc" || name == "action")
    return false;
  // Tested as written and again decoded, since a browser decodes an attribute before it reads the
  // CSS: "&#117;rl(" shows no token until it becomes "url(".
  if (name == "style") return css_is_safe(value) && css_is_safe(decode_char_refs(value));
  if (name == "href") return is_safe_url(value, false);
  if (name == "src") return is_safe_url(value, true);
  if (name == "srcset") {
    // Decoded before splitting, because an encoded comma or space would move the borders between
    // candidates.
    const std::string decoded = decode_char_refs(value);
    std::string_view rest = trim_white(decoded);
    for (;;) {
      while (!rest.empty() && is_white(rest.front()))
        rest.remove_prefix(1);
      if (rest.empty()) return true;
      std::size_t end = 0;
      // A data URL has a comma of its own, which must not end the candidate:
      // "data:image/png;base64,AAAA 2x, b.png" gives "data:image/png;base64,AAAA" and then
      // "b.png".
      if (starts_with_nocase(rest, "data:")) {
        const std::size_t comma = rest.find(',');
        end = comma == std::string_view::npos ? rest.size() : comma + 1;
      }
      while (end < rest.size() && !is_white(rest[end]) && rest[end] != ',')
        ++end;
      if (!is_safe_url(rest.substr(0, end), true)) return false;
      // Jumps over the size descriptor. Each round removes at least the comma, so an empty
      // candidate cannot stall the loop.
      const std::size_t next = rest.find(',', end);
      if (next == std::string_view::npos) return true;
      rest.remove_prefix(next + 1);
    }
  }
  if (among(kUrlAttributes, name)) return is_safe_url(value, false);
  return true;
}

// The end tag of a removed element: where it begins and where it ends
// (past its ">"), searching from `from`; none when it is missing.
struct EndTag {
  std::size_t begin = 0;
  std::size_t end = 0;
};
std::optional<EndTag> skip_end_tag(std::string_view text, std::size_t from, std::string_view name) {
  std::size_t at = from;
  while ((at = text.find("</", at)) != std::string_view::npos) {
    const std::size_t after = at + 2 + name.size();
    // The next character must not continue the name, so an end tag for "styles" does not end a
    // style element. An end tag without its > reaches to the end of the text.
    if (after <= text.size() && starts_with_nocase(text.substr(at + 2), name) &&
        (after == text.size() || !is_name_char(text[after]))) {
      const std::size_t close = text.find('>', after);
      return EndTag{at, close == std::string_view::npos ? text.size() : close + 1};
    }
    at += 2;
  }
  return std::nullopt;
}

// Text in UTF-16 with a byte-order mark, as some programs put HTML.
std::optional<std::string> from_utf16(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  const bool le = b0 == 0xFF && b1 == 0xFE;
  const bool be = b0 == 0xFE && b1 == 0xFF;
  if (!le && !be) return std::nullopt;
  std::u16string units;
  // Stops at a zero unit and ignores an odd last byte. In little-endian order the bytes 3C 00 give
  // 0x003C, the < sign.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[i + (le ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[i + (le ? 1 : 0)]);
    const auto unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return base::utf16_to_utf8(units);
}

// from_chars takes a minus sign but no plus, so the plus is cut first and negatives are refused
// afterwards. "0000000105" gives 105; "-1", "12x" and an empty text give none.
std::optional<std::int64_t> header_value(std::string_view text) {
  text = trim_white(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Offsets count bytes from the start of the text, header included. One that points into the header
// is refused, as is an empty range or one that splits a character.
std::optional<std::string> slice(std::string_view text, std::optional<std::int64_t> start,
                                 std::optional<std::int64_t> end, std::size_t header) {
  if (!start || !end) return std::nullopt;
  const auto s = static_cast<std::uint64_t>(*start);
  const auto e = static_cast<std::uint64_t>(*end);
  if (s < header || s > e || e > text.size() || s == e) return std::nullopt;
  if (!base::is_utf8_boundary(text, s) || !base::is_utf8_boundary(text, e)) return std::nullopt;
  return std::string(text.substr(s, e - s));
}

}  // namespace

std::string strip_nul(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\0') out.push_back(c);
  return out;
}

// Goes by whole characters, since some of those removed, such as U+00A0, take several bytes.
std::string strip_space_and_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char ch = base::decode_utf8(text, i);
    if (!is_space_or_control(ch.code_point)) out.append(text.substr(i, ch.length));
    i += ch.length;
  }
  return out;
}

// Makes a single pass and does not read its output again, so "&amp;lt;" gives "&lt;". An unknown
// reference stays as text, and the closing semicolon is optional.
std::string decode_char_refs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    std::size_t end = amp + 1;
    // Takes the longest run, and a name must match all of it: "&lt=" is decoded, "&ltx" is left
    // alone.
    while (end < text.size() && (text[end] == '#' || is_digit(text[end]) || is_letter(text[end])))
      ++end;
    const std::string_view run = text.substr(amp + 1, end - amp - 1);
    std::optional<std::size_t> after;
    if (!run.empty() && run[0] == '#') {
      if (const auto ref = numeric_ref(run)) {
        base::append_utf8(out, ref->first);
        // Resumes right after the digits, since the run may also hold letters that follow the
        // number.
        after = amp + 1 + ref->second;
      }
    } else if (!run.empty()) {
      const std::string name = lowered(run);
      for (const NamedRef& ref : kNamedRefs) {
        if (ref.name != name) continue;
        out.push_back(ref.value);
        after = end;
        break;
      }
    }
    if (!after) {
      out.push_back('&');
      i = amp + 1;
      continue;
    }
    i = *after;
    if (i < text.size() && text[i] == ';') ++i;
  }
  return out;
}

bool is_safe_url(std::string_view url, bool allow_data_images) {
  // Decoding comes before the removal of spaces, so that encoded ones go too: "java&#10;script:x"
  // becomes "javascript:x".
  const std::string u = lowered(strip_space_and_controls(decode_char_refs(url)));
  if (u.empty()) return true;
  const std::size_t colon = u.find(':');
  // A colon ends a scheme only when it stands before the first of these. In "a/b:c" the slash is
  // at 1 and the colon at 3, so it is a relative path.
  const std::size_t stop = u.find_first_of("/?#&");
  if (colon != std::string::npos && (stop == std::string::npos || stop > colon)) {
    const std::string_view scheme = std::string_view(u).substr(0, colon);
    if (colon == 0) return false;
    if (scheme == "tel" || scheme == "cid" || scheme == "http" || scheme == "https" ||
        scheme == "mailto")
      return true;
    if (scheme != "data" || !allow_data_images) return false;
    for (const std::string_view kind : {"png", "jpeg", "jpg", "gif", "webp"}) {
      const std::string prefix = "data:image/" + std::string(kind);
      // The kind must be followed by ; or a comma, so "data:image/pngx" does not pass as png.
      if (u.size() > prefix.size() && u.starts_with(prefix) &&
          (u[prefix.size()] == ';' || u[prefix.size()] == ','))
        return true;
    }
    return false;
  }
  // Two leading slashes name another host without giving a scheme.
  if (u.starts_with("//") || u.starts_with("\\\\")) return false;
  // An & left before the colon may start a reference that decode_char_refs does not know but a
  // browser does, and so hide part of a scheme.
  const std::string_view before = std::string_view(u).substr(0, colon);
  return before.find('&') == std::string_view::npos;
}

bool has_no_blocked_css_token(std::string_view css) {
  // With the spaces gone, "url (" is found as "url(".
  const std::string s = lowered(strip_space_and_controls(css));
  return std::none_of(kBlockedCss.begin(), kBlockedCss.end(),
                      [&](std::string_view token) { return s.find(token) != std::string::npos; });
}

// Checks the text with its comments and again without them. A comment in the middle of
// "expression(" hides the token until it is taken out. An unclosed comment fails at once.
bool css_is_safe(std::string_view css) {
  std::string without;
  without.reserve(css.size());
  std::size_t i = 0;
  for (;;) {
    const std::size_t open = css.find("/*", i);
    if (open == std::string_view::npos) {
      without.append(css.substr(i));
      break;
    }
    without.append(css.substr(i, open - i));
    // Starts past the opening pair, so that its star cannot serve the closing pair as well.
    const std::size_t close = css.find("*/", open + 2);
    if (close == std::string_view::npos) return false;
    i = close + 2;
  }
  return has_no_blocked_css_token(css) && has_no_blocked_css_token(without);
}

// text starts at the tag's name, and consumed counts from there. None means that the text ran out
// before the closing >. Names are lowercased here, which the list lookups and keeps_attribute rely
// on.
std::optional<ParsedTag> parse_tag(std::string_view text) {
  ParsedTag tag;
  std::size_t i = 0;
  while (i < text.size() && is_name_char(text[i]))
    ++i;
  tag.name = lowered(text.substr(0, i));
  for (;;) {
    bool slash = false;
    while (i < text.size() && (is_white(text[i]) || text[i] == '/')) {
      // The last character of the run decides, so only a slash directly before > makes the tag
      // self-closing.
      slash = text[i] == '/';
      ++i;
    }
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '>') {
      tag.self_closing = slash;
      tag.consumed = i + 1;
      return tag;
    }
    const std::size_t name_start = i;
    // Takes the first character whatever it is, even =, so that each round moves forward.
    ++i;
    while (i < text.size() && !is_white(text[i]) && text[i] != '/' && text[i] != '=' &&
           text[i] != '>')
      ++i;
    TagAttribute attribute{lowered(text.substr(name_start, i - name_start)), std::nullopt};
    // j looks ahead for =, while i stays at the end of the name until a value is found. In "a b=1"
    // the a gets no value and b is read next.
    std::size_t j = i;
    while (j < text.size() && is_white(text[j]))
      ++j;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && is_white(text[j]))
        ++j;
      if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
        const std::size_t close = text.find(text[j], j + 1);
        if (close == std::string_view::npos) return std::nullopt;
        attribute.value = std::string(text.substr(j + 1, close - j - 1));
        i = close + 1;
      } else {
        const std::size_t start = j;
        // Only white space or > ends an unquoted value, so in "href=x/>" the slash belongs to the
        // value and the tag is not self-closing.
        while (j < text.size() && !is_white(text[j]) && text[j] != '>')
          ++j;
        attribute.value = std::string(text.substr(start, j - start));
        i = j;
      }
    }
    // A refused attribute has been read to its end by now, so its value is not taken for further
    // attributes.
    if (keeps_attribute(attribute)) tag.attributes.push_back(std::move(attribute));
  }
}

void write_start_tag(const ParsedTag& tag, std::string& out) {
  out += '<';
  out += tag.name;
  for (const TagAttribute& a : tag.attributes) {
    out += ' ';
    out += a.name;
    if (!a.value) continue;
    out += "=\"";
    // Values are still undecoded, so & stays as it is; escaping it would encode references twice.
    // A value that stood in single quotes can hold a double quote, which would end the new quoting
    // early.
    for (const char c : *a.value) {
      if (c == '"')
        out += "&quot;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else
        out += c;
    }
    out += '"';
  }
  if (tag.self_closing) out += " /";
  out += '>';
}

std::string sanitize_pasted_html(std::string_view html) {
  if (html.size() > kHtmlLimit) {
    // Backs up to the start of a character, so that the cut leaves no partial one.
    std::size_t cut = kHtmlLimit;
    while (cut > 0 && !base::is_utf8_boundary(html, cut))
      --cut;
    html = html.substr(0, cut);
  }
  // Zero bytes go before any matching, because one inside a name such as script would keep it from
  // matching the lists.
  const std::string clean = strip_nul(html);
  const std::string_view in = clean;
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  // Each branch moves i past the construct at lt or returns. A construct without an end finishes
  // the output there, so what follows is dropped and not copied as text.
  for (;;) {
    const std::size_t lt = in.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(in.substr(i));
      return out;
    }
    out.append(in.substr(i, lt - i));
    const std::string_view rest = in.substr(lt);
    if (rest.starts_with("<!--")) {
      if (rest.size() == 4) return out;
      // HTML closes a comment at once in this form and the next; looking for a later end would
      // swallow text that a browser shows.
      if (rest.starts_with("<!-->")) {
        i = lt + 5;
        continue;
      }
      if (rest.starts_with("<!--->")) {
        i = lt + 6;
        continue;
      }
      const std::size_t a = rest.find("-->", 4);
      const std::size_t b = rest.find("--!>", 4);
      if (a == std::string_view::npos && b == std::string_view::npos) return out;
      // npos is the largest value, so an end that was not found loses the comparison.
      i = lt + (a < b ? a + 3 : b + 4);
      continue;
    }
    if (starts_with_nocase(rest, "<![cdata[")) {
      const std::size_t close = rest.find("]]>", 9);
      if (close == std::string_view::npos) return out;
      i = lt + close + 3;
      continue;
    }
    // Must come before the branches below, which read rest[1].
    if (rest.size() == 1) {
      out += "&lt;";
      return out;
    }
    if (rest[1] == '!' || rest[1] == '?') {
      const std::size_t close = rest.find('>', 2);
      if (close == std::string_view::npos) return out;
      i = lt + close + 1;
      continue;
    }
    if (is_letter(rest[1])) {
      const std::optional<ParsedTag> tag = parse_tag(rest.substr(1));
      if (!tag) return out;
      const std::size_t after = lt + 1 + tag->consumed;
      if (among(kRemovedWithContent, tag->name)) {
        // The content is skipped as raw text up to the first end tag of the same name; without
        // one, the rest of the input is dropped.
        const std::optional<EndTag> end = skip_end_tag(in, after, tag->name);
        if (!end) return out;
        if (tag->name == "style" && !tag->self_closing) {
          const std::string_view css = in.substr(after, end->begin - after);
          // The CSS is written unchanged. As css_is_safe refuses <, it cannot hold an end tag of
          // its own.
          if (css_is_safe(css) && css_is_safe(decode_char_refs(css))) {
            write_start_tag(*tag, out);
            out.append(css);
            out += "</style>";
          }
        }
        i = end->end;
        continue;
      }
      if (!among(kTagRemoved, tag->name)) write_start_tag(*tag, out);
      i = after;
      continue;
    }
    if (rest[1] == '/' && rest.size() > 2 && is_letter(rest[2])) {
      const std::optional<ParsedTag> tag = parse_tag(rest.substr(2));
      if (!tag) return out;
      // The end tag of a removed element can still turn up alone, for example after nested ones.
      // Attributes on end tags are parsed only to find the > and are not written.
      if (!among(kRemovedWithContent, tag->name) && !among(kTagRemoved, tag->name)) {
        out += "</";
        out += tag->name;
        out += '>';
      }
      i = lt + 2 + tag->consumed;
      continue;
    }
    // HTML reads an end tag that does not begin with a letter as a comment, so it goes up to its
    // >.
    if (rest[1] == '/') {
      const std::size_t close = rest.find('>', 2);
      if (close == std::string_view::npos) return out;
      i = lt + close + 1;
      continue;
    }
    // This < opens nothing, as in "a < b", and is escaped so that it stays text whatever follows
    // it.
    out += "&lt;";
    i = lt + 1;
  }
}

// Tries the fragment offsets, then the marker comments, then the offsets of the whole HTML, and
// last all text after the header, trimmed. Gives none for invalid UTF-8 or when nothing is left.
std::optional<std::string> extract_html_fragment(std::string_view bytes) {
  std::optional<std::string> wide = from_utf16(bytes);
  // bytes now points into wide, which therefore has to live as long as the views taken below.
  if (wide) bytes = *wide;
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (bytes.empty()) return std::nullopt;
  bytes = bytes.substr(0, std::min(bytes.size(), kHtmlLimit));
  if (!base::is_valid_utf8(bytes)) return std::nullopt;
  const std::string_view text = bytes;

  std::optional<std::int64_t> start_html, end_html, start_fragment, end_fragment;
  std::size_t header = 0;
  while (header < text.size()) {
    const std::size_t lf = text.find('\n', header);
    const std::size_t line_end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(header, line_end - header);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    // The first line that is empty, starts with < or has no colon ends the header. It stays part
    // of the body, since header moves only past accepted lines.
    if (line.empty() || line.front() == '<' || colon == std::string_view::npos) break;
    const std::string_view key = trim_white(line.substr(0, colon));
    const std::optional<std::int64_t> value = header_value(line.substr(colon + 1));
    // An unusable number leaves its offset empty, so "StartHTML:-1" makes the later slice give
    // none. Other keys are passed over, and a repeated key replaces the earlier value.
    if (key == "StartHTML") start_html = value;
    if (key == "EndHTML") end_html = value;
    if (key == "StartFragment") start_fragment = value;
    if (key == "EndFragment") end_fragment = value;
    header = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  if (auto fragment = slice(text, start_fragment, end_fragment, header)) return fragment;
  constexpr std::string_view kStart = "<!--StartFragment-->";
  constexpr std::string_view kEnd = "<!--EndFragment-->";
  if (const std::size_t s = text.find(kStart); s != std::string_view::npos) {
    const std::size_t e = text.find(kEnd, s + kStart.size());
    if (e != std::string_view::npos)
      return std::string(text.substr(s + kStart.size(), e - s - kStart.size()));
  }
  if (auto whole = slice(text, start_html, end_html, header)) return whole;
  const std::string_view body = trim_white(text.substr(header));
  if (body.empty()) return std::nullopt;
  return std::string(body);
}

}  // namespace tarn::clipboard_html
