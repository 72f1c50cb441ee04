/*
 * Reads shortcut texts such as "ctrl+shift+a" into a key and modifier bits, and writes them back
 * as canonical text or as labels for display. One reader serves both parsers, which differ only in
 * what they return for text it cannot read. Global shortcuts pass a further check and draw an id
 * from a counter shared by the whole process.
 */
#include "tarn/runtime/input/shortcut.h"

#include <array>
#include <optional>

#include "base/fatal.h"
#include "tarn/runtime/input/key_names.h"
#include "tarn/runtime/input/key_table.h"

namespace tarn {
namespace {

// The result is a view into the argument and lives no longer than its text; text of only spaces
// gives an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Only A to Z change, whatever the locale, so the bytes of non-ASCII characters stay intact.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The canonical name a key piece stands for; unchanged when it is no alias.
std::string canonical_key_name(std::string piece) {
  // A literal "+" always separates pieces, so the plus key has to be spelled out; it stands for
  // the equal key.
  if (piece == "plus") return "equal";
  if (piece == "spacebar") return "space";
  if (piece == "numpadenter") return "enter";
  if (const auto named = named_key_from_name(piece)) return std::string(*named);
  if (const auto punctuation = punctuation_name_from_char(piece)) return std::string(*punctuation);
  // "keya" becomes "a" and "digit7" becomes "7". The exact lengths let longer names through
  // unchanged.
  if (piece.size() == 4 && piece.starts_with("key") && piece[3] >= 'a' && piece[3] <= 'z')
    return piece.substr(3);
  if (piece.size() == 6 && piece.starts_with("digit") && piece[5] >= '0' && piece[5] <= '9')
    return piece.substr(5);
  return piece;
}

// The shortcut a text names, or none; shared by the strict parse and the
// menus' lenient one.
std::optional<Shortcut> read_shortcut(std::string_view text, bool primary_is_control) {
  std::uint8_t modifiers = 0;
  // Marks modifier words rather than bits, so two different words may set the same bit but no word
  // may be repeated.
  std::array<bool, 5> written{};
  std::optional<PhysicalKey> key;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    // On the last piece plus is npos, and substr cuts the oversized count at the end of the text.
    const std::string piece = ascii_lower(trimmed(text.substr(start, plus - start)));
    if (const std::optional<ModifierWord> word = modifier_from_name(piece)) {
      const auto kind = static_cast<std::size_t>(*word);
      // Modifiers come before the key and once each: "a+ctrl" and "ctrl+ctrl+a" are both refused.
      if (key || written[kind]) return std::nullopt;
      written[kind] = true;
      modifiers |= modifier_bit(*word, primary_is_control);
    } else {
      if (key) return std::nullopt;
      key = key_from_table_name(canonical_key_name(piece));
      if (!key) return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Modifiers alone, as in "ctrl+shift", name no shortcut.
  if (!key) return std::nullopt;
  return Shortcut{*key, modifiers};
}

// The key must have a name in the key table; one without it ends the program.
std::string_view table_name(PhysicalKey key) {
  const std::optional<std::string_view> name = key_table_name(key);
  if (!name) base::fatal("validated physical shortcut key");
  return *name;
}

std::string key_label(std::string_view name) {
  if (std::optional<std::string> label = key_label_from_name(name)) return *std::move(label);
  if (const auto character = punctuation_key_from_name(name)) return std::string(*character);
  return key_cap_text(name);
}

// The order modifiers are written in, however they were typed: "shift+ctrl+a" comes back as
// "ctrl+shift+a".
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 4> kModifierOrder = {{
    {kShortcutCtrl, "ctrl"},
    {kShortcutAlt, "alt"},
    {kShortcutShift, "shift"},
    {kShortcutSuper, "super"},
}};

std::atomic<ShortcutId>& next_shortcut_id() {
  static std::atomic<ShortcutId> next{0};
  return next;
}

}  // namespace

std::expected<Shortcut, ShortcutError> parse_shortcut_text(std::string_view text) {
  if (std::optional<Shortcut> shortcut = read_shortcut(text, true)) return *shortcut;
  return std::unexpected(ShortcutError{ShortcutError::Kind::InvalidAccelerator, std::string(text)});
}

// Text that cannot be read is handed back as a plain string instead of an error.
KeyCombo parse_key_combo(std::string_view text, bool primary_is_control) {
  if (std::optional<Shortcut> shortcut = read_shortcut(text, primary_is_control)) return *shortcut;
  return std::string(text);
}

std::string shortcut_text(Shortcut shortcut) {
  const std::string_view name = table_name(shortcut.key);
  std::string out;
  for (const auto& [bit, word] : kModifierOrder) {
    if ((shortcut.modifiers & bit) == 0) continue;
    out += word;
    out += '+';
  }
  out += name;
  return out;
}

std::vector<std::string> modifier_labels(std::uint8_t modifiers, bool symbols) {
  struct Label {
    std::uint8_t bit;
    std::string_view symbol;
    std::string_view name;
  };
  constexpr std::array<Label, 4> kLabels = {{
      {kShortcutCtrl, "\u2303", "Ctrl"},
      {kShortcutAlt, "\u2325", "Alt"},
      {kShortcutShift, "\u21E7", "Shift"},
      {kShortcutSuper, "\u2318", "Super"},
  }};
  std::vector<std::string> out;
  for (const Label& l : kLabels)
    if ((modifiers & l.bit) != 0) out.emplace_back(symbols ? l.symbol : l.name);
  return out;
}

std::vector<std::string> shortcut_labels(Shortcut shortcut) {
  const std::string_view name = table_name(shortcut.key);
  std::vector<std::string> out = modifier_labels(shortcut.modifiers, false);
  out.push_back(key_label(name));
  return out;
}

std::expected<std::pair<ShortcutId, RegistrationStamp>, ShortcutError> validate_global_shortcut(
    Shortcut shortcut) {
  // A function key may stand alone. Any other key needs more than Shift, so "shift+a" is refused,
  // and a refusal uses up no id.
  const bool function_key = function_key_number(table_name(shortcut.key)).has_value();
  if (!function_key && (shortcut.modifiers & (kShortcutCtrl | kShortcutAlt | kShortcutSuper)) == 0)
    return std::unexpected(ShortcutError{ShortcutError::Kind::InvalidAccelerator,
                                         shortcut_text(shortcut) + " needs Ctrl, Alt or Super"});
  std::atomic<ShortcutId>& next = next_shortcut_id();
  ShortcutId id = next.load();
  // A failed exchange reloads id with the current value, so the limit is checked again on each
  // round. The counter stops at UINT32_MAX instead of wrapping, which keeps ids unique between
  // threads and over time.
  do {
    if (id == UINT32_MAX)
      return std::unexpected(
          ShortcutError{ShortcutError::Kind::Backend, "shortcut id space exhausted"});
  } while (!next.compare_exchange_weak(id, id + 1));
  return std::pair{id, std::make_shared<std::atomic<std::uint64_t>>(0)};
}

}  // namespace tarn
