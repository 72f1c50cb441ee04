/*
 * Turns SDL's key numbers into the window layer's terms by three separate lookups: scancode to
 * physical key code, scancode to place on the keyboard, and key code to logical key. The first
 * reads a table that is laid out at compile time from two lists, one of runs and one of single
 * keys; the other two are plain comparisons. None of them keeps state, so they can be called in
 * any order. A number without a mapping is an ordinary result, an unidentified key or the standard
 * location, and not an error.
 */
#include "platform/wsys/sdl_keys.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstddef>
#include <string>

#include "base/utf8.h"
#include "platform/wsys/key_code.h"

namespace wsys {

namespace {

using namespace key_code;

// Steps `n` places along a run of codes. The addition loses the KeyCode type, so the sum is cast
// back. `offset(Digit0, 1)` is the code of the 1 key: Digit0 is 5, so it gives 6.
constexpr KeyCode offset(KeyCode first, int n) {
  return static_cast<KeyCode>(first + n);
}

// Appended rather than concatenated: g++ 12 at -O3 takes `"F" + string` for
// an overlapping copy (-Wrestrict).
std::string function_key_name(int number) {
  std::string name = "F";
  name += std::to_string(number);
  return name;
}

// One code for each scancode that has one, as SDL's own scancode tables
// are laid out: the runs of letters, digits and function keys, then the
// keys one by one.
struct ScancodeRun {
  // Both ends belong to the run, and `code` is that of `first`. A run is right only where SDL's
  // scancodes and our codes both rise by one from key to key.
  SDL_Scancode first;
  SDL_Scancode last;
  KeyCode code;
};
// SDL places 0 after 9, both in the digit row and on the keypad, while our codes begin with 0. The
// digit runs therefore start at 1, and the two zeros stand among the single keys. F13 does not
// follow F12 in SDL's numbering, which is why the function keys take two runs.
constexpr ScancodeRun kScancodeRuns[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, KeyA},
    {SDL_SCANCODE_1, SDL_SCANCODE_9, offset(Digit0, 1)},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, F1},
    {SDL_SCANCODE_F13, SDL_SCANCODE_F24, F13},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, offset(Numpad0, 1)},
};

// Two scancodes may share a code, as the two mute keys do. A scancode listed twice would keep its
// later entry.
struct ScancodeKey {
  SDL_Scancode scancode;
  KeyCode code;
};
// A scancode that is neither here nor in a run stays kUnidentifiedKey, as SDL_SCANCODE_KP_XOR
// does.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_0, Digit0},
    {SDL_SCANCODE_GRAVE, Backquote},
    {SDL_SCANCODE_BACKSLASH, Backslash},
    // The key left of Enter on ISO keyboards sends the same code as the
    // backslash key of ANSI ones.
    {SDL_SCANCODE_NONUSHASH, Backslash},
    {SDL_SCANCODE_LEFTBRACKET, BracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, BracketRight},
    {SDL_SCANCODE_COMMA, Comma},
    {SDL_SCANCODE_EQUALS, Equal},
    {SDL_SCANCODE_NONUSBACKSLASH, IntlBackslash},
    {SDL_SCANCODE_INTERNATIONAL1, IntlRo},
    {SDL_SCANCODE_INTERNATIONAL3, IntlYen},
    {SDL_SCANCODE_MINUS, Minus},
    {SDL_SCANCODE_PERIOD, Period},
    {SDL_SCANCODE_APOSTROPHE, Quote},
    {SDL_SCANCODE_SEMICOLON, Semicolon},
    {SDL_SCANCODE_SLASH, Slash},
    {SDL_SCANCODE_LALT, AltLeft},
    {SDL_SCANCODE_RALT, AltRight},
    {SDL_SCANCODE_BACKSPACE, Backspace},
    {SDL_SCANCODE_CAPSLOCK, CapsLock},
    {SDL_SCANCODE_APPLICATION, ContextMenu},
    {SDL_SCANCODE_LCTRL, ControlLeft},
    {SDL_SCANCODE_RCTRL, ControlRight},
    {SDL_SCANCODE_RETURN, Enter},
    {SDL_SCANCODE_LGUI, SuperLeft},
    {SDL_SCANCODE_RGUI, SuperRight},
    {SDL_SCANCODE_LSHIFT, ShiftLeft},
    {SDL_SCANCODE_RSHIFT, ShiftRight},
    {SDL_SCANCODE_SPACE, Space},
    {SDL_SCANCODE_TAB, Tab},
    {SDL_SCANCODE_INTERNATIONAL4, Convert},
    {SDL_SCANCODE_INTERNATIONAL2, KanaMode},
    {SDL_SCANCODE_LANG1, Lang1},
    {SDL_SCANCODE_LANG2, Lang2},
    {SDL_SCANCODE_LANG3, Katakana},
    {SDL_SCANCODE_LANG4, Hiragana},
    {SDL_SCANCODE_LANG5, Lang5},
    {SDL_SCANCODE_INTERNATIONAL5, NonConvert},
    {SDL_SCANCODE_DELETE, Delete},
    {SDL_SCANCODE_END, End},
    {SDL_SCANCODE_HELP, Help},
    {SDL_SCANCODE_HOME, Home},
    {SDL_SCANCODE_INSERT, Insert},
    {SDL_SCANCODE_PAGEDOWN, PageDown},
    {SDL_SCANCODE_PAGEUP, PageUp},
    {SDL_SCANCODE_DOWN, ArrowDown},
    {SDL_SCANCODE_LEFT, ArrowLeft},
    {SDL_SCANCODE_RIGHT, ArrowRight},
    {SDL_SCANCODE_UP, ArrowUp},
    {SDL_SCANCODE_NUMLOCKCLEAR, NumLock},
    {SDL_SCANCODE_KP_0, Numpad0},
    {SDL_SCANCODE_KP_PLUS, NumpadAdd},
    {SDL_SCANCODE_KP_BACKSPACE, NumpadBackspace},
    {SDL_SCANCODE_KP_CLEAR, NumpadClear},
    {SDL_SCANCODE_KP_CLEARENTRY, NumpadClearEntry},
    {SDL_SCANCODE_KP_COMMA, NumpadComma},
    {SDL_SCANCODE_KP_PERIOD, NumpadDecimal},
    {SDL_SCANCODE_KP_DIVIDE, NumpadDivide},
    {SDL_SCANCODE_KP_ENTER, NumpadEnter},
    {SDL_SCANCODE_KP_EQUALS, NumpadEqual},
    {SDL_SCANCODE_KP_HASH, NumpadHash},
    {SDL_SCANCODE_KP_MEMADD, NumpadMemoryAdd},
    {SDL_SCANCODE_KP_MEMCLEAR, NumpadMemoryClear},
    {SDL_SCANCODE_KP_MEMRECALL, NumpadMemoryRecall},
    {SDL_SCANCODE_KP_MEMSTORE, NumpadMemoryStore},
    {SDL_SCANCODE_KP_MEMSUBTRACT, NumpadMemorySubtract},
    {SDL_SCANCODE_KP_MULTIPLY, NumpadMultiply},
    {SDL_SCANCODE_KP_LEFTPAREN, NumpadParenLeft},
    {SDL_SCANCODE_KP_RIGHTPAREN, NumpadParenRight},
    {SDL_SCANCODE_KP_MINUS, NumpadSubtract},
    {SDL_SCANCODE_ESCAPE, Escape},
    {SDL_SCANCODE_PRINTSCREEN, PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, ScrollLock},
    {SDL_SCANCODE_PAUSE, Pause},
    {SDL_SCANCODE_AC_BACK, BrowserBack},
    {SDL_SCANCODE_AC_BOOKMARKS, BrowserFavorites},
    {SDL_SCANCODE_AC_FORWARD, BrowserForward},
    {SDL_SCANCODE_AC_HOME, BrowserHome},
    {SDL_SCANCODE_AC_REFRESH, BrowserRefresh},
    {SDL_SCANCODE_AC_SEARCH, BrowserSearch},
    {SDL_SCANCODE_AC_STOP, BrowserStop},
    {SDL_SCANCODE_EJECT, Eject},
    {SDL_SCANCODE_COMPUTER, LaunchApp1},
    {SDL_SCANCODE_CALCULATOR, LaunchApp2},
    {SDL_SCANCODE_MAIL, LaunchMail},
    {SDL_SCANCODE_AUDIOPLAY, MediaPlayPause},
    {SDL_SCANCODE_MEDIASELECT, MediaSelect},
    {SDL_SCANCODE_AUDIOSTOP, MediaStop},
    {SDL_SCANCODE_AUDIONEXT, MediaTrackNext},
    {SDL_SCANCODE_AUDIOPREV, MediaTrackPrevious},
    {SDL_SCANCODE_POWER, Power},
    {SDL_SCANCODE_SLEEP, Sleep},
    {SDL_SCANCODE_VOLUMEDOWN, AudioVolumeDown},
    {SDL_SCANCODE_MUTE, AudioVolumeMute},
    {SDL_SCANCODE_AUDIOMUTE, AudioVolumeMute},
    {SDL_SCANCODE_VOLUMEUP, AudioVolumeUp},
    {SDL_SCANCODE_AGAIN, Again},
    {SDL_SCANCODE_COPY, Copy},
    {SDL_SCANCODE_CUT, Cut},
    {SDL_SCANCODE_FIND, Find},
    {SDL_SCANCODE_EXECUTE, Open},
    {SDL_SCANCODE_PASTE, Paste},
    {SDL_SCANCODE_MENU, Props},
    {SDL_SCANCODE_SELECT, Select},
    {SDL_SCANCODE_UNDO, Undo},
};

// Indexed directly by scancode, so a lookup is a single read. A byte holds each entry, as the
// codes end at 193 and kUnidentifiedKey is 194.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> kPhysicalKeys = [] {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> keys{};
  // Zero is a real code, that of Backquote. Without this fill each scancode missing from the lists
  // would read as the backquote key.
  keys.fill(kUnidentifiedKey);
  for (const ScancodeRun& run : kScancodeRuns) {
    // For the C key the distance from SDL_SCANCODE_A is 2, so KeyA, 19, becomes 21.
    for (int s = run.first; s <= run.last; ++s)
      keys[s] = offset(run.code, s - run.first);
  }
  // Laid over the runs, so a single entry wins should a run ever cover the same scancode.
  for (const ScancodeKey& key : kScancodeKeys)
    keys[key.scancode] = key.code;
  return keys;
}();

}  // namespace

std::uint8_t physical_key_for_scancode(int scancode) {
  // SDL_NUM_SCANCODES is the table's length and so already outside it. The test has to come before
  // the cast, which would turn a negative number into a huge index.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return kUnidentifiedKey;
  return kPhysicalKeys[static_cast<std::size_t>(scancode)];
}

// Only compares, so a number outside SDL's range needs no check of its own and ends as Standard.
KeyLocation key_location_for_scancode(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_LGUI:
      return KeyLocation::Left;
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_RGUI:
      return KeyLocation::Right;
    default:
      break;
  }
  // SDL numbers the keypad in separate stretches: the main block, equals and comma on their own,
  // and the extended keys from 00 to hexadecimal. Num Lock lies just before the main block and so
  // counts as Standard.
  const bool keypad = (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD) ||
                      scancode == SDL_SCANCODE_KP_EQUALS || scancode == SDL_SCANCODE_KP_COMMA ||
                      (scancode >= SDL_SCANCODE_KP_00 && scancode <= SDL_SCANCODE_KP_HEXADECIMAL);
  return keypad ? KeyLocation::Numpad : KeyLocation::Standard;
}

// Named keys are tried first, then function keys, then characters. The two keys of a modifier
// pair, and both Enter keys, give the same name here; key_location_for_scancode tells them apart.
LogicalKey logical_key_for_keycode(std::int32_t keycode) {
  const auto named = [](const char* name) { return LogicalKey{LogicalKey::Kind::Named, name}; };
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return named("Enter");
    case SDLK_ESCAPE:
      return named("Escape");
    case SDLK_BACKSPACE:
      return named("Backspace");
    case SDLK_TAB:
      return named("Tab");
    // SDL gives Delete the character code 0x7F and no scancode bit, so it is named here and left
    // out of the printable keys below.
    case SDLK_DELETE:
      return named("Delete");
    case SDLK_INSERT:
      return named("Insert");
    case SDLK_HOME:
      return named("Home");
    case SDLK_END:
      return named("End");
    case SDLK_PAGEUP:
      return named("PageUp");
    case SDLK_PAGEDOWN:
      return named("PageDown");
    case SDLK_LEFT:
      return named("ArrowLeft");
    case SDLK_RIGHT:
      return named("ArrowRight");
    case SDLK_UP:
      return named("ArrowUp");
    case SDLK_DOWN:
      return named("ArrowDown");
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return named("Shift");
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return named("Control");
    case SDLK_LALT:
    case SDLK_RALT:
      return named("Alt");
    case SDLK_LGUI:
    case SDLK_RGUI:
      return named("Super");
    case SDLK_CAPSLOCK:
      return named("CapsLock");
    case SDLK_NUMLOCKCLEAR:
      return named("NumLock");
    case SDLK_SCROLLLOCK:
      return named("ScrollLock");
    case SDLK_PRINTSCREEN:
      return named("PrintScreen");
    case SDLK_PAUSE:
      return named("Pause");
    case SDLK_APPLICATION:
      return named("ContextMenu");
    // Space is a character and not a named key. It needs its own case because the printable test
    // below starts above 0x20.
    case SDLK_SPACE:
      return LogicalKey{LogicalKey::Kind::Character, " "};
    default:
      break;
  }
  // SDLK_F5 lies 4 past SDLK_F1, and 1 + 4 gives "F5". The next block counts from 13 in the same
  // way.
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
    return LogicalKey{LogicalKey::Kind::Named, function_key_name(1 + keycode - SDLK_F1)};
  }
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) {
    return LogicalKey{LogicalKey::Kind::Named, function_key_name(13 + keycode - SDLK_F13)};
  }
  // Printable keys carry their Unicode character as the key code.
  const bool surrogate = keycode >= 0xD800 && keycode <= 0xDFFF;
  // SDLK_SCANCODE_MASK marks key codes made from a scancode, such as volume up, which have no
  // character. Surrogates and numbers from 0x110000 on are no Unicode characters and have no valid
  // UTF-8 form. A negative key code fails the first comparison. 0xE9 passes them all and becomes
  // the two bytes C3 A9.
  if (keycode > 0x20 && (keycode & SDLK_SCANCODE_MASK) == 0 && keycode != SDLK_DELETE &&
      !surrogate && keycode < 0x110000) {
    std::string text;
    base::append_utf8(text, static_cast<char32_t>(keycode));
    return LogicalKey{LogicalKey::Kind::Character, std::move(text)};
  }
  return LogicalKey{};
}

}  // namespace wsys
