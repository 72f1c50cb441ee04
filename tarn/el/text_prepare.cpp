/*
 * Turns a built text record into what the text engine lays out, and derives the key that
 * identifies that layout. A secret is replaced by bullets, other text has its runs split and its
 * case mapped, and the key is hashed last from the resulting text, runs, style, inline items and
 * direction. Masking and preparing both clear key_valid, so a key has to be computed after them.
 */
#include "tarn/el/text_prepare.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <bit>

#include "base/utf8.h"
#include "tarn-edit/secret.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/layout/direction.h"
#include "tarn/el/side_record.h"

namespace tarn {

namespace {

constexpr std::string_view kBullet = "\u2022";
constexpr int kSecureBullets = 12;

// ICU's full case mapping of one code point in the root locale; the code
// point itself when ICU cannot map it.
std::string map_case(char32_t c, CaseTransform transform) {
  std::u16string source;
  base::append_utf16(source, c);
  std::array<char16_t, 8> mapped{};
  UErrorCode status = U_ZERO_ERROR;
  auto* dest = reinterpret_cast<UChar*>(mapped.data());
  auto* src = reinterpret_cast<const UChar*>(source.data());
  auto size = static_cast<int32_t>(source.size());
  int32_t length = transform == CaseTransform::Lower
                       ? u_strToLower(dest, mapped.size(), src, size, "", &status)
                       : u_strToUpper(dest, mapped.size(), src, size, "", &status);
  std::string out;
  // ICU reports the length it needs even when that exceeds the buffer, so a result that did not
  // fit gives way to the original code point. An upper-cased "ß" becomes "SS", two of the eight
  // units.
  if (U_FAILURE(status) || length > static_cast<int32_t>(mapped.size())) {
    base::append_utf8(out, c);
    return out;
  }
  return base::utf16_to_utf8(std::u16string_view(mapped.data(), static_cast<std::size_t>(length)));
}

// Maps one character at a time and records where each begins in both texts, then adds a closing
// pair for the two ends, so pairs is never empty. Upper-casing the three-byte ligature "ﬁ"
// followed by "x" gives "FIX" and the pairs 0-0, 3-2 and 4-3.
CaseMap transform_case(std::string source, CaseTransform transform, std::string& out) {
  CaseMap map;
  out.clear();
  out.reserve(source.size());
  for (std::size_t i = 0; i < source.size();) {
    base::Utf8Char c = base::decode_utf8(source, i);
    map.pairs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(out.size())});
    if (c.valid) {
      out += map_case(c.code_point, transform);
    } else {
      out.append(source, i, c.length);
    }
    i += c.length;
  }
  map.pairs.push_back(
      {static_cast<std::uint32_t>(source.size()), static_cast<std::uint32_t>(out.size())});
  map.source = std::move(source);
  return map;
}

// Widens a range to whole characters: the start goes to the last pair at or before it, the end to
// the first pair at or after it. With the pairs 0-0, 3-2 and 4-3, the range 1 to 2 becomes 0 to 2.
// Offsets past the end land on the closing pair.
void map_range(const CaseMap& map, std::uint32_t& start, std::uint32_t& end) {
  const auto& pairs = map.pairs;
  auto after_start =
      std::upper_bound(pairs.begin(), pairs.end(), start,
                       [](std::uint32_t v, const CaseMap::Pair& p) { return v < p.source; });
  std::uint32_t new_start =
      after_start == pairs.begin() ? pairs.front().mapped : std::prev(after_start)->mapped;
  auto at_end =
      std::lower_bound(pairs.begin(), pairs.end(), end,
                       [](const CaseMap::Pair& p, std::uint32_t v) { return p.source < v; });
  end = at_end == pairs.end() ? pairs.back().mapped : at_end->mapped;
  start = new_start;
}

// Needs extras to be present. Only edges strictly inside a run cut it: a run 0 to 10 with spans 3
// to 6 and 6 to 12 yields 0 to 3, 3 to 6 and 6 to 10. The pieces inherit the run's other fields.
void split_runs_at_style_spans(TextSpec& spec) {
  const std::vector<StyleSpan>& spans = (*spec.extras)->style_spans;
  std::vector<TextSpan> split;
  split.reserve(spec.runs.size());
  std::vector<std::uint32_t> cuts;
  for (const TextSpan& run : spec.runs) {
    cuts.clear();
    for (const StyleSpan& s : spans) {
      for (std::uint32_t edge : {s.start, s.end}) {
        if (edge > run.start && edge < run.end) cuts.push_back(edge);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::uint32_t from = run.start;
    for (std::uint32_t cut : cuts) {
      TextSpan piece = run;
      piece.start = from;
      piece.end = cut;
      split.push_back(piece);
      from = cut;
    }
    TextSpan last = run;
    last.start = from;
    split.push_back(last);
  }
  spec.runs = std::move(split);
}

// An explicit direction wins; otherwise the first strong character decides, and text without one
// falls back to the rtl flag.
bool right_to_left(const TextSpec& spec) {
  if (spec.direction == DirectionSource::Explicit) return spec.rtl == 1;
  switch (first_strong_direction(spec.text, false)) {
    case StrongDirection::RightToLeft:
      return true;
    case StrongDirection::LeftToRight:
      return false;
    case StrongDirection::None:
      break;
  }
  return spec.rtl == 1;
}

// The style part of the last key a thread made, with the shaping style's
// fields and the scale it was made from: a view's texts come in a few
// styles, most after one of their own, and the part is hashed again only
// when the style changes.
struct KeptStyleKey {
  FamilyKind family = FamilyKind::Primary;
  std::uint32_t size = 0;
  std::uint32_t weight = 0;
  std::uint8_t italic = 0;
  std::uint32_t scale = 0;
  std::uint64_t key = 0;
  bool held = false;
};
thread_local KeptStyleKey kept_style_key;

// Compared as the key's hash reads them, bit for bit.
std::uint64_t shaping_style_key(const TextSpec& spec, float scale) {
  KeptStyleKey& kept = kept_style_key;
  const FamilyKind family = shaping_family(spec);
  const auto size = std::bit_cast<std::uint32_t>(spec.style.size);
  const auto weight = std::bit_cast<std::uint32_t>(spec.style.weight);
  const std::uint8_t italic = spec.italic != 0 ? 1 : 0;
  const auto bits = std::bit_cast<std::uint32_t>(scale);
  // A field that shaping_style comes to set must join this comparison and the kept record, or the
  // key of a different style would be returned.
  if (!kept.held || kept.family != family || kept.size != size || kept.weight != weight ||
      kept.italic != italic || kept.scale != bits)
    kept = {family, size, weight, italic, bits, hash_style_key(shaping_style(spec), scale), true};
  return kept.key;
}

}  // namespace

TextExtras& extras_mut(TextSpec& spec) {
  return make_writable(spec.extras);
}

void mask_secure_text(TextSpec& spec) {
  std::string shown;
  // Decided before the wipe, while it is still known whether there was any text.
  if (!spec.text.empty()) {
    for (int i = 0; i < kSecureBullets; ++i)
      shown += kBullet;
  }
  // Wiped before the assignment, which could otherwise release the buffer with the secret still in
  // it.
  wipe_secret_buffer(spec.text);
  spec.text = std::move(shown);
  if (spec.case_map) {
    wipe_secret_buffer(spec.case_map->source);
    spec.case_map.reset();
  }
  spec.case_transform = CaseTransform::None;
  spec.runs.clear();
  if (spec.extras) {
    TextExtras& x = extras_mut(spec);
    x.links.clear();
    x.style_spans.clear();
    x.strike_spans.clear();
    x.extras_bytes.clear();
    x.extras_words.clear();
    x.inline_spans.clear();
    x.hidden.clear();
  }
  spec.wrap = 0;
  spec.layout_option = 0;
  spec.line_option = 0;
  spec.key_valid = 0;
}

// Meant to run once on the source text: a second pass would take the mapped text for the source
// and lose the original in case_map. Splitting comes first, so the new edges of the pieces go
// through the same pairs as the other ranges.
void prepare_text_runs(TextSpec& spec) {
  spec.key_valid = 0;
  if (spec.secure) {
    spec.case_transform = CaseTransform::None;
    return;
  }
  if (spec.extras && !(*spec.extras)->style_spans.empty()) split_runs_at_style_spans(spec);
  if (spec.case_transform == CaseTransform::None) return;
  std::string mapped;
  CaseMap map = transform_case(std::move(spec.text), spec.case_transform, mapped);
  spec.text = std::move(mapped);
  spec.case_map = std::move(map);
  for_each_text_range(spec, false, [&](std::uint32_t& start, std::uint32_t& end) {
    map_range(*spec.case_map, start, end);
  });
}

// The range test precedes the cast, so an unknown number gives Primary, as Named does.
FamilyKind shaping_family(const TextSpec& spec) {
  if (spec.style.family <= static_cast<std::uint64_t>(FamilyKind::Monospace) &&
      spec.style.family != static_cast<std::uint64_t>(FamilyKind::Named))
    return static_cast<FamilyKind>(spec.style.family);
  return FamilyKind::Primary;
}

// The base style leaves the line height automatic.
float shaping_line_height(const TextSpec& spec) {
  return automatic_line_height(spec.style.size);
}

TextStyle shaping_style(const TextSpec& spec) {
  TextStyle style;
  style.family_kind = shaping_family(spec);
  style.font_size = spec.style.size;
  style.weight = spec.style.weight;
  style.italic = spec.italic != 0;
  return style;
}

// Keeps the order of the spans; a span without a payload still yields an item, with neither image
// nor box.
std::vector<InlineItem> inline_items_of(const TextSpec& spec) {
  std::vector<InlineItem> items;
  if (!spec.extras) return items;
  for (const InlineSpan& s : (*spec.extras)->inline_spans) {
    InlineItem item{s.start, s.end, std::nullopt, std::nullopt};
    if (s.payload) {
      // An icon keys its box by its record's address, as a picture by its id.
      if (s.payload->image) {
        item.image = s.payload->image->picture.id();
      } else if (s.payload->icon != nullptr) {
        item.image = reinterpret_cast<std::uintptr_t>(s.payload->icon);
      }
      item.box = s.payload->box;
    }
    items.push_back(item);
  }
  return items;
}

std::uint64_t layout_key_for(const TextSpec& spec, float scale) {
  std::uint64_t key = hash_text_layout_key(spec.text, spec.runs, shaping_style_key(spec, scale),
                                           spec.layout_option != 0, inline_items_of(spec));
  // An unspecified direction stays unsalted, while an explicit and a detected direction that agree
  // get the same salt.
  if (spec.direction != DirectionSource::Unspecified)
    key ^= right_to_left(spec) ? kRightToLeftSalt : kLeftToRightSalt;
  return key;
}

// The scale is stored beside the key because a key holds only for the scale it was hashed at; a
// secure text is left without a valid key.
void compute_layout_key(TextSpec& spec, float scale) {
  if (spec.secure) {
    spec.key_valid = 0;
    spec.layout_key = 0;
    return;
  }
  spec.layout_key = layout_key_for(spec, scale);
  spec.key_valid = 1;
  spec.key_scale = scale;
}

}  // namespace tarn
