#pragma once

// Whether an X11 window can be seen: the screen saver, the window
// manager's minimise and desktops, and the windows stacked above it. The
// walk over the stack and the decoders of other programs' window
// properties are plain functions; `XOcclusion` reads the server.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/wsys/monitor.h"
#include "platform/wsys/x_dispatch.h"

struct _XDisplay;

namespace wsys {

// A rectangle on the screen, in pixels.
struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// What is left of the screen while the windows above ours are taken out:
// disjoint rectangles.
class ScreenRegion {
 public:
  void add(ScreenRect rect);
  void subtract(ScreenRect rect);
  [[nodiscard]] bool touches(ScreenRect rect) const;

 private:
  std::vector<ScreenRect> rects_;
};

// One window property as the server answers it: its type atom, its format
// (8, 16 or 32 bits an item) and its items' bytes in the machine's order.
struct XPropertyValue {
  std::uint32_t type = 0;
  std::uint8_t format = 0;
  std::span<const std::uint8_t> bytes;
};

// The atoms the decoders compare with, interned on the loop's connection.
struct OcclusionAtoms {
  std::uint32_t wm_state = 0;
  std::uint32_t net_wm_state = 0;
  std::uint32_t net_wm_desktop = 0;
  std::uint32_t net_current_desktop = 0;
  std::uint32_t net_wm_window_type = 0;
  std::uint32_t net_wm_window_opacity = 0;
  std::uint32_t state_hidden = 0;
  std::uint32_t state_maximized_vert = 0;
  std::uint32_t state_maximized_horz = 0;
  std::uint32_t type_dock = 0;
  // Menus, drop-downs, pop-ups, tooltips, notifications, combo lists and
  // drag icons: short-lived windows that never hide a window for long.
  std::array<std::uint32_t, 7> passing_types{};
};

inline constexpr std::uint32_t kAtomType = 4;
inline constexpr std::uint32_t kCardinalType = 6;
inline constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
inline constexpr std::uint32_t kOpaque = 0xFFFFFFFF;

// The property's 32-bit items when it has that format and type; none
// otherwise. A trailing partial item is dropped.
[[nodiscard]] std::vector<std::uint32_t> property_items(const XPropertyValue& value,
                                                        std::uint32_t type);
// The first CARDINAL of a desktop number or an opacity.
[[nodiscard]] std::optional<std::uint32_t> property_cardinal(const XPropertyValue& value);
// Whether ICCCM's WM_STATE says IconicState.
[[nodiscard]] bool wm_state_iconic(const XPropertyValue& value, const OcclusionAtoms& atoms);

// What the window manager's state list says of a window.
struct NetWmState {
  bool hidden = false;
  bool maximised = false;
};
[[nodiscard]] NetWmState net_wm_state(const XPropertyValue& value, const OcclusionAtoms& atoms);

// How a window's type bears on what lies under it.
enum class StackRole : std::uint8_t { Normal, Passing, Dock };
[[nodiscard]] StackRole window_type_role(const XPropertyValue& value, const OcclusionAtoms& atoms);

// One window above ours as the walk judges it: the root's child, its
// properties read from the client inside it.
struct StackedWindow {
  std::uint32_t frame = 0;
  bool viewable = false;
  bool input_only = false;
  bool override_redirect = false;
  bool argb = false;
  std::uint32_t opacity = kOpaque;
  StackRole role = StackRole::Normal;
  // Of its SHAPE bounding region; an unshaped window has one.
  std::uint32_t shape_rectangles = 1;
  // On another desktop, or marked hidden by the window manager.
  bool elsewhere = false;
  bool maximised = false;
  // The border counted; none when it could not be read.
  std::optional<ScreenRect> bounds;
};

// Whether the window hides what lies under its bounds.
[[nodiscard]] bool covers_below(const StackedWindow& window);

// The part of `window` that covers: its bounds, a maximised one's clipped
// to the monitor that holds its centre; none when it covers nothing.
[[nodiscard]] std::optional<ScreenRect> covering_rect(const StackedWindow& window,
                                                      std::span<const ScreenRect> monitors);

// Whether the windows above ours leave nothing of its frame on the
// screen: `stack` lists the root's children top first, and the walk stops
// at `frame`, whose bounds are `frame_bounds`. A frame whose bounds could
// not be read, or that the walk never meets, is not covered.
[[nodiscard]] bool window_covered(std::span<const ScreenRect> monitors,
                                  std::span<const StackedWindow> stack, std::uint32_t frame,
                                  std::optional<ScreenRect> frame_bounds);

// The loop's occlusion questions on its Xlib display, asked over the XCB
// connection beneath it with every window's requests sent before the
// first reply is read. As a reader of the loop's X events it notes when an
// answer may have changed: the stacking or mapping of top-level windows,
// the manager's state or desktop of a window, the desktop shown, the
// screen saver.
class XOcclusion final : public XEventReader {
 public:
  // Selects the root's structure and the screen saver's notify.
  explicit XOcclusion(_XDisplay* display);
  ~XOcclusion();
  XOcclusion(const XOcclusion&) = delete;
  XOcclusion& operator=(const XOcclusion&) = delete;

  // The screen saver is on, the window is minimised or on another desktop,
  // or, shown, the windows above it cover it.
  [[nodiscard]] bool window_hidden(std::uint32_t window, std::span<const Monitor> monitors);
  void read_x_event(const _XEvent& event, LoopHandler& handler) override;
  // Whether an answer may have changed since the last call.
  [[nodiscard]] bool take_stale() { return std::exchange(stale_, false); }
  [[nodiscard]] bool stale() const { return stale_; }

 private:
  struct Server;
  bool ask_hidden(std::uint32_t window, std::span<const Monitor> monitors);

  std::unique_ptr<Server> server_;
  bool stale_ = true;
};

}  // namespace wsys
