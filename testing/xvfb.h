#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tarn-core/image.h"

namespace testing {

// A private X server for one test: `Xvfb -displayfd` on a free display,
// without a window manager, with a connection of the test's own that
// drives input through XTest and plays the window manager's part where a
// test needs it. Stopped by its process id when dropped.
class Xvfb {
 public:
  struct Options {
    std::uint32_t width = 1024;
    std::uint32_t height = 768;
    // The root window's RESOURCE_MANAGER text, e.g. "Xft.dpi:\t144\n".
    std::optional<std::string> resources;
    // More server arguments, e.g. "-extension", "MIT-SHM" to turn shared
    // memory off.
    std::vector<std::string> arguments;
  };

  // Fails when Xvfb cannot be started or answers no display in time.
  static base::Result<std::unique_ptr<Xvfb>> start(Options options);
  static base::Result<std::unique_ptr<Xvfb>> start() { return start(Options{}); }
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // The display name, ":N", for DISPLAY.
  [[nodiscard]] const std::string& display() const { return display_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

  void set_resources(std::string_view text);
  // One XSETTINGS setting: an integer ("Net/DoubleClickTime") or a text
  // ("Net/ThemeName").
  using Setting = std::pair<std::string, std::variant<std::int32_t, std::string>>;
  // Serves XSETTINGS as a settings manager would, from a window this
  // connection owns: the first call takes the manager's selection and
  // announces it, later ones replace the property with a new serial.
  void serve_settings(const std::vector<Setting>& settings);
  // The same with the property's bytes as given, which need not be
  // XSETTINGS at all.
  void serve_raw_settings(const std::vector<std::uint8_t>& bytes);

  // The first top-level window with this title, waiting for it to appear
  // at most `limit`.
  [[nodiscard]] base::Result<std::uint64_t> find_window(
      std::string_view title, std::chrono::milliseconds limit = std::chrono::seconds(10));
  [[nodiscard]] bool window_mapped(std::uint64_t window);
  // Waits at most `limit` for the window to be mapped.
  [[nodiscard]] bool wait_mapped(std::uint64_t window,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The window's pixels, opaque RGBA rows top to bottom.
  [[nodiscard]] base::Result<tarn::RgbaImage> grab(std::uint64_t window);
  // One pixel of the window as 0xRRGGBB; none outside it or while it is
  // not viewable.
  [[nodiscard]] std::optional<std::uint32_t> pixel(std::uint64_t window, std::int32_t x,
                                                   std::int32_t y);
  // Resizes the window as a window manager would, with no window manager
  // in between: its client gets the ConfigureNotify at once.
  void resize_window(std::uint64_t window, std::uint32_t width, std::uint32_t height);

  // The cursor the server shows now, as XFixes reads it back.
  struct ShownCursor {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t hot_x = 0;
    std::uint32_t hot_y = 0;
    // Premultiplied ARGB, one value a pixel.
    std::vector<std::uint32_t> argb;
  };
  [[nodiscard]] base::Result<ShownCursor> cursor();

  // Input, as XTest fakes it; positions on the screen.
  void move_pointer(std::int32_t x, std::int32_t y);
  // Moves to a point relative to the window's client area.
  void move_pointer_in(std::uint64_t window, std::int32_t x, std::int32_t y);
  // Button 1 left, 2 middle, 3 right.
  void click(std::uint32_t button);
  // A release returns once the server has taken it in (a window
  // manager's grab may hold it back), so that what follows comes after.
  void press_button(std::uint32_t button, bool down);
  // Positive notches scroll up (away from the user), negative down.
  void wheel(std::int32_t notches);
  // A key by its X keysym name ("a", "Return", "Shift_L").
  void key(std::string_view keysym, bool down);
  void tap_key(std::string_view keysym);
  // Taps `keysym` with the named modifier keys held ("Control_L",
  // "Shift_L"), pressed in order and released in reverse.
  void tap_chord(const std::vector<std::string_view>& modifiers, std::string_view keysym);
  // Types UTF-8 text the way a person does on the server's keymap: each
  // character's key is pressed at the shift level that gives it, with
  // Shift and AltGr held around it as that level needs; a character the
  // keymap lacks is put on a spare key for its press. Fails for text
  // that is not UTF-8 or has a character no key can be given.
  base::Result<void> type_text(std::string_view text);
  // Two clicks `gap` apart, which a double-click time longer than `gap`
  // takes for one double-click.
  void double_click(std::uint32_t button, std::chrono::milliseconds gap);
  // Presses button 1 where the pointer is, moves in `steps` even steps
  // to (x, y) on the screen and releases there.
  void drag_to(std::int32_t x, std::int32_t y, std::uint32_t steps = 8);

  // The root window, whose pictures are the whole screen's.
  [[nodiscard]] std::uint64_t root() const;
  // Where the window's client area lies on the screen, and its size.
  struct Geometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
  };
  [[nodiscard]] std::optional<Geometry> geometry(std::uint64_t window);
  // A 32-bit property's values, whatever its type (CARDINAL, WINDOW,
  // ATOM); empty when the window has none.
  [[nodiscard]] std::vector<long> property_values(std::uint64_t window, std::string_view property);
  // An ATOM property's atoms by name, e.g. _NET_WM_STATE's states.
  [[nodiscard]] std::vector<std::string> property_atoms(std::uint64_t window,
                                                        std::string_view property);

  // The WM_DELETE_WINDOW a window manager sends when the user closes.
  void send_close(std::uint64_t window);
  // What a window manager does when it activates a window: the root's
  // _NET_ACTIVE_WINDOW names it.
  void set_active_window(std::uint64_t window);
  // What a window manager does when it minimises a window or moves it to
  // another desktop: _NET_WM_STATE_HIDDEN in the window's _NET_WM_STATE.
  void set_hidden_state(std::uint64_t window, bool hidden);
  // How a cover window lets what is under it show: not at all, through
  // an alpha channel (a 32-bit visual), as a menu the window manager never
  // sees (override-redirect), at half opacity (_NET_WM_WINDOW_OPACITY),
  // or through a gap in its SHAPE region (two rectangles).
  enum class Cover : std::uint8_t { Opaque, Argb, OverrideRedirect, HalfOpaque, Shaped };
  // Maps a window of this connection at a point of the screen, above every
  // other; `remove_window` takes it away again.
  [[nodiscard]] std::uint64_t map_cover(std::int32_t x, std::int32_t y, std::uint32_t width,
                                        std::uint32_t height, Cover kind = Cover::Opaque);
  // Starts the screen saver now (a timeout set first, as the server needs
  // one), or ends it.
  void force_screen_saver(bool on);
  // What a window manager's pager writes: the desktop a window is on
  // (_NET_WM_DESKTOP), and the desktop shown (the root's
  // _NET_CURRENT_DESKTOP).
  void set_window_desktop(std::uint64_t window, std::uint32_t desktop);
  void set_current_desktop(std::uint32_t desktop);
  // What a pager asks of a running window manager: a number of desktops,
  // a window moved to one of them (client messages to the root), and a
  // window minimised (XIconifyWindow).
  void ask_desktops(std::uint32_t count);
  void ask_window_desktop(std::uint64_t window, std::uint32_t desktop);
  void iconify(std::uint64_t window);
  // What a pager or a taskbar asks of the window manager: one or two
  // _NET_WM_STATE atoms (by name) added to or removed from a window's state
  // (EWMH's _NET_WM_STATE client message to the root).
  void ask_wm_state(std::uint64_t window, bool add, std::string_view first,
                    std::string_view second = {});
  // A pager's activation, which brings a minimised window back.
  void ask_activate(std::uint64_t window);
  // A pager's resize of a window's client area (_NET_MOVERESIZE_WINDOW),
  // which the window manager carries out.
  void ask_resize(std::uint64_t window, std::uint32_t width, std::uint32_t height);
  // What another program holding a global shortcut does: a passive grab of
  // the key (by keysym name) with Control and Mod1 on the root. False when
  // the server refused it.
  [[nodiscard]] bool grab_key(std::string_view keysym, bool control, bool alt);
  void ungrab_key(std::string_view keysym, bool control, bool alt);
  // One round trip on the test's connection: the root's children.
  [[nodiscard]] std::size_t root_children();
  // The root's children that are mapped (a window manager's frames, menus
  // and override-redirect windows among them), in stacking order.
  [[nodiscard]] std::vector<std::uint64_t> shown_top_levels();
  // Lets go of what a test's input may have left down or held: every key
  // and button still pressed is released, every key grab of this
  // connection on the root dropped.
  void release_held_input();
  // Gives a window the keyboard focus, as a window manager would.
  void focus(std::uint64_t window);
  void remove_window(std::uint64_t window);
  // Ends the server under its clients, as a crash would; the test's own
  // connection is closed first. Nothing else of this object works after.
  void kill_server();
  // Whether the server's process still runs (it is reaped once it ended).
  [[nodiscard]] bool running();
  // Whether the test's connection found the server gone. Xlib would end
  // the test's process there; this connection lets it go on, and every
  // request on it since did nothing and answered nothing.
  [[nodiscard]] bool connection_lost() const;

 private:
  struct Connection;
  Xvfb(pid_t pid, std::string display, std::unique_ptr<Connection> connection);
  void wait_button_released(std::uint32_t button);

  pid_t pid_;
  std::string display_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace testing
