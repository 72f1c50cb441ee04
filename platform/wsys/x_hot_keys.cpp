#include "platform/wsys/x_hot_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/wsys/key_code.h"

namespace wsys {

namespace {

using namespace key_code;

// Linux input codes (linux/input-event-codes.h) by UI Events code.
struct EvdevKey {
  std::uint8_t key;
  std::uint8_t code;
};
constexpr std::array<EvdevKey, 103> kEvdevKeys{{
    {KeyA, 30},
    {KeyA + 1, 48},
    {KeyA + 2, 46},
    {KeyA + 3, 32},
    {KeyA + 4, 18},
    {KeyA + 5, 33},
    {KeyA + 6, 34},
    {KeyA + 7, 35},
    {KeyA + 8, 23},
    {KeyA + 9, 36},
    {KeyA + 10, 37},
    {KeyA + 11, 38},
    {KeyA + 12, 50},
    {KeyA + 13, 49},
    {KeyA + 14, 24},
    {KeyA + 15, 25},
    {KeyA + 16, 16},
    {KeyA + 17, 19},
    {KeyA + 18, 31},
    {KeyA + 19, 20},
    {KeyA + 20, 22},
    {KeyA + 21, 47},
    {KeyA + 22, 17},
    {KeyA + 23, 45},
    {KeyA + 24, 21},
    {KeyA + 25, 44},
    {Digit0, 11},
    {Digit0 + 1, 2},
    {Digit0 + 2, 3},
    {Digit0 + 3, 4},
    {Digit0 + 4, 5},
    {Digit0 + 5, 6},
    {Digit0 + 6, 7},
    {Digit0 + 7, 8},
    {Digit0 + 8, 9},
    {Digit0 + 9, 10},
    {F1, 59},
    {F1 + 1, 60},
    {F1 + 2, 61},
    {F1 + 3, 62},
    {F1 + 4, 63},
    {F1 + 5, 64},
    {F1 + 6, 65},
    {F1 + 7, 66},
    {F1 + 8, 67},
    {F1 + 9, 68},
    {F1 + 10, 87},
    {F1 + 11, 88},
    {F13, 183},
    {F13 + 1, 184},
    {F13 + 2, 185},
    {F13 + 3, 186},
    {F13 + 4, 187},
    {F13 + 5, 188},
    {F13 + 6, 189},
    {F13 + 7, 190},
    {F13 + 8, 191},
    {F13 + 9, 192},
    {F13 + 10, 193},
    {F13 + 11, 194},
    {Backquote, 41},
    {Minus, 12},
    {Equal, 13},
    {BracketLeft, 26},
    {BracketRight, 27},
    {Backslash, 43},
    {Semicolon, 39},
    {Quote, 40},
    {Comma, 51},
    {Period, 52},
    {Slash, 53},
    {IntlBackslash, 86},
    {Space, 57},
    {Tab, 15},
    {Enter, 28},
    {Escape, 1},
    {Backspace, 14},
    {Delete, 111},
    {Insert, 110},
    {Home, 102},
    {End, 107},
    {PageUp, 104},
    {PageDown, 109},
    {ArrowUp, 103},
    {ArrowDown, 108},
    {ArrowLeft, 105},
    {ArrowRight, 106},
    {PrintScreen, 99},
    {ScrollLock, 70},
    {Pause, 119},
    {Numpad0, 82},
    {Numpad0 + 1, 79},
    {Numpad0 + 2, 80},
    {Numpad0 + 3, 81},
    {Numpad0 + 4, 75},
    {Numpad0 + 5, 76},
    {Numpad0 + 6, 77},
    {Numpad0 + 7, 71},
    {Numpad0 + 8, 72},
    {Numpad0 + 9, 73},
    {NumpadAdd, 78},
    {NumpadSubtract, 74},
    {NumpadMultiply, 55},
}};

constexpr std::uint8_t kEvdevOffset = 8;
// Num_Lock's keycode in the evdev keymaps: the modifier holding it is the
// one a NumLock that is on adds to every key event.
constexpr std::uint8_t kNumLockKeycode = 69 + kEvdevOffset;
constexpr std::uint8_t kBadAccess = 10;

std::uint16_t x_modifiers(std::uint8_t chord) {
  std::uint16_t mask = 0;
  if ((chord & kChordCtrl) != 0) mask |= XCB_MOD_MASK_CONTROL;
  if ((chord & kChordAlt) != 0) mask |= XCB_MOD_MASK_1;
  if ((chord & kChordShift) != 0) mask |= XCB_MOD_MASK_SHIFT;
  if ((chord & kChordSuper) != 0) mask |= XCB_MOD_MASK_4;
  return mask;
}

}  // namespace

std::optional<std::uint8_t> x_keycode(std::uint8_t key) {
  for (const EvdevKey& k : kEvdevKeys) {
    if (k.key == key) return static_cast<std::uint8_t>(k.code + kEvdevOffset);
  }
  return std::nullopt;
}

std::vector<std::size_t> RepeatFilter::presses(std::span<const GrabbedKeyEvent> batch) {
  std::vector<std::size_t> counted;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const GrabbedKeyEvent& e = batch[i];
    if (!e.press) {
      const bool repeat = i + 1 < batch.size() && batch[i + 1].press &&
                          batch[i + 1].keycode == e.keycode && batch[i + 1].time == e.time &&
                          batch[i + 1].state == e.state;
      if (repeat) {
        ++i;
        continue;
      }
      std::erase(held_, e.keycode);
      continue;
    }
    if (std::ranges::find(held_, e.keycode) != held_.end()) continue;
    held_.push_back(e.keycode);
    counted.push_back(i);
  }
  return counted;
}

struct XHotKeys::Engine {
  struct Grab {
    std::uint32_t id = 0;
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;
  };

  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  std::uint16_t num_lock = XCB_MOD_MASK_2;
  Activation on_press;
  std::array<int, 2> stop{-1, -1};
  std::mutex lock;
  std::vector<Grab> grabs;
  std::thread thread;

  ~Engine() {
    if (stop[1] >= 0) {
      const char byte = 0;
      (void)!write(stop[1], &byte, 1);
    }
    if (thread.joinable()) thread.join();
    for (const Grab& g : grabs)
      ungrab_all(g);
    if (c != nullptr) {
      // The server takes each client's requests in an order of its own: a
      // round trip has it drop these grabs before the engine is gone, so a
      // program that grabs the chord next finds it free.
      std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
      xcb_disconnect(c);
    }
    for (const int fd : stop)
      if (fd >= 0) close(fd);
  }

  [[nodiscard]] std::array<std::uint16_t, 4> variants(std::uint16_t modifiers) const {
    return {modifiers, static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK),
            static_cast<std::uint16_t>(modifiers | num_lock),
            static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK | num_lock)};
  }

  void ungrab_all(const Grab& g) const {
    for (const std::uint16_t m : variants(g.modifiers))
      xcb_ungrab_key(c, g.keycode, root, m);
  }

  void find_num_lock() {
    xcb_generic_error_t* error = nullptr;
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), &error);
    std::free(error);
    if (map == nullptr) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
    const int per = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int k = 0; k < per; ++k) {
        if (codes[modifier * per + k] == kNumLockKeycode) num_lock = std::uint16_t(1u << modifier);
      }
    }
    std::free(map);
  }

  void run() {
    pthread_setname_np(pthread_self(), "tarn-hot-keys");
    RepeatFilter filter;
    std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(c), POLLIN, 0},
                              pollfd{stop[0], POLLIN, 0}};
    while (true) {
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if ((fds[1].revents & POLLIN) != 0 || xcb_connection_has_error(c) != 0) return;
      std::vector<GrabbedKeyEvent> batch;
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
          const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
          batch.push_back({type == XCB_KEY_PRESS, key->detail, key->time, key->state});
        }
        std::free(event);
      }
      for (const std::size_t i : filter.presses(batch))
        press(batch[i].keycode, batch[i].state);
    }
  }

  void press(std::uint8_t keycode, std::uint16_t state) {
    const auto ignored = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock);
    const auto wanted = static_cast<std::uint16_t>(state & ~ignored & 0xFF);
    std::optional<std::uint32_t> id;
    {
      const std::lock_guard guard(lock);
      for (const Grab& g : grabs)
        if (g.keycode == keycode && g.modifiers == wanted) id = g.id;
    }
    if (id) on_press(*id);
  }
};

XHotKeys::XHotKeys(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
XHotKeys::~XHotKeys() = default;

base::Result<std::unique_ptr<XHotKeys>> XHotKeys::create(Activation on_press) {
  auto engine = std::make_unique<Engine>();
  int screen_number = 0;
  engine->c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(engine->c) != 0) {
    xcb_disconnect(engine->c);
    engine->c = nullptr;
    return base::err("cannot open the X display");
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(engine->c));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i)
    xcb_screen_next(&screens);
  if (screens.rem == 0) return base::err("cannot open the X display");
  engine->root = screens.data->root;
  engine->on_press = std::move(on_press);
  engine->find_num_lock();
  if (pipe2(engine->stop.data(), O_CLOEXEC) != 0) return base::err("cannot make the stop pipe");
  Engine* running = engine.get();
  engine->thread = std::thread([running] { running->run(); });
  return std::unique_ptr<XHotKeys>(new XHotKeys(std::move(engine)));
}

std::expected<void, HotKeyError> XHotKeys::grab(std::uint32_t id, HotKeyChord chord) {
  Engine& e = *engine_;
  const std::optional<std::uint8_t> keycode = x_keycode(chord.key);
  if (!keycode) return std::unexpected(HotKeyError{HotKeyError::Kind::NoKeycode, 0});
  const Engine::Grab grab{id, *keycode, x_modifiers(chord.modifiers)};
  std::array<xcb_void_cookie_t, 4> cookies{};
  const auto variants = e.variants(grab.modifiers);
  for (std::size_t i = 0; i < variants.size(); ++i) {
    cookies[i] = xcb_grab_key_checked(e.c, 0, e.root, variants[i], grab.keycode,
                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  }
  std::optional<HotKeyError> failed;
  for (const xcb_void_cookie_t cookie : cookies) {
    xcb_generic_error_t* error = xcb_request_check(e.c, cookie);
    if (error != nullptr && !failed) {
      failed = error->error_code == kBadAccess
                   ? HotKeyError{HotKeyError::Kind::HeldElsewhere, error->error_code}
                   : HotKeyError{HotKeyError::Kind::Native, error->error_code};
    }
    std::free(error);
  }
  if (xcb_connection_has_error(e.c) != 0 && !failed) {
    failed = HotKeyError{HotKeyError::Kind::Native, xcb_connection_has_error(e.c)};
  }
  if (failed) {
    // Ungrabbing a variant that was never made changes nothing.
    e.ungrab_all(grab);
    xcb_flush(e.c);
    return std::unexpected(*failed);
  }
  const std::lock_guard guard(e.lock);
  std::erase_if(e.grabs, [id](const Engine::Grab& g) { return g.id == id; });
  e.grabs.push_back(grab);
  return {};
}

std::expected<void, HotKeyError> XHotKeys::ungrab(std::uint32_t id) {
  Engine& e = *engine_;
  std::optional<Engine::Grab> found;
  {
    const std::lock_guard guard(e.lock);
    const auto at = std::ranges::find(e.grabs, id, &Engine::Grab::id);
    if (at == e.grabs.end()) return std::unexpected(HotKeyError{HotKeyError::Kind::UnknownId, 0});
    found = *at;
    e.grabs.erase(at);
  }
  e.ungrab_all(*found);
  xcb_flush(e.c);
  return {};
}

}  // namespace wsys
