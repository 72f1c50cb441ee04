#pragma once

// A desktop session of a test's own, for driving a program the way a
// person does: a private X server with openbox as its window manager, a
// private session bus with exactly the desktop services the test asks
// for, private XDG folders and the recorder stand-in's home. Input and
// output go through the X server and the services only; every service is
// stopped by its process id, every wait is bounded.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/result.h"
#include "testing/child_process.h"
#include "testing/xvfb.h"

namespace testing {

class PrivateBus;
class ScopedEnv;
class TempFolder;

// The desktop services a session can run beside the window manager.
enum class SessionService : std::uint8_t {
  // dunst, answering org.freedesktop.Notifications; `notification_history`
  // reads what it showed.
  Notifications,
  // status-notifier-watcher with gtk-sni-tray-standalone as the tray host.
  Tray,
  // xdg-desktop-portal with xdg-desktop-portal-gtk: its FileChooser is a
  // GTK dialog on the session's display.
  Portal,
};

// A recording the way the recorder leaves one: an H.264 video with
// `tracks` AAC audio tracks and its timeline, made by ffmpeg from test
// sources.
struct SessionRecording {
  std::string id;
  std::filesystem::path video;
  std::filesystem::path timeline;
  // One file a track, track-0.m4a on, beside the video.
  std::vector<std::filesystem::path> track_files;
};

class DesktopSession {
 public:
  struct Options {
    std::uint32_t width = 1600;
    std::uint32_t height = 1000;
    // The root window's RESOURCE_MANAGER text, e.g. "Xft.dpi:\t144\n".
    std::optional<std::string> resources;
    // openbox, undecorating windows that ask for no decorations (a custom
    // frame) and framing every other.
    bool window_manager = true;
    std::vector<SessionService> services;
    // HOME, the XDG folders (Enchant's word lists with them) and
    // RECORD_DAEMON_HOME in the session's folder; without, programs keep
    // the test's own.
    bool own_folders = true;
    // Served as XSETTINGS Net/DoubleClickTime.
    std::chrono::milliseconds double_click_time{400};
    // More XSETTINGS, e.g. Net/ThemeName "Adwaita-dark" for a dark desktop.
    std::vector<Xvfb::Setting> settings{};
    friend bool operator==(const Options&, const Options&) = default;
  };

  // Fails when a part of the session does not come up in time; what its
  // programs printed is in `service_logs()`. The session starts with one
  // journey begun (see `begin_journey`).
  static base::Result<std::unique_ptr<DesktopSession>> start(Options options);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  [[nodiscard]] Xvfb& x() { return *x_; }
  [[nodiscard]] const Options& options() const { return options_; }
  // The journey's folder: home, XDG folders, the recorder's home, logs.
  [[nodiscard]] const std::filesystem::path& folder() const;
  // What the journey's programs printed.
  [[nodiscard]] std::filesystem::path logs() const { return folder() / "logs"; }
  // What the session's services printed, since the session started.
  [[nodiscard]] std::filesystem::path service_logs() const;
  [[nodiscard]] std::filesystem::path home() const { return folder() / "home"; }
  // RECORD_DAEMON_HOME; the recorder keeps its data below it in data/.
  [[nodiscard]] std::filesystem::path recorder_home() const { return folder() / "recorder"; }
  [[nodiscard]] std::filesystem::path recordings() const {
    return recorder_home() / "data" / "recordings";
  }
  [[nodiscard]] const std::string& bus_address() const;
  // The session bus itself, for a stand-in service a test plays.
  [[nodiscard]] const PrivateBus& bus() const;
  // What programs of the journey get on top of the test's environment;
  // the test's own environment carries the same while the journey lasts.
  [[nodiscard]] ChildEnvironment environment() const;

  // A journey on the session: a new folder of its own (HOME, the XDG
  // folders, the runtime folder, the recorder's home, the logs), exported
  // into the test's environment until `end_journey`, which stops the
  // recorder and gives the environment and the folder back.
  void begin_journey();
  void end_journey();
  // Brings the session back to how a journey finds a new one: the windows
  // its journey showed gone, the tray empty, the bus holding only the
  // services' names, dunst with nothing shown, no key or button held, the
  // pointer where a new server puts it. Fails, saying what is left, when
  // that cannot be had in time or a part of the session has ended; such a
  // session is dropped. Runs while the journey's environment is exported.
  base::Result<void> tidy_for_next_journey();

  // A program of the session: its output goes to logs()/<log_name>.log.
  base::Result<ChildProcess> launch(const std::vector<std::string>& argv, std::string_view log_name,
                                    const ChildEnvironment& more = {}) const;

  // The recorder stand-in at `program`, listening on its socket once this
  // returns; every request it takes is kept for `recorder_requests`.
  base::Result<void> start_recorder(const std::filesystem::path& program);
  void stop_recorder();
  [[nodiscard]] bool recorder_running() const { return recorder_.running(); }
  // The request lines the recorder took, in order.
  [[nodiscard]] std::vector<std::string> recorder_requests() const;
  // Makes a recording of `seconds` with `tracks` audio tracks in the
  // recorder's folder, as the recorder's own recording would be found.
  base::Result<SessionRecording> make_recording(std::string_view name, std::uint32_t seconds,
                                                std::uint32_t tracks) const;

  // Whether `name` has an owner on the session bus.
  [[nodiscard]] bool bus_name_owned(std::string_view name) const;
  // The StatusNotifierItems the watcher holds ("<bus name>/<path>").
  [[nodiscard]] std::vector<std::string> tray_items() const;
  // The labels of a tray item's menu as the tray host reads them over
  // com.canonical.dbusmenu, separators left out; `item` as `tray_items`
  // names it.
  [[nodiscard]] std::vector<std::string> tray_menu_labels(std::string_view item) const;
  // What `dunstctl history` prints: dunst's JSON of the notifications it
  // showed, newest first.
  [[nodiscard]] std::string notification_history() const;

  // Writes the screen, the journey's logs and the services' under
  // <build>/journey-failures/<name>/; the folder it wrote.
  std::filesystem::path write_failure(std::string_view name);

 private:
  // A program the session runs for its journeys, by its log's name.
  struct Service {
    std::string name;
    ChildProcess process;
  };

  DesktopSession();
  base::Result<ChildProcess> launch_service(const std::vector<std::string>& argv,
                                            std::string_view name,
                                            const ChildEnvironment& more = {}) const;
  base::Result<void> start_window_manager();
  base::Result<void> start_service(SessionService service);
  base::Result<ChildProcess> launch_notifications();
  base::Result<void> wait_bus_name(std::string_view name, std::string_view who,
                                   std::chrono::milliseconds limit);
  // The well-known names on the bus, sorted.
  [[nodiscard]] std::vector<std::string> bus_names() const;
  // What the services show once they have settled, for the tidy to
  // compare with.
  void note_settled_session();
  base::Result<void> clear_notifications();

  Options options_;
  // The session's own: the services' home, configurations and logs.
  std::unique_ptr<TempFolder> session_folder_;
  // The journey's, replaced by each.
  std::unique_ptr<TempFolder> journey_folder_;
  std::unique_ptr<Xvfb> x_;
  // What the services run with; a journey's programs get its folders on top.
  ChildEnvironment session_environment_;
  ChildEnvironment journey_environment_;
  std::vector<std::unique_ptr<ScopedEnv>> exported_;
  std::unique_ptr<PrivateBus> bus_;
  // Stopped in reverse order of start.
  std::vector<Service> services_;
  ChildProcess recorder_;
  std::vector<std::uint64_t> settled_windows_;
  std::vector<std::string> settled_names_;
};

// Waits at most `limit` for `done`; when it never holds, the session's
// screen and logs are written for the failure, whose text names the
// folder and says what was waited for. No timed assertion: the bound
// only keeps a broken journey from hanging.
::testing::AssertionResult journey_wait(DesktopSession& session, std::string_view what,
                                        const std::function<bool()>& done,
                                        std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace testing
