/*
 * Builds a private desktop for tests: an X server, a bus, a window manager and services that live
 * for the whole session, and journeys that follow one another inside it with folders and a
 * recorder of their own. start() brings the parts up in the order they depend on each other,
 * records the settled windows and bus names and begins the first journey. tidy_for_next_journey
 * compares the screen, the tray and the bus with that record. Questions to the bus go through
 * command-line tools that find it in the test's exported environment, so they need those exports
 * in place.
 */
#include "testing/desktop_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "morvex_paths.h"
#include "platform/os/local_socket.h"
#include "tarn-image/png/png.h"
#include "testing/command_run.h"
#include "testing/enchant_folder.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace testing {
namespace {

using namespace std::chrono_literals;

// Applies to each wait separately: the tray has one for the watcher's name and one for its host,
// so it may take about 30 s in all.
constexpr auto kServiceLimit = 15s;
// How long what a journey leaves behind may take to go.
constexpr auto kTidyLimit = 5s;

// openbox with the mouse bindings of its stock configuration for frames
// and no key bindings, so that every key reaches the focused window (its
// stock Alt+Space would take the window menu key from the program).
// Windows asking for no decorations through _MOTIF_WM_HINTS (a custom
// frame) get none; every other window gets openbox's frame.
constexpr std::string_view kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><keepBorder>yes</keepBorder></theme>
  <desktops><number>1</number></desktops>
  <resize><drawContents>yes</drawContents></resize>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>4</dragThreshold>
    <doubleClickTime>400</doubleClickTime>
    <context name="Frame">
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="ShowMenu"><menu>client-menu</menu></action></mousebind>
    </context>
    <context name="Top"><mousebind button="Left" action="Drag"><action name="Resize"><edge>top</edge></action></mousebind></context>
    <context name="Left"><mousebind button="Left" action="Drag"><action name="Resize"><edge>left</edge></action></mousebind></context>
    <context name="Right"><mousebind button="Left" action="Drag"><action name="Resize"><edge>right</edge></action></mousebind></context>
    <context name="Bottom"><mousebind button="Left" action="Drag"><action name="Resize"><edge>bottom</edge></action></mousebind></context>
    <context name="TRCorner BRCorner TLCorner BLCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Maximize"><mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind></context>
    <context name="Iconify"><mousebind button="Left" action="Click"><action name="Iconify"/></mousebind></context>
    <context name="Close"><mousebind button="Left" action="Click"><action name="Close"/></mousebind></context>
  </mouse>
</openbox_config>
)";

// dunst on the session's display, each notification kept in its history,
// where it goes once it has shown for a second.
constexpr std::string_view kDunstConfig = R"([global]
    monitor = 0
    follow = none
    font = DejaVu Sans 10
    sticky_history = yes
    history_length = 100
    idle_threshold = 0
[urgency_low]
    timeout = 1
[urgency_normal]
    timeout = 1
[urgency_critical]
    timeout = 0
)";

std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The strings of a `dbus-send --print-reply` answer, in order.
std::vector<std::string> reply_strings(const std::string& reply) {
  // The mark, the word string with a space and a quote, is 8 characters long. In string "org.a" it
  // is found at 0, the text starts at 8, the closing quote is at 13 and substr(8, 5) gives org.a.
  // The text ends at the first quote, and an unclosed one ends the search.
  std::vector<std::string> out;
  for (std::size_t at = reply.find("string \""); at != std::string::npos;
       at = reply.find("string \"", at)) {
    at += 8;
    const std::size_t end = reply.find('"', at);
    if (end == std::string::npos) break;
    out.push_back(reply.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// HOME, the XDG folders and the runtime folder below `root`, made.
ChildEnvironment own_folders_below(const std::filesystem::path& root) {
  for (const char* below :
       {"home/.config", "home/.local/share", "home/.local/state", "home/.cache", "runtime"})
    std::filesystem::create_directories(root / below);
  // XDG_RUNTIME_DIR is to be accessible to its owner alone, which programs may check, hence mode
  // 0700.
  std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
  const std::filesystem::path home = root / "home";
  return {{"HOME", home.string()},
          {"XDG_CONFIG_HOME", (home / ".config").string()},
          enchant_folder_below(home / ".config"),
          {"XDG_DATA_HOME", (home / ".local/share").string()},
          {"XDG_STATE_HOME", (home / ".local/state").string()},
          {"XDG_CACHE_HOME", (home / ".cache").string()},
          {"XDG_RUNTIME_DIR", (root / "runtime").string()}};
}

}  // namespace

// Only the folder is made here. start() does what can fail, and dropping a session it could not
// finish runs the destructor, which copes with a bus, server or journey that was never set up.
DesktopSession::DesktopSession() : session_folder_(std::make_unique<TempFolder>()) {}

// The journey goes first, which stops the recorder and restores the environment. Services end
// newest first, while the bus and the X server they are connected to are still held, and those two
// go last. The session folder, a member, outlasts them.
DesktopSession::~DesktopSession() {
  if (journey_folder_) end_journey();
  while (!services_.empty()) {
    services_.back().process.stop();
    services_.pop_back();
  }
  bus_.reset();
  x_.reset();
}

// Valid only between begin_journey and end_journey; outside of them journey_folder_ is null.
const std::filesystem::path& DesktopSession::folder() const {
  return journey_folder_->path();
}

std::filesystem::path DesktopSession::service_logs() const {
  return session_folder_->path() / "logs";
}

// The journey's values come after the session's, and ChildProcess lets the later entry win, so a
// HOME set by both is the journey's.
ChildEnvironment DesktopSession::environment() const {
  ChildEnvironment all = session_environment_;
  all.insert(all.end(), journey_environment_.begin(), journey_environment_.end());
  return all;
}

const std::string& DesktopSession::bus_address() const {
  static const std::string none;
  return bus_ ? bus_->address() : none;
}

const PrivateBus& DesktopSession::bus() const {
  return *bus_;
}

base::Result<std::unique_ptr<DesktopSession>> DesktopSession::start(Options options) {
  std::unique_ptr<DesktopSession> session(new DesktopSession());
  session->options_ = options;
  const std::filesystem::path& root = session->session_folder_->path();
  std::filesystem::create_directories(root / "logs");

  auto server = Xvfb::start({.width = options.width,
                             .height = options.height,
                             .resources = options.resources,
                             .arguments = {}});
  if (!server) return base::err(server.error());
  session->x_ = std::move(*server);
  std::vector<Xvfb::Setting> settings{
      {"Net/DoubleClickTime", static_cast<std::int32_t>(options.double_click_time.count())}};
  settings.insert(settings.end(), options.settings.begin(), options.settings.end());
  session->x_->serve_settings(settings);

  // The services keep a home of the session's, which outlives every
  // journey's.
  ChildEnvironment& environment = session->session_environment_;
  environment = {{"DISPLAY", session->x_->display()}};
  if (options.own_folders)
    std::ranges::copy(own_folders_below(root), std::back_inserter(environment));
  environment.insert(environment.end(),
                     {// GTK programs of the session talk to no accessibility bus, which
                      // this session does not run.
                      {"NO_AT_BRIDGE", "1"},
                      {"GDK_BACKEND", "x11"},
                      {"WAYLAND_DISPLAY", std::nullopt},
                      {"XDG_CURRENT_DESKTOP", std::nullopt},
                      {"XDG_SESSION_TYPE", "x11"}});
  // The bus starts with the session's environment, which the services it
  // starts on demand inherit; the services are asked over it from the
  // test's environment.
  for (const auto& [name, value] : environment)
    session->exported_.push_back(std::make_unique<ScopedEnv>(name, value));
  session->bus_ = std::make_unique<PrivateBus>();
  if (session->bus_->address().empty()) return base::err("the session bus did not start");
  environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", session->bus_->address());
  session->exported_.push_back(
      std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", session->bus_->address()));

  if (options.window_manager) TRY(session->start_window_manager());
  for (SessionService service : options.services)
    TRY(session->start_service(service));
  // Has to run before the exports are dropped, because bus_names reaches the bus through
  // DBUS_SESSION_BUS_ADDRESS in the environment.
  session->note_settled_session();
  session->exported_.clear();
  session->begin_journey();
  return session;
}

// Makes the folders, then the environment that names them, then exports it, so that the test's own
// process and the programs it launches see the same values. Call end_journey before a second call:
// it restores former exports in reverse order, which the clear() here does not promise.
void DesktopSession::begin_journey() {
  journey_folder_ = std::make_unique<TempFolder>();
  const std::filesystem::path& root = journey_folder_->path();
  // A log file is created on opening but its folder is not, so logs must exist before the first
  // launch; make_recording likewise writes into timelines without making it.
  for (const char* below : {"logs", "recorder/data/recordings/timelines"})
    std::filesystem::create_directories(root / below);
  journey_environment_.clear();
  if (options_.own_folders) {
    journey_environment_ = own_folders_below(root);
    journey_environment_.emplace_back("RECORD_DAEMON_HOME", (root / "recorder").string());
  }
  exported_.clear();
  for (const auto& [name, value] : environment())
    exported_.push_back(std::make_unique<ScopedEnv>(name, value));
}

// The recorder is stopped while the journey's folder and the exported variables are still there;
// the folder goes last.
void DesktopSession::end_journey() {
  stop_recorder();
  // Restored in reverse order of export, so that a variable exported
  // twice gets the test's own value back.
  while (!exported_.empty())
    exported_.pop_back();
  journey_environment_.clear();
  journey_folder_.reset();
}

// For programs that belong to a journey: `more` comes last, so it overrides session and journey
// alike. A second launch under the same log name appends to the first one's log.
base::Result<ChildProcess> DesktopSession::launch(const std::vector<std::string>& argv,
                                                  std::string_view log_name,
                                                  const ChildEnvironment& more) const {
  ChildEnvironment environment = this->environment();
  environment.insert(environment.end(), more.begin(), more.end());
  return ChildProcess::start(argv, environment, logs() / (std::string(log_name) + ".log"));
}

// For what outlives a journey. The session's values are laid over the exported ones, so with own
// folders a dunst restarted during a journey still gets the session's HOME and not the journey's,
// which goes when the journey ends.
base::Result<ChildProcess> DesktopSession::launch_service(const std::vector<std::string>& argv,
                                                          std::string_view name,
                                                          const ChildEnvironment& more) const {
  ChildEnvironment environment = session_environment_;
  environment.insert(environment.end(), more.begin(), more.end());
  return ChildProcess::start(argv, environment, service_logs() / (std::string(name) + ".log"));
}

base::Result<void> DesktopSession::start_window_manager() {
  const std::filesystem::path config = session_folder_->path() / "openbox-rc.xml";
  std::ofstream(config) << kOpenboxConfig;
  services_.push_back(
      {"openbox", TRY(launch_service({"openbox", "--config-file", config.string()}, "openbox"))});
  // openbox names its check window on the root before it takes map
  // requests, and one it gets before its loop runs is lost: it manages
  // once a window of ours, mapped anew each round, gets its frame.
  const auto until = std::chrono::steady_clock::now() + kServiceLimit;
  // Each round waits up to 500 ms, so there are about 30 tries in 15 s. The four values of
  // _NET_FRAME_EXTENTS are the frame's widths on the left, right, top and bottom, which the window
  // manager sets.
  while (std::chrono::steady_clock::now() < until) {
    const std::uint64_t probe = x_->map_cover(0, 0, 1, 1);
    const bool managed = wait_until(
        [&] { return x_->property_values(probe, "_NET_FRAME_EXTENTS").size() == 4; }, 500ms);
    x_->remove_window(probe);
    if (managed) return {};
  }
  return base::err("openbox did not take the screen: " + read_text(service_logs() / "openbox.log"));
}

base::Result<void> DesktopSession::wait_bus_name(std::string_view name, std::string_view who,
                                                 std::chrono::milliseconds limit) {
  if (wait_until([&] { return bus_name_owned(name); }, limit)) return {};
  return base::err(std::string(who) + " took no " + std::string(name) +
                   " in time: " + read_text(service_logs() / (std::string(who) + ".log")));
}

base::Result<void> DesktopSession::start_service(SessionService service) {
  switch (service) {
    case SessionService::Notifications:
      services_.push_back({"dunst", TRY(launch_notifications())});
      return {};
    // The host registers with the watcher, so the watcher must own its name before the host
    // starts.
    case SessionService::Tray: {
      services_.push_back(
          {"status-notifier-watcher",
           TRY(launch_service({"status-notifier-watcher"}, "status-notifier-watcher"))});
      TRY(wait_bus_name("org.kde.StatusNotifierWatcher", "status-notifier-watcher", kServiceLimit));
      services_.push_back(
          {"gtk-sni-tray",
           TRY(launch_service({"gtk-sni-tray-standalone", "--bottom", "--end"}, "gtk-sni-tray"))});
      // No bus name is awaited for the host; the watcher is asked instead whether one has
      // registered. Each question is cut off after 5 s, so a single hung call cannot use up the 15
      // s.
      const bool hosted = wait_until(
          [&] {
            return run_command(
                       "timeout 5 dbus-send --session --print-reply "
                       "--dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher "
                       "org.freedesktop.DBus.Properties.Get "
                       "string:org.kde.StatusNotifierWatcher "
                       "string:IsStatusNotifierHostRegistered 2>/dev/null")
                       .out.find("boolean true") != std::string::npos;
          },
          kServiceLimit);
      if (!hosted)
        return base::err("no tray host registered: " +
                         read_text(service_logs() / "gtk-sni-tray.log"));
      return {};
    }
    case SessionService::Portal: {
      // The gtk back end declares itself for GNOME; the front end picks
      // back ends by the desktop's name.
      services_.push_back(
          {"xdg-desktop-portal-gtk",
           TRY(launch_service({"/usr/libexec/xdg-desktop-portal-gtk", "--replace"},
                              "xdg-desktop-portal-gtk", {{"XDG_CURRENT_DESKTOP", "GNOME"}}))});
      TRY(wait_bus_name("org.freedesktop.impl.portal.desktop.gtk", "xdg-desktop-portal-gtk",
                        kServiceLimit));
      services_.push_back(
          {"xdg-desktop-portal",
           TRY(launch_service({"/usr/libexec/xdg-desktop-portal", "--replace"},
                              "xdg-desktop-portal", {{"XDG_CURRENT_DESKTOP", "GNOME"}}))});
      return wait_bus_name("org.freedesktop.portal.Desktop", "xdg-desktop-portal", kServiceLimit);
    }
  }
  return base::err("no such service");
}

// Used at the start and again by clear_notifications. The process is handed out only after its
// name is taken; on a timeout the local ChildProcess is dropped, which stops it.
base::Result<ChildProcess> DesktopSession::launch_notifications() {
  const std::filesystem::path config = session_folder_->path() / "dunstrc";
  std::ofstream(config) << kDunstConfig;
  ChildProcess dunst = TRY(launch_service({"dunst", "-config", config.string()}, "dunst"));
  TRY(wait_bus_name("org.freedesktop.Notifications", "dunst", kServiceLimit));
  return dunst;
}

// Takes the record that tidy_for_next_journey measures leftovers against: the windows and bus
// names of the services themselves. If the screen does not settle within 5 s, the last look is
// kept and nothing fails.
void DesktopSession::note_settled_session() {
  // The tray host maps its window a while after it registers: the
  // screen has settled once two looks a moment apart agree.
  std::vector<std::uint64_t> shown = x_->shown_top_levels();
  (void)wait_until(
      [&] {
        std::this_thread::sleep_for(300ms);
        // exchange returns the former look and stores the new one; the right operand is a
        // reference that is read only when the comparison runs, so former and new are compared
        // whichever operand is evaluated first.
        return std::exchange(shown, x_->shown_top_levels()) == shown;
      },
      kTidyLimit);
  // Sorted because tidy_for_next_journey searches this list with binary_search.
  std::ranges::sort(shown);
  settled_windows_ = std::move(shown);
  settled_names_ = bus_names();
}

// Names starting with a colon are the unique names the bus gives to connections, such as :1.42; a
// program gets another one with each new connection, so only well-known names are kept. Sorting
// lets two lists be compared with ==. A failed or timed-out query gives an empty list.
std::vector<std::string> DesktopSession::bus_names() const {
  const CommandRun run = run_command(
      "timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus "
      "/org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null");
  std::vector<std::string> names;
  for (std::string& name : reply_strings(run.out))
    if (!name.starts_with(':') && name != "org.freedesktop.DBus") names.push_back(std::move(name));
  std::ranges::sort(names);
  return names;
}

base::Result<void> DesktopSession::clear_notifications() {
  const auto dunst = std::ranges::find(services_, std::string("dunst"), &Service::name);
  if (dunst == services_.end()) return {};
  // dunstctl count prints a number and a line break. A failed call prints nothing, which does not
  // equal the expected zero, so a missing answer leads to a restart and not to notifications being
  // overlooked.
  const bool nothing_shown =
      std::ranges::all_of(std::array{"history", "displayed", "waiting"}, [](std::string_view kind) {
        return run_command("timeout 5 dunstctl count " + std::string(kind) + " 2>/dev/null").out ==
               "0\n";
      });
  if (nothing_shown) return {};
  // This dunst has no way to forget its history but ending.
  dunst->process.stop();
  // The old dunst has to be gone first, as it owns org.freedesktop.Notifications. If the new one
  // fails, the entry keeps its stopped process and the next tidying reports that dunst ended.
  dunst->process = TRY(launch_notifications());
  return {};
}

// Checks that a journey left the session as note_settled_session found it and returns the first
// difference as an error. Has to run while the journey's exports are in place, so before
// end_journey, because the questions over the bus need the exported address. Recorder and
// notifications are cleared before the looks, so that their traces are not counted.
base::Result<void> DesktopSession::tidy_for_next_journey() {
  stop_recorder();
  // Nothing below may talk to a server that is gone: Xlib would end the
  // test's process.
  if (!x_->running()) return base::err("the X server ended");
  for (Service& service : services_)
    if (service.process.exited()) return base::err(service.name + " ended");
  x_->release_held_input();
  TRY(clear_notifications());
  // A window the journey mapped last may still wait for its frame: the
  // screen reads clean in two looks a moment apart.
  std::vector<std::uint64_t> left;
  const auto windows_left = [&] {
    left = x_->shown_top_levels();
    std::erase_if(left,
                  [&](std::uint64_t w) { return std::ranges::binary_search(settled_windows_, w); });
    return left.size();
  };
  if (!wait_until(
          [&] {
            // Two empty looks 200 ms apart are needed; a window that shows at the second look
            // makes the answer false, and the wait goes on until 5 s are over.
            if (windows_left() != 0) return false;
            std::this_thread::sleep_for(200ms);
            return windows_left() == 0;
          },
          kTidyLimit))
    return base::err(std::to_string(left.size()) + " windows are left on the screen");
  std::vector<std::string> items;
  if (std::ranges::find(options_.services, SessionService::Tray) != options_.services.end() &&
      !wait_until([&] { return (items = tray_items()).empty(); }, kTidyLimit))
    return base::err("the tray still holds " + items.front());
  std::vector<std::string> names;
  if (!wait_until([&] { return (names = bus_names()) == settled_names_; }, kTidyLimit))
    return base::err("the bus holds other names than the services': " +
                     ::testing::PrintToString(names));
  x_->move_pointer(static_cast<std::int32_t>(options_.width / 2),
                   static_cast<std::int32_t>(options_.height / 2));
  return {};
}

// Asks the bus daemon and not the named service, so a service that hangs still counts as present.
// A failed or timed-out call reads as not owned, so wait_bus_name simply asks again.
bool DesktopSession::bus_name_owned(std::string_view name) const {
  const CommandRun run = run_command(
      "timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus "
      "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:" +
      shell_quoted(name) + " 2>/dev/null");
  return run.out.find("boolean true") != std::string::npos;
}

std::vector<std::string> DesktopSession::tray_items() const {
  const CommandRun run = run_command(
      "timeout 5 dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher "
      "/StatusNotifierWatcher org.freedesktop.DBus.Properties.Get "
      "string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null");
  return reply_strings(run.out);
}

// Takes two questions: the item's Menu property gives the object path of its menu, and GetLayout
// on that path gives the labels. An item that does not answer yields an empty list.
std::vector<std::string> DesktopSession::tray_menu_labels(std::string_view item) const {
  // An item registered by its bus name alone sits at the usual path.
  const std::size_t slash = item.find('/');
  // For :1.7/org/x the slash is at 4, which gives the name :1.7 and the path /org/x; with no
  // slash, npos makes substr take the whole text as the name.
  const std::string name(item.substr(0, slash));
  const std::string path =
      slash == std::string_view::npos ? "/StatusNotifierItem" : std::string(item.substr(slash));
  const std::string menu =
      run_command("timeout 5 dbus-send --session --print-reply --dest=" + name + " " + path +
                  " org.freedesktop.DBus.Properties.Get "
                  "string:org.kde.StatusNotifierItem string:Menu 2>/dev/null")
          .out;
  constexpr std::string_view kPathMark = "object path \"";
  const std::size_t at = menu.find(kPathMark);
  if (at == std::string::npos) return {};
  const std::size_t from = at + kPathMark.size();
  const std::string menu_path = menu.substr(from, menu.find('"', from) - from);
  // Parent 0 is the menu's root and depth -1 asks for all levels, so labels in submenus come too.
  const std::string layout =
      run_command("timeout 5 dbus-send --session --print-reply --dest=" + name + " " + menu_path +
                  " com.canonical.dbusmenu.GetLayout int32:0 int32:-1 array:string:label "
                  "2>/dev/null")
          .out;
  std::vector<std::string> labels;
  // The reply holds a property's key as a string beside its value, so the key label is dropped
  // along with empty texts.
  for (std::string& text : reply_strings(layout))
    if (!text.empty() && text != "label") labels.push_back(std::move(text));
  return labels;
}

std::string DesktopSession::notification_history() const {
  return run_command("timeout 5 dunstctl history 2>/dev/null").out;
}

base::Result<void> DesktopSession::start_recorder(const std::filesystem::path& program) {
  if (recorder_.running()) return base::err("the recorder already runs");
  const std::filesystem::path requests = logs() / "recorder-requests.jsonl";
  recorder_ = TRY(launch({program.string(), "--foreground", "--log-file",
                          (recorder_home() / "data" / "logs" / "daemon.log").string(),
                          "--requests-file", requests.string()},
                         "recorder"));
  const std::filesystem::path socket = os::local_socket_path("record-daemon-scratch");
  // exited() ends the wait early when the recorder dies, and by reaping it makes running() false,
  // which the second test then reports. Without it a crash at the start would cost the full 15 s.
  if (!wait_until([&] { return std::filesystem::exists(socket) || recorder_.exited(); },
                  kServiceLimit) ||
      !recorder_.running()) {
    return base::err("the recorder did not listen: " + read_text(logs() / "recorder.log"));
  }
  return {};
}

// May be called with no recorder running: stop() then returns at once, and removing a missing file
// is no error. The socket is removed because start_recorder takes its existence as the sign of a
// listening recorder.
void DesktopSession::stop_recorder() {
  recorder_.stop();
  std::error_code ignored;
  std::filesystem::remove(os::local_socket_path("record-daemon-scratch"), ignored);
}

std::vector<std::string> DesktopSession::recorder_requests() const {
  std::vector<std::string> out;
  std::ifstream in(logs() / "recorder-requests.jsonl");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Makes one video with a test picture and a sine tone per track, then splits each track into a
// file of its own and writes the timeline. A failed ffmpeg run returns ffmpeg's own messages,
// which 2>&1 puts into the output.
base::Result<SessionRecording> DesktopSession::make_recording(std::string_view name,
                                                              std::uint32_t seconds,
                                                              std::uint32_t tracks) const {
  SessionRecording made;
  made.id = std::string(name);
  made.video = recordings() / (std::string(name) + ".mp4");
  made.timeline = recordings() / "timelines" / (std::string(name) + ".json");
  const std::string length = std::to_string(seconds);
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i " +
                        shell_quoted("testsrc2=size=640x360:rate=30:duration=" + length);
  for (std::uint32_t i = 0; i < tracks; ++i) {
    command += " -f lavfi -i " + shell_quoted("sine=frequency=" + std::to_string(330 + 110 * i) +
                                              ":duration=" + length);
  }
  command += " -map 0:v";
  // Input 0 is the picture, so the tone of track i is input i + 1. The maps also fix the order of
  // the audio streams, on which 0:a:i relies when the tracks are split.
  for (std::uint32_t i = 0; i < tracks; ++i)
    command += " -map " + std::to_string(i + 1) + ":a";
  command += " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 96k " +
             shell_quoted(made.video.string()) + " 2>&1";
  if (const CommandRun run = run_command(command); run.code != 0)
    return base::err("ffmpeg made no recording: " + run.out);
  const std::filesystem::path track_folder = recordings() / std::string(name);
  std::filesystem::create_directories(track_folder);
  std::string track_names;
  // Files count from 0 and names from 1: two tracks give track-0.m4a and track-1.m4a, called
  // "Track 1" and "Track 2" in the timeline. The audio is copied, not encoded again.
  for (std::uint32_t i = 0; i < tracks; ++i) {
    const std::filesystem::path track = track_folder / ("track-" + std::to_string(i) + ".m4a");
    const CommandRun run =
        run_command("ffmpeg -nostdin -hide_banner -loglevel error -y -i " +
                    shell_quoted(made.video.string()) + " -map 0:a:" + std::to_string(i) +
                    " -vn -c:a copy " + shell_quoted(track.string()) + " 2>&1");
    if (run.code != 0) return base::err("ffmpeg split no track: " + run.out);
    made.track_files.push_back(track);
    track_names +=
        std::string(track_names.empty() ? "" : ", ") + "\"Track " + std::to_string(i + 1) + "\"";
  }
  std::ofstream(made.timeline)
      << "{\"recording_id\": \"" << made.id << "\", \"start_time\": \"2026-03-14T18:00:00.000Z\","
      << " \"end_time\": \"2026-03-14T18:00:" << (seconds < 10 ? "0" : "") << seconds % 60
      << ".000Z\", \"duration_secs\": " << seconds << ", \"events\": ["
      << "{\"video_timestamp\": [0, 0], \"event_type\": \"game_start\", \"description\": \"\","
      << " \"raw_data\": null}], \"video_file\": \"" << made.video.filename().string()
      << "\", \"video_path\": \"" << made.video.string() << "\", \"audio_tracks\": [" << track_names
      << "]}\n";
  return made;
}

// Errors in making the folder and copying go into `ignored`, so a part that cannot be saved is
// left out and the rest is still written. A second failure under the same name overwrites files of
// equal names. The logs belong to the journey, so this has to run before end_journey.
std::filesystem::path DesktopSession::write_failure(std::string_view name) {
  const std::filesystem::path out =
      std::filesystem::path(MORVEX_BINARY_DIR) / "journey-failures" / std::string(name);
  std::error_code ignored;
  std::filesystem::create_directories(out, ignored);
  if (auto screen = x_->grab(x_->root())) (void)tarn::write_png_file(*screen, out / "screen.png");
  constexpr auto kCopy =
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy(logs(), out / "logs", kCopy, ignored);
  std::filesystem::copy(service_logs(), out / "session-logs", kCopy, ignored);
  if (bus_name_owned("org.freedesktop.Notifications"))
    std::ofstream(out / "notifications.json") << notification_history();
  return out;
}

::testing::AssertionResult journey_wait(DesktopSession& session, std::string_view what,
                                        const std::function<bool()>& done,
                                        std::chrono::milliseconds limit) {
  if (wait_until(done, limit)) return ::testing::AssertionSuccess();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                     : std::string("outside-a-test");
  // Parameterised tests have slashes in their names, which would make nested folders:
  // All/Tray.Opens/0 becomes All_Tray.Opens_0.
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path written = session.write_failure(name);
  return ::testing::AssertionFailure()
         << "never came: " << what << " (screen and logs in " << written.string() << ")";
}

}  // namespace testing
