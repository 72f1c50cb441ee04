#include "platform/textlayout/builder.h"

#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "base/ascii.h"
#include "base/graphemes.h"
#include "base/utf8.h"
#include "platform/textlayout/breaks.h"
#include "platform/textlayout/font_collection.h"
#include "platform/textlayout/hb_handles.h"
#include "platform/textlayout/icu_handles.h"
#include "platform/textlayout/reanalysis.h"
#include "platform/textlayout/shaping_fonts.h"
#include "platform/textlayout/text_edit.h"
#include "platform/textlayout/unicode.h"

namespace textlayout {

namespace {

// The characters of the text with what itemisation decides per character.
struct Chars {
  std::vector<char32_t> code_points;
  std::vector<uint32_t> offsets;  // byte offset of each character, plus the text length
  std::vector<uint8_t> levels;
  std::vector<hb_script_t> scripts;
  // Bytes rather than bits: every pass reads them a character at a time.
  std::vector<uint8_t> weak_script;  // Common or Inherited before resolution
  std::vector<uint8_t> grapheme_start;
  std::vector<uint16_t> styles;
  std::vector<uint32_t> faces;  // collection face index, or kNoFont
  // Every character is ASCII: each is one byte, and the passes take their
  // shortcuts without looking through the text again.
  bool ascii = false;
  [[nodiscard]] size_t size() const { return code_points.size(); }
};

// Fills every array a later pass reads by index, so that the arrays of an
// earlier build, kept for their capacity, leave nothing behind.
void decode_characters(std::string_view text, Chars& chars) {
  chars.ascii = base::is_ascii(text);
  if (chars.ascii) {
    chars.code_points.assign(text.begin(), text.end());
    chars.offsets.resize(text.size() + 1);
    std::iota(chars.offsets.begin(), chars.offsets.end(), uint32_t{0});
    return;
  }
  chars.code_points.clear();
  chars.offsets.clear();
  chars.code_points.reserve(text.size());
  chars.offsets.reserve(text.size() + 1);
  for (uint32_t offset = 0; offset < text.size();) {
    chars.offsets.push_back(offset);
    auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) {
      chars.code_points.push_back(byte);
      ++offset;
      continue;
    }
    base::Utf8Char c = base::decode_utf8(text, offset);
    chars.code_points.push_back(c.code_point);
    offset += c.length;
  }
  chars.offsets.push_back(static_cast<uint32_t>(text.size()));
}

// Whether UAX #9 can give any character a level other than 0: only a
// right-to-left paragraph, a right-to-left or Arabic-number character, or
// an explicit embedding, override or isolate raises one (rules X1-X8 and
// W1-W7 leave every other class at an even level of a left-to-right
// paragraph, and I1 keeps it).
bool raises_level(char32_t c) {
  // No character before the Hebrew block has such a class.
  if (c < 0x0590) return false;
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
      return true;
    default:
      return false;
  }
}

bool needs_bidi(const Chars& chars, Direction direction) {
  if (direction == Direction::RightToLeft) return true;
  if (chars.ascii) return false;
  return std::any_of(chars.code_points.begin(), chars.code_points.end(), raises_level);
}

// UAX #9 through ICU: one embedding level per character.
bool resolve_bidi(Chars& chars, Direction direction) {
  chars.levels.assign(chars.size(), direction == Direction::RightToLeft ? 1 : 0);
  if (chars.size() == 0) return direction == Direction::RightToLeft;
  if (!needs_bidi(chars, direction)) return false;
  std::u16string utf16;
  std::vector<uint32_t> char_of_unit;  // UTF-16 unit -> character index
  utf16.reserve(chars.size());
  char_of_unit.reserve(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    size_t units = utf16.size();
    base::append_utf16(utf16, chars.code_points[i]);
    char_of_unit.insert(char_of_unit.end(), utf16.size() - units, static_cast<uint32_t>(i));
  }
  UErrorCode status = U_ZERO_ERROR;
  Bidi bidi(ubidi_open());
  UBiDiLevel para = direction == Direction::Auto          ? UBIDI_DEFAULT_LTR
                    : direction == Direction::RightToLeft ? 1
                                                          : 0;
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(utf16.data()),
                static_cast<int32_t>(utf16.size()), para, nullptr, &status);
  bool rtl = direction == Direction::RightToLeft;
  if (U_SUCCESS(status)) {
    const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
    if (U_SUCCESS(status)) {
      for (size_t unit = utf16.size(); unit-- > 0;)
        chars.levels[char_of_unit[unit]] = levels[unit];
    }
    rtl = (ubidi_getParaLevel(bidi.get()) & 1) != 0;
  }
  return rtl;
}

bool weak_script(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// The script of a character, and whether it is weak; ASCII from a table
// made once, since most text is ASCII.
struct ScriptOf {
  ScriptOf() : funcs(hb_unicode_funcs_get_default()) {
    for (char32_t c = 0; c < ascii_scripts.size(); ++c) {
      ascii_scripts[c] = hb_unicode_script(funcs, c);
      ascii_weak[c] = weak_script(ascii_scripts[c]);
    }
  }
  static const ScriptOf& get() {
    static const ScriptOf tables;
    return tables;
  }
  [[nodiscard]] bool weak(char32_t c) const {
    return c < 0x80 ? ascii_weak[c] != 0 : weak_script(hb_unicode_script(funcs, c));
  }
  hb_unicode_funcs_t* funcs;
  std::array<hb_script_t, 128> ascii_scripts{};
  std::array<uint8_t, 128> ascii_weak{};
};

// Common and Inherited characters take the script of the characters before
// them (leading ones, of the first real script after them). Returns how
// many lead: the index of the first character of a real script, or the
// text's length.
size_t resolve_scripts(Chars& chars) {
  const ScriptOf& of = ScriptOf::get();
  hb_unicode_funcs_t* const funcs = of.funcs;
  chars.scripts.resize(chars.size());
  chars.weak_script.resize(chars.size());
  hb_script_t last = HB_SCRIPT_INVALID;
  size_t leading = chars.size();  // the weak characters before the first real script
  // Through locals: the byte-wide stores may alias the arrays, which would
  // have every character load them again.
  const size_t n = chars.size();
  const char32_t* const code_points = chars.code_points.data();
  uint8_t* const weak_of = chars.weak_script.data();
  hb_script_t* const scripts = chars.scripts.data();
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = code_points[i];
    const bool ascii = c < 0x80;
    const hb_script_t script = ascii ? of.ascii_scripts[c] : hb_unicode_script(funcs, c);
    const bool weak = ascii ? of.ascii_weak[c] != 0 : weak_script(script);
    weak_of[i] = weak;
    if (!weak) {
      if (last == HB_SCRIPT_INVALID) leading = i;
      last = script;
    }
    scripts[i] = weak ? last : script;
  }
  const hb_script_t first = leading < chars.size() ? chars.scripts[leading] : HB_SCRIPT_COMMON;
  std::fill(chars.scripts.begin(), chars.scripts.begin() + static_cast<std::ptrdiff_t>(leading),
            first);
  return leading;
}

// The scripts again from `from` on, a character of a real script standing
// before it or at it: a weak character takes the script of the last real one before
// it, so past `settled`, where the characters are those the arrays were
// found for, the first real one ends what can change. Returns it.
size_t resolve_scripts_from(Chars& chars, size_t from, size_t settled) {
  const ScriptOf& of = ScriptOf::get();
  hb_script_t last = from > 0 ? chars.scripts[from - 1] : HB_SCRIPT_INVALID;
  for (size_t i = from; i < chars.size(); ++i) {
    const char32_t c = chars.code_points[i];
    const bool ascii = c < 0x80;
    const hb_script_t script = ascii ? of.ascii_scripts[c] : hb_unicode_script(of.funcs, c);
    const bool weak = ascii ? of.ascii_weak[c] != 0 : weak_script(script);
    if (!weak && i >= settled) return i;
    chars.weak_script[i] = weak;
    if (!weak) last = script;
    chars.scripts[i] = weak ? last : script;
  }
  return chars.size();
}

// Extended grapheme clusters (UAX #29).
void find_graphemes(Chars& chars, std::string_view text) {
  // In ASCII every character starts a cluster but the LF of a CR LF.
  if (chars.ascii) {
    chars.grapheme_start.assign(chars.size(), 1);
    for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1)) {
      if (cr + 1 < text.size() && text[cr + 1] == '\n') chars.grapheme_start[cr + 1] = 0;
    }
    return;
  }
  chars.grapheme_start.assign(chars.size(), 0);
  size_t index = 0;
  for (uint32_t start : base::grapheme_starts(text)) {
    while (index < chars.size() && chars.offsets[index] < start)
      ++index;
    if (index < chars.size() && chars.offsets[index] == start) chars.grapheme_start[index] = 1;
  }
}

// Characters a font need not map for a cluster to count as covered.
bool ignorable_for_coverage(char32_t c) {
  // Printable ASCII first: nearly every character asked is one.
  if (c >= 0x20 && c < 0x7F) return false;
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0xFEFF;
}

std::string script_tag(hb_script_t script) {
  uint32_t tag = hb_script_to_iso15924_tag(script);
  std::string out(4, ' ');
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
  return out;
}

FaceAttributes wanted_attributes(const ResolvedStyle& style) {
  FaceAttributes wanted;
  wanted.weight = style.weight;
  wanted.style = style.style;
  return wanted;
}

// Per grapheme: the first family of the style's stack whose matched face
// maps every character, then the fallbacks of the script and language, of
// the script alone, and of every script. Uncovered graphemes take the
// stack's first face. The choice depends only on the grapheme, its style
// and the collection, never on the text shaped before.
class FontSelector {
 public:
  // Chooses from `fonts` for `styles`, forgetting every earlier choice;
  // the tables keep their room.
  void reset(const FontCollection& fonts, const std::vector<ResolvedStyle>& styles) {
    fonts_ = &fonts;
    stacks_.resize(styles.size());
    for (size_t i = 0; i < styles.size(); ++i) {
      const ResolvedStyle& style = styles[i];
      std::vector<uint32_t>& faces = stacks_[i];
      faces.clear();
      if (!style.families) continue;
      for (const std::string& name : *style.families) {
        std::optional<uint64_t> id = fonts.family_id(name);
        if (!id) continue;
        if (std::optional<uint32_t> face = fonts.match_face(*id, wanted_attributes(style)))
          faces.push_back(*face);
      }
    }
    choices_.clear();
    singles_ = {};
    mapped_ = {};
    fallback_faces_.clear();
  }

  // A weak-script grapheme stays with the text font before it when that
  // font covers it, so that spaces and punctuation do not split runs; an
  // emoji-presentation grapheme never does, and what follows one goes back
  // to the text font before it.
  void select(Chars& chars, const std::vector<ResolvedStyle>& styles) {
    chars.faces.assign(chars.size(), kNoFont);
    select_from(chars, styles, 0, kNoFont, chars.size());
  }

  // Chooses the faces of the graphemes from `from` (a grapheme start) on,
  // the text face chosen before it being `previous_text`. From `settled`
  // on the characters and what the passes before found are those whose
  // faces `chars.faces` already holds: a grapheme there that hands its
  // face on (no emoji) and comes out as before leaves every later choice
  // as it was, which hangs only on the graphemes and the face handed on.
  // Returns where the choosing stopped.
  size_t select_from(Chars& chars, const std::vector<ResolvedStyle>& styles, size_t from,
                     uint32_t previous_text, size_t settled) {
    // Through locals, so that the stores below do not have each grapheme
    // load the arrays again.
    const size_t n = chars.size();
    const uint8_t* const grapheme_start = chars.grapheme_start.data();
    const char32_t* const code_points = chars.code_points.data();
    uint32_t* const faces = chars.faces.data();
    Repeat repeat;
    for (size_t start = from; start < n;) {
      size_t end = start + 1;
      while (end < n && !grapheme_start[end])
        ++end;
      std::span<const char32_t> grapheme(code_points + start, end - start);
      if (repeat.follows(chars, start, grapheme)) {
        if (start >= settled && faces[start] == repeat.face) return start;
        faces[start] = repeat.face;
        previous_text = repeat.face;
        start = end;
        continue;
      }
      const bool emoji = is_emoji_grapheme(grapheme);
      uint32_t face = emoji ? from_emoji_fallbacks(grapheme) : kNoFont;
      if (face == kNoFont)
        face = text_face(chars, start, grapheme, emoji ? kNoFont : previous_text, styles);
      if (start >= settled && !emoji && faces[start] == face) return start;
      std::fill(faces + start, faces + end, face);
      if (!emoji) previous_text = face;
      repeat = Repeat::after(chars, start, grapheme, face);
      start = end;
    }
    return n;
  }

  // The text face the graphemes before `at` (a grapheme start) hand on:
  // that of the last one not presented as an emoji.
  [[nodiscard]] static uint32_t face_handed_to(const Chars& chars, size_t at) {
    while (at > 0) {
      size_t start = at - 1;
      while (start > 0 && !chars.grapheme_start[start])
        --start;
      if (!is_emoji_grapheme({chars.code_points.data() + start, at - start}))
        return chars.faces[start];
      at = start;
    }
    return kNoFont;
  }

 private:
  // No character below U+2000 asks for emoji presentation alone.
  static bool is_emoji_grapheme(std::span<const char32_t> grapheme) {
    return (grapheme.size() > 1 || grapheme[0] >= 0x2000) && is_emoji_presentation(grapheme);
  }

  // A strong character alone in its grapheme, below the emoji range and
  // needing a glyph, takes a face that hangs only on it, its style and its
  // script (never on the font before it): the same character again, as in
  // a repeated letter, takes that face without asking.
  struct Repeat {
    char32_t c = 0xFFFFFFFF;  // no character
    uint16_t style = 0;
    hb_script_t script = HB_SCRIPT_INVALID;
    uint32_t face = kNoFont;

    static Repeat after(const Chars& chars, size_t start, std::span<const char32_t> grapheme,
                        uint32_t face) {
      if (grapheme.size() != 1 || grapheme[0] >= 0x2000 || chars.weak_script[start] ||
          ignorable_for_coverage(grapheme[0]))
        return {};
      return {grapheme[0], chars.styles[start], chars.scripts[start], face};
    }
    [[nodiscard]] bool follows(const Chars& chars, size_t start,
                               std::span<const char32_t> grapheme) const {
      return grapheme.size() == 1 && grapheme[0] == c && chars.styles[start] == style &&
             chars.scripts[start] == script;
    }
  };

  uint32_t text_face(const Chars& chars, size_t start, std::span<const char32_t> grapheme,
                     uint32_t previous, const std::vector<ResolvedStyle>& styles) {
    uint16_t style = chars.styles[start];
    bool any_needed = std::any_of(grapheme.begin(), grapheme.end(),
                                  [](char32_t c) { return !ignorable_for_coverage(c); });
    if (previous != kNoFont &&
        (!any_needed || (chars.weak_script[start] && covers(previous, grapheme)))) {
      return previous;
    }
    // A paragraph repeats its graphemes: each choice is made once, and a
    // character of its own is found again without hashing.
    const hb_script_t script = chars.scripts[start];
    SingleChoice* single = nullptr;
    if (grapheme.size() == 1) {
      single = &singles_[(grapheme[0] ^ (uint32_t{style} << 7) ^ static_cast<uint32_t>(script)) %
                         singles_.size()];
      if (single->used && single->c == grapheme[0] && single->style == style &&
          single->script == script)
        return single->face;
    }
    const ChoiceView key{style, script, std::u32string_view(grapheme.data(), grapheme.size())};
    auto choice = choices_.find(key);
    if (choice == choices_.end()) {
      uint32_t face = from_stack(style, grapheme);
      if (face == kNoFont) face = from_fallbacks(script, styles[style].locale, grapheme);
      if (face == kNoFont) face = default_face(style);
      choice = choices_.emplace(ChoiceKey{style, script, std::u32string(key.grapheme)}, face).first;
    }
    if (single != nullptr) *single = {grapheme[0], script, style, true, choice->second};
    return choice->second;
  }

  // An empty slot is all zero bits, so that a build clears the table at
  // once rather than slot by slot.
  struct SingleChoice {
    char32_t c = 0;
    hb_script_t script = HB_SCRIPT_INVALID;
    uint16_t style = 0;
    bool used = false;
    uint32_t face = 0;
  };

  // The selector outlives the characters it chose for (a context keeps it
  // for the next build of the same styles): its keys own their graphemes,
  // and are looked up by a view into the characters being selected.
  struct ChoiceView {
    uint16_t style;
    hb_script_t script;
    std::u32string_view grapheme;
    bool operator==(const ChoiceView&) const = default;
  };
  struct ChoiceKey {
    uint16_t style;
    hb_script_t script;
    std::u32string grapheme;
    [[nodiscard]] ChoiceView view() const { return {style, script, grapheme}; }
  };
  struct ChoiceHash {
    using is_transparent = void;
    size_t operator()(const ChoiceView& k) const {
      return std::hash<std::u32string_view>()(k.grapheme) ^
             (size_t{k.style} << 32 | static_cast<uint32_t>(k.script));
    }
    size_t operator()(const ChoiceKey& k) const { return (*this)(k.view()); }
  };
  struct ChoiceEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return as_view(a) == as_view(b);
    }
    static ChoiceView as_view(const ChoiceView& v) { return v; }
    static ChoiceView as_view(const ChoiceKey& k) { return k.view(); }
  };

  // An emoji-presentation cluster asks for a colour emoji glyph (UTS #51),
  // so the emoji list comes before the style's stack.
  uint32_t from_emoji_fallbacks(std::span<const char32_t> grapheme) const {
    for (uint64_t family : fonts_->fallbacks({kEmojiScript, ""})) {
      std::optional<uint32_t> face = fonts_->match_face(family, FaceAttributes{});
      if (face && covers(*face, grapheme)) return *face;
    }
    return kNoFont;
  }

  bool covers(uint32_t face, std::span<const char32_t> grapheme) const {
    return std::all_of(grapheme.begin(), grapheme.end(),
                       [&](char32_t c) { return ignorable_for_coverage(c) || maps(face, c); });
  }
  // A face's character map, asked through a small table: the spaces and
  // punctuation of a paragraph ask the face before them again and again.
  // The table is emptied with the choices, whenever the collection changes.
  bool maps(uint32_t face, char32_t c) const {
    MappedSlot& slot = mapped_[(c ^ (face * 0x9E3779B1u)) % mapped_.size()];
    if (slot.face != face || slot.c != c) slot = {face, c, fonts_->face(face).has_glyph(c)};
    return slot.mapped;
  }
  uint32_t from_stack(uint16_t style, std::span<const char32_t> grapheme) const {
    for (uint32_t face : stacks_[style]) {
      if (covers(face, grapheme)) return face;
    }
    return kNoFont;
  }
  uint32_t from_fallbacks(hb_script_t script, const std::string& locale,
                          std::span<const char32_t> grapheme) {
    for (uint32_t face : fallback_faces(script, locale)) {
      if (covers(face, grapheme)) return face;
    }
    return kNoFont;
  }
  // The faces of the script and language lists, of the script alone and of
  // every script, in the order they are tried; found once per paragraph.
  const std::vector<uint32_t>& fallback_faces(hb_script_t script, const std::string& locale) {
    for (const FallbackFaces& kept : fallback_faces_) {
      if (kept.script == script && kept.locale == locale) return kept.faces;
    }
    std::vector<uint32_t> faces;
    auto add = [&](const FallbackKey& key) {
      for (uint64_t family : fonts_->fallbacks(key)) {
        if (std::optional<uint32_t> face = fonts_->match_face(family, FaceAttributes{}))
          faces.push_back(*face);
      }
    };
    std::string tag = script_tag(script);
    add({tag, locale});
    if (!locale.empty()) add({tag, ""});
    add({kCommonScript, ""});
    fallback_faces_.push_back({script, locale, std::move(faces)});
    return fallback_faces_.back().faces;
  }
  uint32_t default_face(uint16_t style) const {
    if (!stacks_[style].empty()) return stacks_[style].front();
    return fonts_->faces().empty() ? kNoFont : 0;
  }

  const FontCollection* fonts_ = nullptr;
  std::vector<std::vector<uint32_t>> stacks_;
  std::unordered_map<ChoiceKey, uint32_t, ChoiceHash, ChoiceEqual> choices_;
  std::array<SingleChoice, 128> singles_{};
  struct MappedSlot {
    uint32_t face = kNoFont;
    char32_t c = 0;
    bool mapped = false;
  };
  mutable std::array<MappedSlot, 256> mapped_{};
  struct FallbackFaces {
    hb_script_t script;
    std::string locale;
    std::vector<uint32_t> faces;
  };
  std::vector<FallbackFaces> fallback_faces_;
};

struct Item {
  uint32_t first_char = 0;
  uint32_t end_char = 0;
  uint8_t level = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
  uint16_t style = 0;
  uint32_t face = kNoFont;
};

// A new item starts where the level, style or font changes, or where a
// character of another script follows; Common and Inherited characters join
// the item they stand in. Appends the items from the character `from`, where
// an item starts, on. An item begins afresh from its first character alone,
// so from `settled` on, where the characters are those of an earlier
// itemisation, the first item that begins where one of that itemisation
// began (`began_before`) starts what it found: the items stop there, and
// the place is returned (the text's length when they ran to its end).
template <class BeganBefore>
size_t itemise_from(const Chars& chars, size_t from, size_t settled, BeganBefore began_before,
                    std::vector<Item>& items) {
  const auto n = static_cast<uint32_t>(chars.size());
  if (from >= n) return n;
  const auto begin = [&](uint32_t i) {
    return Item{i, i + 1, chars.levels[i], chars.scripts[i], chars.styles[i], chars.faces[i]};
  };
  // The item being grown is kept aside and pushed when the next begins.
  auto first = static_cast<uint32_t>(from);
  Item item = begin(first);
  bool strong_seen = !chars.weak_script[first];
  for (uint32_t i = first + 1; i < n; ++i) {
    // Once the item has its script, the characters that merely continue
    // it are passed over in one tight scan.
    if (strong_seen) {
      uint32_t j = i;
      while (j < n && chars.levels[j] == item.level && chars.styles[j] == item.style &&
             chars.faces[j] == item.face &&
             (chars.weak_script[j] || chars.scripts[j] == item.script))
        ++j;
      item.end_char = j;
      if (j == n) break;
      i = j;
    }
    const bool weak = chars.weak_script[i];
    const bool same = chars.levels[i] == item.level && chars.styles[i] == item.style &&
                      chars.faces[i] == item.face &&
                      (weak || !strong_seen || chars.scripts[i] == item.script);
    if (same) {
      item.end_char = i + 1;
      if (!weak && !strong_seen) item.script = chars.scripts[i];
    } else {
      items.push_back(item);
      if (i >= settled && began_before(i)) return i;
      item = begin(i);
      strong_seen = false;
    }
    strong_seen = strong_seen || !weak;
  }
  items.push_back(item);
  return n;
}

void itemise(const Chars& chars, std::vector<Item>& items) {
  items.clear();
  itemise_from(
      chars, 0, chars.size(), [](size_t) { return false; }, items);
}

void apply_property(ResolvedStyle& style, const Property& property, float scale) {
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, prop::Families>) style.families = p.stack;
        if constexpr (std::is_same_v<P, prop::Locale>) style.locale = p.tag;
        if constexpr (std::is_same_v<P, prop::FontSize>) style.font_size = p.value * scale;
        if constexpr (std::is_same_v<P, prop::Weight>) style.weight = p.value;
        if constexpr (std::is_same_v<P, prop::Style>) style.style = p.value;
        if constexpr (std::is_same_v<P, prop::Features>) style.features = p.list;
        if constexpr (std::is_same_v<P, prop::Variations>) style.variations = p.list;
        if constexpr (std::is_same_v<P, prop::LineHeight>) {
          style.line_height = p.value;
          if (p.value.kind == LineHeight::Kind::Absolute) style.line_height.value *= scale;
        }
        if constexpr (std::is_same_v<P, prop::LetterSpacing>)
          style.letter_spacing = p.value * scale;
        if constexpr (std::is_same_v<P, prop::WordSpacing>) style.word_spacing = p.value * scale;
        if constexpr (std::is_same_v<P, prop::Brush>) style.brush = p.value;
        if constexpr (std::is_same_v<P, prop::Wrap>) style.wrap = p.value;
      },
      property);
}

RunMetrics run_metrics(const FontUnitMetrics& units, float scale) {
  RunMetrics m;
  m.ascent = units.ascender * scale;
  m.descent = -units.descender * scale;
  m.leading = units.line_gap * scale;
  if (units.cap_height) m.cap_height = *units.cap_height * scale;
  if (units.underline_offset) m.underline_offset = *units.underline_offset * scale;
  if (units.underline_size) m.underline_size = *units.underline_size * scale;
  if (units.strikethrough_offset) m.strikethrough_offset = *units.strikethrough_offset * scale;
  if (units.strikethrough_size) m.strikethrough_size = *units.strikethrough_size * scale;
  return m;
}

bool is_word_separator(char32_t c) {
  return c == 0x20 || c == 0xA0;
}

// Text is shaped on the thread of its text context, so the shaping fonts
// are kept per thread.
ShapingFonts& thread_shaping_fonts() {
  thread_local ShapingFonts fonts;
  return fonts;
}

// The layout a text had before an edit: a run of the same item keeps its
// glyphs where the edit leaves them, and only the stretch around the edit
// between two places HarfBuzz marks safe to cut is shaped again.
struct Reshaping {
  const Layout& old;
  TextEdit edit;
  // Items ending before the first, or starting after the second, have
  // their whole HarfBuzz context outside the edit (new text offsets).
  uint32_t context_start = 0;
  uint32_t context_end = 0;
};

// HarfBuzz reads up to this many characters around the text it shapes.
constexpr uint32_t kShapingContext = 5;

// Characters shaping passes over: a lookup's context skips marks and
// default ignorables, and a letter finds its joining neighbours past marks
// and format characters, however many stand between.
bool passed_over(char32_t c) {
  // Below the combining marks only the soft hyphen is one.
  if (c < 0x300) return c == 0xAD;
  const auto code_point = static_cast<UChar32>(c);
  return is_mark(c) || u_charType(code_point) == U_FORMAT_CHAR ||
         u_hasBinaryProperty(code_point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// The old clusters of a run that go over unchanged, their text moved by
// `shift` bytes; [first, last) indexes the old layout's clusters.
struct OldClusters {
  uint32_t first = 0;
  uint32_t last = 0;
  int64_t shift = 0;
  [[nodiscard]] bool empty() const { return first == last; }
};

// The HarfBuzz glyphs shaped again for a run: [from, to) of the buffer,
// the last cluster in logical order ending at `text_end`.
struct NewGlyphs {
  unsigned from = 0;
  unsigned to = 0;
  uint32_t text_end = 0;
};

struct RunFont {
  hb_font_t* font = nullptr;
  float scale = 0;  // device pixels per font unit
};

// Unsafe to break, not unsafe to concat: the latter, which a kerning pair
// that was looked up and not found also sets, marks nearly every glyph of
// a word and would make each key shape the whole run again.
bool unsafe_to_break(const hb_glyph_info_t& info) {
  return (hb_glyph_info_get_glyph_flags(&info) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
}

// HarfBuzz's syllabic shapers give a broken cluster a dotted circle unless
// the broken cluster before it in the buffer carries the same syllable
// number, and that number wraps every fifteen syllables: whether a circle
// is drawn can hang on text any distance before it, which no glyph flag
// tells. A run that shows a circle is therefore shaped whole.
constexpr hb_codepoint_t kDottedCircle = 0x25CC;

// HarfBuzz shapes a left-to-right buffer of a right-to-left script as a
// right-to-left one turned round, unless the buffer holds a digit or a
// regional indicator and no letter (so that numbers keep their ligatures).
// That reads the whole buffer: a window of such a run shapes as the run
// only where the two agree, and the glyph order inside a cluster of
// joiners tells them apart.
bool shapes_turned(std::string_view text, Range range) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  bool number = false;
  for (uint32_t offset = range.start; offset < range.end;) {
    const char32_t c = next_code_point(text, offset);
    switch (hb_unicode_general_category(unicode, c)) {
      case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
      case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
      case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
      case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
      case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
        return true;
      case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER:
        number = true;
        break;
      default:
        number = number || (c >= 0x1F1E6 && c <= 0x1F1FF);  // regional indicators
    }
  }
  return !number;
}

// What the shaper fills and clears for each item.
struct ShapingScratch {
  std::vector<hb_feature_t> features;
  std::vector<Range> groups;
  std::vector<Cluster> fresh;
};

// Shapes one item into a run with its clusters (logical order) and glyphs
// (visual order).
class ItemShaper {
 public:
  ItemShaper(Layout& layout, const Chars& chars, const FontCollection& fonts,
             LayoutContext& context, ShapingScratch& scratch, const Reshaping* reshaping)
      : layout_(layout),
        chars_(chars),
        fonts_(fonts),
        shaping_fonts_(thread_shaping_fonts()),
        context_(context),
        buffer_(context.buffer()),
        reshaping_(reshaping),
        features_(scratch.features),
        groups_(scratch.groups),
        fresh_(scratch.fresh) {}

  void shape(const Item& item) {
    Run run;
    run.text = {chars_.offsets[item.first_char], chars_.offsets[item.end_char]};
    run.bidi_level = item.level;
    run.style = item.style;
    run.script = static_cast<uint32_t>(item.script);
    const ResolvedStyle& style = layout_.styles[item.style];
    run.font_size = style.font_size;
    run.clusters.start = static_cast<uint32_t>(layout_.clusters.size());
    if (item.face == kNoFont) {
      shape_without_font(run, item);
    } else {
      const RunFont font = set_font(run, item, style);
      if (!reuse(run, item, font, style)) {
        shape_text(font.font, item, style, run.text);
        unsigned count = 0;
        hb_buffer_get_glyph_infos(buffer_, &count);
        append_glyphs(run, font.scale, {0, count, run.text.end});
        layout_.clusters.insert(layout_.clusters.end(), fresh_.begin(), fresh_.end());
      }
    }
    run.clusters.end = static_cast<uint32_t>(layout_.clusters.size());
    layout_.runs.push_back(std::move(run));
  }

 private:
  uint32_t font_record(uint32_t face_index) {
    const Face& face = fonts_.face(face_index);
    for (uint32_t i = 0; i < layout_.fonts.size(); ++i) {
      if (layout_.fonts[i].font_id == face.data->id() && layout_.fonts[i].face_index == face.index)
        return i;
    }
    layout_.fonts.push_back(FontRecord{face.data, face.data->id(), face.index, face.units_per_em});
    return static_cast<uint32_t>(layout_.fonts.size() - 1);
  }

  void shape_without_font(Run& run, const Item& item) {
    for (uint32_t i = item.first_char; i < item.end_char; ++i) {
      if (i != item.first_char && !chars_.grapheme_start[i]) continue;
      uint32_t end = i + 1;
      while (end < item.end_char && !chars_.grapheme_start[end])
        ++end;
      layout_.clusters.push_back(
          make_cluster(run, {chars_.offsets[i], chars_.offsets[end]}, {0, 0}, 0));
    }
  }

  RunFont set_font(Run& run, const Item& item, const ResolvedStyle& style) {
    const Face& face = fonts_.face(item.face);
    run.font = font_record(item.face);
    run.synthetic_oblique =
        style.style != FontStyle::Normal && face.attributes.style == FontStyle::Normal;
    const ShapingFont& shaping = shaping_fonts_.get(face.font, style.variations);
    run.coords.start = static_cast<uint32_t>(layout_.coords.size());
    layout_.coords.insert(layout_.coords.end(), shaping.coords.begin(), shaping.coords.end());
    run.coords.end = static_cast<uint32_t>(layout_.coords.size());
    float scale = style.font_size / static_cast<float>(face.units_per_em);
    run.metrics = run_metrics(shaping.metrics, scale);
    return {shaping.font.get(), scale};
  }

  // Shapes `text` of the item with the whole text as context.
  void shape_text(hb_font_t* font, const Item& item, const ResolvedStyle& style, Range text) {
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf8(buffer_, layout_.text.data(), static_cast<int>(layout_.text.size()),
                       text.start, static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer_, (item.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, item.script);
    if (!style.locale.empty())
      hb_buffer_set_language(buffer_, hb_language_from_string(style.locale.c_str(), -1));
    hb_buffer_guess_segment_properties(buffer_);
    std::vector<hb_feature_t>& features = features_;
    features.clear();
    for (const FontFeature& f : style.features) {
      features.push_back({f.tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    hb_shape(font, buffer_, features.data(), static_cast<unsigned>(features.size()));
    context_.add_shaped_bytes(text.size());
  }

  // Appends the buffer's glyphs [from, to) and leaves their clusters, in
  // logical order, in `fresh_`.
  void append_glyphs(Run& run, float scale, NewGlyphs part) {
    fresh_.clear();
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
    auto glyph_base = static_cast<uint32_t>(layout_.glyphs.size());
    for (unsigned i = part.from; i < part.to; ++i) {
      layout_.glyphs.push_back(Glyph{infos[i].codepoint, positions[i].x_offset * scale,
                                     -positions[i].y_offset * scale,
                                     positions[i].x_advance * scale});
    }
    // Glyph groups of one cluster value, visited in logical order.
    std::vector<Range>& groups = groups_;
    groups.clear();
    for (unsigned i = part.from; i < part.to;) {
      unsigned j = i + 1;
      while (j < part.to && infos[j].cluster == infos[i].cluster)
        ++j;
      groups.push_back({glyph_base + i - part.from, glyph_base + j - part.from});
      i = j;
    }
    if (run.rtl()) std::reverse(groups.begin(), groups.end());
    const auto info_of = [&](uint32_t glyph) -> const hb_glyph_info_t& {
      return infos[glyph - glyph_base + part.from];
    };
    for (size_t g = 0; g < groups.size(); ++g) {
      uint32_t start = info_of(groups[g].start).cluster;
      uint32_t end = g + 1 < groups.size() ? info_of(groups[g + 1].start).cluster : part.text_end;
      float advance = 0;
      bool safe = true;
      for (uint32_t k = groups[g].start; k < groups[g].end; ++k) {
        advance += layout_.glyphs[k].advance;
        safe = safe && !unsafe_to_break(info_of(k));
      }
      Cluster cluster = make_cluster(run, {start, end}, groups[g], advance);
      cluster.cut_safe = safe;
      fresh_.push_back(cluster);
    }
  }

  Cluster make_cluster(Run& run, Range text, Range glyphs, float advance) {
    const ResolvedStyle& style = layout_.styles[run.style];
    uint32_t offset = text.start;
    char32_t first = next_code_point(layout_.text, offset);
    Cluster cluster;
    cluster.text = text;
    cluster.glyphs = glyphs;
    cluster.run = static_cast<uint32_t>(layout_.runs.size());
    cluster.whitespace = u_isUWhiteSpace(static_cast<UChar32>(first)) || first == 0x09;
    cluster.hard_break = is_hard_break(first);
    cluster.space = first == 0x20;
    if (cluster.hard_break) {
      for (uint32_t k = glyphs.start; k < glyphs.end; ++k)
        layout_.glyphs[k].advance = 0;
      advance = 0;
    } else {
      float extra = style.letter_spacing + (is_word_separator(first) ? style.word_spacing : 0);
      if (extra != 0 && glyphs.size() > 0) {
        layout_.glyphs[glyphs.end - 1].advance += extra;
        advance += extra;
      }
    }
    cluster.advance = advance;
    return cluster;
  }

  // Takes the item's glyphs from the old layout where they still hold:
  // the whole run when the edit and HarfBuzz's context reach lie outside
  // it, else the run's start and end around a reshaped middle. False when
  // the item must be shaped whole.
  bool reuse(Run& run, const Item& item, RunFont font, const ResolvedStyle& style) {
    if (reshaping_ == nullptr) return false;
    const TextEdit& edit = reshaping_->edit;
    const int64_t delta = edit.delta();
    const Range now = run.text;
    if (now.end <= reshaping_->context_start) {
      const Run* old = old_run(item, now);
      if (old == nullptr) return false;
      assemble(run, {old->clusters.start, old->clusters.end, 0}, {}, {}, font.scale);
      return true;
    }
    if (now.start >= reshaping_->context_end) {
      const Run* old = old_run(item, shifted(now, -delta));
      if (old == nullptr) return false;
      assemble(run, {}, {}, {old->clusters.start, old->clusters.end, delta}, font.scale);
      return true;
    }
    if (now.start > edit.start || now.end < edit.new_end) return false;
    const Run* old = old_run(item, {now.start, static_cast<uint32_t>(now.end - delta)});
    if (old == nullptr) return false;
    splice(run, item, *old, font, style);
    return true;
  }

  [[nodiscard]] static Range shifted(Range r, int64_t by) {
    return {static_cast<uint32_t>(r.start + by), static_cast<uint32_t>(r.end + by)};
  }

  // The old run shaped from the same text as the item, in the same font,
  // level, script and style.
  const Run* old_run(const Item& item, Range text) const {
    const Layout& old = reshaping_->old;
    auto it = std::partition_point(old.runs.begin(), old.runs.end(),
                                   [&](const Run& r) { return r.text.start < text.start; });
    if (it == old.runs.end() || it->text != text || it->font == kNoFont) return nullptr;
    if (it->bidi_level != item.level || it->style != item.style ||
        it->script != static_cast<uint32_t>(item.script))
      return nullptr;
    const Face& face = fonts_.face(item.face);
    const FontRecord& record = old.fonts[it->font];
    return record.font_id == face.data->id() && record.face_index == face.index ? &*it : nullptr;
  }

  // A place in the old run the text may be cut at: a cluster HarfBuzz
  // marked safe to break at that also starts a grapheme of the new text.
  [[nodiscard]] bool cuttable(const Cluster& cluster, int64_t shift) const {
    if (!cluster.cut_safe) return false;
    const auto at = static_cast<uint32_t>(cluster.text.start + shift);
    auto it = std::lower_bound(chars_.offsets.begin(), chars_.offsets.end(), at);
    if (it == chars_.offsets.end() || *it != at) return false;
    const auto index = static_cast<size_t>(it - chars_.offsets.begin());
    return index < chars_.size() && chars_.grapheme_start[index];
  }

  // Where a splice cuts an old run, as indices of the old layout's
  // clusters: [head_end, tail_start) is shaped again, `reach` characters
  // or more around the edit, inside a window [window_start, window_end)
  // whose margins reach kShapingContext characters further each side, not
  // counting those shaping passes over.
  struct Cuts {
    uint32_t window_start = 0;
    uint32_t head_end = 0;
    uint32_t tail_start = 0;
    uint32_t window_end = 0;
  };

  // Reshapes the old run around the edit inside a window a little wider
  // than the stretch it keeps, and takes the old glyphs before and after.
  // The old run is safe to break at both cuts and each cut starts a
  // grapheme of the new text, so by HarfBuzz's promise the kept glyphs are
  // those of the kept text shaped alone; the window is safe to break there
  // too, so its middle is the middle shaped alone. That the whole new text
  // breaks there as well no flag of either shaping can tell: the window's
  // margins, kShapingContext characters each side (marks and format
  // characters, which lookups and joining pass over, not counted), must
  // come out as the old glyphs, so a lookup that reaches from the edit over
  // a cut into the kept text, or from the kept text to the edit, changes a
  // margin and the try fails. One whose context spans a whole margin and
  // more could pass unseen: the margins' width is that premise. HarfBuzz's
  // own context around the window is the whole text, so joining and the
  // like read the characters the whole reads. The margins carry this, not
  // the middle: the middle starts one character around the edit (the glyph
  // before it kerns with what was typed) and each failed try widens it; the
  // last covers the run, as does a dotted circle in either shaping or an
  // old run turned otherwise than the window.
  //
  // Unsafe to concat would let a cut go without margins where both
  // shapings are clear of it, but a font's kerning and composition lookups
  // look at every next glyph: Inter sets it between any two letters, so a
  // field of one long word would shape its whole run each key.
  void splice(Run& run, const Item& item, const Run& old_run, RunFont font,
              const ResolvedStyle& style) {
    const std::vector<Cluster>& old = reshaping_->old.clusters;
    const int64_t delta = reshaping_->edit.delta();
    const uint32_t first = old_run.clusters.start, last = old_run.clusters.end;
    // An old cluster's start, or the run's end, in the old text.
    const auto start_of = [&](uint32_t index) {
      return index < last ? old[index].text.start : old_run.text.end;
    };
    hb_codepoint_t circle = 0;
    const bool has_circle = hb_font_get_nominal_glyph(font.font, kDottedCircle, &circle);
    const bool turns = (item.level & 1) == 0 &&
                       hb_script_get_horizontal_direction(item.script) == HB_DIRECTION_RTL;
    const bool turned = turns && shapes_turned(layout_.text, run.text);
    bool whole = (has_circle && old_run_shows(old_run, circle)) ||
                 (turns && turned != shapes_turned(reshaping_->old.text, old_run.text));
    for (uint32_t reach = 1;; reach *= 4) {
      const Cuts cuts = whole ? Cuts{first, first, last, last} : find_cuts(old_run, reach);
      const uint32_t from = start_of(cuts.window_start);
      const auto to = static_cast<uint32_t>(start_of(cuts.window_end) + delta);
      shape_text(font.font, item, style, {from, to});
      if (cuts.window_start == first && cuts.window_end == last) {
        assemble(run, {first, first, 0}, buffer_glyphs(from, to), {last, last, delta}, font.scale);
        return;
      }
      whole = has_circle && buffer_shows(circle);
      if (!whole && (!turns || shapes_turned(layout_.text, {from, to}) == turned) &&
          margins_hold(run, font.scale, cuts, delta, to)) {
        const auto kept_to = static_cast<uint32_t>(start_of(cuts.tail_start) + delta);
        assemble(run, {first, cuts.head_end, 0}, buffer_glyphs(start_of(cuts.head_end), kept_to),
                 {cuts.tail_start, last, delta}, font.scale);
        return;
      }
    }
  }

  [[nodiscard]] bool old_run_shows(const Run& old_run, uint32_t glyph) const {
    const Layout& old = reshaping_->old;
    const Range a = old.clusters[old_run.clusters.start].glyphs;
    const Range b = old.clusters[old_run.clusters.end - 1].glyphs;
    const auto from = old.glyphs.begin() + std::min(a.start, b.start);
    const auto to = old.glyphs.begin() + std::max(a.end, b.end);
    return std::any_of(from, to, [&](const Glyph& g) { return g.id == glyph; });
  }

  [[nodiscard]] bool buffer_shows(uint32_t glyph) const {
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    return std::any_of(infos, infos + count,
                       [&](const hb_glyph_info_t& info) { return info.codepoint == glyph; });
  }

  [[nodiscard]] Cuts find_cuts(const Run& old_run, uint32_t reach) const {
    const std::vector<Cluster>& old = reshaping_->old.clusters;
    const TextEdit& edit = reshaping_->edit;
    const int64_t delta = edit.delta();
    const uint32_t first = old_run.clusters.start, last = old_run.clusters.end;
    Cuts cuts;
    cuts.head_end = last_cut(old_run, chars_before(edit.start, reach));
    cuts.window_start = cuts.head_end == first
                            ? first
                            : last_cut(old_run, margin_before(old[cuts.head_end].text.start));
    cuts.tail_start = first_cut(old_run, chars_after(edit.new_end, reach), delta);
    cuts.window_end =
        cuts.tail_start == last
            ? last
            : first_cut(
                  old_run,
                  margin_after(static_cast<uint32_t>(old[cuts.tail_start].text.start + delta)),
                  delta);
    return cuts;
  }

  // The last cut of the old run starting at or before `limit`, else its
  // first cluster.
  [[nodiscard]] uint32_t last_cut(const Run& old_run, uint32_t limit) const {
    const std::vector<Cluster>& old = reshaping_->old.clusters;
    const uint32_t first = old_run.clusters.start;
    auto i = static_cast<uint32_t>(
        std::partition_point(old.begin() + first, old.begin() + old_run.clusters.end,
                             [&](const Cluster& c) { return c.text.start <= limit; }) -
        old.begin());
    while (i > first + 1 && !cuttable(old[i - 1], 0))
      --i;
    return i > first ? i - 1 : first;
  }

  // The first cut of the old run starting at or after `limit` in the new
  // text, else the run's end.
  [[nodiscard]] uint32_t first_cut(const Run& old_run, uint32_t limit, int64_t delta) const {
    const std::vector<Cluster>& old = reshaping_->old.clusters;
    const uint32_t last = old_run.clusters.end;
    auto i = static_cast<uint32_t>(
        std::partition_point(old.begin() + old_run.clusters.start, old.begin() + last,
                             [&](const Cluster& c) { return c.text.start + delta < limit; }) -
        old.begin());
    while (i < last && !cuttable(old[i], delta))
      ++i;
    return i;
  }

  [[nodiscard]] size_t char_index(uint32_t offset) const {
    return static_cast<size_t>(
        std::lower_bound(chars_.offsets.begin(), chars_.offsets.end(), offset) -
        chars_.offsets.begin());
  }
  [[nodiscard]] uint32_t chars_before(uint32_t offset, uint32_t count) const {
    const size_t index = char_index(offset);
    return chars_.offsets[index - std::min<size_t>(index, count)];
  }
  [[nodiscard]] uint32_t chars_after(uint32_t offset, uint32_t count) const {
    return chars_.offsets[std::min(char_index(offset) + count, chars_.size())];
  }

  // Where a margin before or after `offset` (new text) ends: the
  // kShapingContext characters next to it that shaping does not pass over,
  // with those it does among them.
  [[nodiscard]] uint32_t margin_before(uint32_t offset) const {
    if (chars_.ascii) return chars_before(offset, kShapingContext);
    size_t index = char_index(offset);
    for (uint32_t counted = 0; index > 0 && counted < kShapingContext;)
      counted += passed_over(chars_.code_points[--index]) ? 0 : 1;
    return chars_.offsets[index];
  }
  [[nodiscard]] uint32_t margin_after(uint32_t offset) const {
    if (chars_.ascii) return chars_after(offset, kShapingContext);
    size_t index = char_index(offset);
    for (uint32_t counted = 0; index < chars_.size() && counted < kShapingContext; ++index)
      counted += passed_over(chars_.code_points[index]) ? 0 : 1;
    return chars_.offsets[index];
  }

  // Whether the window just shaped repeats the old glyphs on its margins
  // and may be cut where the kept stretch ends. Leaves no glyph behind.
  bool margins_hold(Run& run, float scale, const Cuts& cuts, int64_t delta, uint32_t window_end) {
    const Layout& old = reshaping_->old;
    const size_t glyph_base = layout_.glyphs.size();
    unsigned count = 0;
    hb_buffer_get_glyph_infos(buffer_, &count);
    append_glyphs(run, scale, {0, count, window_end});
    const auto head = static_cast<size_t>(cuts.head_end - cuts.window_start);
    const auto tail = static_cast<size_t>(cuts.window_end - cuts.tail_start);
    // The kept stretch begins after the head margin and ends before the
    // tail one; an empty margin is the run's own end and needs no cut.
    bool holds = fresh_.size() > head + tail && (head == 0 || fresh_[head].cut_safe) &&
                 (tail == 0 || fresh_[fresh_.size() - tail].cut_safe);
    for (size_t i = 0; holds && i < head; ++i)
      holds = same_cluster(fresh_[i], old.clusters[cuts.window_start + i], 0);
    for (size_t i = 0; holds && i < tail; ++i)
      holds =
          same_cluster(fresh_[fresh_.size() - tail + i], old.clusters[cuts.tail_start + i], delta);
    layout_.glyphs.resize(glyph_base);
    return holds;
  }

  // A cluster of the window against the old one it stands for.
  [[nodiscard]] bool same_cluster(const Cluster& now, const Cluster& was, int64_t shift) const {
    if (now.text != shifted(was.text, shift) || now.advance != was.advance ||
        now.glyphs.size() != was.glyphs.size())
      return false;
    const std::vector<Glyph>& old = reshaping_->old.glyphs;
    for (uint32_t k = 0; k < now.glyphs.size(); ++k) {
      const Glyph &a = layout_.glyphs[now.glyphs.start + k], &b = old[was.glyphs.start + k];
      if (a.id != b.id || a.advance != b.advance || a.x_offset != b.x_offset ||
          a.y_offset != b.y_offset)
        return false;
    }
    return true;
  }

  // The buffer's glyphs of the text [from, to), one stretch of it in
  // either direction since cluster values run monotonically.
  [[nodiscard]] NewGlyphs buffer_glyphs(uint32_t from, uint32_t to) const {
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    const auto inside = [&](unsigned i) {
      return from <= infos[i].cluster && infos[i].cluster < to;
    };
    unsigned a = 0;
    while (a < count && !inside(a))
      ++a;
    unsigned b = a;
    while (b < count && inside(b))
      ++b;
    return {a, b, to};
  }

  // Appends the run's glyphs in visual order (the old start, the new
  // middle, the old end; reversed for right-to-left) and its clusters in
  // logical order.
  void assemble(Run& run, OldClusters head, NewGlyphs middle, OldClusters tail, float scale) {
    const int64_t head_glyphs = append_old_glyphs(run.rtl() ? tail : head);
    if (middle.from < middle.to) {
      append_glyphs(run, scale, middle);
    } else {
      fresh_.clear();
    }
    const int64_t tail_glyphs = append_old_glyphs(run.rtl() ? head : tail);
    append_old_clusters(head, run.rtl() ? tail_glyphs : head_glyphs);
    layout_.clusters.insert(layout_.clusters.end(), fresh_.begin(), fresh_.end());
    append_old_clusters(tail, run.rtl() ? head_glyphs : tail_glyphs);
  }

  // Copies the glyphs of old clusters; returns how far their indices moved.
  int64_t append_old_glyphs(OldClusters part) {
    if (part.empty()) return 0;
    const Layout& old = reshaping_->old;
    const Range a = old.clusters[part.first].glyphs, b = old.clusters[part.last - 1].glyphs;
    const uint32_t from = std::min(a.start, b.start), to = std::max(a.end, b.end);
    const auto moved = static_cast<int64_t>(layout_.glyphs.size()) - int64_t{from};
    layout_.glyphs.insert(layout_.glyphs.end(), old.glyphs.begin() + from, old.glyphs.begin() + to);
    return moved;
  }

  void append_old_clusters(OldClusters part, int64_t glyph_shift) {
    const auto run_index = static_cast<uint32_t>(layout_.runs.size());
    const std::vector<Cluster>& old = reshaping_->old.clusters;
    const size_t first = layout_.clusters.size();
    if (part.empty()) return;
    layout_.clusters.insert(layout_.clusters.end(), old.begin() + part.first,
                            old.begin() + part.last);
    // The part's clusters are those of one old run: the start of a text
    // before its edit, in the same run, goes over as it was.
    if (part.shift == 0 && glyph_shift == 0 && old[part.first].run == run_index) return;
    for (size_t i = first; i < layout_.clusters.size(); ++i) {
      Cluster& cluster = layout_.clusters[i];
      cluster.text = shifted(cluster.text, part.shift);
      cluster.glyphs = shifted(cluster.glyphs, glyph_shift);
      cluster.run = run_index;
    }
  }

  Layout& layout_;
  const Chars& chars_;
  const FontCollection& fonts_;
  ShapingFonts& shaping_fonts_;
  LayoutContext& context_;
  hb_buffer_t* buffer_;
  const Reshaping* reshaping_;
  std::vector<hb_feature_t>& features_;
  std::vector<Range>& groups_;
  std::vector<Cluster>& fresh_;
};

void mark_break_opportunities(Layout& layout) {
  // Text that never wraps breaks only where it must: a line-breaking pass
  // over it would find nothing more.
  const bool wraps = std::any_of(layout.styles.begin(), layout.styles.end(),
                                 [](const ResolvedStyle& s) { return s.wrap != WrapMode::NoWrap; });
  if (!wraps) {
    for (Cluster& cluster : layout.clusters)
      cluster.break_after = cluster.hard_break ? BreakAfter::Mandatory : BreakAfter::None;
    return;
  }
  std::string_view locale =
      layout.styles.empty() ? std::string_view{} : layout.styles.front().locale;
  std::vector<BreakAfter> breaks = line_break_opportunities(layout.text, locale);
  for (Cluster& cluster : layout.clusters) {
    if (cluster.text.size() == 0) continue;
    BreakAfter b = breaks[cluster.text.end - 1];
    if (b == BreakAfter::Allowed &&
        layout.styles[layout.runs[cluster.run].style].wrap == WrapMode::NoWrap) {
      b = BreakAfter::None;
    }
    cluster.break_after = cluster.hard_break ? BreakAfter::Mandatory : b;
  }
}

// What a build may take from the layout its text was edited from: only a
// layout of the same styles at the same scale shapes its runs alike.
// `edit_of_previous` gives the edit from `previous`'s text to the layout's.
template <class EditOf>
std::optional<Reshaping> reshaping_from(const Layout* previous, const Layout& layout,
                                        const Chars& chars, const EditOf& edit_of_previous) {
  if (previous == nullptr || previous->scale != layout.scale || previous->styles != layout.styles)
    return std::nullopt;
  const TextEdit edit = edit_of_previous();
  const auto char_at = [&](uint32_t offset) {
    return static_cast<size_t>(
        std::lower_bound(chars.offsets.begin(), chars.offsets.end(), offset) -
        chars.offsets.begin());
  };
  const size_t start = char_at(edit.start), end = char_at(edit.new_end);
  return Reshaping{*previous, edit, chars.offsets[start - std::min<size_t>(start, kShapingContext)],
                   chars.offsets[std::min(end + kShapingContext, chars.size())]};
}

// What a context's last build found, with the inputs it found it from:
// the next build of an edit of that text starts from it.
struct Analysis {
  bool valid = false;
  std::string text;
  Direction direction = Direction::Auto;
  // The selector's choices hang only on the collection's state and the
  // styles, so that it serves every build of both.
  const FontCollection* fonts = nullptr;  // none before the first build
  uint64_t generation = 0;
  std::vector<ResolvedStyle> styles;
  FontSelector selector;
  size_t leading = 0;  // the characters before the first of a real script
  bool bidi = false;   // some level may have come from UAX #9 rather than being 0
};

// The arrays an analysis is spliced with, kept for their capacity.
struct Respliced {
  std::vector<char32_t> code_points;
  std::vector<uint32_t> offsets;
  std::vector<uint16_t> styles;
  std::vector<uint8_t> grapheme_start;
  std::vector<Item> items;
};

// Finds every character's analysis from the text alone; returns whether
// the paragraph runs right to left.
bool analyse(std::string_view text, Direction direction, const std::vector<ResolvedStyle>& styles,
             const std::vector<uint32_t>& style_of_byte, Chars& chars, FontSelector& selector,
             Analysis& kept) {
  decode_characters(text, chars);
  // A text of one style gives every byte style 0.
  if (styles.size() == 1) {
    chars.styles.assign(chars.size(), 0);
  } else {
    chars.styles.resize(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
      chars.styles[i] = static_cast<uint16_t>(style_of_byte[chars.offsets[i]]);
  }
  kept.bidi = needs_bidi(chars, direction);
  const bool rtl = resolve_bidi(chars, direction);
  kept.leading = resolve_scripts(chars);
  find_graphemes(chars, text);
  selector.select(chars, styles);
  return rtl;
}

// Replaces `removed` elements at `at` by `added` copies of `fill`.
template <class T>
void splice(std::vector<T>& v, size_t at, size_t removed, size_t added, T fill) {
  const auto from = v.begin() + static_cast<std::ptrdiff_t>(at);
  if (added >= removed) {
    v.insert(from + static_cast<std::ptrdiff_t>(removed), added - removed, fill);
  } else {
    v.erase(from + static_cast<std::ptrdiff_t>(added), from + static_cast<std::ptrdiff_t>(removed));
  }
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(at),
            v.begin() + static_cast<std::ptrdiff_t>(at + added), fill);
}

// The characters the passes found again, half open; it starts at the edit
// even where that removed characters only, since what follows them has new
// characters before it.
struct Stretch {
  size_t start = 0;
  size_t end = 0;
  void add(size_t from, size_t to) {
    if (from >= to) return;
    start = std::min(start, from);
    end = std::max(end, to);
  }
};

// Widens `changed` over every index where two arrays of one length differ.
template <class T>
void add_differences(const std::vector<T>& was, const std::vector<T>& now, Stretch& changed) {
  const auto first = std::mismatch(now.begin(), now.end(), was.begin());
  if (first.first == now.end()) return;
  const auto last = std::mismatch(now.rbegin(), now.rend(), was.rbegin());
  changed.add(static_cast<size_t>(first.first - now.begin()),
              static_cast<size_t>(now.rend() - last.first));
}

// Whether the characters found again over `changed` all join the old item
// that holds the character before them, as typing inside a word does: the
// item has its script from a real character before them, and each has its
// level, style and face and is weak or of its script. That item then only
// grows or shrinks by the edit; the characters after the changes were in
// it before, or began the next item, with the same item before them.
bool joins(const Chars& chars, Stretch changed, int64_t shift, const Item& item) {
  if (changed.start == 0 || static_cast<int64_t>(changed.end) > item.end_char + shift) return false;
  size_t strong = changed.start;
  while (strong > item.first_char && chars.weak_script[strong - 1])
    --strong;
  if (strong == item.first_char) return false;
  for (size_t i = changed.start; i < changed.end; ++i) {
    if (chars.levels[i] != item.level || chars.styles[i] != item.style ||
        chars.faces[i] != item.face || (!chars.weak_script[i] && chars.scripts[i] != item.script))
      return false;
  }
  return true;
}

void reitemise(const Chars& chars, Stretch changed, int64_t shift, std::vector<Item>& items,
               std::vector<Item>& next);

// The analysis of `text`, edited by `edit` from the kept analysis's text,
// found from the kept one: the arrays are spliced at the edit, and each
// pass runs again from where what it reads changed until its results meet
// the old ones again, past which each is the old one moved by the edit.
// Returns the characters found again, or nothing where a pass cannot be
// bounded so (levels from UAX #9, an edit among the weak characters that
// lead the text, text that does not decode alike): the arrays are then
// left for a full analysis to fill.
std::optional<Stretch> reanalyse(std::string_view text, const TextEdit& edit,
                                 const std::vector<ResolvedStyle>& styles,
                                 const std::vector<uint32_t>& style_of_byte, Chars& chars,
                                 std::vector<Item>& items, Analysis& kept, Respliced& was) {
  if (chars.size() == 0 || kept.bidi) return std::nullopt;
  const auto index_of = [&](uint32_t offset) -> std::optional<size_t> {
    const auto it = std::lower_bound(chars.offsets.begin(), chars.offsets.end(), offset);
    if (it == chars.offsets.end() || *it != offset) return std::nullopt;
    return static_cast<size_t>(it - chars.offsets.begin());
  };
  const std::optional<size_t> first = index_of(edit.start), old_end = index_of(edit.old_end);
  if (!first || !old_end) return std::nullopt;
  if (*first > 0) {
    // The character before the edit must end where it did, and the new
    // ones where the kept text begins again.
    const uint32_t before = chars.offsets[*first - 1];
    const base::Utf8Char last_kept = base::decode_utf8(text, before);
    if (last_kept.code_point != chars.code_points[*first - 1] ||
        before + last_kept.length != edit.start)
      return std::nullopt;
  }
  was.code_points.clear();
  was.offsets.clear();
  uint32_t offset = edit.start;
  while (offset < edit.new_end) {
    const base::Utf8Char c = base::decode_utf8(text, offset);
    if (raises_level(c.code_point)) return std::nullopt;
    was.code_points.push_back(c.code_point);
    was.offsets.push_back(offset);
    offset += c.length;
  }
  if (offset != edit.new_end) return std::nullopt;
  // Weak characters that lead the text take the script of the first real
  // one after them: scripts are found again from a real one before the
  // edit, or from the edit's own first character when that is real.
  if (kept.leading >= *first) {
    if (*first > 0 || was.code_points.empty() || ScriptOf::get().weak(was.code_points.front()))
      return std::nullopt;
    kept.leading = 0;
  }

  const size_t at = *first, removed = *old_end - at, added = was.code_points.size();
  const auto shift = static_cast<int64_t>(added) - static_cast<int64_t>(removed);
  splice(chars.code_points, at, removed, added, char32_t{0});
  std::copy(was.code_points.begin(), was.code_points.end(), chars.code_points.begin() + at);
  splice(chars.offsets, at, removed, added, uint32_t{0});
  std::copy(was.offsets.begin(), was.offsets.end(), chars.offsets.begin() + at);
  for (size_t i = at + added; i < chars.offsets.size(); ++i)
    chars.offsets[i] = static_cast<uint32_t>(chars.offsets[i] + edit.delta());
  splice(chars.levels, at, removed, added, uint8_t{0});
  splice(chars.scripts, at, removed, added, HB_SCRIPT_COMMON);
  splice(chars.weak_script, at, removed, added, uint8_t{1});
  splice(chars.grapheme_start, at, removed, added, uint8_t{1});
  splice(chars.styles, at, removed, added, uint16_t{0});
  splice(chars.faces, at, removed, added, kNoFont);
  chars.ascii = chars.ascii ? base::is_ascii(text.substr(edit.start, edit.new_end - edit.start))
                            : base::is_ascii(text);
  const size_t n = chars.size();

  // Every pass reads the characters; each widens what it found again.
  Stretch changed{at, at + added};
  if (styles.size() > 1) {
    was.styles.assign(chars.styles.begin(), chars.styles.end());
    for (size_t i = 0; i < n; ++i)
      chars.styles[i] = static_cast<uint16_t>(style_of_byte[chars.offsets[i]]);
    add_differences(was.styles, chars.styles, changed);
  }
  changed.add(at, resolve_scripts_from(chars, at, changed.end));
  if (chars.ascii) {
    // An ASCII character starts a grapheme unless it is the LF of a CR LF,
    // which the character after the edit may have become.
    const size_t end = std::min(changed.end + 1, n);
    for (size_t i = changed.start; i < end; ++i)
      chars.grapheme_start[i] =
          i == 0 || chars.code_points[i] != '\n' || chars.code_points[i - 1] != '\r';
    changed.add(changed.start, end);
  } else {
    std::swap(was.grapheme_start, chars.grapheme_start);
    find_graphemes(chars, text);
    add_differences(was.grapheme_start, chars.grapheme_start, changed);
  }
  // The grapheme before the changes may end elsewhere now, which changes
  // its face.
  size_t from = changed.start == 0 ? 0 : changed.start - 1;
  while (from > 0 && !chars.grapheme_start[from])
    --from;
  changed.add(from,
              kept.selector.select_from(chars, styles, from,
                                        FontSelector::face_handed_to(chars, from), changed.end));

  reitemise(chars, changed, shift, items, was.items);
  return changed;
}

// The items of characters whose analysis changed over `changed` (new
// indices), `items` holding those of the old analysis and leaving the new.
void reitemise(const Chars& chars, Stretch changed, int64_t shift, std::vector<Item>& items,
               std::vector<Item>& next) {
  const size_t restart = changed.start == 0 ? 0 : changed.start - 1;
  const auto holding =
      std::partition_point(items.begin(), items.end(),
                           [&](const Item& item) { return item.first_char <= restart; }) -
      1;
  const auto move = [&](Item& item) {
    item.first_char = static_cast<uint32_t>(item.first_char + shift);
    item.end_char = static_cast<uint32_t>(item.end_char + shift);
  };
  if (joins(chars, changed, shift, *holding)) {
    holding->end_char = static_cast<uint32_t>(holding->end_char + shift);
    std::for_each(holding + 1, items.end(), move);
    return;
  }
  // The items before the one the first change may join stay; from the
  // first item after the changes that begins where an old one began, the
  // old items follow, moved by the edit.
  const uint32_t restart_item = holding->first_char;
  const auto old_item_at = [&](size_t i) {
    const auto old_first = static_cast<uint32_t>(static_cast<int64_t>(i) - shift);
    const auto it =
        std::lower_bound(items.begin(), items.end(), old_first,
                         [](const Item& item, uint32_t c) { return item.first_char < c; });
    return it != items.end() && it->first_char == old_first ? it : items.end();
  };
  next.assign(items.begin(), holding);
  const size_t stop = itemise_from(
      chars, restart_item, changed.end, [&](size_t i) { return old_item_at(i) != items.end(); },
      next);
  if (stop < chars.size()) {
    for (auto it = old_item_at(stop); it != items.end(); ++it) {
      next.push_back(*it);
      move(next.back());
    }
  }
  std::swap(items, next);
}

}  // namespace

// A build of a longer text leaves its arrays to be freed rather than kept:
// the scratch holds some 21 bytes a character.
constexpr size_t kKeptScratchChars = size_t{1} << 16;

struct LayoutContext::Scratch {
  Chars chars;
  std::vector<uint32_t> style_of_byte;
  std::vector<Item> items;
  Analysis analysis;
  Respliced respliced;
  ShapingScratch shaping;
  uint64_t reanalysed_chars = 0;
};

LayoutContext::LayoutContext()
    : buffer_(hb_buffer_create()), scratch_(std::make_unique<Scratch>()) {}
LayoutContext::~LayoutContext() {
  hb_buffer_destroy(buffer_);
}

RangedBuilder::RangedBuilder(std::string_view text, float scale, Direction direction)
    : text_(text), scale_(scale), direction_(direction) {
  // Callers push about one default of each kind: the array is made once
  // rather than again each time it doubles.
  defaults_.reserve(std::variant_size_v<Property>);
}

void RangedBuilder::push_default(Property property) {
  defaults_.push_back(std::move(property));
}

void RangedBuilder::push(Property property, uint32_t start, uint32_t end) {
  auto length = static_cast<uint32_t>(text_.size());
  start = std::min(start, length);
  end = std::min(end, length);
  if (start < end) ranged_.push_back({std::move(property), {start, end}});
}

void RangedBuilder::push_inline_box(const InlineBox& box) {
  InlineBox clamped = box;
  clamped.index = std::min<uint32_t>(box.index, static_cast<uint32_t>(text_.size()));
  boxes_.push_back(clamped);
}

// Splits the text at every range boundary and resolves each piece from the
// defaults and the ranges over it, later pushes winning.
std::vector<ResolvedStyle> RangedBuilder::resolve_styles(
    std::vector<uint32_t>& style_starts) const {
  ResolvedStyle base;
  for (const Property& property : defaults_)
    apply_property(base, property, scale_);
  style_starts.assign(text_.size() + 1, 0);
  // Most texts have defaults alone: one style, and nothing to cut.
  if (ranged_.empty()) {
    std::vector<ResolvedStyle> styles;
    styles.push_back(std::move(base));
    return styles;
  }
  std::vector<uint32_t> cuts = {0, static_cast<uint32_t>(text_.size())};
  for (const RangedProperty& r : ranged_) {
    cuts.push_back(r.range.start);
    cuts.push_back(r.range.end);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<ResolvedStyle> styles;
  size_t pieces = std::max<size_t>(cuts.size() - 1, 1);
  for (size_t i = 0; i < pieces; ++i) {
    ResolvedStyle style = base;
    uint32_t at = cuts[i];
    for (const RangedProperty& r : ranged_) {
      if (r.range.contains(at)) apply_property(style, r.property, scale_);
    }
    auto found = std::find(styles.begin(), styles.end(), style);
    auto index = static_cast<uint32_t>(found - styles.begin());
    if (found == styles.end()) styles.push_back(std::move(style));
    uint32_t end = i + 1 < cuts.size() ? cuts[i + 1] : at;
    for (uint32_t b = at; b < end; ++b)
      style_starts[b] = index;
  }
  if (styles.empty()) styles.push_back(base);
  return styles;
}

uint64_t reanalysed_chars(LayoutContext& context) {
  return context.scratch().reanalysed_chars;
}

Layout RangedBuilder::build(LayoutContext& context, const FontCollection& fonts) const {
  return build(context, fonts, nullptr);
}

Layout RangedBuilder::build(LayoutContext& context, const FontCollection& fonts,
                            const Layout* previous) const {
  Layout layout;
  layout.text = text_;
  layout.scale = scale_;
  LayoutContext::Scratch& scratch = context.scratch();
  std::vector<uint32_t>& style_of_byte = scratch.style_of_byte;
  layout.styles = resolve_styles(style_of_byte);
  Chars& chars = scratch.chars;
  Analysis& kept = scratch.analysis;
  if (kept.fonts != &fonts || kept.generation != fonts.generation() ||
      kept.styles != layout.styles) {
    kept.valid = false;
    kept.selector.reset(fonts, layout.styles);
    kept.fonts = &fonts;
    kept.generation = fonts.generation();
    kept.styles = layout.styles;
  }
  // The analysis and the reshaping start from the same edit, found once:
  // finding it walks the text.
  std::optional<TextEdit> edit;
  const auto edit_of_previous = [&]() -> const TextEdit& {
    if (!edit) edit = find_text_edit(previous->text, text_);
    return *edit;
  };
  // An edit of the text the context analysed last starts from that
  // analysis; every other text is analysed whole.
  std::optional<Stretch> found;
  if (kept.valid && kept.direction == direction_ && previous != nullptr &&
      previous->text == kept.text) {
    found = reanalyse(text_, edit_of_previous(), layout.styles, style_of_byte, chars, scratch.items,
                      kept, scratch.respliced);
  }
  if (found) {
    layout.rtl = false;
    scratch.reanalysed_chars += found->end - found->start;
  } else {
    layout.rtl =
        analyse(text_, direction_, layout.styles, style_of_byte, chars, kept.selector, kept);
    itemise(chars, scratch.items);
    scratch.reanalysed_chars += chars.size();
  }
  kept.valid = true;
  kept.text = text_;
  kept.direction = direction_;
  layout.clusters.reserve(chars.size());
  layout.glyphs.reserve(chars.size());
  const std::optional<Reshaping> reshaping =
      reshaping_from(previous, layout, chars, edit_of_previous);
  ItemShaper shaper(layout, chars, fonts, context, scratch.shaping,
                    reshaping ? &*reshaping : nullptr);
  for (const Item& item : scratch.items)
    shaper.shape(item);
  if (chars.code_points.capacity() > kKeptScratchChars) {
    const uint64_t reanalysed = scratch.reanalysed_chars;
    scratch = LayoutContext::Scratch{};
    scratch.reanalysed_chars = reanalysed;
  }
  mark_break_opportunities(layout);
  layout.inline_boxes = boxes_;
  std::stable_sort(layout.inline_boxes.begin(), layout.inline_boxes.end(),
                   [](const InlineBox& a, const InlineBox& b) { return a.index < b.index; });
  return layout;
}

}  // namespace textlayout
