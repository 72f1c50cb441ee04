/*
 * Starts a private Xvfb process for a test and plays the user, the settings manager and parts of a
 * window manager on it through one Xlib connection. start() spawns the server, learns its display
 * number from a pipe, opens the connection and hands both to an Xvfb object, whose other methods
 * work on that connection. Requests that change the server end in XSync, so the server has taken
 * them in before the test's next step. The connection is dropped before the process is stopped.
 * Process-wide Xlib error handlers keep vanished windows or a dead server from ending the test
 * program.
 */
#include "testing/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/utf8.h"

// POSIX leaves this declaration to the program. start() passes it on, so Xvfb runs with the test's
// own environment.
extern char** environ;

namespace testing {

namespace {

constexpr auto kServerStartLimit = std::chrono::seconds(15);
constexpr auto kStopLimit = std::chrono::seconds(5);

// Errors about windows that went away while the test looked at them.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

// Asks with SIGTERM, polls for the exit, and turns to SIGKILL after kStopLimit. Either way the
// child is reaped, so no zombie stays behind.
void stop_process(pid_t pid) {
  // kill() takes 0 as the caller's process group and -1 as every process it may signal, so the -1
  // that running() and kill_server() store must not get through.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + kStopLimit;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  // This wait may block, since SIGKILL cannot be caught and the exit is certain to follow.
  waitpid(pid, nullptr, 0);
}

// A server killed outright leaves its lock and socket in the machine's
// temporary folder, where every X server keeps them whatever TMPDIR says;
// they go once the lock still names the server that is gone.
void remove_display_files(const std::string& display, pid_t pid) {
  // ":99" gives "99". Without a colon, find() returns npos, npos + 1 wraps to 0 and the whole
  // string is taken.
  const std::string number = display.substr(display.find(':') + 1);
  const std::string lock = "/tmp/.X" + number + "-lock";
  std::ifstream in(lock);
  pid_t holder = 0;
  // A server that shut down in order has removed its lock, so the read fails and nothing is done.
  // A lock with another pid belongs to a server that has since taken the number, and its files
  // must stay.
  if (!(in >> holder) || holder != pid) return;
  std::error_code ignored;
  // The socket goes before the lock. The other way round, a new server could claim the number in
  // between and lose its fresh socket.
  std::filesystem::remove("/tmp/.X11-unix/X" + number, ignored);
  std::filesystem::remove(lock, ignored);
}

// Reads the display number Xvfb writes once it accepts connections.
base::Result<std::string> read_display_number(int fd) {
  std::string text;
  const auto until = std::chrono::steady_clock::now() + kServerStartLimit;
  // A read may bring part of the number, so text gathers until the line feed arrives: "9" and then
  // "9\n" still give ":99".
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return base::err("Xvfb gave no display in time");
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    // A signal cut the wait short. The next round works out the time left again, so the overall
    // limit holds.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return base::err("Xvfb gave no display in time");
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero is end of file: the last write end closed because Xvfb exited. This relies on start()
    // having closed its own copy of the write end.
    if (n <= 0) return base::err("Xvfb ended before it gave a display");
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return ":" + text.substr(0, text.find('\n'));
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, which XFetchName reads. A
// window with neither, or one that is gone, gives nullopt.
std::optional<std::string> window_title(Display* display, ::Window window) {
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 16384 bytes of title are read. A property of another
  // type comes back with its own type and no items, which is why type is checked before the title
  // is believed.
  if (XGetWindowProperty(display, window, net_name, 0, 4096, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    std::string title(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (type == utf8) return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  return std::nullopt;
}

// The window and its descendants, depth first: without a window manager a
// top-level window is the root's child, with one it sits inside a frame.
std::optional<::Window> find_titled(Display* display, ::Window window, std::string_view title) {
  // A window without a title gives nullopt, which equals no string, so even an empty title does
  // not match it.
  if (window_title(display, window) == title) return window;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<::Window> found;
  // The search ends at the first match. XQueryTree lists children from bottom to top, so of two
  // siblings with the same title the lower one is found.
  for (unsigned int i = 0; i < count && !found; ++i)
    found = find_titled(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

// Scales one colour channel of a pixel to 0..255, whatever its width in the visual. With mask
// 0xF800 the shift is 11 and max 31, so a channel value of 16 gives 16 * 255 / 31 = 131. With an
// 8-bit mask the value stays as it is.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // Without this the loop below would look for a set bit without end.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0)
    ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Appends the lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Pads by the size of the whole buffer, not of the text. This is right as long as the text starts
// at a multiple of 4, which settings_bytes keeps up. A 13-byte name gets 3 zero bytes, a 12-byte
// one none.
void put_padded(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() % 4 != 0)
    out.push_back(0);
}

// XSETTINGS bytes in little-endian order (freedesktop.org XSETTINGS 0.5).
std::vector<std::uint8_t> settings_bytes(const std::vector<Xvfb::Setting>& settings,
                                         std::uint32_t serial) {
  // Byte order 0 (least significant byte first) and three unused bytes. With the serial and the
  // count the header is 12 bytes, so the first setting starts aligned.
  std::vector<std::uint8_t> out{0, 0, 0, 0};
  put_u32(out, serial);
  put_u32(out, static_cast<std::uint32_t>(settings.size()));
  for (const auto& [name, value] : settings) {
    const auto* text = std::get_if<std::string>(&value);
    // Type 1 is a string and 0 an integer. Type, unused byte and two-byte name length make 4
    // bytes, which keeps the name aligned.
    out.push_back(text != nullptr ? 1 : 0);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.push_back(static_cast<std::uint8_t>(name.size() >> 8));
    put_padded(out, name);
    // The serial of the setting's last change. As it equals the header's, each setting counts as
    // changed whenever the list is served.
    put_u32(out, serial);
    if (text != nullptr) {
      put_u32(out, static_cast<std::uint32_t>(text->size()));
      put_padded(out, *text);
    } else {
      put_u32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(value)));
    }
  }
  return out;
}

}  // namespace

// What the server object keeps for its Xlib session. Xlib holds the address of lost, so the object
// must stay where it is while the display is open; start() allocates it on the heap and passes on
// just the pointer.
struct Xvfb::Connection {
  Display* display = nullptr;
  ::Window settings_owner = 0;
  std::uint32_t settings_serial = 0;
  // Set by note_connection_lost and read by connection_lost(), possibly on different threads.
  std::atomic<bool> lost{false};
  ~Connection();
};

namespace {

// The test's own connections, which outlive their server.
struct OwnConnections {
  std::mutex lock;
  std::vector<Display*> displays;
  // The handler that was in place before on_io_error. It gets the losses of displays that are not
  // in the list.
  XIOErrorHandler previous = nullptr;
};

OwnConnections& own_connections() {
  // Allocated and not freed on purpose: Xlib may call the handler while static objects are being
  // destroyed, and the list must still be there then.
  static OwnConnections& own = *new OwnConnections;
  return own;
}

// Xlib's default I/O error handler ends the process once a connection's
// server is gone, and so does a connection's default exit handler. For the
// test's own connections neither does: the test goes on to fail by what it
// waited for in vain, and its session is dropped. The handler is the
// process's, so another connection's loss goes to whoever handled it before
// (the program under test may run in process too).
int on_io_error(Display* display) {
  OwnConnections& own = own_connections();
  {
    const std::lock_guard guard(own.lock);
    if (std::ranges::find(own.displays, display) == own.displays.end())
      return own.previous != nullptr ? own.previous(display) : 0;
  }
  std::fprintf(stderr, "testing: the X server %s is gone; its test connection answers nothing\n",
               DisplayString(display));
  // Returning lets Xlib go on to the connection's exit handler, which watch_connection has set to
  // note_connection_lost.
  return 0;
}

// Stands in for Xlib's default exit handler, which would end the process. The pointer is the lost
// flag given in watch_connection.
void note_connection_lost(Display*, void* lost) {
  static_cast<std::atomic<bool>*>(lost)->store(true);
}

// Makes the loss of this display survivable: it is listed for on_io_error, and its exit handler
// sets the flag instead of exiting. lost must outlive the open display.
void watch_connection(Display* display, std::atomic<bool>& lost) {
  OwnConnections& own = own_connections();
  static std::once_flag installed;
  // Once per process. A second installation would get on_io_error back as the previous handler,
  // which would then call itself for foreign displays.
  std::call_once(installed, [&own] { own.previous = XSetIOErrorHandler(on_io_error); });
  {
    const std::lock_guard guard(own.lock);
    own.displays.push_back(display);
  }
  XSetIOErrorExitHandler(display, note_connection_lost, &lost);
}

void forget_connection(Display* display) {
  OwnConnections& own = own_connections();
  const std::lock_guard guard(own.lock);
  std::erase(own.displays, display);
}

}  // namespace

Xvfb::Connection::~Connection() {
  if (display == nullptr) return;
  // Closing may still talk to the server. If that is gone, on_io_error must find the display in
  // the list, so it is forgotten afterwards; by then the pointer is compared but not followed. The
  // lost flag still exists here, as members go after this body.
  XCloseDisplay(display);
  forget_connection(display);
}

Xvfb::Xvfb(pid_t pid, std::string display, std::unique_ptr<Connection> connection)
    : pid_(pid), display_(std::move(display)), connection_(std::move(connection)) {}

// The connection closes while the server can still answer. The files go last, once the process has
// been reaped, and a server that kill_server() or running() has already dealt with has pid -1, for
// which neither of the later calls does anything.
Xvfb::~Xvfb() {
  connection_.reset();
  stop_process(pid_);
  remove_display_files(display_, pid_);
}

base::Result<std::unique_ptr<Xvfb>> Xvfb::start(Options options) {
  int fds[2];
  // Only the write end reaches Xvfb.
  if (pipe(fds) != 0) return base::err(std::string("pipe: ") + std::strerror(errno));
  // The read end is closed in the child on exec. The write end is inherited under the same number,
  // which is what -displayfd names.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string fd_text = std::to_string(fds[1]);
  const std::string screen =
      std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  // With -displayfd the server picks a free display number itself, so tests can run side by side.
  // -noreset keeps its state, such as root properties and lent keys, when the last client leaves.
  std::vector<std::string> args{"Xvfb", "-displayfd", fd_text, "-screen", "0",
                                screen, "-nolisten",  "tcp",   "-noreset"};
  // After the fixed arguments, so a test can add to them.
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy must go, or the pipe would stay open after Xvfb has died and
  // read_display_number would wait out its whole limit instead of seeing end of file.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    // posix_spawnp returns its error code and need not set errno, hence the strerror of the
    // result.
    return base::err(std::string("spawn Xvfb: ") + std::strerror(spawned));
  }
  auto display = read_display_number(fds[0]);
  close(fds[0]);
  if (!display) {
    // From here until the Xvfb object exists, no destructor looks after the process, so the
    // failure paths stop it by hand.
    stop_process(pid);
    return base::err(display.error());
  }
  auto connection = std::make_unique<Connection>();
  connection->display = XOpenDisplay(display->c_str());
  if (connection->display == nullptr) {
    stop_process(pid);
    return base::err("cannot open the display " + *display);
  }
  // Process-wide. Xlib's default handler ends the program on a protocol error such as BadWindow;
  // with this one the failed call just reports failure through its result.
  XSetErrorHandler(ignore_x_error);
  watch_connection(connection->display, connection->lost);
  std::unique_ptr<Xvfb> server(new Xvfb(pid, *display, std::move(connection)));
  // Before the server is handed out, because Xlib clients read the resource string when they open
  // the display.
  if (options.resources) server->set_resources(*options.resources);
  return server;
}

// Replaces the whole resource string on the root window, where xrdb would put it. Programs that
// opened the display earlier keep the string they read then.
void Xvfb::set_resources(std::string_view text) {
  Display* d = connection_->display;
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  // Xlib buffers requests. XSync sends them and waits until the server has processed them, so a
  // program started next sees the change. The calls at the end of the other methods serve the same
  // purpose.
  XSync(d, False);
}

void Xvfb::serve_settings(const std::vector<Setting>& settings) {
  // The serial goes up before the bytes are built, so the first list has serial 1 and a later one
  // differs from it.
  serve_raw_settings(settings_bytes(settings, ++connection_->settings_serial));
}

// Publishes the bytes as they are, so a test can also serve malformed settings. The first call
// creates the owner window and announces it as manager; later calls replace the property, and
// clients that watch the owner window learn of it by PropertyNotify.
void Xvfb::serve_raw_settings(const std::vector<std::uint8_t>& bytes) {
  Display* d = connection_->display;
  const bool first = connection_->settings_owner == 0;
  if (first) {
    connection_->settings_owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  }
  const Atom property = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
  // The settings are in place before the selection is taken, so a client that reacts to the new
  // manager finds them at once.
  XChangeProperty(d, connection_->settings_owner, property, property, 8, PropModeReplace,
                  bytes.data(), static_cast<int>(bytes.size()));
  if (first) {
    // One settings selection per screen, for example _XSETTINGS_S0 for screen 0.
    const std::string name = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
    const Atom selection = XInternAtom(d, name.c_str(), False);
    XSetSelectionOwner(d, selection, connection_->settings_owner, CurrentTime);
    // A new manager tells the root's listeners (ICCCM 2.8).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(d);
    event.xclient.message_type = XInternAtom(d, "MANAGER", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(selection);
    event.xclient.data.l[2] = static_cast<long>(connection_->settings_owner);
    XSendEvent(d, DefaultRootWindow(d), False, StructureNotifyMask, &event);
  }
  XSync(d, False);
}

base::Result<std::uint64_t> Xvfb::find_window(std::string_view title,
                                              std::chrono::milliseconds limit) {
  Display* d = connection_->display;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (true) {
    XSync(d, False);
    // Looked up before the clock is checked, so a limit of zero still gives one full search. The
    // title must match exactly.
    if (auto found = find_titled(d, DefaultRootWindow(d), title)) return *found;
    if (std::chrono::steady_clock::now() >= until) {
      return base::err("no window titled \"" + std::string(title) + "\" appeared");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Viewable means that the window and its ancestors are mapped. A window that is mapped inside an
// unmapped frame therefore counts as not shown, and so does one that no longer exists.
bool Xvfb::window_mapped(std::uint64_t window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection_->display, window, &attributes) == 0) return false;
  return attributes.map_state == IsViewable;
}

bool Xvfb::wait_mapped(std::uint64_t window, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!window_mapped(window)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Copies the window's pixels row by row from the top, four bytes each as red, green, blue and a
// fixed alpha of 255. An unmapped window makes XGetImage fail, which the ignoring error handler
// turns into a null image.
base::Result<tarn::RgbaImage> Xvfb::grab(std::uint64_t window) {
  Display* d = connection_->display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(d, window, &attributes) == 0) return base::err("grab: no such window");
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return base::err("grab: the window is not viewable");
  tarn::RgbaImage out;
  out.width = static_cast<std::uint32_t>(image->width);
  out.height = static_cast<std::uint32_t>(image->height);
  out.pixels.reserve(std::size_t{out.width} * out.height * 4);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // XGetPixel takes care of the image's byte order and bits per pixel; the masks then tell
      // where each colour lies.
      const unsigned long pixel = XGetPixel(image, x, y);
      out.pixels.push_back(channel(pixel, image->red_mask));
      out.pixels.push_back(channel(pixel, image->green_mask));
      out.pixels.push_back(channel(pixel, image->blue_mask));
      out.pixels.push_back(255);
    }
  }
  XDestroyImage(image);
  return out;
}

// Gives the colour as 0xRRGGBB: red 255, green 128 and blue 0 make 0xFF8000. Points outside the
// window and windows that cannot be read give nullopt.
std::optional<std::uint32_t> Xvfb::pixel(std::uint64_t window, std::int32_t x, std::int32_t y) {
  Display* d = connection_->display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(d, window, &attributes) == 0 || x < 0 || y < 0 ||
      x >= attributes.width || y >= attributes.height) {
    return std::nullopt;
  }
  XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const unsigned long value = XGetPixel(image, 0, 0);
  const std::uint32_t rgb = std::uint32_t{channel(value, image->red_mask)} << 16 |
                            std::uint32_t{channel(value, image->green_mask)} << 8 |
                            channel(value, image->blue_mask);
  XDestroyImage(image);
  return rgb;
}

// Where a window manager runs, it receives this as a request for a top-level window, so the new
// size need not be in force on return. ask_resize goes through the manager openly.
void Xvfb::resize_window(std::uint64_t window, std::uint32_t width, std::uint32_t height) {
  Display* d = connection_->display;
  XResizeWindow(d, window, width, height);
  XSync(d, False);
}

base::Result<Xvfb::ShownCursor> Xvfb::cursor() {
  Display* d = connection_->display;
  int event_base = 0, error_base = 0;
  if (XFixesQueryExtension(d, &event_base, &error_base) == 0) {
    return base::err("cursor: the server has no XFIXES");
  }
  XSync(d, False);
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (image == nullptr) return base::err("cursor: the server answered no cursor");
  ShownCursor shape{image->width, image->height, image->xhot, image->yhot, {}};
  const std::size_t count = std::size_t{image->width} * image->height;
  // Xlib hands the pixels as longs, 32 bits of each used.
  shape.argb.reserve(count);
  // Converted one by one: where a long has 64 bits, a plain memory copy would put a zero word
  // after each pixel on a little-endian machine.
  for (std::size_t i = 0; i < count; ++i)
    shape.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
  XFree(image);
  return shape;
}

void Xvfb::move_pointer(std::int32_t x, std::int32_t y) {
  // Coordinates are the root window's; screen -1 means the screen the pointer is on.
  XTestFakeMotionEvent(connection_->display, -1, x, y, CurrentTime);
  XSync(connection_->display, False);
}

// x and y count from the window's inner top left corner. For a window at 100, 50 the point 10, 20
// becomes 110, 70 on the root.
void Xvfb::move_pointer_in(std::uint64_t window, std::int32_t x, std::int32_t y) {
  Display* d = connection_->display;
  int sx = x, sy = y;
  ::Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &sx, &sy, &child);
  move_pointer(sx, sy);
}

// Buttons count from 1. A release returns once wait_button_released has seen it go through or has
// given up; a press returns as soon as the server has processed the request.
void Xvfb::press_button(std::uint32_t button, bool down) {
  Display* d = connection_->display;
  XTestFakeButtonEvent(d, button, down ? True : False, CurrentTime);
  XSync(d, False);
  if (!down) wait_button_released(button);
}

// A window manager's click-to-focus grab freezes the pointer at a press
// until it has focused the window and replayed the press, while keys go
// on to the old focus at once: keys sent before the release is taken in
// would reach the window ahead of the click. The server counts a button
// as released only once it has taken the release in, so the pointer's
// button state says when the click has gone through.
void Xvfb::wait_button_released(std::uint32_t button) {
  constexpr auto kReleaseLimit = std::chrono::seconds(5);
  // The pointer state has bits for buttons 1 to 5, so there is nothing to wait for with others.
  if (button < 1 || button > 5) return;
  Display* d = connection_->display;
  // The button masks are neighbouring bits: button 3 shifts Button1Mask by 2, which is
  // Button3Mask.
  const unsigned int held = Button1Mask << (button - 1);
  const auto until = std::chrono::steady_clock::now() + kReleaseLimit;
  // Reaching the limit is not reported; the caller simply goes on.
  while (std::chrono::steady_clock::now() < until) {
    ::Window root = 0;
    ::Window child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return;
    if ((mask & held) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Xvfb::click(std::uint32_t button) {
  press_button(button, true);
  press_button(button, false);
}

// Positive turns up, negative down: -3 clicks button 5 three times, and 0 does nothing.
void Xvfb::wheel(std::int32_t notches) {
  // X11 wheels are buttons: 4 up, 5 down, one click per notch.
  const std::uint32_t button = notches > 0 ? 4 : 5;
  for (std::int32_t i = 0; i < std::abs(notches); ++i)
    click(button);
}

// Presses or releases the key that carries the named keysym, such as "Return" or "Control_L". No
// modifier is added: "A" moves the same key as "a", and Shift has to come from tap_chord or a key
// call of its own.
void Xvfb::key(std::string_view keysym, bool down) {
  Display* d = connection_->display;
  const KeySym sym = XStringToKeysym(std::string(keysym).c_str());
  const KeyCode code = XKeysymToKeycode(d, sym);
  // No key of the keymap gives this keysym. The call is dropped without a word, unlike type_text,
  // which lends a key.
  if (code == 0) return;
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  XSync(d, False);
}

void Xvfb::tap_key(std::string_view keysym) {
  key(keysym, true);
  key(keysym, false);
}

// Holds the modifiers in the given order and lets go in reverse. Control_L and Shift_L with "t"
// gives Control down, Shift down, t down, t up, Shift up, Control up.
void Xvfb::tap_chord(const std::vector<std::string_view>& modifiers, std::string_view keysym) {
  for (std::string_view modifier : modifiers)
    key(modifier, true);
  tap_key(keysym);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    key(*it, false);
}

namespace {

// The keysym of one character: Latin-1 characters are their own keysyms,
// every other one is 0x01000000 plus its code point (X11 keysym
// encoding, appendix A).
KeySym keysym_of(char32_t c) {
  // Line feed and tab are typed with the keys a user would press for them.
  if (c == U'\n') return XK_Return;
  if (c == U'\t') return XK_Tab;
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return static_cast<KeySym>(c);
  // The euro sign, U+20AC, becomes 0x010020AC.
  return static_cast<KeySym>(0x01000000u | c);
}

// A key of the keymap and the shift level (0 plain, 1 Shift, 2 AltGr, 3
// both) at which it gives a keysym.
struct KeyPlace {
  KeyCode code = 0;
  unsigned level = 0;
};

// The server's keymap as it is now (the core protocol's, which a key
// lent a moment ago is already part of): per key, group 1's plain and
// shifted keysyms in columns 0 and 1, its AltGr levels in 4 and 5.
class Keymap {
 public:
  explicit Keymap(Display* d) {
    XDisplayKeycodes(d, &min_, &max_);
    // One block of per_key_ keysyms for each keycode from min_ to max_. The object owns it until
    // its destructor, which is why copying is ruled out.
    syms_ = XGetKeyboardMapping(d, static_cast<KeyCode>(min_), max_ - min_ + 1, &per_key_);
  }
  ~Keymap() {
    if (syms_ != nullptr) XFree(syms_);
  }
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;

  [[nodiscard]] std::optional<KeyPlace> place_of(KeySym sym) const {
    // The level is the outer loop, so a key that gives the character plainly wins over one that
    // needs Shift, and Shift over AltGr. Keysyms are compared exactly: a key with the older
    // EuroSign keysym does not match 0x010020AC, and type_text then lends a key.
    for (unsigned level = 0; level < 4; ++level) {
      for (int code = min_; code <= max_; ++code)
        if (at(code, level) == sym) return KeyPlace{static_cast<KeyCode>(code), level};
    }
    return std::nullopt;
  }
  // A key with no keysym at all, to lend a missing character.
  [[nodiscard]] std::optional<KeyCode> spare_key() const {
    for (int code = max_; code >= min_; --code) {
      bool empty = true;
      // A key is free when it has no keysym in any column, not just in the four levels that
      // place_of reads.
      for (int column = 0; column < per_key_ && empty; ++column)
        empty = syms_[(code - min_) * per_key_ + column] == NoSymbol;
      if (empty) return static_cast<KeyCode>(code);
    }
    return std::nullopt;
  }

 private:
  [[nodiscard]] KeySym at(int code, unsigned level) const {
    // Columns 2 and 3 belong to the second keyboard group and are skipped.
    static constexpr int kColumn[4] = {0, 1, 4, 5};
    const int column = kColumn[level];
    // A keymap with fewer columns has no AltGr levels; reading on would run into the next key's
    // keysyms.
    if (syms_ == nullptr || column >= per_key_) return NoSymbol;
    return syms_[(code - min_) * per_key_ + column];
  }

  int min_ = 0;
  int max_ = 0;
  int per_key_ = 0;
  KeySym* syms_ = nullptr;
};

// Works by keycode, because type_text has already settled which key to use, whereas Xvfb::key
// looks one up by name.
void fake_key(Display* d, KeyCode code, bool down) {
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  XSync(d, False);
}

}  // namespace

// Types the text character by character as key presses, with Shift and AltGr where the keymap asks
// for them. Text that is not UTF-8 is refused before anything is typed; running out of free keys
// is noticed on the way, when the earlier characters have already been sent.
base::Result<void> Xvfb::type_text(std::string_view text) {
  Display* d = connection_->display;
  if (!base::is_valid_utf8(text)) return base::err("type_text: the text is not UTF-8");
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  const KeyCode altgr = XKeysymToKeycode(d, XK_ISO_Level3_Shift);
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8(text, at);
    at += c.length;
    const KeySym sym = keysym_of(c.code_point);
    // Read anew for each character, since lending changes the keymap: a second euro sign finds the
    // key lent for the first and uses up no other.
    const Keymap keymap(d);
    std::optional<KeyPlace> place = keymap.place_of(sym);
    // A place on an AltGr level is no use when no key gives AltGr, so the character is lent a
    // plain key instead.
    if (!place || (place->level >= 2 && altgr == 0)) {
      const std::optional<KeyCode> spare = keymap.spare_key();
      if (!spare) return base::err("type_text: no key left to lend a character");
      // The keysym fills both the plain and the shifted level. With one alone, X's rules would
      // treat a letter as a lower and upper case pair, and a capital would come out small without
      // Shift.
      KeySym both[2] = {sym, sym};
      XChangeKeyboardMapping(d, *spare, 2, both, 1);
      // The key keeps its character for the server's life: a program
      // reads a press against the keymap when it gets to the event.
      XSync(d, False);
      place = KeyPlace{*spare, 0};
    }
    // Bit 0 of the level stands for Shift and bit 1 for AltGr, so level 3 holds both. On a US
    // layout "A" is level 1: Shift down, key down, key up, Shift up.
    const bool with_shift = (place->level & 1) != 0;
    const bool with_altgr = (place->level & 2) != 0;
    if (with_shift) fake_key(d, shift, true);
    if (with_altgr) fake_key(d, altgr, true);
    fake_key(d, place->code, true);
    fake_key(d, place->code, false);
    if (with_altgr) fake_key(d, altgr, false);
    if (with_shift) fake_key(d, shift, false);
  }
  return {};
}

// The gap runs from the end of the first click, including the wait for its release, to the second
// press. The time between the two presses is therefore somewhat longer than gap.
void Xvfb::double_click(std::uint32_t button, std::chrono::milliseconds gap) {
  click(button);
  std::this_thread::sleep_for(gap);
  click(button);
}

// Drags with button 1 from wherever the pointer is now to x, y on the root, in steps equal moves.
// The caller places the pointer first.
void Xvfb::drag_to(std::int32_t x, std::int32_t y, std::uint32_t steps) {
  Display* d = connection_->display;
  ::Window root = 0, child = 0;
  int from_x = 0, from_y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &from_x, &from_y, &wx, &wy, &mask);
  press_button(1, true);
  // Zero steps would skip the move and leave nothing to divide by, so it counts as one.
  const std::uint32_t n = std::max<std::uint32_t>(steps, 1);
  for (std::uint32_t i = 1; i <= n; ++i) {
    // Multiplying before dividing makes the last step land exactly on the target: from 100 to 160
    // in 3 steps goes to 120, 140 and 160.
    move_pointer(
        from_x + (x - from_x) * static_cast<std::int32_t>(i) / static_cast<std::int32_t>(n),
        from_y + (y - from_y) * static_cast<std::int32_t>(i) / static_cast<std::int32_t>(n));
    // Each step its own motion event, as a hand's move comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  press_button(1, false);
}

std::uint64_t Xvfb::root() const {
  return DefaultRootWindow(connection_->display);
}

// The position is that of the window's inner corner on the root, so inside a window manager's
// frame it is not the frame's corner. The size leaves out the border.
std::optional<Xvfb::Geometry> Xvfb::geometry(std::uint64_t window) {
  Display* d = connection_->display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(d, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  if (XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child) == 0)
    return std::nullopt;
  return Geometry{x, y, static_cast<std::uint32_t>(attributes.width),
                  static_cast<std::uint32_t>(attributes.height)};
}

// Reads a property of 32-bit items in full, whatever its type. A missing property or one of
// another format gives an empty list.
std::vector<long> Xvfb::property_values(std::uint64_t window, std::string_view property) {
  Display* d = connection_->display;
  const Atom name = XInternAtom(d, std::string(property).c_str(), False);
  std::vector<long> out;
  long offset = 0;
  while (true) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Offset and length count 32-bit units, so one round brings at most 65536 values.
    if (XGetWindowProperty(d, window, name, offset, 65536, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
      return out;
    if (data != nullptr && format == 32) {
      // Xlib hands 32-bit values as longs.
      const long* values = reinterpret_cast<const long*>(data);
      out.insert(out.end(), values, values + count);
    }
    if (data != nullptr) XFree(data);
    // after is the number of bytes still unread. With format 32 an item is one unit, so adding
    // count to the offset continues right behind the last value.
    if (format != 32 || after == 0) return out;
    offset += static_cast<long>(count);
  }
}

std::vector<std::string> Xvfb::property_atoms(std::uint64_t window, std::string_view property) {
  std::vector<std::string> out;
  for (long atom : property_values(window, property)) {
    char* name = XGetAtomName(connection_->display, static_cast<Atom>(atom));
    // An item that names no atom is left out, so the result can be shorter than the property.
    if (name == nullptr) continue;
    out.emplace_back(name);
    XFree(name);
  }
  return out;
}

// Asks the program to close its window, as a title bar button does. What happens then is up to the
// program, so the window may still exist on return.
void Xvfb::send_close(std::uint64_t window) {
  Display* d = connection_->display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

// Writes the root property itself, which is a window manager's part to play, for tests that run
// without one. ask_activate sends a request to a manager instead.
void Xvfb::set_active_window(std::uint64_t window) {
  Display* d = connection_->display;
  // Xlib takes 32-bit property data as an array of long, also where a long has 64 bits. A pointer
  // to a 32-bit variable would be read past its end there.
  const long value = static_cast<long>(window);
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(d, False);
}

// Hiding replaces the whole state list, and showing deletes it, so other states such as maximized
// are lost either way.
void Xvfb::set_hidden_state(std::uint64_t window, bool hidden) {
  Display* d = connection_->display;
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  if (hidden) {
    const long value = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_HIDDEN", False));
    XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  } else {
    XDeleteProperty(d, window, state);
  }
  XSync(d, False);
}

namespace {

::Window create_cover(Display* d, std::int32_t x, std::int32_t y, std::uint32_t width,
                      std::uint32_t height, Xvfb::Cover kind) {
  const ::Window root = DefaultRootWindow(d);
  XVisualInfo argb{};
  // If the screen has no 32-bit visual, this kind ends up as the plain black window below.
  if (kind == Xvfb::Cover::Argb &&
      XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &argb) != 0) {
    XSetWindowAttributes a{};
    // A window whose depth differs from its parent's needs a colormap and a border pixel of its
    // own, or the server refuses it with BadMatch.
    a.colormap = XCreateColormap(d, root, argb.visual, AllocNone);
    a.border_pixel = 0;
    // Black with alpha 0x80 in the top byte, about half opaque. It takes a compositor to show it
    // as such.
    a.background_pixel = 0x80000000;
    return XCreateWindow(d, root, x, y, width, height, 0, 32, InputOutput, argb.visual,
                         CWColormap | CWBorderPixel | CWBackPixel, &a);
  }
  const ::Window cover =
      XCreateSimpleWindow(d, root, x, y, width, height, 0, 0, BlackPixel(d, DefaultScreen(d)));
  // Set while the window is still unmapped, so that a window manager leaves it alone when
  // map_cover maps it.
  if (kind == Xvfb::Cover::OverrideRedirect) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(d, cover, CWOverrideRedirect, &a);
  } else if (kind == Xvfb::Cover::HalfOpaque) {
    // Half of 0xFFFFFFFF, which stands for fully opaque. The property is a hint to a compositor;
    // the window itself stays solid black.
    const unsigned long half = 0x7FFFFFFF;
    XChangeProperty(d, cover, XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&half), 1);
  } else if (kind == Xvfb::Cover::Shaped) {
    // Its left and right thirds: the middle shows what is under it.
    const auto third = static_cast<unsigned short>(width / 3);
    // With a width of 300 the strips cover 0 to 99 and 200 to 299. What a width not divisible by 3
    // leaves over goes to the gap.
    XRectangle parts[2] = {
        {0, 0, third, static_cast<unsigned short>(height)},
        {static_cast<short>(width - third), 0, third, static_cast<unsigned short>(height)}};
    XShapeCombineRectangles(d, cover, ShapeBounding, 0, 0, parts, 2, ShapeSet, Unsorted);
  }
  return cover;
}

void set_cardinal(Display* d, ::Window window, const char* name, std::uint32_t value) {
  const unsigned long item = value;
  XChangeProperty(d, window, XInternAtom(d, name, False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&item), 1);
  XSync(d, False);
}

}  // namespace

// Puts a window above the others to hide what is under it. It stays until remove_window is called
// on the result or the connection closes.
std::uint64_t Xvfb::map_cover(std::int32_t x, std::int32_t y, std::uint32_t width,
                              std::uint32_t height, Cover kind) {
  Display* d = connection_->display;
  const ::Window cover = create_cover(d, x, y, width, height, kind);
  XMapRaised(d, cover);
  XSync(d, False);
  return cover;
}

// Switching off resets the saver but leaves the timeouts of 600 seconds that switching on has set.
void Xvfb::force_screen_saver(bool on) {
  Display* d = connection_->display;
  if (on) XSetScreenSaver(d, 600, 600, DontPreferBlanking, AllowExposures);
  XForceScreenSaver(d, on ? ScreenSaverActive : ScreenSaverReset);
  XSync(d, False);
}

// Writes the property directly, as a window manager would; ask_window_desktop asks a running
// manager.
void Xvfb::set_window_desktop(std::uint64_t window, std::uint32_t desktop) {
  set_cardinal(connection_->display, window, "_NET_WM_DESKTOP", desktop);
}

void Xvfb::set_current_desktop(std::uint32_t desktop) {
  Display* d = connection_->display;
  set_cardinal(d, DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", desktop);
}

namespace {

// An Xlib error handler gets no argument of the caller's, so the answer travels through this
// variable. Calls of grab_key must therefore not overlap.
bool grab_refused = false;

int note_grab_refused(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) grab_refused = true;
  return 0;
}

unsigned int grab_modifiers(bool control, bool alt) {
  return (control ? ControlMask : 0u) | (alt ? Mod1Mask : 0u);
}

}  // namespace

// Takes a global shortcut on the root as another program might, and says whether the server
// granted it. The modifiers must match exactly, so with Caps Lock on the grab does not fire.
bool Xvfb::grab_key(std::string_view keysym, bool control, bool alt) {
  Display* d = connection_->display;
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(std::string(keysym).c_str()));
  // Errors of earlier requests arrive here and go to the old handler, so they cannot be mistaken
  // for a refusal.
  XSync(d, False);
  grab_refused = false;
  auto* previous = XSetErrorHandler(note_grab_refused);
  XGrabKey(d, code, grab_modifiers(control, alt), DefaultRootWindow(d), False, GrabModeAsync,
           GrabModeAsync);
  // XGrabKey has no reply; a refusal comes as a BadAccess error by the time this returns. The
  // handler must stay in place until then.
  XSync(d, False);
  XSetErrorHandler(previous);
  return !grab_refused;
}

// Takes the same keysym and modifiers as the grab_key call it undoes; the server frees just that
// combination.
void Xvfb::ungrab_key(std::string_view keysym, bool control, bool alt) {
  Display* d = connection_->display;
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(std::string(keysym).c_str()));
  XUngrabKey(d, code, grab_modifiers(control, alt), DefaultRootWindow(d));
  XSync(d, False);
}

namespace {

// Sends a request about a window to the window manager. It goes to the root with the two
// substructure masks, by which a manager listens. XSync does not wait for the manager to act, and
// without a manager nothing comes of it.
void ask_root(Display* d, ::Window window, const char* message, long value) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, message, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = value;
  // Source indication 2: a pager.
  event.xclient.data.l[1] = 2;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(d, False);
}

}  // namespace

void Xvfb::ask_desktops(std::uint32_t count) {
  Display* d = connection_->display;
  ask_root(d, DefaultRootWindow(d), "_NET_NUMBER_OF_DESKTOPS", count);
}

void Xvfb::ask_window_desktop(std::uint64_t window, std::uint32_t desktop) {
  ask_root(connection_->display, window, "_NET_WM_DESKTOP", desktop);
}

void Xvfb::ask_activate(std::uint64_t window) {
  // Source indication 2 (a pager) in the first item.
  ask_root(connection_->display, window, "_NET_ACTIVE_WINDOW", 2);
}

void Xvfb::ask_resize(std::uint64_t window, std::uint32_t width, std::uint32_t height) {
  Display* d = connection_->display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
  event.xclient.format = 32;
  // The window's own gravity, width and height given (bits 10, 11), a
  // pager's request (source 2 in bits 12-13).
  event.xclient.data.l[0] = (1L << 10) | (1L << 11) | (2L << 12);
  // Items 1 and 2 would be x and y. They stay zero and have no flag set, so the position is not
  // part of the request.
  event.xclient.data.l[3] = static_cast<long>(width);
  event.xclient.data.l[4] = static_cast<long>(height);
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(d, False);
}

// Adds or removes up to two states in one message, as for maximizing both ways with
// _NET_WM_STATE_MAXIMIZED_VERT and _NET_WM_STATE_MAXIMIZED_HORZ. An empty second name becomes 0,
// meaning no second state.
void Xvfb::ask_wm_state(std::uint64_t window, bool add, std::string_view first,
                        std::string_view second) {
  Display* d = connection_->display;
  const auto atom = [d](std::string_view name) -> long {
    if (name.empty()) return 0;
    return static_cast<long>(XInternAtom(d, std::string(name).c_str(), False));
  };
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  // _NET_WM_STATE_REMOVE 0, _NET_WM_STATE_ADD 1; source indication 2.
  event.xclient.data.l[0] = add ? 1 : 0;
  event.xclient.data.l[1] = atom(first);
  event.xclient.data.l[2] = atom(second);
  event.xclient.data.l[3] = 2;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(d, False);
}

// XIconifyWindow sends a request to the window manager, so without one the window stays as it is.
void Xvfb::iconify(std::uint64_t window) {
  Display* d = connection_->display;
  XIconifyWindow(d, window, DefaultScreen(d));
  XSync(d, False);
}

// Counts unmapped windows too, among them the settings owner once settings have been served. A
// failed query also gives 0.
std::size_t Xvfb::root_children() {
  Display* d = connection_->display;
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return 0;
  if (children != nullptr) XFree(children);
  return count;
}

// Lists the root's viewable children from bottom to top. Under a window manager these are its
// frames, not the program's own windows inside them.
std::vector<std::uint64_t> Xvfb::shown_top_levels() {
  Display* d = connection_->display;
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::vector<std::uint64_t> shown;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A child may vanish between the two calls; its attributes then cannot be read and it is
    // skipped.
    if (XGetWindowAttributes(d, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable)
      shown.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  return shown;
}

// Undoes what a test may have left behind: key grabs this connection holds on the root, and keys
// and buttons that are still down.
void Xvfb::release_held_input() {
  Display* d = connection_->display;
  XUngrabKey(d, AnyKey, AnyModifier, DefaultRootWindow(d));
  char keys[32];
  XQueryKeymap(d, keys);
  // The keymap has one bit per keycode, and keycodes start at 8. Keycode 38 is bit 6 of byte 4.
  for (int code = 8; code < 256; ++code)
    if ((keys[code / 8] >> (code % 8)) & 1)
      XTestFakeKeyEvent(d, static_cast<unsigned int>(code), False, CurrentTime);
  ::Window root = 0;
  ::Window child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &root_x, &root_y, &x, &y, &mask);
  constexpr unsigned int kButtonMasks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask,
                                           Button5Mask};
  for (unsigned int button = 1; button <= 5; ++button)
    if ((mask & kButtonMasks[button - 1]) != 0) XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
}

// Also reaps the server once it has ended and removes its files, so it is more than a query.
bool Xvfb::running() {
  if (pid_ <= 0) return false;
  if (waitpid(pid_, nullptr, WNOHANG) != pid_) return true;
  // Before pid_ is cleared, because the files are matched by the pid in the lock. Afterwards the
  // system may give that pid to another process, so it must not be signalled again.
  remove_display_files(display_, pid_);
  pid_ = -1;
  return false;
}

// Becomes true when Xlib notices the loss while using the connection, not at the moment the server
// dies. After kill_server() there is no connection left and the answer is false.
bool Xvfb::connection_lost() const {
  return connection_ && connection_->lost.load();
}

// The window must be viewable; otherwise the server refuses, the error is ignored and the focus
// stays where it was.
void Xvfb::focus(std::uint64_t window) {
  Display* d = connection_->display;
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
}

// Works on other clients' windows too, so a test can take a program's window away from it.
void Xvfb::remove_window(std::uint64_t window) {
  Display* d = connection_->display;
  XDestroyWindow(d, window);
  XSync(d, False);
}

// Simulates a crash of the server under the program being tested. The test's own connection closes
// first and so does not count as lost. Afterwards the methods that use connection_->display must
// not be called; running() and connection_lost() still answer.
void Xvfb::kill_server() {
  connection_.reset();
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // SIGKILL leaves the server no chance to tidy up, so its lock and socket are removed here, while
  // pid_ still matches the lock.
  remove_display_files(display_, pid_);
  pid_ = -1;
}

}  // namespace testing
