#include "platform/wsys/sdl_keys.h"

#include <SDL2/SDL.h>

#include <string>

#include "base/utf8.h"
#include "platform/wsys/key_code.h"

namespace wsys {

namespace {

using namespace key_code;

std::uint8_t offset(KeyCode first, int n) {
  return static_cast<std::uint8_t>(first + n);
}

// Appended rather than concatenated: g++ 12 at -O3 takes `"F" + string` for
// an overlapping copy (-Wrestrict).
std::string function_key_name(int number) {
  std::string name = "F";
  name += std::to_string(number);
  return name;
}

}  // namespace

std::uint8_t physical_key_for_scancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return offset(KeyA, scancode - SDL_SCANCODE_A);
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return offset(Digit0, 1 + scancode - SDL_SCANCODE_1);
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return offset(F1, scancode - SDL_SCANCODE_F1);
  }
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
    return offset(F13, scancode - SDL_SCANCODE_F13);
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return offset(Numpad0, 1 + scancode - SDL_SCANCODE_KP_1);
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return Digit0;
    case SDL_SCANCODE_GRAVE:
      return Backquote;
    case SDL_SCANCODE_BACKSLASH:
      return Backslash;
    // The key left of Enter on ISO keyboards sends the same code as the
    // backslash key of ANSI ones.
    case SDL_SCANCODE_NONUSHASH:
      return Backslash;
    case SDL_SCANCODE_LEFTBRACKET:
      return BracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET:
      return BracketRight;
    case SDL_SCANCODE_COMMA:
      return Comma;
    case SDL_SCANCODE_EQUALS:
      return Equal;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return IntlBackslash;
    case SDL_SCANCODE_INTERNATIONAL1:
      return IntlRo;
    case SDL_SCANCODE_INTERNATIONAL3:
      return IntlYen;
    case SDL_SCANCODE_MINUS:
      return Minus;
    case SDL_SCANCODE_PERIOD:
      return Period;
    case SDL_SCANCODE_APOSTROPHE:
      return Quote;
    case SDL_SCANCODE_SEMICOLON:
      return Semicolon;
    case SDL_SCANCODE_SLASH:
      return Slash;
    case SDL_SCANCODE_LALT:
      return AltLeft;
    case SDL_SCANCODE_RALT:
      return AltRight;
    case SDL_SCANCODE_BACKSPACE:
      return Backspace;
    case SDL_SCANCODE_CAPSLOCK:
      return CapsLock;
    case SDL_SCANCODE_APPLICATION:
      return ContextMenu;
    case SDL_SCANCODE_LCTRL:
      return ControlLeft;
    case SDL_SCANCODE_RCTRL:
      return ControlRight;
    case SDL_SCANCODE_RETURN:
      return Enter;
    case SDL_SCANCODE_LGUI:
      return SuperLeft;
    case SDL_SCANCODE_RGUI:
      return SuperRight;
    case SDL_SCANCODE_LSHIFT:
      return ShiftLeft;
    case SDL_SCANCODE_RSHIFT:
      return ShiftRight;
    case SDL_SCANCODE_SPACE:
      return Space;
    case SDL_SCANCODE_TAB:
      return Tab;
    case SDL_SCANCODE_INTERNATIONAL4:
      return Convert;
    case SDL_SCANCODE_INTERNATIONAL2:
      return KanaMode;
    case SDL_SCANCODE_LANG1:
      return Lang1;
    case SDL_SCANCODE_LANG2:
      return Lang2;
    case SDL_SCANCODE_LANG3:
      return Katakana;
    case SDL_SCANCODE_LANG4:
      return Hiragana;
    case SDL_SCANCODE_LANG5:
      return Lang5;
    case SDL_SCANCODE_INTERNATIONAL5:
      return NonConvert;
    case SDL_SCANCODE_DELETE:
      return Delete;
    case SDL_SCANCODE_END:
      return End;
    case SDL_SCANCODE_HELP:
      return Help;
    case SDL_SCANCODE_HOME:
      return Home;
    case SDL_SCANCODE_INSERT:
      return Insert;
    case SDL_SCANCODE_PAGEDOWN:
      return PageDown;
    case SDL_SCANCODE_PAGEUP:
      return PageUp;
    case SDL_SCANCODE_DOWN:
      return ArrowDown;
    case SDL_SCANCODE_LEFT:
      return ArrowLeft;
    case SDL_SCANCODE_RIGHT:
      return ArrowRight;
    case SDL_SCANCODE_UP:
      return ArrowUp;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return NumLock;
    case SDL_SCANCODE_KP_0:
      return Numpad0;
    case SDL_SCANCODE_KP_PLUS:
      return NumpadAdd;
    case SDL_SCANCODE_KP_BACKSPACE:
      return NumpadBackspace;
    case SDL_SCANCODE_KP_CLEAR:
      return NumpadClear;
    case SDL_SCANCODE_KP_CLEARENTRY:
      return NumpadClearEntry;
    case SDL_SCANCODE_KP_COMMA:
      return NumpadComma;
    case SDL_SCANCODE_KP_PERIOD:
      return NumpadDecimal;
    case SDL_SCANCODE_KP_DIVIDE:
      return NumpadDivide;
    case SDL_SCANCODE_KP_ENTER:
      return NumpadEnter;
    case SDL_SCANCODE_KP_EQUALS:
      return NumpadEqual;
    case SDL_SCANCODE_KP_HASH:
      return NumpadHash;
    case SDL_SCANCODE_KP_MEMADD:
      return NumpadMemoryAdd;
    case SDL_SCANCODE_KP_MEMCLEAR:
      return NumpadMemoryClear;
    case SDL_SCANCODE_KP_MEMRECALL:
      return NumpadMemoryRecall;
    case SDL_SCANCODE_KP_MEMSTORE:
      return NumpadMemoryStore;
    case SDL_SCANCODE_KP_MEMSUBTRACT:
      return NumpadMemorySubtract;
    case SDL_SCANCODE_KP_MULTIPLY:
      return NumpadMultiply;
    case SDL_SCANCODE_KP_LEFTPAREN:
      return NumpadParenLeft;
    case SDL_SCANCODE_KP_RIGHTPAREN:
      return NumpadParenRight;
    case SDL_SCANCODE_KP_MINUS:
      return NumpadSubtract;
    case SDL_SCANCODE_ESCAPE:
      return Escape;
    case SDL_SCANCODE_PRINTSCREEN:
      return PrintScreen;
    case SDL_SCANCODE_SCROLLLOCK:
      return ScrollLock;
    case SDL_SCANCODE_PAUSE:
      return Pause;
    case SDL_SCANCODE_AC_BACK:
      return BrowserBack;
    case SDL_SCANCODE_AC_BOOKMARKS:
      return BrowserFavorites;
    case SDL_SCANCODE_AC_FORWARD:
      return BrowserForward;
    case SDL_SCANCODE_AC_HOME:
      return BrowserHome;
    case SDL_SCANCODE_AC_REFRESH:
      return BrowserRefresh;
    case SDL_SCANCODE_AC_SEARCH:
      return BrowserSearch;
    case SDL_SCANCODE_AC_STOP:
      return BrowserStop;
    case SDL_SCANCODE_EJECT:
      return Eject;
    case SDL_SCANCODE_COMPUTER:
      return LaunchApp1;
    case SDL_SCANCODE_CALCULATOR:
      return LaunchApp2;
    case SDL_SCANCODE_MAIL:
      return LaunchMail;
    case SDL_SCANCODE_AUDIOPLAY:
      return MediaPlayPause;
    case SDL_SCANCODE_MEDIASELECT:
      return MediaSelect;
    case SDL_SCANCODE_AUDIOSTOP:
      return MediaStop;
    case SDL_SCANCODE_AUDIONEXT:
      return MediaTrackNext;
    case SDL_SCANCODE_AUDIOPREV:
      return MediaTrackPrevious;
    case SDL_SCANCODE_POWER:
      return Power;
    case SDL_SCANCODE_SLEEP:
      return Sleep;
    case SDL_SCANCODE_VOLUMEDOWN:
      return AudioVolumeDown;
    case SDL_SCANCODE_MUTE:
      return AudioVolumeMute;
    case SDL_SCANCODE_AUDIOMUTE:
      return AudioVolumeMute;
    case SDL_SCANCODE_VOLUMEUP:
      return AudioVolumeUp;
    case SDL_SCANCODE_AGAIN:
      return Again;
    case SDL_SCANCODE_COPY:
      return Copy;
    case SDL_SCANCODE_CUT:
      return Cut;
    case SDL_SCANCODE_FIND:
      return Find;
    case SDL_SCANCODE_EXECUTE:
      return Open;
    case SDL_SCANCODE_PASTE:
      return Paste;
    case SDL_SCANCODE_MENU:
      return Props;
    case SDL_SCANCODE_SELECT:
      return Select;
    case SDL_SCANCODE_UNDO:
      return Undo;
    default:
      return kUnidentifiedKey;
  }
}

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
  const bool keypad = (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD) ||
                      scancode == SDL_SCANCODE_KP_EQUALS || scancode == SDL_SCANCODE_KP_COMMA ||
                      (scancode >= SDL_SCANCODE_KP_00 && scancode <= SDL_SCANCODE_KP_HEXADECIMAL);
  return keypad ? KeyLocation::Numpad : KeyLocation::Standard;
}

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
    case SDLK_SPACE:
      return LogicalKey{LogicalKey::Kind::Character, " "};
    default:
      break;
  }
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
    return LogicalKey{LogicalKey::Kind::Named, function_key_name(1 + keycode - SDLK_F1)};
  }
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) {
    return LogicalKey{LogicalKey::Kind::Named, function_key_name(13 + keycode - SDLK_F13)};
  }
  // Printable keys carry their Unicode character as the key code.
  const bool surrogate = keycode >= 0xD800 && keycode <= 0xDFFF;
  if (keycode > 0x20 && (keycode & SDLK_SCANCODE_MASK) == 0 && keycode != SDLK_DELETE &&
      !surrogate && keycode < 0x110000) {
    std::string text;
    base::append_utf8(text, static_cast<char32_t>(keycode));
    return LogicalKey{LogicalKey::Kind::Character, std::move(text)};
  }
  return LogicalKey{};
}

}  // namespace wsys
