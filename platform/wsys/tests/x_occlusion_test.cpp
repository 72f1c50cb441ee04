/*
 * Checks when a window counts as covered, first on hand-built window stacks and property bytes,
 * then on live X servers. The live tests create a window through the SDL loop, lay other windows
 * over it from the test's own connection and ask the loop, or wait for its events. The window has
 * to be shown before covers are placed, since their positions are computed from where it ended up.
 * Without a window manager the test writes the manager's properties itself; under openbox it sends
 * requests and polls for the outcome.
 */
#include "platform/wsys/x_occlusion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/wsys/sdl.h"
#include "testing/desktop_session.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;
using wsys::ScreenRect;
using wsys::StackedWindow;
using wsys::StackRole;

constexpr ScreenRect kScreen{0, 0, 1920, 1080};
// Spans x 100 to 900 and y 100 to 700; the expected answers in the table follow from these edges.
constexpr ScreenRect kOurs{100, 100, 800, 600};
// Differs from the 1 that opaque() gives its windows, so a stack entry can be told to be ours by
// its frame alone.
constexpr std::uint32_t kFrame = 7;

// The baseline that does cover: shown, with bounds, and no trait that lets anything through. A
// table row changes one thing about it, so a false answer points to that trait.
StackedWindow opaque(ScreenRect bounds) {
  StackedWindow w;
  w.frame = 1;
  w.viewable = true;
  w.bounds = bounds;
  return w;
}

template <class F>
StackedWindow opaque_with(ScreenRect bounds, F change) {
  StackedWindow w = opaque(bounds);
  change(w);
  return w;
}

// Carries just the frame id, which marks our place in the stack; our rectangle reaches
// window_covered as an argument of its own.
StackedWindow ours() {
  StackedWindow w;
  w.frame = kFrame;
  return w;
}

// The windows above ours, top first, against ours at kOurs.
TEST(WindowCovered, WindowsAboveTakeOutWhatTheyHideAndOnlyOpaqueShownOnesDo) {
  const ScreenRect whole = kScreen;
  // The two halves meet at x = 500, inside our 100 to 900. Left hides 100 to 500 and right hides
  // 500 to 900, so neither is enough alone but together they leave nothing.
  const ScreenRect left{0, 0, 500, 1080};
  const ScreenRect right{500, 0, 1420, 1080};
  struct Case {
    std::string name;
    std::vector<ScreenRect> monitors;
    std::vector<StackedWindow> above;
    bool covered;
  };
  // Opacity is a 32-bit fraction of 0xFFFFFFFF, so 0xC8C8C8C8 is 200/255. In the rows with two
  // monitors the border at 500 runs through our window: covering the left one hides 100 to 500 and
  // leaves 500 to 900 in view, so the answer is still false.
  const std::vector<Case> cases{
      {"alone", {kScreen}, {}, false},
      {"a maximised opaque window", {kScreen}, {opaque(whole)}, true},
      {"a smaller one", {kScreen}, {opaque({0, 0, 500, 500})}, false},
      {"two together", {kScreen}, {opaque(left), opaque(right)}, true},
      {"at opacity 200/255",
       {kScreen},
       {opaque_with(whole, [](auto& w) { w.opacity = 0xC8C8C8C8; })},
       false},
      {"with an alpha channel",
       {kScreen},
       {opaque_with(whole, [](auto& w) { w.argb = true; })},
       false},
      {"a tooltip",
       {kScreen},
       {opaque_with(whole, [](auto& w) { w.role = StackRole::Passing; })},
       false},
      {"a menu (override-redirect)",
       {kScreen},
       {opaque_with(whole, [](auto& w) { w.override_redirect = true; })},
       false},
      {"a dock",
       {kScreen},
       {opaque_with(whole,
                    [](auto& w) {
                      // Override-redirect alone disqualifies the menu in the row before; with the
                      // dock role the same flag no longer matters and the window covers.
                      w.role = StackRole::Dock;
                      w.override_redirect = true;
                    })},
       true},
      {"on another desktop",
       {kScreen},
       {opaque_with(whole, [](auto& w) { w.elsewhere = true; })},
       false},
      {"unmapped", {kScreen}, {opaque_with(whole, [](auto& w) { w.viewable = false; })}, false},
      {"input only", {kScreen}, {opaque_with(whole, [](auto& w) { w.input_only = true; })}, false},
      {"shaped", {kScreen}, {opaque_with(whole, [](auto& w) { w.shape_rectangles = 2; })}, false},
      {"of empty bounds", {kScreen}, {opaque({0, 0, 0, 1080})}, false},
      {"unreadable", {kScreen}, {opaque_with(whole, [](auto& w) { w.bounds.reset(); })}, false},
      {"one of two monitors covered",
       {{0, 0, 500, 1080}, {500, 0, 1420, 1080}},
       {opaque(left)},
       false},
      {"both monitors covered", {{0, 0, 500, 1080}, {500, 0, 1420, 1080}}, {opaque(whole)}, true},
      {"maximised on the other monitor, reaching over",
       {{0, 0, 500, 1080}, {500, 0, 1420, 1080}},
       {opaque_with({450, 0, 1470, 1080}, [](auto& w) { w.maximised = true; })},
       false},
  };
  for (const Case& c : cases) {
    std::vector<StackedWindow> stack = c.above;
    // The stack runs from the top down, so ours goes in last, beneath all the windows of the case.
    stack.push_back(ours());
    EXPECT_EQ(wsys::window_covered(c.monitors, stack, kFrame, kOurs), c.covered) << c.name;
  }
}

TEST(WindowCovered, AFrameUnreadOrNeverMetIsNotCovered) {
  const std::vector<ScreenRect> monitors{kScreen};
  const std::vector<StackedWindow> stack{opaque(kScreen), ours()};
  EXPECT_FALSE(wsys::window_covered(monitors, stack, kFrame, std::nullopt));
  // The span ends after the first entry, so the walk meets the cover but not our frame. The full
  // stack with known bounds gives true just below, which shows that the missing piece alone turned
  // these answers to false.
  EXPECT_FALSE(wsys::window_covered(monitors, {stack.data(), 1}, kFrame, kOurs));
  EXPECT_TRUE(wsys::window_covered(monitors, stack, kFrame, kOurs));
  // Below ours nothing counts.
  const std::vector<StackedWindow> under{ours(), opaque(kScreen)};
  EXPECT_FALSE(wsys::window_covered(monitors, under, kFrame, kOurs));
}

// Real atom numbers are handed out by the server at run time. Distinct made-up ones do here,
// because the decoders compare against this struct; 999 in the test below belongs to none of its
// fields.
wsys::OcclusionAtoms atoms() {
  wsys::OcclusionAtoms a;
  a.wm_state = 300;
  a.state_hidden = 301;
  a.state_maximized_vert = 302;
  a.state_maximized_horz = 303;
  a.type_dock = 304;
  a.passing_types = {310, 311, 312, 313, 314, 315, 316};
  return a;
}

std::vector<std::uint8_t> items(std::vector<std::uint32_t> values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Other programs write these properties: any type, format or length gives
// an answer.
TEST(WindowProperties, DecodersReadOnlyTheTypeAndFormatTheyExpect) {
  const wsys::OcclusionAtoms a = atoms();
  const auto value = [](std::uint32_t type, std::uint8_t format,
                        const std::vector<std::uint8_t>& bytes) {
    return wsys::XPropertyValue{type, format, bytes};
  };
  // WM_STATE holds the state and then the icon window; by the ICCCM 3 is iconic and 1 is normal.
  const auto three = items({3, 0});
  const auto one = items({1, 0});
  EXPECT_TRUE(wsys::wm_state_iconic(value(a.wm_state, 32, three), a));
  EXPECT_FALSE(wsys::wm_state_iconic(value(a.wm_state, 32, one), a)) << "normal";
  EXPECT_FALSE(wsys::wm_state_iconic(value(wsys::kCardinalType, 32, three), a)) << "wrong type";
  EXPECT_FALSE(wsys::wm_state_iconic(value(a.wm_state, 8, three), a)) << "wrong format";

  const auto two = items({2});
  // Two bytes where a 32-bit item needs four: the answer must be no value, not a read past the
  // end.
  const std::vector<std::uint8_t> short_item{2, 0};
  EXPECT_EQ(wsys::property_cardinal(value(wsys::kCardinalType, 32, two)), 2u);
  EXPECT_EQ(wsys::property_cardinal(value(wsys::kCardinalType, 32, short_item)), std::nullopt);
  EXPECT_EQ(wsys::property_cardinal(value(wsys::kAtomType, 32, two)), std::nullopt);
  EXPECT_EQ(wsys::property_cardinal(value(0, 0, {})), std::nullopt) << "absent";

  const auto maximised = items({302, 303});
  // Vertical without horizontal does not make a window maximised, and the hidden atom beside it is
  // still found, so one property can give different answers to the two questions.
  const auto half = items({302, 301});
  EXPECT_TRUE(wsys::net_wm_state(value(wsys::kAtomType, 32, maximised), a).maximised);
  EXPECT_FALSE(wsys::net_wm_state(value(wsys::kAtomType, 32, maximised), a).hidden);
  EXPECT_FALSE(wsys::net_wm_state(value(wsys::kAtomType, 32, half), a).maximised);
  EXPECT_TRUE(wsys::net_wm_state(value(wsys::kAtomType, 32, half), a).hidden);

  const auto tooltip_then_normal = items({313, 999});
  const auto dock = items({304});
  // The known passing type 313 stands second here, and the unknown 999 before it already settles
  // the role as Normal; the decoder is not to search on for a type it knows.
  const auto unknown = items({999, 313});
  EXPECT_EQ(wsys::window_type_role(value(wsys::kAtomType, 32, tooltip_then_normal), a),
            StackRole::Passing);
  EXPECT_EQ(wsys::window_type_role(value(wsys::kAtomType, 32, dock), a), StackRole::Dock);
  EXPECT_EQ(wsys::window_type_role(value(wsys::kAtomType, 32, unknown), a), StackRole::Normal)
      << "the first type decides";
  EXPECT_EQ(wsys::window_type_role(value(wsys::kAtomType, 16, dock), a), StackRole::Normal);
}

// Members are destroyed in reverse order, so the loop closes its connection while the server still
// runs, and DISPLAY is put back before the server goes. Keep the declaration order when adding
// members.
struct RealWindow {
  std::unique_ptr<testing::Xvfb> server;
  std::optional<testing::ScopedEnv> display;
  std::unique_ptr<wsys::EventLoop> loop;
  wsys::WindowId id{};
  std::uint64_t x_window = 0;
  wsys::PhysicalPosition at{};

  // Returns an empty string on success and the error text otherwise. DISPLAY has to be set between
  // starting the server and making the loop, or SDL would connect to whatever display the
  // environment named before.
  std::string start() {
    auto started = testing::Xvfb::start();
    if (!started) return started.error();
    server = std::move(*started);
    display.emplace("DISPLAY", server->display());
    auto made = wsys::make_sdl_loop();
    if (!made) return made.error();
    loop = std::move(*made);
    wsys::WindowAttributes attributes;
    attributes.title = "wsys occlusion";
    // Created unmapped so that a test can ask about a window not yet shown; show() maps it later.
    attributes.visible = false;
    attributes.inner_size = {200.0, 100.0, true};
    auto created = loop->create_window(attributes);
    if (!created) return created.error();
    id = *created;
    // The server knows the window by its title alone, so this text must match the title set above.
    auto found = server->find_window("wsys occlusion");
    if (!found) return found.error();
    x_window = *found;
    return {};
  }
  bool show() {
    loop->set_visible(id, true);
    // Mapping is asynchronous: the position is read after the server reports the window mapped,
    // and covers are placed relative to it. Until show() has returned true, at is still zero.
    if (!server->wait_mapped(x_window)) return false;
    const auto position = loop->inner_position(id);
    if (!position) return false;
    at = *position;
    return true;
  }
};

// Without a window manager the window is a child of the root, and the
// covers are its siblings above it.
TEST(XOcclusion, AShownWindowIsHiddenOnlyWhenNothingOfItCanBeSeen) {
  RealWindow w;
  const std::string error = w.start();
  ASSERT_EQ(error, "");
  EXPECT_FALSE(w.loop->is_covered(w.id)) << "an unmapped window waits to be shown";
  ASSERT_TRUE(w.show());
  testing::Xvfb& x = *w.server;
  EXPECT_FALSE(w.loop->is_covered(w.id)) << "alone";

  // Our window is 200 by 100. This cover starts 10 pixels up and left of it and is 300 by 200, so
  // it reaches 90 pixels past the right and bottom edges.
  const std::uint64_t larger = x.map_cover(w.at.x - 10, w.at.y - 10, 300, 200);
  EXPECT_TRUE(w.loop->is_covered(w.id)) << "under a larger window";
  x.remove_window(larger);
  EXPECT_FALSE(w.loop->is_covered(w.id));

  // Covers x 0 to 100 of the 200 wide window at full height; the next cover takes 100 to 200.
  const std::uint64_t half = x.map_cover(w.at.x, w.at.y, 100, 100);
  EXPECT_FALSE(w.loop->is_covered(w.id)) << "its right half shows";
  const std::uint64_t rest = x.map_cover(w.at.x + 100, w.at.y, 100, 100);
  EXPECT_TRUE(w.loop->is_covered(w.id)) << "two windows cover it together";
  x.remove_window(rest);
  x.remove_window(half);
  EXPECT_FALSE(w.loop->is_covered(w.id)) << "raised again";

  using Cover = testing::Xvfb::Cover;
  for (const auto& [kind, name] :
       std::vector<std::pair<Cover, std::string>>{{Cover::Argb, "with an alpha channel"},
                                                  {Cover::OverrideRedirect, "override-redirect"},
                                                  {Cover::HalfOpaque, "half opaque"},
                                                  {Cover::Shaped, "shaped"}}) {
    // Same place and size as the larger window that hid ours above, so the kind of cover is what
    // changes the answer.
    const std::uint64_t cover = x.map_cover(w.at.x - 10, w.at.y - 10, 300, 200, kind);
    EXPECT_FALSE(w.loop->is_covered(w.id)) << name;
    x.remove_window(cover);
  }
}

// The screen saver is followed through its notify, with the loop running
// (below).
TEST(XOcclusion, MinimiseAndOtherDesktopsHideTheWindow) {
  RealWindow w;
  const std::string error = w.start();
  ASSERT_EQ(error, "");
  ASSERT_TRUE(w.show());
  testing::Xvfb& x = *w.server;
  // With no manager running, the test sets the hidden state and the desktop numbers that a manager
  // would normally write.
  x.set_hidden_state(w.x_window, true);
  EXPECT_TRUE(w.loop->is_covered(w.id)) << "marked hidden";
  x.set_hidden_state(w.x_window, false);
  EXPECT_FALSE(w.loop->is_covered(w.id));

  x.set_current_desktop(1);
  x.set_window_desktop(w.x_window, 0);
  EXPECT_TRUE(w.loop->is_covered(w.id)) << "on another desktop";
  // The EWMH value for a window on all desktops; compared as a plain number it would differ from
  // the current desktop 1 and wrongly hide the window.
  x.set_window_desktop(w.x_window, 0xFFFFFFFF);
  EXPECT_FALSE(w.loop->is_covered(w.id)) << "on every desktop";
  x.set_window_desktop(w.x_window, 1);
  EXPECT_FALSE(w.loop->is_covered(w.id)) << "on the one shown";
}

// Running, the loop tells the window of each change itself: covered,
// uncovered, the screen saver on and off.
TEST(XOcclusion, EachChangeReachesTheWindowAsAnEvent) {
  RealWindow w;
  const std::string error = w.start();
  ASSERT_EQ(error, "");
  ASSERT_TRUE(w.show());
  testing::Xvfb& x = *w.server;
  // Records an occlusion event before calling step, because step reads the number of events told
  // so far to decide what to do next.
  struct Watch : wsys::LoopHandler {
    std::function<void(bool)> step;
    std::vector<bool> told;
    // If an expected event does not come, the loop ends after 20 seconds and the shorter list
    // fails the comparison, instead of the test hanging.
    wsys::Instant deadline = std::chrono::steady_clock::now() + 20s;
    void on_event(wsys::EventLoop& loop, wsys::LoopEvent event) override {
      if (const auto* window = std::get_if<wsys::loop_event::Window>(&event)) {
        if (const auto* o = std::get_if<wsys::window_event::Occluded>(&window->event)) {
          told.push_back(o->occluded);
          step(o->occluded);
        }
      }
      // Set anew before a wait so that the loop wakes at the deadline even with no events; once an
      // exit is pending it is left alone.
      if (std::holds_alternative<wsys::loop_event::AboutToWait>(event) && !loop.exiting()) {
        if (loop.now() >= deadline)
          loop.exit();
        else
          loop.set_control_flow(wsys::ControlFlowWaitUntil{deadline});
      }
    }
  } watch;
  std::uint64_t cover = 0;
  std::optional<std::uint64_t> removed;
  // Mapped before the loop runs, so the first event should be true, which starts the chain of
  // steps.
  cover = x.map_cover(w.at.x - 10, w.at.y - 10, 300, 200);
  // Runs as a script driven by the events. The first true removes the cover; the false after it,
  // second in the list, turns the screen saver on; the next true finds removed set and turns the
  // saver off; the last false, fourth in the list, ends the loop.
  watch.step = [&](bool hidden) {
    if (hidden && !removed) {
      x.remove_window(cover);
      removed = cover;
    } else if (!hidden && watch.told.size() == 2) {
      x.force_screen_saver(true);
    } else if (hidden) {
      x.force_screen_saver(false);
    } else {
      w.loop->exit();
    }
  };
  ASSERT_TRUE(w.loop->run(watch));
  EXPECT_EQ(watch.told, (std::vector<bool>{true, false, true, false}));
}

}  // namespace

namespace {

// Under openbox every window has a frame, and the manager minimises and
// moves windows between desktops itself.
TEST(XOcclusionManaged, FramesCoverAndTheManagersMinimiseAndDesktopsHide) {
  auto session = testing::DesktopSession::start({});
  ASSERT_TRUE(session) << session.error();
  testing::Xvfb& x = (*session)->x();
  auto made = wsys::make_sdl_loop();
  ASSERT_TRUE(made) << made.error();
  wsys::EventLoop& loop = **made;
  wsys::WindowAttributes attributes;
  attributes.title = "wsys managed";
  attributes.inner_size = {300.0, 200.0, true};
  auto id = loop.create_window(attributes);
  ASSERT_TRUE(id) << id.error();
  auto found = x.find_window("wsys managed");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(x.wait_mapped(*found));
  // The manager handles requests in its own time, so the question is repeated until the wanted
  // answer comes or 10 seconds pass.
  const auto hidden = [&](bool want) {
    return testing::wait_until([&] { return loop.is_covered(*id) == want; }, 10s);
  };
  EXPECT_TRUE(hidden(false)) << "alone";

  const std::uint64_t cover = x.map_cover(0, 0, 1600, 1000);
  EXPECT_TRUE(hidden(true)) << "under a managed window";
  x.remove_window(cover);
  EXPECT_TRUE(hidden(false));

  x.iconify(*found);
  EXPECT_TRUE(hidden(true)) << "minimised";
  x.ask_activate(*found);
  EXPECT_TRUE(hidden(false)) << "restored";

  // Desktops count from 0, so there must be two before the window can be sent to number 1.
  x.ask_desktops(2);
  x.ask_window_desktop(*found, 1);
  EXPECT_TRUE(hidden(true)) << "on the second desktop while the first shows";
  x.ask_window_desktop(*found, 0);
  EXPECT_TRUE(hidden(false));
}

}  // namespace
