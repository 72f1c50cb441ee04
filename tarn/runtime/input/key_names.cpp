/*
 * Turns the words of a shortcut text into modifiers, canonical key names and display labels by
 * linear search in small constant tables. Matching is by exact bytes, so a word in upper case
 * finds nothing. Apart from four named keys, the canonical words and punctuation names are spelled
 * as in kKeyTable, so "return" becomes "enter" here and a physical key there. No state is kept,
 * and the views handed back point at string literals, so they outlive the text that was looked up.
 */
#include "tarn/runtime/input/key_names.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "base/utf8.h"
#include "tarn/runtime/input/shortcut.h"

namespace tarn {
namespace {

struct ModifierName {
  std::string_view word;
  ModifierWord modifier;
};

// Several words may share a modifier, but each word stands in one row, so the order of rows does
// not affect a lookup.
constexpr std::array<ModifierName, 14> kModifierWords = {{
    {"mod", ModifierWord::Primary},
    {"primary", ModifierWord::Primary},
    {"ctrl", ModifierWord::Ctrl},
    {"control", ModifierWord::Ctrl},
    {"alt", ModifierWord::Alt},
    {"option", ModifierWord::Alt},
    {"opt", ModifierWord::Alt},
    {"shift", ModifierWord::Shift},
    {"super", ModifierWord::Super},
    {"cmd", ModifierWord::Super},
    {"command", ModifierWord::Super},
    {"meta", ModifierWord::Super},
    {"win", ModifierWord::Super},
    {"logo", ModifierWord::Super},
}};

// A row of named keys: its words (the first is canonical) and its label.
struct NamedKey {
  // An empty second word means the row has no alias.
  std::array<std::string_view, 2> words;
  std::string_view label;
};

constexpr std::array<NamedKey, 18> kNamedKeys = {{
    {{"enter", "return"}, "Return"},
    {{"tab", ""}, "Tab"},
    {{"escape", "esc"}, "Esc"},
    {{"backspace", ""}, "Backspace"},
    {{"delete", "del"}, "Delete"},
    {{"insert", "ins"}, "Insert"},
    {{"home", ""}, "Home"},
    {{"end", ""}, "End"},
    {{"pageup", "pgup"}, "Page Up"},
    {{"pagedown", "pgdn"}, "Page Down"},
    {{"left", "arrowleft"}, "\u2190"},
    {{"right", "arrowright"}, "\u2192"},
    {{"up", "arrowup"}, "\u2191"},
    {{"down", "arrowdown"}, "\u2193"},
    {{"contextmenu", "menu"}, "Menu"},
    {{"printscreen", "prtsc"}, "Print Screen"},
    {{"scrolllock", ""}, "Scroll Lock"},
    {{"pause", "break"}, "Pause"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kPunctuation = {{
    {"minus", "-"},
    {"equal", "="},
    {"comma", ","},
    {"period", "."},
    {"slash", "/"},
    {"semicolon", ";"},
    {"quote", "'"},
    {"bracketleft", "["},
    {"bracketright", "]"},
    {"backslash", "\\"},
    {"backquote", "`"},
}};

const NamedKey* named_row(std::string_view word) {
  // Without this check an empty word would match the first row that lacks an alias, "tab".
  if (word.empty()) return nullptr;
  const auto it = std::ranges::find_if(kNamedKeys, [&](const NamedKey& row) {
    return std::ranges::find(row.words, word) != row.words.end();
  });
  return it == kNamedKeys.end() ? nullptr : &*it;
}

}  // namespace

std::optional<ModifierWord> modifier_from_name(std::string_view word) {
  const auto it = std::ranges::find(kModifierWords, word, &ModifierName::word);
  if (it == kModifierWords.end()) return std::nullopt;
  return it->modifier;
}

std::uint8_t modifier_bit(ModifierWord word, bool primary_is_control) {
  switch (word) {
    case ModifierWord::Primary:
      // Primary alone looks at the flag: "mod" sets kShortcutCtrl by default and kShortcutSuper
      // when the caller passes false.
      return primary_is_control ? kShortcutCtrl : kShortcutSuper;
    case ModifierWord::Ctrl:
      return kShortcutCtrl;
    case ModifierWord::Alt:
      return kShortcutAlt;
    case ModifierWord::Shift:
      return kShortcutShift;
    case ModifierWord::Super:
      return kShortcutSuper;
  }
  // Reached only by a value outside the enum, which sets no bit.
  return 0;
}

std::optional<std::string_view> named_key_from_name(std::string_view word) {
  const NamedKey* row = named_row(word);
  if (!row) return std::nullopt;
  return row->words[0];
}

std::optional<std::string_view> punctuation_name_from_char(std::string_view text) {
  const auto it =
      std::ranges::find(kPunctuation, text, &std::pair<std::string_view, std::string_view>::second);
  if (it == kPunctuation.end()) return std::nullopt;
  return it->first;
}

std::optional<std::string_view> punctuation_key_from_name(std::string_view name) {
  const auto it =
      std::ranges::find(kPunctuation, name, &std::pair<std::string_view, std::string_view>::first);
  if (it == kPunctuation.end()) return std::nullopt;
  return it->second;
}

std::optional<int> function_key_number(std::string_view name) {
  // Two or three characters cover "f1" to "f24". A lone "f" is left to be a letter, and "f0" and
  // "f05" stop at the zero check.
  if (name.size() < 2 || name.size() > 3 || name[0] != 'f' || name[1] == '0') return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
  // from_chars stops at the first non-digit, so the end check catches "f1a". It does accept a
  // minus sign, so "f-1" parses as -1 and fails the range check, as "f25" does.
  if (ec != std::errc{} || end != name.data() + name.size() || n < 1 || n > 24) return std::nullopt;
  return n;
}

std::optional<std::string> key_label_from_name(std::string_view name) {
  // Space has no row in kNamedKeys, so it is answered here. Letters, digits and punctuation names
  // get no label.
  if (name == "space") return "Space";
  if (const std::optional<int> n = function_key_number(name)) return "F" + std::to_string(*n);
  if (const NamedKey* row = named_row(name)) return std::string(row->label);
  return std::nullopt;
}

std::string key_cap_text(std::string_view text) {
  // ICU would put U+FFFD in place of malformed bytes, so such text is returned before any
  // conversion.
  if (!base::is_valid_utf8(text)) return std::string(text);
  const icu::UnicodeString c = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // countChar32 counts code points, so a character stored as two UTF-16 units is still one. Empty
  // text and words such as "Enter" leave here unchanged.
  if (c.countChar32() != 1 || c.isBogus()) return std::string(text);
  icu::UnicodeString upper = c;
  upper.toUpper();
  icu::UnicodeString lower = upper;
  lower.toLower();
  // "ß" becomes "SS" and fails the count. "A" lower-cases to "a", differs from the input and is
  // returned as it came, already in upper case.
  if (upper.countChar32() != 1 || lower != c) return std::string(text);
  std::string out;
  upper.toUTF8String(out);
  return out;
}

}  // namespace tarn
