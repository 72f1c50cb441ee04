#include "platform/wsys/sdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xge.h>
#include <locale.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/overload.h"
#include "base/thread_name.h"
#include "platform/wsys/frame_hit.h"
#include "platform/wsys/sdl_cursor.h"
#include "platform/wsys/sdl_events.h"
#include "platform/wsys/sdl_keys.h"
#include "platform/wsys/x_atoms.h"
#include "platform/wsys/x_bitmap.h"
#include "platform/wsys/x_dispatch.h"
#include "platform/wsys/x_drag_source.h"
#include "platform/wsys/x_drop_target.h"
#include "platform/wsys/x_faults.h"
#include "platform/wsys/x_occlusion.h"
#include "platform/wsys/x_settings.h"

namespace wsys {

namespace {

std::atomic<bool> loop_exists{false};

// Xlib's default error handler ends the process; a settings owner that
// went away between two requests must not.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

// One property of a window as bytes, or none.
std::optional<std::vector<std::uint8_t>> read_property(Display* display, ::Window window,
                                                       Atom property) {
  auto* previous = XSetErrorHandler(ignore_x_error);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1 << 20, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (status != Success || data == nullptr) return std::nullopt;
  const std::size_t bytes =
      count * static_cast<std::size_t>(format == 32 ? sizeof(long) : format / 8);
  std::vector<std::uint8_t> value(data, data + bytes);
  XFree(data);
  return value;
}

// The selection an XSETTINGS manager owns for the display's screen.
std::string xsettings_selection_name(Display* display) {
  return "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
}

Atom xsettings_selection(Display* display) {
  return XInternAtom(display, xsettings_selection_name(display).c_str(), False);
}

// Minimised, or otherwise hidden by the window manager while it stays
// mapped (_NET_WM_STATE_HIDDEN).
bool hidden_by_window_manager(Display* display, ::Window window) {
  const auto state = read_property(display, window, XInternAtom(display, "_NET_WM_STATE", False));
  if (!state) return false;
  return atom_listed(*state, XInternAtom(display, "_NET_WM_STATE_HIDDEN", False));
}

// Whether the window is on screen: mapped, and not minimised or otherwise
// hidden by the window manager. A window manager may leave a window it
// hid, or one that was unmapped, named active.
bool shown_on_x(Display* display, ::Window window) {
  auto* previous = XSetErrorHandler(ignore_x_error);
  XWindowAttributes attributes{};
  const Status read = XGetWindowAttributes(display, window, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  return read != 0 && attributes.map_state == IsViewable &&
         !hidden_by_window_manager(display, window);
}

// libXext keeps one Generic Event record for every connection of the
// process, in a global without a lock: the first connection that sets up
// any extension makes it and the last one closed frees it. Two threads
// setting up their first extension at once each make one, and one is lost
// (or one frees it under the other). The loop's own connection makes it
// here, on the loop's thread, before SDL's start or the GPU's thread opens
// a connection, and holds it until after SDL has quit.
void hold_generic_event_record(Display* display) {
  int event_base = 0;
  int error_base = 0;
  if (display != nullptr) (void)XGEQueryExtension(display, &event_base, &error_base);
}

// The desktop settings SDL has no call for, read from the root window and
// the XSETTINGS manager over a connection of our own.
class DesktopSettings {
 public:
  DesktopSettings() : display_(XOpenDisplay(nullptr)) {}
  ~DesktopSettings() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  DesktopSettings(const DesktopSettings&) = delete;
  DesktopSettings& operator=(const DesktopSettings&) = delete;

  double scale() {
    std::optional<double> dpi;
    if (display_ != nullptr) {
      const Atom atom = XInternAtom(display_, "RESOURCE_MANAGER", False);
      if (auto bytes = read_property(display_, DefaultRootWindow(display_), atom)) {
        dpi =
            xft_dpi(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      }
    }
    const char* gdk = std::getenv("GDK_SCALE");
    return desktop_scale(dpi, gdk ? std::optional<std::string_view>(gdk) : std::nullopt);
  }

  // The process owning the window the window manager marks active: the
  // root's _NET_ACTIVE_WINDOW, then that window's _NET_WM_PID. None
  // without a window manager, an active window that is shown or its pid.
  std::optional<std::uint32_t> active_window_pid() {
    if (display_ == nullptr) return std::nullopt;
    const auto active = read_property(display_, DefaultRootWindow(display_),
                                      XInternAtom(display_, "_NET_ACTIVE_WINDOW", False));
    const std::optional<std::uint64_t> window = active ? active_window_from(*active) : std::nullopt;
    if (!window || !shown_on_x(display_, static_cast<::Window>(*window))) return std::nullopt;
    const auto pid = read_property(display_, static_cast<::Window>(*window),
                                   XInternAtom(display_, "_NET_WM_PID", False));
    return pid ? wm_pid_from(*pid) : std::nullopt;
  }

  std::chrono::milliseconds double_click_time() {
    std::optional<std::int32_t> setting;
    if (auto bytes = xsettings_bytes()) setting = xsettings_int(*bytes, "Net/DoubleClickTime");
    return double_click_time_from(setting);
  }

  // The desktop's theme; none without a settings manager or a theme name.
  // Settings another program wrote badly are reported, and give none.
  std::optional<SystemTheme> theme() {
    const auto bytes = xsettings_bytes();
    if (!bytes) return std::nullopt;
    const base::Result<XSettings> settings = parse_xsettings(*bytes);
    if (!settings) {
      std::fprintf(stderr, "wsys: the desktop's settings are unreadable: %s\n",
                   settings.error().c_str());
      return std::nullopt;
    }
    return system_theme_from(*settings);
  }

  [[nodiscard]] Display* display() const { return display_; }

  // The desktop's theme name and animation wish; none without a manager.
  std::optional<EventLoop::DesktopLook> look() {
    const auto bytes = xsettings_bytes();
    if (!bytes) return std::nullopt;
    const base::Result<XSettings> settings = parse_xsettings(*bytes);
    if (!settings) return std::nullopt;
    return EventLoop::DesktopLook{theme_name_from(*settings).value_or(""),
                                  animations_off_from(*settings)};
  }

 private:
  // The XSETTINGS manager's property, or none without a manager.
  std::optional<std::vector<std::uint8_t>> xsettings_bytes() {
    if (display_ == nullptr) return std::nullopt;
    const ::Window owner = XGetSelectionOwner(display_, xsettings_selection(display_));
    if (owner == 0) return std::nullopt;
    return read_property(display_, owner, XInternAtom(display_, "_XSETTINGS_SETTINGS", False));
  }

  Display* display_;
};

// _NET_WM_MOVERESIZE's directions: a move with the pointer, a resize and a
// move with the keyboard, and calling a move off; the button that holds a
// pointer move (none for the keyboard's); a normal application asks.
constexpr long kMoveDirection = 8;
constexpr long kKeyboardSizeDirection = 9;
constexpr long kKeyboardMoveDirection = 10;
constexpr long kCancelDirection = 11;
constexpr long kPrimaryButton = 1;
constexpr long kNoButton = 0;
constexpr long kApplicationSource = 1;

void send_move_request(Display* display, ::Window window, long direction, long button) {
  ::Window root = 0;
  ::Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned int mask = 0;
  if (XQueryPointer(display, window, &root, &child, &root_x, &root_y, &x, &y, &mask) == False)
    return;
  XUngrabPointer(display, CurrentTime);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = root_x;
  event.xclient.data.l[1] = root_y;
  event.xclient.data.l[2] = direction;
  event.xclient.data.l[3] = button;
  event.xclient.data.l[4] = kApplicationSource;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// The X11 window under an SDL one; none for a window that is gone or not
// on X11.
struct XWindow {
  Display* display = nullptr;
  ::Window window = 0;
};

std::optional<XWindow> x_window(SDL_Window* window) {
  if (window == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  return XWindow{info.info.x11.display, info.info.x11.window};
}

// Whether the window manager lists the atom among what it supports.
bool supported(Display* display, ::Window root, Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_SUPPORTED", False);
  if (XGetWindowProperty(display, root, property, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) != Success ||
      data == nullptr) {
    return false;
  }
  bool found = false;
  if (type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i)
      found = atoms[i] == wanted;
  }
  XFree(data);
  return found;
}

// GTK's request for the window manager's window menu: the pointer device
// (0, the core pointer) and the point on the screen.
bool send_window_menu_request(Display* display, ::Window window, PhysicalPosition at) {
  const ::Window root = DefaultRootWindow(display);
  const Atom request = XInternAtom(display, "_GTK_SHOW_WINDOW_MENU", False);
  if (!supported(display, root, request)) return false;
  int x = 0;
  int y = 0;
  ::Window child = 0;
  if (XTranslateCoordinates(display, window, root, at.x, at.y, &x, &y, &child) == False)
    return false;
  XUngrabPointer(display, CurrentTime);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 0;
  event.xclient.data.l[1] = x;
  event.xclient.data.l[2] = y;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  return true;
}

SDL_HitTestResult sdl_hit(FrameHit hit) {
  switch (hit) {
    case FrameHit::Top:
      return SDL_HITTEST_RESIZE_TOP;
    case FrameHit::Bottom:
      return SDL_HITTEST_RESIZE_BOTTOM;
    case FrameHit::Left:
      return SDL_HITTEST_RESIZE_LEFT;
    case FrameHit::Right:
      return SDL_HITTEST_RESIZE_RIGHT;
    case FrameHit::TopLeft:
      return SDL_HITTEST_RESIZE_TOPLEFT;
    case FrameHit::TopRight:
      return SDL_HITTEST_RESIZE_TOPRIGHT;
    case FrameHit::BottomLeft:
      return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case FrameHit::BottomRight:
      return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case FrameHit::Client:
      break;
  }
  return SDL_HITTEST_NORMAL;
}

SDL_HitTestResult resize_hit_test(SDL_Window* window, const SDL_Point* point, void* data);

// A window's side in whole pixels, as SDL takes it.
int window_side(double pixels) {
  return static_cast<int>(std::clamp(std::round(pixels), 1.0, 65535.0));
}

// A full SDL queue drops the signal; the events stay queued and the next
// signal or turn delivers them.
void push_user_event(std::uint32_t type) {
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

// SDL's own start: its connection, the monitors, the input method with the
// locale's Compose table and the keyboard tables. It runs on a thread of
// its own while the loop's first window lays out its first frame, which
// needs only the window's size and scale, and those the loop reads on its
// own connection. Every call that reaches SDL waits for it first.
class SdlStart {
 public:
  SdlStart() = default;
  SdlStart(const SdlStart&) = delete;
  SdlStart& operator=(const SdlStart&) = delete;
  ~SdlStart() { (void)finish(); }

  // Runs the start here when no thread can be made for it.
  void begin() {
    try {
      thread_ = std::thread([this] {
        base::set_thread_name("wsys-sdl-start");
        failure_ = start();
      });
    } catch (const std::system_error&) {
      failure_ = start();
    }
  }
  // Whether the start is still to be waited for.
  [[nodiscard]] bool pending() const { return thread_.joinable(); }
  // SDL's reason when it could not start, once the start has ended.
  const std::optional<std::string>& finish() {
    if (thread_.joinable()) thread_.join();
    return failure_;
  }

 private:
  static std::optional<std::string> start() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::string reason = SDL_GetError();
      // A failed start leaves SDL's half-made state behind until it quits.
      SDL_Quit();
      return reason;
    }
    // Every X event of SDL's connection comes through it, for the loop's
    // X event readers.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Drops are the loop's own XDND target's; SDL would mark every window
    // it creates as a target of its own.
    for (const std::uint32_t type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
      SDL_EventState(type, SDL_DISABLE);
    return std::nullopt;
  }

  std::thread thread_;
  std::optional<std::string> failure_;
};

// While SDL starts it sets the process's locale for a moment (for the
// input method); the loop's thread keeps a locale of its own meanwhile, so
// that nothing it parses or prints sees the change.
class OwnLocale {
 public:
  OwnLocale() : own_(duplocale(LC_GLOBAL_LOCALE)) {
    if (own_ != locale_t{}) uselocale(own_);
  }
  OwnLocale(const OwnLocale&) = delete;
  OwnLocale& operator=(const OwnLocale&) = delete;
  ~OwnLocale() {
    if (own_ == locale_t{}) return;
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(own_);
  }

 private:
  locale_t own_;
};

// The loop's wake from other threads: an eventfd its sleep watches beside
// the X connection.
class LoopWake {
 public:
  LoopWake() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  LoopWake(const LoopWake&) = delete;
  LoopWake& operator=(const LoopWake&) = delete;
  ~LoopWake() {
    if (fd_ >= 0) close(fd_);
  }
  // No fd: the loop's sleeps are bounded, so a wake is only late.
  [[nodiscard]] int fd() const { return fd_; }
  void ring() const {
    const std::uint64_t one = 1;
    if (fd_ >= 0) (void)!write(fd_, &one, sizeof one);
  }
  void drain() const {
    std::uint64_t count = 0;
    if (fd_ >= 0) (void)!read(fd_, &count, sizeof count);
  }

 private:
  int fd_;
};

class SdlLoop final : public EventLoop, private XEventReader {
  class Sink;

 public:
  explicit SdlLoop(std::uint32_t user_type)
      : user_type_(user_type),
        wake_(std::make_shared<LoopWake>()),
        sdl_up_(std::make_shared<std::atomic<bool>>(false)),
        queue_(std::make_shared<UserQueue>([user_type, wake = wake_, up = sdl_up_] {
          // Before SDL has started its queue takes nothing: the loop pushes
          // the signal itself once it has.
          if (up->load()) push_user_event(user_type);
          wake->ring();
        })) {
    watch_x_faults(settings_.display());
    hold_generic_event_record(settings_.display());
    scale_ = settings_.scale();
    theme_ = settings_.theme();
    look_ = settings_.look();
  }

  // Starts SDL, on a thread when the display answered the loop's own
  // connection; without a display SDL's start fails at once, here, with
  // its own words.
  base::Result<void> start_sdl() {
    if (settings_.display() != nullptr) {
      own_locale_.emplace();
      start_.begin();
      return {};
    }
    start_.begin();
    if (const std::optional<std::string>& failure = sdl_started()) return base::err(*failure);
    return {};
  }

  ~SdlLoop() override {
    (void)sdl_started();
    queue_->close();
    cursors_.reset();
    // Their windows live on SDL's connection.
    cancel_pending_drag();
    drag_source_.reset();
    drop_target_.reset();
    release_sdl();
    loop_exists = false;
  }

  base::Result<void> run(LoopHandler& handler) override;
  [[nodiscard]] Instant now() const override { return std::chrono::steady_clock::now(); }
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  void exit() override { exit_requested_ = true; }
  [[nodiscard]] bool exiting() const override { return exit_requested_; }
  [[nodiscard]] Proxy proxy() override { return Proxy(queue_); }
  [[nodiscard]] std::vector<Monitor> monitors() override;
  [[nodiscard]] std::optional<Monitor> primary_monitor() override;
  [[nodiscard]] std::chrono::milliseconds double_click_time() override {
    return settings_.double_click_time();
  }
  [[nodiscard]] std::optional<bool> system_theme_is_dark() override {
    if (!theme_) return std::nullopt;
    return *theme_ == SystemTheme::Dark;
  }
  [[nodiscard]] std::optional<DesktopLook> desktop_look() override { return look_; }

  [[nodiscard]] std::optional<NewWindowMetrics> new_window_metrics(
      const WindowAttributes& attributes) override;
  base::Result<WindowId> create_window(const WindowAttributes& attributes) override;
  void destroy_window(WindowId id) override;
  void set_visible(WindowId id, bool visible) override;
  void set_minimized(WindowId id, bool minimized) override;
  [[nodiscard]] bool is_minimized(WindowId id) override;
  [[nodiscard]] bool is_covered(WindowId id) override;
  void set_maximized(WindowId id, bool maximized) override;
  [[nodiscard]] bool is_maximized(WindowId id) override;
  void set_fullscreen(WindowId id, bool fullscreen) override;
  [[nodiscard]] bool is_fullscreen(WindowId id) override;
  void drag_move(WindowId id) override;
  void cancel_drag_move(WindowId id) override;
  void keyboard_move_resize(WindowId id, KeyboardMoveResize kind) override;
  void set_resize_border(WindowId id, double width) override;
  bool show_window_menu(WindowId id, PhysicalPosition at) override;
  void focus_window(WindowId id) override;
  void set_title(WindowId id, std::string_view title) override;
  void set_level(WindowId id, WindowLevel level) override;
  void set_outer_position(WindowId id, PhysicalPosition position) override;
  void set_inner_size(WindowId id, PhysicalSize size) override;
  [[nodiscard]] std::optional<PhysicalSize> inner_size(WindowId id) override;
  [[nodiscard]] std::optional<PhysicalPosition> inner_position(WindowId id) override;
  [[nodiscard]] double scale_factor(WindowId) override { return scale_; }
  void request_redraw(WindowId id) override;
  [[nodiscard]] bool take_exposed(WindowId id) override {
    return exposed_.erase(static_cast<std::uint32_t>(id.value)) != 0;
  }
  [[nodiscard]] std::optional<Monitor> window_monitor(WindowId id) override;
  [[nodiscard]] std::optional<NativeWindow> native_window(WindowId id) override;
  [[nodiscard]] std::optional<std::string> display_name() override;
  [[nodiscard]] base::Result<std::unique_ptr<CpuBitmap>> create_cpu_bitmap(
      WindowId id, PhysicalSize size) override;
  [[nodiscard]] std::optional<ReservedPixels> reserve_cpu_bitmap(PhysicalSize size) override;
  void set_ime_allowed(WindowId id, bool allowed) override;
  void set_ime_cursor_area(WindowId id, PhysicalPosition position, PhysicalSize size) override;
  [[nodiscard]] bool input_pending() override;
  [[nodiscard]] bool reachable_by_assistive_technology(WindowId id) override {
    return find(id) != nullptr;
  }
  [[nodiscard]] bool drags_out() const override { return drag_source_.has_value(); }
  void start_drag_out(WindowId id, DragOut drag, DragOutDone done) override;

  void set_system_cursor(WindowId id, SystemCursor cursor) override {
    if (find(id) != nullptr) cursors_->show_system(cursor);
  }
  void set_custom_cursor(WindowId id, const CustomCursorHandle& cursor) override {
    if (find(id) != nullptr) cursors_->show_custom(cursor);
  }
  [[nodiscard]] base::Result<CustomCursorHandle> create_custom_cursor(
      const CursorPixels& pixels) override {
    if (const std::optional<std::string>& failure = sdl_started()) return base::err(*failure);
    return cursors_->create(pixels);
  }
  // What SDL's hit test asks of a window whose edges resize it.
  struct ResizeBorder {
    double logical = 0.0;
    const double* scale = nullptr;
  };

 private:
  // SDL hides a window before destroying it and waits for the server's
  // UnmapNotify, which a dead connection never brings: Xlib returns at once
  // and SDL asks again, for ever. Without a server, the windows and SDL's
  // connection end with the process.
  void release_sdl();
  // Waits for SDL's start; its reason when it failed.
  const std::optional<std::string>& sdl_started();
  SDL_Window* find(WindowId id) const;
  // SDL's monitors, leaving the scale as the loop last told the windows.
  [[nodiscard]] std::vector<Monitor> listed_monitors() const;
  void send(LoopHandler& handler, std::uint32_t sdl_window, WindowEvent event);
  void dispatch(LoopHandler& handler, SDL_Event& event);
  // The root window's properties are watched on SDL's own connection, so
  // that a change arrives as an SDL event and wakes the loop.
  void watch_root(const SDL_SysWMinfo& info);
  // The XSETTINGS manager's window is watched the same way, and a new
  // manager replaces it.
  void watch_settings_owner();
  // The window becomes an XDND drop target of the loop's own.
  void take_drops(WindowId id, SDL_Window* window);
  // How long the loop may sleep before the drop target's limit; at most
  // `longest`.
  [[nodiscard]] int wait_ms(int longest) const;
  // An event within `ms`, or false.
  bool wait_event(SDL_Event& event, int ms);
  [[nodiscard]] std::optional<Instant> x_deadline() const;
  [[nodiscard]] bool drop_due() const {
    const std::optional<Instant> due = x_deadline();
    return due && *due <= now();
  }
  [[nodiscard]] bool own_x_window(std::uint64_t x) const;
  void cancel_pending_drag();
  void start_pending_drag();
  void read_x_event(const XEvent& event, LoopHandler& handler) override;
  void scale_changed(LoopHandler& handler);
  void theme_changed(LoopHandler& handler);
  void send_to_every_window(LoopHandler& handler, const WindowEvent& event);
  void deliver_redraws(LoopHandler& handler);
  void refresh_occlusion(LoopHandler& handler);
  // Windows another program destroyed get their destroyed event, once.
  void deliver_gone_windows(LoopHandler& handler);
  // Sleeps as the control flow says; answers the next turn's cause and
  // fills `event` when the wait ended with one.
  StartCause wait(SDL_Event& event, bool& have_event);

  std::uint32_t user_type_;
  std::shared_ptr<LoopWake> wake_;
  // Set once SDL has started: other threads' signals may reach its queue.
  std::shared_ptr<std::atomic<bool>> sdl_up_;
  std::shared_ptr<UserQueue> queue_;
  DesktopSettings settings_;
  SdlStart start_;
  // The loop's thread's locale while SDL starts.
  std::optional<OwnLocale> own_locale_;
  // The next window's bitmap memory, made before the window.
  std::optional<SharedSegment> reserved_;
  double scale_ = 1.0;
  ControlFlow flow_ = ControlFlowWait{};
  bool exit_requested_ = false;
  std::unordered_map<std::uint32_t, SDL_Window*> windows_;
  // Kept at fixed addresses: SDL holds them for the windows' hit tests.
  std::unordered_map<std::uint32_t, std::unique_ptr<ResizeBorder>> borders_;
  std::unordered_set<std::uint32_t> exposed_;
  std::unordered_set<std::uint32_t> destroyed_;
  std::vector<WindowId> redraws_;
  SdlEventReader reader_;
  ::Window root_ = 0;
  Atom resource_manager_ = 0;
  // SDL's own connection, on which the root and the settings manager are
  // watched.
  Display* display_ = nullptr;
  Atom manager_ = 0;
  Atom xsettings_selection_ = 0;
  Atom xsettings_property_ = 0;
  ::Window settings_owner_ = 0;
  std::optional<SystemTheme> theme_;
  std::optional<DesktopLook> look_;
  // Everything that follows X events, in the order they see each one.
  std::vector<XEventReader*> x_readers_{this};
  std::optional<XOcclusion> occlusion_;
  std::optional<XDropTarget> drop_target_;
  std::optional<XDragSource> drag_source_;
  // A drag out armed for the next turn.
  struct PendingDrag {
    WindowId id;
    DragOut drag;
    DragOutDone done;
  };
  std::optional<PendingDrag> pending_drag_;
  std::optional<WindowId> drag_from_;
  // Per window: whether it is hidden, and what the host was last told.
  struct Occlusion {
    bool answer = false;
    bool sent = false;
  };
  std::unordered_map<std::uint32_t, Occlusion> hidden_;
  // Freed before SDL quits.
  std::optional<SdlCursors> cursors_{std::in_place};
};

// Only the edges are the window manager's: the caption is client area, so
// its presses reach the application, which moves the window itself.
SDL_HitTestResult resize_hit_test(SDL_Window* window, const SDL_Point* point, void* data) {
  const auto* border = static_cast<const SdlLoop::ResizeBorder*>(data);
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const bool maximised = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
  const PhysicalSize size{static_cast<std::uint32_t>(std::max(w, 0)),
                          static_cast<std::uint32_t>(std::max(h, 0))};
  return sdl_hit(
      frame_hit_test(size, point->x, point->y, border->logical * *border->scale, maximised));
}

const std::optional<std::string>& SdlLoop::sdl_started() {
  if (!start_.pending()) return start_.finish();
  const std::optional<std::string>& failure = start_.finish();
  own_locale_.reset();
  if (!failure) {
    sdl_up_->store(true);
    // A signal sent while SDL started reached no queue.
    if (!queue_->empty()) push_user_event(user_type_);
  }
  return failure;
}

void SdlLoop::release_sdl() {
  if (x_server_lost()) return;
  for (const auto& [id, window] : windows_)
    SDL_DestroyWindow(window);
  SDL_Quit();
}

SDL_Window* SdlLoop::find(WindowId id) const {
  // SDL would wait for the server's answer about a window that is gone
  // (hiding one waits for its UnmapNotify): such a window takes no calls.
  if (x_server_lost() || destroyed_.contains(static_cast<std::uint32_t>(id.value))) return nullptr;
  const auto found = windows_.find(static_cast<std::uint32_t>(id.value));
  return found == windows_.end() ? nullptr : found->second;
}

std::vector<Monitor> SdlLoop::monitors() {
  scale_ = settings_.scale();
  if (sdl_started()) return {};
  return listed_monitors();
}

std::vector<Monitor> SdlLoop::listed_monitors() const {
  std::vector<Monitor> list;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    // A monitor that went away between the count and the query is left out.
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    Monitor monitor;
    const char* name = SDL_GetDisplayName(i);
    monitor.name = name ? name : "";
    monitor.id = static_cast<std::uint64_t>(i);
    monitor.x = bounds.x;
    monitor.y = bounds.y;
    monitor.width = bounds.w;
    monitor.height = bounds.h;
    monitor.scale = scale_;
    // SDL lists the primary monitor first on X11.
    monitor.primary = i == 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(i, &mode) == 0 && mode.refresh_rate > 0) {
      monitor.refresh_millihertz = static_cast<std::uint32_t>(mode.refresh_rate) * 1000;
    }
    list.push_back(std::move(monitor));
  }
  return list;
}

std::optional<Monitor> SdlLoop::primary_monitor() {
  for (Monitor& monitor : monitors()) {
    if (monitor.primary) return monitor;
  }
  return std::nullopt;
}

std::optional<NewWindowMetrics> SdlLoop::new_window_metrics(const WindowAttributes& a) {
  const double factor = a.inner_size.physical ? 1.0 : scale_;
  return NewWindowMetrics{
      PhysicalSize{static_cast<std::uint32_t>(window_side(a.inner_size.width * factor)),
                   static_cast<std::uint32_t>(window_side(a.inner_size.height * factor))},
      scale_};
}

base::Result<WindowId> SdlLoop::create_window(const WindowAttributes& a) {
  if (const std::optional<std::string>& failure = sdl_started()) return base::err(*failure);
  std::uint32_t flags = a.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (a.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!a.decorations) flags |= SDL_WINDOW_BORDERLESS;
  if (a.level == WindowLevel::AlwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  const PhysicalSize size = new_window_metrics(a)->size;
  const auto width = static_cast<int>(size.width);
  const auto height = static_cast<int>(size.height);
  int x = a.position ? a.position->x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  int y = a.position ? a.position->y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  // A window manager centres a window larger than the screen, which puts
  // its caption above the screen's top edge (openbox: at -100, -100 for
  // 1800 x 1200 on 1600 x 1000): such a window starts at the work area's
  // corner instead.
  SDL_Rect usable{};
  if (!a.position && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      (width > usable.w || height > usable.h)) {
    x = usable.x;
    y = usable.y;
  }
  SDL_Window* window = SDL_CreateWindow(a.title.c_str(), x, y, width, height, flags);
  if (window == nullptr) return base::err(SDL_GetError());
  if (a.min_inner_size) {
    SDL_SetWindowMinimumSize(window, window_side(a.min_inner_size->width * scale_),
                             window_side(a.min_inner_size->height * scale_));
  }
  if (a.max_inner_size) {
    SDL_SetWindowMaximumSize(window, window_side(a.max_inner_size->width * scale_),
                             window_side(a.max_inner_size->height * scale_));
  }
  if (a.icon && a.icon->width > 0 && a.icon->height > 0 &&
      a.icon->rgba.size() == std::size_t{a.icon->width} * a.icon->height * 4) {
    // SDL gives the window manager the icon as _NET_WM_ICON.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(a.icon->rgba.data()), static_cast<int>(a.icon->width),
        static_cast<int>(a.icon->height), 32, static_cast<int>(a.icon->width * 4),
        SDL_PIXELFORMAT_ABGR8888);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window, surface);
      SDL_FreeSurface(surface);
    }
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (root_ == 0 && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11) {
    watch_root(info);
  }
  const std::uint32_t id = SDL_GetWindowID(window);
  take_drops(WindowId{id}, window);
  windows_.emplace(id, window);
  return WindowId{id};
}

std::optional<Monitor> SdlLoop::window_monitor(WindowId id) {
  SDL_Window* window = find(id);
  if (window == nullptr) return std::nullopt;
  const int index = SDL_GetWindowDisplayIndex(window);
  if (index < 0) return primary_monitor();
  for (Monitor& monitor : monitors()) {
    if (monitor.id == static_cast<std::uint64_t>(index)) return monitor;
  }
  return std::nullopt;
}

base::Result<std::unique_ptr<CpuBitmap>> SdlLoop::create_cpu_bitmap(WindowId id,
                                                                    PhysicalSize size) {
  SDL_Window* window = find(id);
  if (window == nullptr) return base::err("the window is gone");
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return base::err("the window is not an X11 window");
  }
  std::optional<SharedSegment> reserved = std::move(reserved_);
  reserved_.reset();
  return make_x_bitmap(info.info.x11.display, info.info.x11.window, size, std::move(reserved));
}

std::optional<ReservedPixels> SdlLoop::reserve_cpu_bitmap(PhysicalSize size) {
  reserved_.reset();
  Display* own = settings_.display();
  if (own == nullptr || XShmQueryExtension(own) == False) return std::nullopt;
  // A window's bitmap is as large as its monitor, and no monitor is larger
  // than the screen.
  const auto screen_side = [](int pixels) {
    return static_cast<std::uint32_t>(std::max(pixels, 1));
  };
  const std::uint32_t width =
      std::max(size.width, screen_side(DisplayWidth(own, DefaultScreen(own))));
  const std::uint32_t height =
      std::max(size.height, screen_side(DisplayHeight(own, DefaultScreen(own))));
  std::optional<SharedSegment> made = SharedSegment::make(width, height);
  if (!made) return std::nullopt;
  reserved_.emplace(std::move(*made));
  return reserved_->pixels();
}

void SdlLoop::watch_root(const SDL_SysWMinfo& info) {
  display_ = info.info.x11.display;
  watch_x_faults(display_);
  root_ = DefaultRootWindow(display_);
  const std::string selection = xsettings_selection_name(display_);
  const std::array<const char*, 4> names{"RESOURCE_MANAGER", "MANAGER", selection.c_str(),
                                         "_XSETTINGS_SETTINGS"};
  std::array<Atom, names.size()> atoms{};
  intern_atoms(display_, names, atoms);
  resource_manager_ = atoms[0];
  manager_ = atoms[1];
  xsettings_selection_ = atoms[2];
  xsettings_property_ = atoms[3];
  XWindowAttributes attributes;
  // SDL may select events on the root itself: they stay selected. A new
  // settings manager announces itself to the root's structure listeners.
  const long mask = XGetWindowAttributes(display_, root_, &attributes) != 0
                        ? attributes.your_event_mask
                        : NoEventMask;
  XSelectInput(display_, root_, mask | PropertyChangeMask | StructureNotifyMask);
  watch_settings_owner();
  occlusion_.emplace(display_);
  x_readers_.push_back(&*occlusion_);
  drop_target_.emplace(display_, *this);
  x_readers_.push_back(&*drop_target_);
  drag_source_.emplace(display_, [this](std::uint64_t x) { return own_x_window(x); });
  x_readers_.push_back(&*drag_source_);
  drop_target_->set_own_source(drag_source_->source_window());
  XFlush(display_);
}

void SdlLoop::take_drops(WindowId id, SDL_Window* window) {
  const std::optional<XWindow> x = x_window(window);
  if (drop_target_ && x) drop_target_->add_window(id, x->window);
}

std::optional<Instant> SdlLoop::x_deadline() const {
  std::optional<Instant> due = drop_target_ ? drop_target_->deadline() : std::nullopt;
  const std::optional<Instant> drag = drag_source_ ? drag_source_->deadline() : std::nullopt;
  if (drag && (!due || *drag < *due)) due = drag;
  return due;
}

bool SdlLoop::own_x_window(std::uint64_t x) const {
  return std::ranges::any_of(windows_, [x](const auto& entry) {
    const std::optional<XWindow> w = x_window(entry.second);
    return w && w->window == x;
  });
}

void SdlLoop::start_drag_out(WindowId id, DragOut drag, DragOutDone done) {
  if (!drag_source_ || drag_source_->running()) {
    done(DragOutEnd::Cancelled);
    return;
  }
  cancel_pending_drag();
  pending_drag_.emplace(PendingDrag{id, std::move(drag), std::move(done)});
}

void SdlLoop::cancel_pending_drag() {
  if (!pending_drag_) return;
  DragOutDone done = std::move(pending_drag_->done);
  pending_drag_.reset();
  done(DragOutEnd::Cancelled);
}

void SdlLoop::start_pending_drag() {
  if (!pending_drag_) return;
  PendingDrag pending = std::move(*pending_drag_);
  pending_drag_.reset();
  const std::optional<XWindow> x = x_window(find(pending.id));
  if (!x || drag_source_->running()) {
    pending.done(DragOutEnd::Cancelled);
    return;
  }
  drag_from_ = pending.id;
  drag_source_->start(x->window, std::move(pending.drag), std::move(pending.done), now());
}

bool SdlLoop::wait_event(SDL_Event& event, int ms) {
  // Before the first window SDL's wait sleeps in steps, with no X traffic.
  if (display_ == nullptr) return SDL_WaitEventTimeout(&event, ms) == 1;
  if (SDL_PollEvent(&event) == 1) return true;
  // SDL's own wait would have another thread's wake send an X event on a
  // connection of SDL's that no fault watch covers, so a server that died
  // under it would end the process from inside Xlib before the quit. The
  // loop sleeps on the X connection and its own wake instead; SDL's wait
  // is never entered, so a push from another thread is a push only.
  if (XEventsQueued(display_, QueuedAlready) == 0) {
    std::array<pollfd, 2> fds{{{ConnectionNumber(display_), POLLIN, 0}, {wake_->fd(), POLLIN, 0}}};
    (void)poll(fds.data(), fds.size(), ms);
  }
  wake_->drain();
  return SDL_PollEvent(&event) == 1;
}

int SdlLoop::wait_ms(int longest) const {
  const std::optional<Instant> due = x_deadline();
  if (!due) return longest;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, longest));
}

void SdlLoop::watch_settings_owner() {
  // The manager is another program's window, which may be gone before the
  // request reaches the server.
  auto* previous = XSetErrorHandler(ignore_x_error);
  settings_owner_ = XGetSelectionOwner(display_, xsettings_selection_);
  if (settings_owner_ != 0) {
    XSelectInput(display_, settings_owner_, PropertyChangeMask | StructureNotifyMask);
  }
  XSync(display_, False);
  XSetErrorHandler(previous);
}

// A new `Xft.dpi` among the root's resources rescales every window; a new
// theme among the desktop's settings repaints them.
void SdlLoop::read_x_event(const XEvent& event, LoopHandler& handler) {
  if (root_ == 0) return;
  switch (event.type) {
    case PropertyNotify:
      if (event.xproperty.window == root_ && event.xproperty.atom == resource_manager_) {
        scale_changed(handler);
      } else if (event.xproperty.window == settings_owner_ && settings_owner_ != 0 &&
                 event.xproperty.atom == xsettings_property_) {
        theme_changed(handler);
      }
      break;
    case ClientMessage:
      if (event.xclient.window == root_ && event.xclient.message_type == manager_ &&
          event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[1]) == xsettings_selection_) {
        watch_settings_owner();
        theme_changed(handler);
      }
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == settings_owner_) settings_owner_ = 0;
      note_gone_window(event.xdestroywindow.window);
      break;
    default:
      break;
  }
}

void SdlLoop::scale_changed(LoopHandler& handler) {
  const double scale = settings_.scale();
  if (scale == scale_) return;
  scale_ = scale;
  send_to_every_window(handler, window_event::ScaleFactorChanged{scale});
}

void SdlLoop::theme_changed(LoopHandler& handler) {
  const std::optional<SystemTheme> theme = settings_.theme();
  const std::optional<DesktopLook> look = settings_.look();
  // Without a theme name the windows keep what they follow.
  if (!theme || (theme == theme_ && look == look_)) return;
  theme_ = theme;
  look_ = look;
  send_to_every_window(handler, window_event::ThemeChanged{*theme == SystemTheme::Dark,
                                                           look ? look->theme_name : std::string(),
                                                           look && look->animations_off});
}

void SdlLoop::send_to_every_window(LoopHandler& handler, const WindowEvent& event) {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, window] : windows_)
    ids.push_back(id);
  for (const std::uint32_t id : ids)
    send(handler, id, event);
}

bool SdlLoop::input_pending() {
  SDL_PumpEvents();
  SDL_Event events[1];
  return SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) > 0 ||
         SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) > 0;
}

void SdlLoop::destroy_window(WindowId id) {
  SDL_Window* window = find(id);
  if (window == nullptr) return;
  windows_.erase(static_cast<std::uint32_t>(id.value));
  if (drop_target_) drop_target_->forget_window(id);
  if (pending_drag_ && pending_drag_->id == id) cancel_pending_drag();
  if (drag_source_ && drag_from_ == id) drag_source_->cancel();
  reader_.forget_window(static_cast<std::uint32_t>(id.value));
  exposed_.erase(static_cast<std::uint32_t>(id.value));
  hidden_.erase(static_cast<std::uint32_t>(id.value));
  std::erase(redraws_, id);
  SDL_DestroyWindow(window);
  borders_.erase(static_cast<std::uint32_t>(id.value));
}

void SdlLoop::set_visible(WindowId id, bool visible) {
  if (SDL_Window* window = find(id)) visible ? SDL_ShowWindow(window) : SDL_HideWindow(window);
}

void SdlLoop::set_minimized(WindowId id, bool minimized) {
  if (SDL_Window* window = find(id))
    minimized ? SDL_MinimizeWindow(window) : SDL_RestoreWindow(window);
}

// The answer stays until the window system tells of a change that may
// alter it, so a host that asks every frame makes no requests meanwhile.
std::optional<NativeWindow> SdlLoop::native_window(WindowId id) {
  const std::optional<XWindow> x = x_window(find(id));
  if (!x) return std::nullopt;
  return NativeWindow{DisplayString(x->display), static_cast<std::uint64_t>(x->window)};
}

// SDL's windows are on the display the loop's own connection opened.
std::optional<std::string> SdlLoop::display_name() {
  Display* own = settings_.display();
  if (own == nullptr) return std::nullopt;
  return std::string(DisplayString(own));
}

bool SdlLoop::is_covered(WindowId id) {
  const std::optional<XWindow> x = x_window(find(id));
  if (!x || !occlusion_) return false;
  const auto key = static_cast<std::uint32_t>(id.value);
  const auto known = hidden_.find(key);
  if (!occlusion_->stale() && known != hidden_.end()) return known->second.answer;
  const bool hidden =
      occlusion_->window_hidden(static_cast<std::uint32_t>(x->window), listed_monitors());
  hidden_[key].answer = hidden;
  return hidden;
}

// After the events of a turn, every window whose answer changed hears of
// it, without a frame asking.
void SdlLoop::refresh_occlusion(LoopHandler& handler) {
  if (!occlusion_ || !occlusion_->take_stale()) return;
  const std::vector<Monitor> screens = listed_monitors();
  std::vector<std::uint32_t> ids;
  for (const auto& [id, window] : windows_)
    ids.push_back(id);
  for (const std::uint32_t id : ids) {
    const std::optional<XWindow> x = x_window(find(WindowId{id}));
    if (!x) continue;
    Occlusion& known = hidden_[id];
    known.answer = occlusion_->window_hidden(static_cast<std::uint32_t>(x->window), screens);
    if (known.answer == known.sent) continue;
    known.sent = known.answer;
    send(handler, id, window_event::Occluded{known.answer});
  }
}

bool SdlLoop::is_minimized(WindowId id) {
  SDL_Window* window = find(id);
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

void SdlLoop::set_maximized(WindowId id, bool maximized) {
  if (SDL_Window* window = find(id))
    maximized ? SDL_MaximizeWindow(window) : SDL_RestoreWindow(window);
}

bool SdlLoop::is_maximized(WindowId id) {
  SDL_Window* window = find(id);
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
}

void SdlLoop::set_fullscreen(WindowId id, bool fullscreen) {
  SDL_Window* window = find(id);
  if (window == nullptr) return;
  if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "tarn: full screen: %s\n", SDL_GetError());
  }
}

bool SdlLoop::is_fullscreen(WindowId id) {
  SDL_Window* window = find(id);
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The window manager moves the window (_NET_WM_MOVERESIZE) once the
// press's implicit pointer grab is released; without a window manager
// nothing happens.
void SdlLoop::drag_move(WindowId id) {
  if (const std::optional<XWindow> x = x_window(find(id)))
    send_move_request(x->display, x->window, kMoveDirection, kPrimaryButton);
}

void SdlLoop::cancel_drag_move(WindowId id) {
  if (const std::optional<XWindow> x = x_window(find(id)))
    send_move_request(x->display, x->window, kCancelDirection, kPrimaryButton);
}

void SdlLoop::keyboard_move_resize(WindowId id, KeyboardMoveResize kind) {
  const long direction =
      kind == KeyboardMoveResize::Move ? kKeyboardMoveDirection : kKeyboardSizeDirection;
  if (const std::optional<XWindow> x = x_window(find(id)))
    send_move_request(x->display, x->window, direction, kNoButton);
}

bool SdlLoop::show_window_menu(WindowId id, PhysicalPosition at) {
  const std::optional<XWindow> x = x_window(find(id));
  return x && send_window_menu_request(x->display, x->window, at);
}

void SdlLoop::set_resize_border(WindowId id, double width) {
  SDL_Window* window = find(id);
  if (window == nullptr) return;
  const std::uint32_t key = static_cast<std::uint32_t>(id.value);
  auto border = std::make_unique<ResizeBorder>(ResizeBorder{width, &scale_});
  if (SDL_SetWindowHitTest(window, resize_hit_test, border.get()) == 0) {
    borders_[key] = std::move(border);
  }
}

void SdlLoop::set_ime_allowed(WindowId id, bool allowed) {
  if (find(id) == nullptr) return;
  // SDL attaches no text to key presses while its text input is stopped,
  // and a capital typed with Shift is known only by its text: text input
  // stays on, and only the input method's own events depend on the
  // allowance.
  reader_.set_ime_allowed(allowed);
  SDL_StartTextInput();
}

void SdlLoop::set_ime_cursor_area(WindowId id, PhysicalPosition position, PhysicalSize size) {
  if (find(id) == nullptr) return;
  const auto side = [](std::uint32_t v) {
    return static_cast<int>(std::min<std::uint32_t>(v, INT_MAX));
  };
  SDL_Rect rect{position.x, position.y, side(size.width), side(size.height)};
  SDL_SetTextInputRect(&rect);
}

void SdlLoop::focus_window(WindowId id) {
  if (SDL_Window* window = find(id)) SDL_RaiseWindow(window);
}

void SdlLoop::set_title(WindowId id, std::string_view title) {
  if (SDL_Window* window = find(id)) SDL_SetWindowTitle(window, std::string(title).c_str());
}

void SdlLoop::set_level(WindowId id, WindowLevel level) {
  if (SDL_Window* window = find(id)) {
    SDL_SetWindowAlwaysOnTop(window, level == WindowLevel::AlwaysOnTop ? SDL_TRUE : SDL_FALSE);
  }
}

void SdlLoop::set_outer_position(WindowId id, PhysicalPosition position) {
  if (SDL_Window* window = find(id)) SDL_SetWindowPosition(window, position.x, position.y);
}

void SdlLoop::set_inner_size(WindowId id, PhysicalSize size) {
  if (SDL_Window* window = find(id)) {
    SDL_SetWindowSize(window, static_cast<int>(std::min<std::uint32_t>(size.width, INT_MAX)),
                      static_cast<int>(std::min<std::uint32_t>(size.height, INT_MAX)));
  }
}

std::optional<PhysicalSize> SdlLoop::inner_size(WindowId id) {
  SDL_Window* window = find(id);
  if (window == nullptr) return std::nullopt;
  int w = 0;
  int h = 0;
  SDL_GetWindowSizeInPixels(window, &w, &h);
  return PhysicalSize{static_cast<std::uint32_t>(std::max(w, 0)),
                      static_cast<std::uint32_t>(std::max(h, 0))};
}

std::optional<PhysicalPosition> SdlLoop::inner_position(WindowId id) {
  SDL_Window* window = find(id);
  if (window == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  return PhysicalPosition{x, y};
}

void SdlLoop::request_redraw(WindowId id) {
  if (find(id) == nullptr) return;
  if (std::find(redraws_.begin(), redraws_.end(), id) == redraws_.end()) redraws_.push_back(id);
}

void SdlLoop::send(LoopHandler& handler, std::uint32_t sdl_window, WindowEvent event) {
  // Events for a window already destroyed may still sit in SDL's queue.
  if (!windows_.contains(sdl_window)) return;
  handler.on_event(*this, loop_event::Window{WindowId{sdl_window}, std::move(event)});
}

// What the event reader asks of the live loop, for one turn's handler.
class SdlLoop::Sink final : public SdlEventSink {
 public:
  Sink(SdlLoop& loop, LoopHandler& handler) : loop_(loop), handler_(handler) {}
  void send(std::uint32_t window, WindowEvent event) override {
    loop_.send(handler_, window, std::move(event));
  }
  std::optional<PhysicalSize> inner_size(std::uint32_t window) override {
    return loop_.inner_size(WindowId{window});
  }
  std::optional<std::string> take_typed_text(std::uint32_t window) override {
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT && next.text.windowID == window &&
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
      return std::string(next.text.text, strnlen(next.text.text, sizeof next.text.text));
    }
    return std::nullopt;
  }
  void exposed(std::uint32_t window) override {
    if (loop_.windows_.contains(window)) loop_.exposed_.insert(window);
    loop_.request_redraw(WindowId{window});
  }

 private:
  SdlLoop& loop_;
  LoopHandler& handler_;
};

void SdlLoop::dispatch(LoopHandler& handler, SDL_Event& e) {
  if (e.type == user_type_) {
    for (auto& event : queue_->take_all()) {
      handler.on_event(*this, loop_event::User{std::move(event)});
    }
    return;
  }
  if (e.type == SDL_SYSWMEVENT) {
    dispatch_x11(e.syswm.msg, x_readers_, handler);
    return;
  }
  Sink sink(*this, handler);
  reader_.read(e, sink);
}

void SdlLoop::deliver_gone_windows(LoopHandler& handler) {
  for (const std::uint64_t gone : take_gone_windows()) {
    for (const auto& [id, window] : windows_) {
      const std::optional<XWindow> x = x_window(window);
      if (!x || x->window != gone || !destroyed_.insert(id).second) continue;
      send(handler, id, window_event::Destroyed{});
      break;
    }
  }
}

void SdlLoop::deliver_redraws(LoopHandler& handler) {
  std::vector<WindowId> due;
  due.swap(redraws_);
  for (const WindowId id : due) {
    send(handler, static_cast<std::uint32_t>(id.value), window_event::RedrawRequested{});
  }
}

StartCause SdlLoop::wait(SDL_Event& event, bool& have_event) {
  const Instant start = now();
  return std::visit(
      base::Overload{
          [&](const ControlFlowPoll&) -> StartCause { return Poll{}; },
          [&](const ControlFlowWaitUntil& until) -> StartCause {
            while (true) {
              const auto left =
                  std::chrono::ceil<std::chrono::milliseconds>(until.deadline - now());
              if (left.count() <= 0) return ResumeTimeReached{start, until.deadline};
              const int ms =
                  wait_ms(static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
              if (wait_event(event, ms)) {
                have_event = true;
                return WaitCancelled{start, until.deadline};
              }
              if (x_server_lost() || drop_due()) return WaitCancelled{start, until.deadline};
            }
          },
          [&](const ControlFlowWait&) -> StartCause {
            // Woken by any event; the time limit only bounds each sleep.
            while (!wait_event(event, wait_ms(1000))) {
              if (x_server_lost() || drop_due()) return WaitCancelled{start, std::nullopt};
            }
            have_event = true;
            return WaitCancelled{start, std::nullopt};
          },
      },
      flow_);
}

base::Result<void> SdlLoop::run(LoopHandler& handler) {
  handler.on_event(*this, loop_event::NewEvents{Init{}});
  handler.on_event(*this, loop_event::Resumed{});
  if (const std::optional<std::string>& failure = sdl_started()) return base::err(*failure);
  SDL_Event event;
  bool have_event = false;
  while (true) {
    if (have_event) dispatch(handler, event);
    while (SDL_PollEvent(&event) == 1 && !x_server_lost())
      dispatch(handler, event);
    if (x_server_lost()) {
      // Nothing reaches the server any more: the quit runs without it.
      handler.on_event(*this, loop_event::Exiting{"the connection to the X server was lost"});
      queue_->close();
      return {};
    }
    if (drop_target_) drop_target_->expire(now(), handler);
    if (drag_source_) drag_source_->expire(now());
    start_pending_drag();
    deliver_gone_windows(handler);
    refresh_occlusion(handler);
    deliver_redraws(handler);
    handler.on_event(*this, loop_event::AboutToWait{});
    if (exit_requested_) {
      handler.on_event(*this, loop_event::Exiting{});
      queue_->close();
      return {};
    }
    have_event = false;
    const StartCause cause = wait(event, have_event);
    handler.on_event(*this, loop_event::NewEvents{cause});
  }
}

}  // namespace

base::Result<std::unique_ptr<EventLoop>> make_sdl_loop() {
  if (loop_exists.exchange(true)) return base::err("an event loop already runs in this process");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Session end and quitting belong to the host, not to SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The click that focuses a window is the user's click, as on Windows;
  // SDL would drop a press within 10 ms of the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const std::uint32_t user_type = SDL_RegisterEvents(1);
  if (user_type == static_cast<std::uint32_t>(-1)) {
    loop_exists = false;
    return base::err("no SDL event type is left for the loop's user events");
  }
  auto loop = std::make_unique<SdlLoop>(user_type);
  TRY(loop->start_sdl());
  return std::unique_ptr<EventLoop>(std::move(loop));
}

std::optional<std::uint32_t> active_window_pid() {
  return DesktopSettings().active_window_pid();
}

}  // namespace wsys
