/*
 * Chooses the font families that stand in for scripts and infers the language of Chinese, Japanese
 * and Korean text. Scripts in the row table are loaded through one sample letter each, while CJK
 * candidates form one list that is ranked again for each script and language key. The ranked lists
 * are written into the font collection. Families are handled by numeric id, and their names serve
 * for ranking and for leaving out the primary and secondary family.
 */
#include "tarn-text/fonts/language.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/ascii.h"
#include "platform/textlayout/unicode.h"
#include "tarn-text/fonts/ranking.h"

namespace tarn {

namespace {

const FallbackPatterns kSimplifiedChinese{
    {"PingFang SC", "Microsoft YaHei", "CJK SC", "Noto Sans SC", "Source Han Sans SC",
     "Hiragino Sans GB"},
    {}};
// Hiragino Sans is also the start of Hiragino Sans GB, a name in the Simplified Chinese list; the
// second list here holds the GB suffix that tells them apart.
const FallbackPatterns kJapanese{
    {"Hiragino Sans", "Hiragino Kaku Gothic", "ヒラギノ角ゴ", "Yu Gothic", "Meiryo", "CJK JP",
     "Noto Sans JP", "Source Han Sans JP"},
    {" GB"}};
const FallbackPatterns kKorean{
    {"SD Gothic", "Malgun", "CJK KR", "Noto Sans KR", " KR", "AppleGothic", "Nanum"}, {}};
const FallbackPatterns kTraditionalChinese{
    {"PingFang TC", "Microsoft JhengHei", "CJK TC", "Noto Sans TC", "Source Han Sans TC"}, {}};
const FallbackPatterns kHongKongChinese{
    {"PingFang HK", "CJK HK", "Noto Sans HK", "Source Han Sans HC", "PingFang TC",
     "Microsoft JhengHei", "CJK TC", "Noto Sans TC"},
    {}};

struct CjkKey {
  std::string_view script;
  std::string_view language;
  const FallbackPatterns* patterns;
};
// An empty language is the entry for the script alone, so Han without a language gets the
// Simplified Chinese patterns.
const CjkKey kCjkKeys[] = {
    {"Hani", "", &kSimplifiedChinese},
    {"Hani", "ja", &kJapanese},
    {"Hani", "ko", &kKorean},
    {"Hani", "zh-TW", &kTraditionalChinese},
    {"Hani", "zh-HK", &kHongKongChinese},
    {"Hani", "zh-MO", &kHongKongChinese},
    {"Hira", "", &kJapanese},
    {"Kana", "", &kJapanese},
    {"Hang", "", &kKorean},
    {"Bopo", "", &kTraditionalChinese},
};

std::optional<uint64_t> whole_family(const textlayout::FontCollection& collection,
                                     std::string_view name) {
  return collection.family_id(name);
}

// names[i] must belong to candidates[i], because ranked_order returns positions that are used to
// index candidates.
void set_ranked_fallbacks(textlayout::FontCollection& collection,
                          std::span<const uint64_t> candidates,
                          std::span<const std::optional<std::string>> names, const CjkKey& key) {
  std::vector<uint64_t> ranked;
  for (size_t index : ranked_order(names, *key.patterns))
    ranked.push_back(candidates[index]);
  collection.set_fallbacks({std::string(key.script), std::string(key.language)}, std::move(ranked));
}

std::string primary_subtag(std::string_view tag) {
  // Without a separator the search gives npos and the whole tag is kept; zh-TW and zh_TW both give
  // zh.
  return std::string(tag.substr(0, tag.find_first_of("-_")));
}

}  // namespace

std::span<const ScriptFallbackRow> script_fallback_rows() {
  // Bit i of FallbackState::requested_scripts stands for row i, so row order matters and 64 rows
  // is the limit. The array is static because the returned span points into it.
  static const ScriptFallbackRow rows[] = {
      {"Hebr", {{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}}, U'\u05D0'},
      {"Arab",
       {{0x0600, 0x06FF}, {0x0750, 0x077F}, {0x0870, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}},
       U'\u0627'},
      {"Deva", {{0x0900, 0x097F}, {0xA8E0, 0xA8FF}}, U'\u0915'},
      {"Beng", {{0x0980, 0x09FF}}, U'\u0995'},
      {"Thai", {{0x0E00, 0x0E7F}}, U'\u0E01'},
  };
  return rows;
}

std::vector<uint64_t> fallback_candidates(const textlayout::FontCollection& collection,
                                          std::span<const uint64_t> ids, std::string_view primary,
                                          std::string_view secondary) {
  std::optional<uint64_t> first = whole_family(collection, primary);
  std::optional<uint64_t> second = whole_family(collection, secondary);
  std::vector<uint64_t> result;
  for (uint64_t id : ids) {
    // An id never equals an empty optional, so a family without an id excludes nothing. With ids
    // 7, 3, 7, 9 and a primary of 3 the result is 7, 9.
    if (id == first || id == second || std::find(result.begin(), result.end(), id) != result.end())
      continue;
    result.push_back(id);
  }
  return result;
}

void add_fallback_candidates(FontState& fonts, const FontFileList& found, std::string_view primary,
                             std::string_view secondary, std::vector<uint64_t>& candidates) {
  std::optional<uint64_t> first = whole_family(fonts.collection, primary);
  std::optional<uint64_t> second = whole_family(fonts.collection, secondary);
  FontFileList fresh;
  for (const auto& path : found) {
    // Files already registered do not use up the 16 places.
    if (fresh.size() < 16 && !fonts.registered_files.contains(path.string())) fresh.push_back(path);
  }
  size_t before = candidates.size();
  for (uint64_t id : register_font_files(fonts, fresh)) {
    if (id == first || id == second ||
        std::find(candidates.begin(), candidates.end(), id) != candidates.end()) {
      continue;
    }
    candidates.push_back(id);
  }
  // Ranking covers the whole list, so it is redone only when the list has grown.
  if (candidates.size() > before) apply_cjk_fallbacks(fonts.collection, candidates);
}

void load_script_fallback(FontState& fonts, const ScriptFallbackRow& row,
                          const std::optional<std::string>& locale) {
  textlayout::FallbackFontRequest request{std::u32string(1, row.letter), locale, true};
  std::vector<uint64_t> ids =
      register_font_files(fonts, textlayout::system_fallback_font_files(request), 16);
  // With no font found, the lists in the collection stay as they were.
  if (ids.empty()) return;
  // Arabic and Hebrew families are also appended for Latin script; the other rows set just their
  // own script.
  if (row.script == "Arab" || row.script == "Hebr")
    fonts.collection.append_fallbacks({"Latn", ""}, ids);
  fonts.collection.set_fallbacks({std::string(row.script), ""}, ids);
}

void apply_cjk_fallbacks(textlayout::FontCollection& collection,
                         std::span<const uint64_t> candidates) {
  std::vector<std::optional<std::string>> names;
  for (uint64_t id : candidates) {
    const textlayout::Family* family = collection.family(id);
    // A missing family still takes a slot, which keeps names in step with candidates.
    names.push_back(family ? std::optional<std::string>(family->name) : std::nullopt);
  }
  for (const CjkKey& key : kCjkKeys)
    set_ranked_fallbacks(collection, candidates, names, key);
}

std::optional<std::string> infer_cjk_language(std::string_view text,
                                              const std::optional<std::string>& style_language) {
  // Every character looked for is from U+1100 up, and only lead bytes from
  // 0xE1 up start those; ASCII, the common case, is told eight bytes at a
  // time.
  if (base::is_ascii(text) || std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0xE1;
      })) {
    return style_language;
  }
  bool han = false;
  uint32_t offset = 0;
  while (offset < text.size()) {
    char32_t c = textlayout::next_code_point(text, offset);
    const char* inferred = nullptr;
    if ((c >= 0x3041 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
        (c >= 0xFF66 && c <= 0xFF9F)) {
      inferred = "ja";
    } else if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
               (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF)) {
      inferred = "ko";
    } else if ((c >= 0x3100 && c <= 0x312F) || (c >= 0x31A0 && c <= 0x31BF)) {
      inferred = "zh-TW";
    }
    // The first kana, Hangul or Bopomofo character settles the language, even after Han, so 漢字かな
    // gives ja. A style language with the same primary subtag is kept, such as zh-HK over an
    // inferred zh-TW.
    if (inferred != nullptr) {
      if (style_language &&
          primary_subtag(*style_language) == std::string_view(inferred).substr(0, 2)) {
        return style_language;
      }
      return std::string(inferred);
    }
    han = han || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
          (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
  }
  // Han alone does not tell the language: a ja, ko or zh tag in the style wins, and anything else,
  // such as en, gives zh-CN.
  if (!han) return style_language;
  if (style_language) {
    std::string primary = primary_subtag(*style_language);
    if (primary == "ja" || primary == "ko" || primary == "zh") return style_language;
  }
  return std::string("zh-CN");
}

bool is_emoji_pictographic(char32_t c) {
  auto cp = static_cast<UChar32>(c);
  // Digits have the Emoji property but not Extended_Pictographic, so they fail. Unassigned code
  // points pass when Unicode has set them aside as pictographic.
  return u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC) &&
         (u_hasBinaryProperty(cp, UCHAR_EMOJI) || u_charType(cp) == U_UNASSIGNED);
}

}  // namespace tarn
