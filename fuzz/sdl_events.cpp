// The window system's events as wsys reads them from SDL's queue, replayed
// from bytes: each record is a selector byte (an SDL event type from the
// table below, or the host switching the input method's text on or off)
// and the bytes of the event after its type. Two windows exist; what the
// reader hands on must be numbers the host can lay out and ranges inside
// their texts.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <variant>

#include "base/overload.h"
#include "platform/wsys/sdl_events.h"

namespace {

constexpr std::array<std::uint32_t, 12> kTypes = {
    SDL_WINDOWEVENT, SDL_KEYDOWN,     SDL_KEYUP,           SDL_TEXTINPUT,
    SDL_TEXTEDITING, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
    SDL_MOUSEWHEEL,  SDL_FINGERDOWN,  SDL_FINGERMOTION,    SDL_FINGERUP};
// Selectors past the table: the host allows or stops an input method.
constexpr std::uint8_t kImeOn = kTypes.size();
constexpr std::uint8_t kImeOff = kTypes.size() + 1;

bool known_window(std::uint32_t window) {
  return window == 1 || window == 2;
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// SDL fills a key's scancode from its own table, so the field always holds
// one of its enumerators; bytes past them would be no value of the type.
void keep_scancode_in_range(SDL_KeyboardEvent& key) {
  std::uint32_t raw = 0;
  std::memcpy(&raw, &key.keysym.scancode, sizeof raw);
  key.keysym.scancode = static_cast<SDL_Scancode>(raw % SDL_NUM_SCANCODES);
}

class ReplaySink final : public wsys::SdlEventSink {
 public:
  explicit ReplaySink(std::deque<SDL_Event>& queue) : queue_(queue) {}

  void send(std::uint32_t window, wsys::WindowEvent event) override {
    if (!known_window(window)) return;
    (void)wsys::carries_input(event);
    std::visit(
        base::Overload{
            [](const wsys::window_event::CursorMoved& m) {
              check(std::isfinite(m.x) && std::isfinite(m.y));
            },
            [](const wsys::window_event::MouseWheel& w) {
              const auto& line = std::get<wsys::LineDelta>(w.delta);
              check(std::isfinite(line.x) && std::isfinite(line.y));
            },
            [](const wsys::window_event::Touch& t) {
              check(std::isfinite(t.x) && std::isfinite(t.y));
              check(!t.force || std::isfinite(*t.force));
            },
            [](const wsys::window_event::Ime& ime) { check_ime(ime.event); },
            [this, window](const wsys::window_event::Resized& r) { sizes_[window - 1] = r.size; },
            [](const auto&) {},
        },
        event);
  }
  std::optional<wsys::PhysicalSize> inner_size(std::uint32_t window) override {
    if (!known_window(window)) return std::nullopt;
    return sizes_[window - 1];
  }
  std::optional<std::string> take_typed_text(std::uint32_t window) override {
    if (queue_.empty() || queue_.front().type != SDL_TEXTINPUT ||
        queue_.front().text.windowID != window)
      return std::nullopt;
    const SDL_Event next = queue_.front();
    queue_.pop_front();
    return std::string(next.text.text, strnlen(next.text.text, sizeof next.text.text));
  }
  void exposed(std::uint32_t) override {}

 private:
  static void check_ime(const wsys::ImeEvent& event) {
    if (const auto* preedit = std::get_if<wsys::ImePreedit>(&event)) {
      check(preedit->text.size() <= SDL_TEXTEDITINGEVENT_TEXT_SIZE);
      if (preedit->cursor) {
        const auto [start, end] = *preedit->cursor;
        check(start <= end && end <= preedit->text.size());
      }
    } else if (const auto* commit = std::get_if<wsys::ImeCommit>(&event)) {
      check(commit->text.size() <= SDL_TEXTINPUTEVENT_TEXT_SIZE);
    }
  }

  std::deque<SDL_Event>& queue_;
  std::array<wsys::PhysicalSize, 2> sizes_{wsys::PhysicalSize{1200, 800},
                                           wsys::PhysicalSize{640, 480}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kBody = sizeof(SDL_Event) - sizeof(std::uint32_t);
  wsys::SdlEventReader reader;
  std::deque<SDL_Event> queue;
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t selector = data[at++];
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    if (selector == kImeOn || selector == kImeOff) {
      // The host's switch keeps its place among the events.
      event.type = SDL_USEREVENT;
      event.user.code = selector == kImeOn;
    } else {
      event.type = kTypes[selector % kTypes.size()];
      const std::size_t take = std::min(kBody, size - at);
      std::memcpy(reinterpret_cast<unsigned char*>(&event) + sizeof(std::uint32_t), data + at,
                  take);
      at += take;
      if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) keep_scancode_in_range(event.key);
    }
    queue.push_back(event);
  }
  ReplaySink sink(queue);
  while (!queue.empty()) {
    const SDL_Event event = queue.front();
    queue.pop_front();
    if (event.type == SDL_USEREVENT) {
      reader.set_ime_allowed(event.user.code != 0);
      continue;
    }
    reader.read(event, sink);
  }
  return 0;
}
