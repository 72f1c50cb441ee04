#include "testing/desktop_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morvex_programs.h"
#include "platform/os/local_socket.h"
#include "testing/command_run.h"

namespace testing {
namespace {

using namespace std::chrono_literals;

DesktopSession::Options without_window_manager() {
  DesktopSession::Options options;
  options.window_manager = false;
  return options;
}

// A plain client window of the test's own on the session's display, as
// any other program's would be; `undecorated` asks the window manager for
// no frame the way a custom frame does.
class ClientWindow {
 public:
  ClientWindow(const std::string& display_name, bool undecorated) {
    display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0,
                                 WhitePixel(display, DefaultScreen(display)));
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XStoreName(display, window, undecorated ? "undecorated client" : "decorated client");
    if (undecorated) {
      // _MOTIF_WM_HINTS: flags (decorations given), functions, decorations 0.
      const long hints[5] = {2, 0, 0, 0, 0};
      const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
      XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 5);
    }
    XMapWindow(display, window);
    XSync(display, False);
  }
  ~ClientWindow() {
    if (display != nullptr) XCloseDisplay(display);
  }
  ClientWindow(const ClientWindow&) = delete;
  ClientWindow& operator=(const ClientWindow&) = delete;

  // The keysyms of the key presses that reached the window so far, as
  // the server's keymap and the modifiers held made them.
  std::vector<KeySym> typed() {
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // A key lent to a character comes with a new keymap first.
      if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
      if (event.type != KeyPress) continue;
      char text[16];
      KeySym sym = NoSymbol;
      (void)XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
      if (sym != XK_Shift_L && sym != XK_ISO_Level3_Shift) keys.push_back(sym);
    }
    return keys;
  }

  Display* display = nullptr;
  ::Window window = 0;
  std::vector<KeySym> keys;
};

// Keys typed through the server arrive as a keyboard types them: Shift
// for capitals and the shifted signs, and a character the keymap lacks
// on a key lent for its press.
TEST(DesktopSession, TypedTextReachesTheFocusedWindowCharacterByCharacter) {
  auto session = DesktopSession::start({});
  ASSERT_TRUE(session) << session.error();
  ClientWindow client((*session)->x().display(), false);
  ASSERT_NE(client.display, nullptr);
  ASSERT_TRUE((*session)->x().wait_mapped(client.window));
  ASSERT_TRUE(journey_wait(**session, "the window has the keyboard", [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(client.display, &focus, &revert);
    return focus == client.window;
  }));
  ASSERT_TRUE((*session)->x().type_text("Ab_C{x}!\xe2\x82\xac"));
  // The euro sign, which a US keymap lacks, comes as its Unicode keysym.
  const std::vector<KeySym> want = {'A', 'b', '_', 'C', '{', 'x', '}', '!', 0x010020ac};
  EXPECT_TRUE(journey_wait(**session, "nine keys typed",
                           [&] { return client.typed().size() >= want.size(); }));
  EXPECT_EQ(client.typed(), want);
}

// openbox frames an ordinary window and leaves one that asks for no
// decorations without a frame.
TEST(DesktopSession, OpenboxFramesOnlyWindowsThatWantAFrame) {
  auto session = DesktopSession::start({});
  ASSERT_TRUE(session) << session.error();
  ClientWindow framed((*session)->x().display(), false);
  ClientWindow bare((*session)->x().display(), true);
  Xvfb& x = (*session)->x();
  const auto extents = [&](const ClientWindow& w) {
    return x.property_values(w.window, "_NET_FRAME_EXTENTS");
  };
  ASSERT_TRUE(journey_wait(**session, "both windows managed", [&] {
    return extents(framed).size() == 4 && extents(bare).size() == 4;
  }));
  EXPECT_GT(extents(framed)[2], 0) << "no title bar above the ordinary window";
  EXPECT_EQ(extents(bare), (std::vector<long>{0, 0, 0, 0}));
}

// The services a session runs answer on its own bus: dunst keeps what it
// showed, the watcher has a host and no items yet, the portal answers.
TEST(DesktopSession, TheServicesAskedForAnswerOnTheSessionBus) {
  DesktopSession::Options options;
  options.services = {SessionService::Notifications, SessionService::Tray, SessionService::Portal};
  auto session = DesktopSession::start(options);
  ASSERT_TRUE(session) << session.error();
  DesktopSession& s = **session;
  EXPECT_TRUE(s.bus_name_owned("org.freedesktop.portal.Desktop"));
  EXPECT_TRUE(s.tray_items().empty());
  const CommandRun sent = run_command(
      "timeout 5 gdbus call --session --dest org.freedesktop.Notifications --object-path "
      "/org/freedesktop/Notifications --method org.freedesktop.Notifications.Notify journey 0 "
      "'' 'Recording started' 'a body' '[]' '{}' 5000 2>&1");
  ASSERT_EQ(sent.code, 0) << sent.out;
  EXPECT_TRUE(journey_wait(s, "the notification in dunst's history", [&] {
    return s.notification_history().find("Recording started") != std::string::npos;
  }));
}

// A session without the notification service has no one answering it.
TEST(DesktopSession, AServiceNotAskedForIsNotThere) {
  auto session = DesktopSession::start(without_window_manager());
  ASSERT_TRUE(session) << session.error();
  EXPECT_FALSE((*session)->bus_name_owned("org.freedesktop.Notifications"));
  EXPECT_FALSE((*session)->bus_name_owned("org.kde.StatusNotifierWatcher"));
}

// The recorder stand-in listens in the session's runtime folder and keeps
// every request it takes; recordings are real H.264 with AAC tracks.
TEST(DesktopSession, TheRecorderKeepsItsRequestsAndRecordingsAreReal) {
  auto session = DesktopSession::start(without_window_manager());
  ASSERT_TRUE(session) << session.error();
  DesktopSession& s = **session;
  ASSERT_TRUE(s.start_recorder(RECORD_DAEMON_EXE));
  auto stream = os::connect_local(os::local_socket_path("record-daemon-scratch"));
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->write_all("{\"id\":\"1\",\"command\":\"getStatus\"}\n"));
  EXPECT_TRUE(journey_wait(s, "the request kept", [&] { return !s.recorder_requests().empty(); }));
  EXPECT_EQ(s.recorder_requests().at(0), "{\"id\":\"1\",\"command\":\"getStatus\"}");

  auto recording = s.make_recording("two-tracks", 2, 2);
  ASSERT_TRUE(recording) << recording.error();
  const CommandRun probe =
      run_command("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                  recording->video.string() + "'");
  EXPECT_EQ(probe.out, "h264\naac\naac\n");
  EXPECT_EQ(recording->track_files.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(recording->timeline));
}

}  // namespace
}  // namespace testing
