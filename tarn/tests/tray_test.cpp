/*
 * Runs the tray against a private message bus with a fake watcher and checks what a desktop's tray
 * host would see. A spawn registers an item with the watcher; the tests then call that item from
 * the watcher's connection to read its properties, fetch its menu and send clicks. Clicks come
 * back through a callback on the tray's thread, so tests poll for them. The rest covers the tray's
 * lifetime: a watcher that restarts, leaves, is absent or stalls, and the release of the bus name.
 */
#include "tarn/tray/tray.h"

#include <unistd.h>

#include <chrono>
#include <mutex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fake_watcher.h"
#include "testing/private_bus.h"
#include "testing/wait_until.h"

namespace tarn {
namespace {

using os::bus::Connection;
using os::bus::Message;

TrayMenuItem item(std::string id, std::string label, bool enabled = true) {
  return TrayMenuItem{std::move(id), std::move(label), enabled};
}

// Menu ids are positions counted from 1, so show is 1, record 4 and the disabled quit 6, with
// separators at 3 and 5. The tests rely on these numbers. The underscore and the tab are there to
// show how labels are rewritten.
std::vector<TrayMenuItem> shell_menu() {
  return {item("show", "Open_it"), item("hide", "Hide\twindow"),
          TrayMenuItem{},          item("record", "Start recording"),
          TrayMenuItem{},          item("quit", "Quit", false)};
}

// Collects what the tray's callback receives, from the tray thread.
struct Events {
  // Guards seen, which the tray thread appends to while the test thread reads it.
  std::mutex mutex;
  std::vector<std::string> seen;

  // The returned function keeps a pointer to this object, so it must outlive the tray. In the
  // fixture it does: it is a member, while each tray is a local of the test body.
  std::function<void(TrayEvent)> sink() {
    return [this](TrayEvent event) {
      std::lock_guard lock(mutex);
      if (const auto* chosen = std::get_if<TrayEvent::Menu>(&event.value)) {
        seen.push_back("menu " + chosen->id);
      } else {
        seen.push_back("click");
      }
    };
  }
  // Returns a copy, so callers can compare it without holding the lock.
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

struct TrayOnBus : ::testing::Test {
  // tray_spawn takes no bus, so the private one is exported as the session bus before any test
  // body spawns a tray.
  TrayOnBus() { bus.export_as(os::bus::BusKind::Session); }

  std::expected<TrayHandle, TrayError> spawn(std::vector<TrayMenuItem> menu = shell_menu()) {
    // One RGBA pixel with four different values, so that a swapped channel would show.
    TrayIconImage pixel{{10, 20, 30, 40}, 1, 1};
    return tray_spawn(TrayIcon("v.morvex", "Morvex", std::move(pixel))
                          .with_tooltip(std::string(200, 't'))
                          .with_menu(std::move(menu)),
                      events.sink());
  }

  // Calls the registered item from the watcher's connection.
  base::Result<Message> call_item(const char* path, const char* interface, const char* member,
                                  const std::function<void(Message&)>& write) {
    // Uses the first registration as the address, so a tray must have been spawned successfully
    // before this is called.
    const std::string name = watcher.registrations().at(0);
    // Stays empty if run never executes the function, which is then reported as an error of its
    // own instead of being read as an answer.
    std::optional<base::Result<Message>> answer;
    watcher.peer().run([&](Connection& c) {
      auto call = c.new_call(name, path, interface, member);
      if (!call) {
        answer = base::err(call.error());
        return;
      }
      write(*call);
      answer = c.call(*call);
    });
    if (!answer) return base::err("the watcher did not run the call");
    return std::move(*answer);
  }

  base::Result<Message> get_item_property(const char* name) {
    // Get takes the interface that owns the property and then the property's name.
    return call_item("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                     [&](Message& m) { m.string("org.kde.StatusNotifierItem").string(name); });
  }

  ::testing::PrivateBus bus;
  ::testing::FakeWatcher watcher{bus};
  Events events;
};

TEST_F(TrayOnBus, RegistersWithTheWatcherAndShowsItsPixelsIdTitleAndWholeTooltip) {
  auto tray = spawn();
  ASSERT_TRUE(tray) << tray_error_text(tray.error());
  ASSERT_EQ(watcher.registrations().size(), 1u);
  // The part after the last hyphen isn't fixed, so it is copied from the name itself; the
  // comparison covers the prefix and the process id.
  EXPECT_EQ(watcher.registrations()[0],
            fmt::format("org.kde.StatusNotifierItem-{}-", getpid()) +
                watcher.registrations()[0].substr(watcher.registrations()[0].rfind('-') + 1));

  auto pixmap = get_item_property("IconPixmap");
  ASSERT_TRUE(pixmap) << pixmap.error();
  // Containers have to be entered from the outside in: the variant, the array of images, then the
  // struct of width, height and bytes. value_or(false) makes a read error fail like a wrong type.
  ASSERT_TRUE(pixmap->enter('v', "a(iiay)").value_or(false));
  ASSERT_TRUE(pixmap->enter('a', "(iiay)").value_or(false));
  ASSERT_TRUE(pixmap->enter('r', "iiay").value_or(false));
  EXPECT_EQ(pixmap->read_i32().value_or(0), 1);
  EXPECT_EQ(pixmap->read_i32().value_or(0), 1);
  // ARGB in network byte order.
  EXPECT_EQ(pixmap->read_bytes().value_or(std::vector<std::uint8_t>{}),
            (std::vector<std::uint8_t>{40, 10, 20, 30}));

  struct Case {
    const char* property;
    const char* expected;
  };
  for (const Case& c : {Case{"Id", "v.morvex"}, Case{"Title", "Morvex"}}) {
    auto value = get_item_property(c.property);
    ASSERT_TRUE(value) << value.error();
    ASSERT_TRUE(value->enter('v', "s").value_or(false));
    EXPECT_EQ(value->read_string().value_or(""), c.expected) << c.property;
  }
  auto tooltip = get_item_property("ToolTip");
  ASSERT_TRUE(tooltip) << tooltip.error();
  ASSERT_TRUE(tooltip->enter('v', "(sa(iiay)ss)").value_or(false));
  ASSERT_TRUE(tooltip->enter('r', "sa(iiay)ss").value_or(false));
  // The struct holds an icon name, its images, a title and a text. The two skips pass the first
  // two, so the title is what gets compared, and its 200 characters show that nothing is cut.
  ASSERT_TRUE(tooltip->skip());
  ASSERT_TRUE(tooltip->skip());
  EXPECT_EQ(tooltip->read_string().value_or(""), std::string(200, 't'));

  auto menu = get_item_property("Menu");
  ASSERT_TRUE(menu) << menu.error();
  ASSERT_TRUE(menu->enter('v', "o").value_or(false));
  // This path is where a host finds the menu, and the menu calls in the other tests go to the same
  // object.
  EXPECT_EQ(menu->read_object_path().value_or(""), "/MenuBar");
}

TEST_F(TrayOnBus, ActivateClicksAndOnlyAClickedEnabledItemIsChosen) {
  auto tray = spawn();
  ASSERT_TRUE(tray) << tray_error_text(tray.error());
  // Activate carries a screen position; the tray reports a plain click.
  ASSERT_TRUE(call_item("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                        [](Message& m) { m.i32(5).i32(5); }));

  struct Case {
    std::int32_t id;
    const char* event;
  };
  // record, a separator, the disabled quit, another event, no such item.
  for (const Case& c : {Case{4, "clicked"}, Case{3, "clicked"}, Case{6, "clicked"},
                        Case{1, "hovered"}, Case{99, "clicked"}, Case{1, "clicked"}}) {
    ASSERT_TRUE(call_item("/MenuBar", "com.canonical.dbusmenu", "Event", [&](Message& m) {
      // The arguments are the item's id, the event's name, a data variant and a timestamp.
      m.i32(c.id).string(c.event).variant_string("").u32(0);
    }));
  }
  // The callback runs on another thread, so the replies to the calls don't prove that the events
  // have been stored.
  EXPECT_TRUE(::testing::wait_until([&] { return events.taken().size() >= 3; }));
  EXPECT_EQ(events.taken(), (std::vector<std::string>{"click", "menu record", "menu show"}));
}

TEST_F(TrayOnBus, TheLayoutNumbersEntriesByPositionAndEscapesLabels) {
  auto tray = spawn();
  ASSERT_TRUE(tray) << tray_error_text(tray.error());
  // Asks for the root entry 0 with unlimited depth (-1) and an empty name list, which means all
  // properties.
  auto layout = call_item("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          [](Message& m) { m.i32(0).i32(-1).open('a', "s").close(); });
  ASSERT_TRUE(layout) << layout.error();
  // The first layout has revision 1; replacing the menu raises it.
  EXPECT_EQ(layout->read_u32().value_or(0), 1u);
  ASSERT_TRUE(layout->enter('r', "ia{sv}av").value_or(false));
  EXPECT_EQ(layout->read_i32().value_or(-1), 0);
  // Passes the root's own properties to reach its children.
  ASSERT_TRUE(layout->skip());
  ASSERT_TRUE(layout->enter('a', "v").value_or(false));

  std::vector<std::string> seen;
  // peek gives no value at the end of a container, which ends the loop. Each child is a variant
  // holding a struct of id, properties and children, and is flattened to one line of text.
  while (layout->peek().value_or(std::nullopt)) {
    ASSERT_TRUE(layout->enter('v', "(ia{sv}av)").value_or(false));
    ASSERT_TRUE(layout->enter('r', "ia{sv}av").value_or(false));
    std::string entry = std::to_string(layout->read_i32().value_or(-1));
    ASSERT_TRUE(layout->enter('a', "{sv}").value_or(false));
    while (layout->peek().value_or(std::nullopt)) {
      ASSERT_TRUE(layout->enter('e', "sv").value_or(false));
      std::string key = layout->read_string().value_or("?");
      // A property's value may be a string or a boolean, so its type is looked at before the
      // variant is entered.
      auto peeked = layout->peek().value_or(std::nullopt);
      ASSERT_TRUE(peeked);
      if (peeked->contents == "s") {
        ASSERT_TRUE(layout->enter('v', "s").value_or(false));
        entry += " " + key + "=" + layout->read_string().value_or("?");
      } else {
        ASSERT_TRUE(layout->enter('v', "b").value_or(false));
        // A failed read turns into "true", which matches no expected entry, so it can't pass for a
        // disabled item.
        entry += " " + key + "=" + (layout->read_boolean().value_or(true) ? "true" : "false");
      }
      // Leaves the variant and then the dictionary entry; each enter needs its own exit before the
      // next sibling can be read.
      ASSERT_TRUE(layout->exit());
      ASSERT_TRUE(layout->exit());
    }
    ASSERT_TRUE(layout->exit());
    // Passes the entry's own list of children, then leaves its struct and variant.
    ASSERT_TRUE(layout->skip());
    ASSERT_TRUE(layout->exit());
    ASSERT_TRUE(layout->exit());
    seen.push_back(entry);
  }
  // In this menu protocol a single underscore marks an access key, so a literal one is doubled.
  // The tab becomes a space. enabled appears only on the disabled entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 label=Open__it", "2 label=Hide window",
                                            "3 type=separator", "4 label=Start recording",
                                            "5 type=separator", "6 label=Quit enabled=false"}));
}

TEST_F(TrayOnBus, ANewMenuUpdatesTheLayoutAndANewIconIsAnnounced) {
  auto tray = spawn();
  ASSERT_TRUE(tray) << tray_error_text(tray.error());
  tray->set_menu({item("quit", "Quit")});
  // A 1 by 1 image needs 4 bytes and this one has 3, so it is dropped without a signal. That is
  // why a single NewIcon is expected below.
  tray->set_icon(TrayIconImage{{1, 2, 3}, 1, 1});
  tray->set_icon(TrayIconImage{{1, 2, 3, 4}, 1, 1});
  ASSERT_TRUE(::testing::wait_until([&] { return watcher.signals_heard().size() >= 2; }));
  // The new menu moves the revision from 1 to 2.
  EXPECT_EQ(watcher.signals_heard(), (std::vector<std::string>{"LayoutUpdated 2", "NewIcon"}));
  auto pixmap = get_item_property("IconPixmap");
  ASSERT_TRUE(pixmap);
  ASSERT_TRUE(pixmap->enter('v', "a(iiay)").value_or(false));
  ASSERT_TRUE(pixmap->enter('a', "(iiay)").value_or(false));
  ASSERT_TRUE(pixmap->enter('r', "iiay").value_or(false));
  ASSERT_TRUE(pixmap->skip());
  ASSERT_TRUE(pixmap->skip());
  // The alpha value 4 moves to the front, as the bus format puts it before the colours.
  EXPECT_EQ(pixmap->read_bytes().value_or(std::vector<std::uint8_t>{}),
            (std::vector<std::uint8_t>{4, 1, 2, 3}));
}

TEST_F(TrayOnBus, ARestartedWatcherGetsASecondRegistration) {
  auto tray = spawn();
  ASSERT_TRUE(tray) << tray_error_text(tray.error());
  watcher.peer().restart();
  ASSERT_TRUE(watcher.peer().up());
  EXPECT_TRUE(::testing::wait_until([&] { return watcher.registrations().size() == 2; }));
  // The tray keeps its bus name across the restart and registers the same one again.
  EXPECT_EQ(watcher.registrations()[0], watcher.registrations()[1]);
}

// A tray host that ends takes the icon with it, so the window no longer
// hides to it; one that starts again gets the icon back.
TEST_F(TrayOnBus, AWatcherThatLeavesTakesTheTrayWithItUntilOneReturns) {
  auto tray = spawn();
  ASSERT_TRUE(tray) << tray_error_text(tray.error());
  EXPECT_TRUE(tray_running());
  watcher.peer().vanish();
  // The tray notices the loss on its own thread, so the state is polled.
  EXPECT_TRUE(::testing::wait_until([] { return !tray_running(); }));
  watcher.peer().restart();
  ASSERT_TRUE(watcher.peer().up());
  EXPECT_TRUE(::testing::wait_until([&] { return watcher.registrations().size() == 2; }));
  EXPECT_TRUE(tray_running());
}

TEST_F(TrayOnBus, ReleaseAndRemoveAllGiveUpTheName) {
  auto name_owned = [&](const std::string& name) {
    // Starts as true, and a failed lookup also counts as owned, so a query that didn't work can't
    // satisfy the checks that the name is gone.
    bool owned = true;
    watcher.peer().run(
        [&](Connection& c) { owned = c.name_owner(name).value_or("x").has_value(); });
    return owned;
  };
  {
    auto tray = spawn();
    ASSERT_TRUE(tray);
    const std::string name = watcher.registrations().back();
    EXPECT_TRUE(name_owned(name));
    // Removes the tray while its handle still exists; the handle is destroyed afterwards, at the
    // end of the block, when its tray is already gone.
    tray_remove_all();
    EXPECT_FALSE(name_owned(name));
  }
  auto tray = spawn();
  ASSERT_TRUE(tray);
  const std::string name = watcher.registrations().back();
  { auto released = std::move(*tray); }
  // The handle was moved into a local that died at its closing brace. There is no polling here, so
  // the name must be given up before the destructor returns.
  EXPECT_FALSE(name_owned(name));
}

// A window may hide on close only while an icon can bring it back.
TEST_F(TrayOnBus, AnIconIsRunningFromItsSpawnToItsRelease) {
  EXPECT_FALSE(tray_running());
  {
    auto tray = spawn();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray_running());
  }
  EXPECT_FALSE(tray_running());
}

TEST(TraySpawn, FailsWithoutAWatcherAndWithAStalledOneInThreeSeconds) {
  ::testing::PrivateBus bus;
  bus.export_as(os::bus::BusKind::Session);
  // The empty image is accepted, since 0 by 0 pixels need 0 bytes, so this spawn gets as far as
  // looking for a watcher.
  auto none = tray_spawn(TrayIcon("a", "A", TrayIconImage{}), [](TrayEvent) {});
  ASSERT_FALSE(none);
  EXPECT_EQ(tray_error_text(none.error()), "no system tray on this platform");
  EXPECT_FALSE(tray_running());

  ::testing::FakeWatcher watcher(bus);
  // The watcher now exists but doesn't answer, so the spawn has to give up by itself.
  watcher.peer().stall();
  const auto start = std::chrono::steady_clock::now();
  auto stalled = tray_spawn(TrayIcon("a", "A", TrayIconImage{}), [](TrayEvent) {});
  ASSERT_FALSE(stalled);
  // Leaves 600 ms of slack above the three seconds for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3600));
  EXPECT_NE(tray_error_text(stalled.error()).find("timed out"), std::string::npos)
      << tray_error_text(stalled.error());
}

TEST(TraySpawn, RefusesAnImageWhoseBytesDoNotMatchItsSize) {
  // 32 * 32 pixels at 4 bytes each need 4096 bytes, so this image is one short. No bus is set up
  // here, yet the size error is expected, so the check has to come before the search for a
  // watcher.
  TrayIconImage image{std::vector<std::uint8_t>(4095), 32, 32};
  auto tray = tray_spawn(TrayIcon("a", "A", std::move(image)), [](TrayEvent) {});
  ASSERT_FALSE(tray);
  EXPECT_EQ(tray_error_text(tray.error()), "tray icon size doesn't match its pixels");
}

}  // namespace
}  // namespace tarn
