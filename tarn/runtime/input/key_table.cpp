/*
 * Ties the runtime's key codes to the window system's at compile time, and maps key names to those
 * codes and back at run time. The assertions let a code pass between the two sides as a bare byte,
 * such as the physical byte of KeyHeader, with no translation step. The name table covers only
 * part of the keys checked, and holds one canonical name per key; aliases such as "esc" are
 * resolved in key_names.cpp before a lookup here. Both lookups scan the same constant table, so
 * neither needs any setup.
 */
#include "tarn/runtime/input/key_table.h"

#include <algorithm>

#include "platform/wsys/key_code.h"

namespace tarn {
namespace {

// The window system numbers keys in its own table; both must agree on every
// code, or a key pressed in the window would reach handlers as another.
constexpr bool same(PhysicalKey ours, std::uint8_t theirs) {
  // Compares numbers, not names, and is constexpr so that the checks below cost nothing at run
  // time.
  return static_cast<std::uint8_t>(ours) == theirs;
}
// A mismatch stops the build at the line of the key concerned, so a key that is added or
// renumbered on one side has to be brought into line on the other.
static_assert(same(PhysicalKey::Backquote, wsys::key_code::Backquote));
static_assert(same(PhysicalKey::Backslash, wsys::key_code::Backslash));
static_assert(same(PhysicalKey::BracketLeft, wsys::key_code::BracketLeft));
static_assert(same(PhysicalKey::BracketRight, wsys::key_code::BracketRight));
static_assert(same(PhysicalKey::Comma, wsys::key_code::Comma));
static_assert(same(PhysicalKey::Digit0, wsys::key_code::Digit0));
// The two ends stand for the run: with Digit0 at code n, Digit9 must be n + 9, which leaves
// exactly eight codes between them for Digit1 to Digit8.
static_assert(same(PhysicalKey::Digit9, wsys::key_code::Digit0 + 9));
static_assert(same(PhysicalKey::Equal, wsys::key_code::Equal));
static_assert(same(PhysicalKey::IntlBackslash, wsys::key_code::IntlBackslash));
static_assert(same(PhysicalKey::IntlRo, wsys::key_code::IntlRo));
static_assert(same(PhysicalKey::IntlYen, wsys::key_code::IntlYen));
static_assert(same(PhysicalKey::KeyA, wsys::key_code::KeyA));
// The same check for the letters: Z is 25 places after A, with 24 codes between them for B to Y.
// Inserting a code into the run on our side would move KeyZ and break the build here.
static_assert(same(PhysicalKey::KeyZ, wsys::key_code::KeyA + 25));
static_assert(same(PhysicalKey::Minus, wsys::key_code::Minus));
static_assert(same(PhysicalKey::Period, wsys::key_code::Period));
static_assert(same(PhysicalKey::Quote, wsys::key_code::Quote));
static_assert(same(PhysicalKey::Semicolon, wsys::key_code::Semicolon));
static_assert(same(PhysicalKey::Slash, wsys::key_code::Slash));
// Left and right modifiers are separate codes and are checked one by one. None of them has a row
// in kKeyTable, so key_table_name gives nothing for a modifier key; modifier words go through
// modifier_from_name instead.
static_assert(same(PhysicalKey::AltLeft, wsys::key_code::AltLeft));
static_assert(same(PhysicalKey::AltRight, wsys::key_code::AltRight));
static_assert(same(PhysicalKey::Backspace, wsys::key_code::Backspace));
static_assert(same(PhysicalKey::CapsLock, wsys::key_code::CapsLock));
static_assert(same(PhysicalKey::ContextMenu, wsys::key_code::ContextMenu));
static_assert(same(PhysicalKey::ControlLeft, wsys::key_code::ControlLeft));
static_assert(same(PhysicalKey::ControlRight, wsys::key_code::ControlRight));
// This is the main Enter key, the one that the name "enter" stands for. NumpadEnter is a different
// code, checked further down, and has no name in the table.
static_assert(same(PhysicalKey::Enter, wsys::key_code::Enter));
static_assert(same(PhysicalKey::SuperLeft, wsys::key_code::SuperLeft));
static_assert(same(PhysicalKey::SuperRight, wsys::key_code::SuperRight));
static_assert(same(PhysicalKey::ShiftLeft, wsys::key_code::ShiftLeft));
static_assert(same(PhysicalKey::ShiftRight, wsys::key_code::ShiftRight));
static_assert(same(PhysicalKey::Space, wsys::key_code::Space));
static_assert(same(PhysicalKey::Tab, wsys::key_code::Tab));
// The keys from here to NonConvert serve input methods. They have codes that must agree but no
// names in kKeyTable, so no table name leads to them.
static_assert(same(PhysicalKey::Convert, wsys::key_code::Convert));
static_assert(same(PhysicalKey::KanaMode, wsys::key_code::KanaMode));
static_assert(same(PhysicalKey::Lang1, wsys::key_code::Lang1));
static_assert(same(PhysicalKey::Lang2, wsys::key_code::Lang2));
static_assert(same(PhysicalKey::Lang3, wsys::key_code::Lang3));
static_assert(same(PhysicalKey::Lang4, wsys::key_code::Lang4));
static_assert(same(PhysicalKey::Lang5, wsys::key_code::Lang5));
static_assert(same(PhysicalKey::NonConvert, wsys::key_code::NonConvert));
// Of the keys from here to PageUp, all but Help can also be looked up by name.
static_assert(same(PhysicalKey::Delete, wsys::key_code::Delete));
static_assert(same(PhysicalKey::End, wsys::key_code::End));
static_assert(same(PhysicalKey::Help, wsys::key_code::Help));
static_assert(same(PhysicalKey::Home, wsys::key_code::Home));
static_assert(same(PhysicalKey::Insert, wsys::key_code::Insert));
static_assert(same(PhysicalKey::PageDown, wsys::key_code::PageDown));
static_assert(same(PhysicalKey::PageUp, wsys::key_code::PageUp));
// The arrows are named "down", "left", "right" and "up" in kKeyTable, without the prefix;
// named_key_from_name turns "arrowdown" into "down" first.
static_assert(same(PhysicalKey::ArrowDown, wsys::key_code::ArrowDown));
static_assert(same(PhysicalKey::ArrowLeft, wsys::key_code::ArrowLeft));
static_assert(same(PhysicalKey::ArrowRight, wsys::key_code::ArrowRight));
static_assert(same(PhysicalKey::ArrowUp, wsys::key_code::ArrowUp));
static_assert(same(PhysicalKey::NumLock, wsys::key_code::NumLock));
static_assert(same(PhysicalKey::Numpad0, wsys::key_code::Numpad0));
// Like the top-row digits, the keypad digits are checked at both ends of the run. They are codes
// of their own: the name "5" means Digit5 and never Numpad5.
static_assert(same(PhysicalKey::Numpad9, wsys::key_code::Numpad0 + 9));
// The other keypad keys are each compared by name, so no order or adjacency among them is assumed.
// Look-alikes such as NumpadMultiply and NumpadStar stay two distinct checks.
static_assert(same(PhysicalKey::NumpadAdd, wsys::key_code::NumpadAdd));
static_assert(same(PhysicalKey::NumpadBackspace, wsys::key_code::NumpadBackspace));
static_assert(same(PhysicalKey::NumpadClear, wsys::key_code::NumpadClear));
static_assert(same(PhysicalKey::NumpadClearEntry, wsys::key_code::NumpadClearEntry));
static_assert(same(PhysicalKey::NumpadComma, wsys::key_code::NumpadComma));
static_assert(same(PhysicalKey::NumpadDecimal, wsys::key_code::NumpadDecimal));
static_assert(same(PhysicalKey::NumpadDivide, wsys::key_code::NumpadDivide));
static_assert(same(PhysicalKey::NumpadEnter, wsys::key_code::NumpadEnter));
static_assert(same(PhysicalKey::NumpadEqual, wsys::key_code::NumpadEqual));
static_assert(same(PhysicalKey::NumpadHash, wsys::key_code::NumpadHash));
static_assert(same(PhysicalKey::NumpadMemoryAdd, wsys::key_code::NumpadMemoryAdd));
static_assert(same(PhysicalKey::NumpadMemoryClear, wsys::key_code::NumpadMemoryClear));
static_assert(same(PhysicalKey::NumpadMemoryRecall, wsys::key_code::NumpadMemoryRecall));
static_assert(same(PhysicalKey::NumpadMemoryStore, wsys::key_code::NumpadMemoryStore));
static_assert(same(PhysicalKey::NumpadMemorySubtract, wsys::key_code::NumpadMemorySubtract));
static_assert(same(PhysicalKey::NumpadMultiply, wsys::key_code::NumpadMultiply));
static_assert(same(PhysicalKey::NumpadParenLeft, wsys::key_code::NumpadParenLeft));
static_assert(same(PhysicalKey::NumpadParenRight, wsys::key_code::NumpadParenRight));
static_assert(same(PhysicalKey::NumpadStar, wsys::key_code::NumpadStar));
static_assert(same(PhysicalKey::NumpadSubtract, wsys::key_code::NumpadSubtract));
// Escape has a row in kKeyTable, but the five keys after it do not. PrintScreen, ScrollLock and
// Pause still get a display label from key_names.cpp, so having a label does not mean that a name
// lookup here succeeds.
static_assert(same(PhysicalKey::Escape, wsys::key_code::Escape));
static_assert(same(PhysicalKey::Fn, wsys::key_code::Fn));
static_assert(same(PhysicalKey::FnLock, wsys::key_code::FnLock));
static_assert(same(PhysicalKey::PrintScreen, wsys::key_code::PrintScreen));
static_assert(same(PhysicalKey::ScrollLock, wsys::key_code::ScrollLock));
static_assert(same(PhysicalKey::Pause, wsys::key_code::Pause));
// The browser, launch, media, power and volume keys have no names in kKeyTable either. Their codes
// must still agree, since a key press is reported by code whether or not it has a name.
static_assert(same(PhysicalKey::BrowserBack, wsys::key_code::BrowserBack));
static_assert(same(PhysicalKey::BrowserFavorites, wsys::key_code::BrowserFavorites));
static_assert(same(PhysicalKey::BrowserForward, wsys::key_code::BrowserForward));
static_assert(same(PhysicalKey::BrowserHome, wsys::key_code::BrowserHome));
static_assert(same(PhysicalKey::BrowserRefresh, wsys::key_code::BrowserRefresh));
static_assert(same(PhysicalKey::BrowserSearch, wsys::key_code::BrowserSearch));
static_assert(same(PhysicalKey::BrowserStop, wsys::key_code::BrowserStop));
static_assert(same(PhysicalKey::Eject, wsys::key_code::Eject));
static_assert(same(PhysicalKey::LaunchApp1, wsys::key_code::LaunchApp1));
static_assert(same(PhysicalKey::LaunchApp2, wsys::key_code::LaunchApp2));
static_assert(same(PhysicalKey::LaunchMail, wsys::key_code::LaunchMail));
static_assert(same(PhysicalKey::MediaPlayPause, wsys::key_code::MediaPlayPause));
static_assert(same(PhysicalKey::MediaSelect, wsys::key_code::MediaSelect));
static_assert(same(PhysicalKey::MediaStop, wsys::key_code::MediaStop));
static_assert(same(PhysicalKey::MediaTrackNext, wsys::key_code::MediaTrackNext));
static_assert(same(PhysicalKey::MediaTrackPrevious, wsys::key_code::MediaTrackPrevious));
static_assert(same(PhysicalKey::Power, wsys::key_code::Power));
static_assert(same(PhysicalKey::Sleep, wsys::key_code::Sleep));
static_assert(same(PhysicalKey::AudioVolumeDown, wsys::key_code::AudioVolumeDown));
static_assert(same(PhysicalKey::AudioVolumeMute, wsys::key_code::AudioVolumeMute));
static_assert(same(PhysicalKey::AudioVolumeUp, wsys::key_code::AudioVolumeUp));
static_assert(same(PhysicalKey::WakeUp, wsys::key_code::WakeUp));
// This key is not what the word "meta" means in a shortcut: modifier_from_name maps that word to
// the Super modifier, while this code is separate from SuperLeft and SuperRight.
static_assert(same(PhysicalKey::Meta, wsys::key_code::Meta));
static_assert(same(PhysicalKey::Hyper, wsys::key_code::Hyper));
static_assert(same(PhysicalKey::Turbo, wsys::key_code::Turbo));
static_assert(same(PhysicalKey::Abort, wsys::key_code::Abort));
static_assert(same(PhysicalKey::Resume, wsys::key_code::Resume));
static_assert(same(PhysicalKey::Suspend, wsys::key_code::Suspend));
// Dedicated editing keys, from here to Undo, are distinct from the letter keys used in shortcuts:
// a Copy key arrives as Copy, not as KeyC with a modifier.
static_assert(same(PhysicalKey::Again, wsys::key_code::Again));
static_assert(same(PhysicalKey::Copy, wsys::key_code::Copy));
static_assert(same(PhysicalKey::Cut, wsys::key_code::Cut));
static_assert(same(PhysicalKey::Find, wsys::key_code::Find));
static_assert(same(PhysicalKey::Open, wsys::key_code::Open));
static_assert(same(PhysicalKey::Paste, wsys::key_code::Paste));
static_assert(same(PhysicalKey::Props, wsys::key_code::Props));
static_assert(same(PhysicalKey::Select, wsys::key_code::Select));
static_assert(same(PhysicalKey::Undo, wsys::key_code::Undo));
static_assert(same(PhysicalKey::Hiragana, wsys::key_code::Hiragana));
static_assert(same(PhysicalKey::Katakana, wsys::key_code::Katakana));
static_assert(same(PhysicalKey::F1, wsys::key_code::F1));
// F1 to F12 form one run, so F12 must be 11 after F1. F13 is compared with its own constant below,
// so nothing here assumes that it follows F12 directly.
static_assert(same(PhysicalKey::F12, wsys::key_code::F1 + 11));
static_assert(same(PhysicalKey::F13, wsys::key_code::F13));
static_assert(same(PhysicalKey::F24, wsys::key_code::F24));
// Codes go on to F35, but names stop at "f24", the same limit that function_key_number sets.
static_assert(same(PhysicalKey::F35, wsys::key_code::F35));
// KeyHeader starts out with this code in its physical byte, so both sides must read it as no known
// key.
static_assert(same(PhysicalKey::Unidentified, wsys::key_code::Unidentified));

}  // namespace

// Each name and each key appears once, which makes the two lookups below inverses of each other.
// The 86 rows are 26 letters, 10 digits, 24 function keys, 15 named keys and 11 punctuation keys.
// The count must change with the rows: one row too many does not compile, while one too few leaves
// a default entry at the end.
const std::array<KeyTableEntry, 86> kKeyTable = {{
    {"a", PhysicalKey::KeyA},
    {"b", PhysicalKey::KeyB},
    {"c", PhysicalKey::KeyC},
    {"d", PhysicalKey::KeyD},
    {"e", PhysicalKey::KeyE},
    {"f", PhysicalKey::KeyF},
    {"g", PhysicalKey::KeyG},
    {"h", PhysicalKey::KeyH},
    {"i", PhysicalKey::KeyI},
    {"j", PhysicalKey::KeyJ},
    {"k", PhysicalKey::KeyK},
    {"l", PhysicalKey::KeyL},
    {"m", PhysicalKey::KeyM},
    {"n", PhysicalKey::KeyN},
    {"o", PhysicalKey::KeyO},
    {"p", PhysicalKey::KeyP},
    {"q", PhysicalKey::KeyQ},
    {"r", PhysicalKey::KeyR},
    {"s", PhysicalKey::KeyS},
    {"t", PhysicalKey::KeyT},
    {"u", PhysicalKey::KeyU},
    {"v", PhysicalKey::KeyV},
    {"w", PhysicalKey::KeyW},
    {"x", PhysicalKey::KeyX},
    {"y", PhysicalKey::KeyY},
    {"z", PhysicalKey::KeyZ},
    {"0", PhysicalKey::Digit0},
    {"1", PhysicalKey::Digit1},
    {"2", PhysicalKey::Digit2},
    {"3", PhysicalKey::Digit3},
    {"4", PhysicalKey::Digit4},
    {"5", PhysicalKey::Digit5},
    {"6", PhysicalKey::Digit6},
    {"7", PhysicalKey::Digit7},
    {"8", PhysicalKey::Digit8},
    {"9", PhysicalKey::Digit9},
    {"f1", PhysicalKey::F1},
    {"f2", PhysicalKey::F2},
    {"f3", PhysicalKey::F3},
    {"f4", PhysicalKey::F4},
    {"f5", PhysicalKey::F5},
    {"f6", PhysicalKey::F6},
    {"f7", PhysicalKey::F7},
    {"f8", PhysicalKey::F8},
    {"f9", PhysicalKey::F9},
    {"f10", PhysicalKey::F10},
    {"f11", PhysicalKey::F11},
    {"f12", PhysicalKey::F12},
    {"f13", PhysicalKey::F13},
    {"f14", PhysicalKey::F14},
    {"f15", PhysicalKey::F15},
    {"f16", PhysicalKey::F16},
    {"f17", PhysicalKey::F17},
    {"f18", PhysicalKey::F18},
    {"f19", PhysicalKey::F19},
    {"f20", PhysicalKey::F20},
    {"f21", PhysicalKey::F21},
    {"f22", PhysicalKey::F22},
    {"f23", PhysicalKey::F23},
    {"f24", PhysicalKey::F24},
    {"escape", PhysicalKey::Escape},
    {"enter", PhysicalKey::Enter},
    {"space", PhysicalKey::Space},
    {"tab", PhysicalKey::Tab},
    {"backspace", PhysicalKey::Backspace},
    {"delete", PhysicalKey::Delete},
    {"insert", PhysicalKey::Insert},
    {"home", PhysicalKey::Home},
    {"end", PhysicalKey::End},
    {"pageup", PhysicalKey::PageUp},
    {"pagedown", PhysicalKey::PageDown},
    {"left", PhysicalKey::ArrowLeft},
    {"right", PhysicalKey::ArrowRight},
    {"up", PhysicalKey::ArrowUp},
    {"down", PhysicalKey::ArrowDown},
    {"minus", PhysicalKey::Minus},
    {"equal", PhysicalKey::Equal},
    {"comma", PhysicalKey::Comma},
    {"period", PhysicalKey::Period},
    {"slash", PhysicalKey::Slash},
    {"semicolon", PhysicalKey::Semicolon},
    {"quote", PhysicalKey::Quote},
    {"bracketleft", PhysicalKey::BracketLeft},
    {"bracketright", PhysicalKey::BracketRight},
    {"backslash", PhysicalKey::Backslash},
    {"backquote", PhysicalKey::Backquote},
}};

// Takes canonical lower-case names only: "enter" is found, while "return", "Enter" and "f25" give
// nothing. The whole name must match, so "f" is the letter and "f5" the function key. A
// punctuation character has to be turned into its name first, "," into "comma" by
// punctuation_name_from_char.
std::optional<PhysicalKey> key_from_table_name(std::string_view name) {
  const auto it = std::ranges::find(kKeyTable, name, &KeyTableEntry::name);
  if (it == kKeyTable.end()) return std::nullopt;
  return it->key;
}

// Gives the canonical name, so a key entered as "esc" comes back as "escape". Many valid keys have
// no name, among them the modifiers and the keypad, so callers must handle an empty result. The
// view refers to the table's static text and stays valid after the call.
std::optional<std::string_view> key_table_name(PhysicalKey key) {
  const auto it = std::ranges::find(kKeyTable, key, &KeyTableEntry::key);
  if (it == kKeyTable.end()) return std::nullopt;
  return it->name;
}

}  // namespace tarn
