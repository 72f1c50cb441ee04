/*
 * Parses comma-separated font feature and variation settings into tag and value lists, and
 * compares resolved styles. Both parsers share one splitter, which checks the quoted tag and hands
 * the trimmed value to a callback that decides whether to keep it; a malformed entry is dropped
 * and the rest still read. Full style equality builds on the narrower shaping comparison.
 */
#include "platform/textlayout/style.h"

#include <cctype>
#include <charconv>

namespace textlayout {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

// One entry: a quoted four-letter tag and an optional value.
template <class F>
void for_each_setting(std::string_view text, F&& visit) {
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view entry = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // Two matching quotes around four characters make six the shortest entry, so the size test
    // must come before entry[5] is read.
    if (entry.size() < 6 || (entry[0] != '"' && entry[0] != '\'') || entry[5] != entry[0]) continue;
    uint32_t tag = 0;
    bool printable = true;
    for (int i = 1; i <= 4; ++i) {
      auto c = static_cast<unsigned char>(entry[i]);
      printable = printable && c >= 0x20 && c <= 0x7E;
      // The first character ends in the highest byte: "wght" becomes 0x77676874.
      tag = (tag << 8) | c;
    }
    if (printable) visit(tag, trim(entry.substr(6)));
  }
}

}  // namespace

std::vector<FontFeature> parse_feature_settings(std::string_view text) {
  std::vector<FontFeature> out;
  for_each_setting(text, [&](uint32_t tag, std::string_view value) {
    if (value.empty() || value == "on") return out.push_back({tag, 1});
    if (value == "off") return out.push_back({tag, 0});
    int parsed = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // The end check refuses leftovers such as "1x"; the range check keeps the 16-bit cast from
    // wrapping 65536 to 0.
    if (ec == std::errc() && end == value.data() + value.size() && parsed >= 0 &&
        parsed <= 0xFFFF) {
      out.push_back({tag, static_cast<uint16_t>(parsed)});
    }
  });
  return out;
}

std::vector<FontVariation> parse_variation_settings(std::string_view text) {
  std::vector<FontVariation> out;
  for_each_setting(text, [&](uint32_t tag, std::string_view value) {
    float parsed = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // A bare tag is dropped here, whereas a feature without a value counts as 1.
    if (!value.empty() && ec == std::errc() && end == value.data() + value.size())
      out.push_back({tag, parsed});
  });
  return out;
}

bool ResolvedStyle::same_shaping(const ResolvedStyle& o) const {
  // Equal pointers settle it at once; otherwise contents are compared, and null matches only null.
  bool same_families =
      families == o.families || (families && o.families && *families == *o.families);
  return same_families && locale == o.locale && font_size == o.font_size && weight == o.weight &&
         style == o.style && features == o.features && variations == o.variations &&
         letter_spacing == o.letter_spacing && word_spacing == o.word_spacing;
}

bool ResolvedStyle::operator==(const ResolvedStyle& o) const {
  return same_shaping(o) && line_height == o.line_height && brush == o.brush && wrap == o.wrap;
}

}  // namespace textlayout
