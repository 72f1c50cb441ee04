#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// A modifier word of a shortcut text. Primary is the platform's primary
// modifier ("mod", "primary"), which is Ctrl here; each kind may be written
// once in one shortcut.
enum class ModifierWord : std::uint8_t { Primary, Ctrl, Alt, Shift, Super };

// The modifier a lower-case word names: "ctrl", "control", "alt", "option",
// "opt", "shift", "super", "cmd", "command", "meta", "win", "logo", "mod",
// "primary".
[[nodiscard]] std::optional<ModifierWord> modifier_from_name(std::string_view word);

// The modifiers-byte bit of a word; Primary sets Ctrl unless told otherwise.
[[nodiscard]] std::uint8_t modifier_bit(ModifierWord word, bool primary_is_control = true);

// A named key by any of its words ("return", "esc", "pgdn", …): the row's
// canonical word ("enter", "escape", "pagedown", …). Four rows have labels
// but no place in the key table: "contextmenu", "printscreen",
// "scrolllock", "pause".
[[nodiscard]] std::optional<std::string_view> named_key_from_name(std::string_view word);

// "," gives "comma": a text of exactly one punctuation character.
[[nodiscard]] std::optional<std::string_view> punctuation_name_from_char(std::string_view text);

// "comma" gives ",".
[[nodiscard]] std::optional<std::string_view> punctuation_key_from_name(std::string_view name);

// 1 to 24 for "f1" to "f24", written without sign or leading zero.
[[nodiscard]] std::optional<int> function_key_number(std::string_view name);

// The display label of a key name: "Space", "F5", "Return", "←", …
[[nodiscard]] std::optional<std::string> key_label_from_name(std::string_view name);

// The text on a key cap: one character in upper case when its upper case is
// one character that lower-cases back to it ("a" gives "A", "ß" and "ı"
// stay); any other text unchanged.
[[nodiscard]] std::string key_cap_text(std::string_view text);

}  // namespace tarn
