// A player picks where recordings go through the desktop's folder dialog,
// in a desktop session of their own whose portal the test plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "src/settings.h"
#include "src/tests/morvex_journey.h"
#include "testing/fake_portal.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

// The FileChooser's version that picks folders and more.
constexpr std::uint32_t kFolderPortalVersion = 4;
constexpr std::uint32_t kFolderPortalPicked = 0;
constexpr std::uint32_t kFolderPortalCancelled = 1;

// Whether the window shows the copy's folder and save state; a failure
// says what the window showed instead.
::testing::AssertionResult folder_form_shows(MorvexJourney& journey, std::string_view what) {
  // The folder's text, not its button: a pressed button keeps the
  // pointer's state a while.
  const std::optional<tarn::Rect> row = journey.box("path");
  const std::optional<tarn::Rect> saved = journey.box("save-label");
  if (!row || !saved) return ::testing::AssertionFailure() << "the copy shows no folder row";
  // The pointer leaves the button, so that the row shows no hover.
  journey.x().move_pointer_in(journey.window, 400, 650);
  const tarn::RgbaImage want = window_picture(*journey.driver);
  // A failure leaves what the copy drew beside the window's picture.
  ::testing::AssertionResult shown = window_shows(journey, what, want, journey_region(*row));
  return shown ? window_shows(journey, what, want, journey_region(*saved)) : shown;
}

// Whether the program's dialog thread still follows a dialog.
bool folder_dialog_thread_runs(const MorvexJourney& journey) {
  const std::filesystem::path tasks =
      std::filesystem::path("/proc") / std::to_string(journey.morvex.pid()) / "task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == "tarn-file-dialog") return true;
  }
  return false;
}

// Clicks Select folder and waits for the portal to be asked; the calls it
// has taken then.
std::vector<::testing::FileChooserCall> folder_dialog_asked(MorvexJourney& journey,
                                                            const ::testing::FakePortal& portal) {
  const std::size_t before = portal.calls().size();
  if (!journey.click("pick-folder")) return {};
  (void)::testing::journey_wait(*journey.session, "the folder dialog was asked for",
                                [&] { return portal.calls().size() > before; });
  return portal.calls();
}

// Save sends the recorder the folder the row shows.
void save_sends_folder(MorvexJourney& journey, const std::filesystem::path& folder) {
  ASSERT_TRUE(journey.click("save"));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "a save reached the recorder", [&] {
    return sent_output_text(journey, "path").has_value();
  }));
  EXPECT_EQ(sent_output_text(journey, "path"), folder.string());
}

// Select folder opens the desktop's folder dialog over the window; the
// folder the player picks there shows in the row, the form reads
// "Unsaved changes", and Save sends the recorder that folder.
TEST(PlayerJourneyFolder, PicksTheOutputFolderThroughTheDesktopsDialog) {
  MorvexJourney journey;
  journey.start({});
  ASSERT_NE(journey.driver, nullptr);
  ::testing::FakePortal portal(journey.session->bus(), kFolderPortalVersion);
  ASSERT_NO_FATAL_FAILURE(open_recording_settings(journey));
  ASSERT_TRUE(folder_form_shows(journey, "the Recording tab"));

  const std::filesystem::path picked = journey.session->home() / "Game clips";
  std::filesystem::create_directories(picked);
  const std::vector<::testing::FileChooserCall> calls = folder_dialog_asked(journey, portal);
  ASSERT_EQ(calls.size(), 1u) << journey.printed();
  EXPECT_EQ(calls[0].method, "OpenFile");
  EXPECT_TRUE(calls[0].directory);
  EXPECT_EQ(calls[0].title, "Where finished recordings are written");
  EXPECT_EQ(calls[0].parent, fmt::format("x11:{:x}", journey.window));

  ASSERT_TRUE(portal.respond(kFolderPortalPicked,
                             {"file://" + (journey.session->home() / "Game%20clips").string()}));
  SettingsForm& form = journey.driver->state().settings_form;
  form.settings.output.path = picked.string();
  form.dirty = true;
  EXPECT_TRUE(folder_form_shows(journey, "the row shows the picked folder, unsaved"))
      << journey.printed();

  save_sends_folder(journey, picked);
}

// Cancelling the dialog changes nothing, and the button opens it again.
TEST(PlayerJourneyFolder, CancellingTheFolderDialogKeepsTheFolder) {
  MorvexJourney journey;
  journey.start({});
  ASSERT_NE(journey.driver, nullptr);
  ::testing::FakePortal portal(journey.session->bus(), kFolderPortalVersion);
  ASSERT_NO_FATAL_FAILURE(open_recording_settings(journey));
  ASSERT_TRUE(folder_form_shows(journey, "the Recording tab"));

  ASSERT_EQ(folder_dialog_asked(journey, portal).size(), 1u) << journey.printed();
  ASSERT_TRUE(portal.respond(kFolderPortalCancelled, {}));
  // The answer is in once the dialog's thread has ended; the next press
  // comes after it, as a player's would.
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the dialog's thread ended",
                                      [&] { return !folder_dialog_thread_runs(journey); }));
  EXPECT_EQ(folder_dialog_asked(journey, portal).size(), 2u) << journey.printed();
  ASSERT_TRUE(portal.respond(kFolderPortalCancelled, {}));
  EXPECT_TRUE(folder_form_shows(journey, "the form as the recorder sent it"));
  EXPECT_TRUE(journey.requests("updateSettings").empty());
}

// A second press while the dialog shows opens no second one: the notice
// line says why, and the first dialog still answers.
TEST(PlayerJourneyFolder, ASecondPressWhileTheDialogShowsSaysItIsOpen) {
  MorvexJourney journey;
  journey.start({});
  ASSERT_NE(journey.driver, nullptr);
  ::testing::FakePortal portal(journey.session->bus(), kFolderPortalVersion);
  ASSERT_NO_FATAL_FAILURE(open_recording_settings(journey));
  ASSERT_TRUE(folder_form_shows(journey, "the Recording tab"));

  ASSERT_EQ(folder_dialog_asked(journey, portal).size(), 1u) << journey.printed();
  ASSERT_TRUE(journey.click("pick-folder"));
  journey.driver->state().show_error("No folder dialog: a file dialog is already open");
  const std::optional<tarn::Rect> notice = journey.box("notice");
  ASSERT_TRUE(notice);
  journey.x().move_pointer_in(journey.window, 400, 650);
  const tarn::RgbaImage want = window_picture(*journey.driver);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the notice says a dialog is open", [&] {
    return wait_for_picture(journey.x(), journey.window, want, journey_region(*notice), 0ms)
        .empty();
  })) << journey.printed();
  EXPECT_EQ(portal.calls().size(), 1u);
  ASSERT_TRUE(portal.respond(kFolderPortalCancelled, {}));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the dialog's thread ended",
                                      [&] { return !folder_dialog_thread_runs(journey); }));
}

// The same with the desktop's own portal: Select folder opens GTK's folder
// dialog on the session's display; the player goes home, types the
// folder's path into the location field and takes it; the row shows that
// folder and Save sends it.
TEST(PlayerJourneyFolder, TheDesktopsGtkDialogPicksTheFolder) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.session.services = {::testing::SessionService::Portal};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  ASSERT_NO_FATAL_FAILURE(open_recording_settings(journey));
  ASSERT_TRUE(folder_form_shows(journey, "the Recording tab"));
  const std::filesystem::path picked = journey.session->home() / "Clips";
  std::filesystem::create_directories(picked);
  ASSERT_TRUE(journey.click("pick-folder"));
  auto dialog = journey.x().find_window("Where finished recordings are written", 20s);
  ASSERT_TRUE(dialog) << dialog.error() << journey.printed();
  ASSERT_TRUE(journey.x().wait_mapped(*dialog));
  journey.x().focus(*dialog);
  std::this_thread::sleep_for(500ms);
  // From the home folder, where a typed path opens, not from Recent.
  journey.x().tap_chord({"Alt_L"}, "Home");
  std::this_thread::sleep_for(300ms);
  journey.x().tap_chord({"Control_L"}, "l");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(journey.x().type_text(picked.string()));
  std::this_thread::sleep_for(300ms);
  // The first Return opens the folder, the second takes it.
  journey.x().tap_key("Return");
  if (::testing::wait_until([&] { return !journey.x().window_mapped(*dialog); }, 1s) == false)
    journey.x().tap_key("Return");
  SettingsForm& form = journey.driver->state().settings_form;
  form.settings.output.path = picked.string();
  form.dirty = true;
  EXPECT_TRUE(folder_form_shows(journey, "the row shows the folder picked in GTK's dialog"))
      << journey.printed();
  save_sends_folder(journey, picked);
}

struct FolderCloseCase {
  const char* name;
  bool tray;
};

class PlayerJourneyFolderClose : public ::testing::TestWithParam<FolderCloseCase> {};

// The player closes the window while the folder dialog shows: the dialog
// goes with the window. With a tray host the program stays in the tray; a
// late answer of the dialog changes nothing, and once a second launch has
// brought the window back the folder is the recorder's and the button
// opens the dialog again. Without a tray host the program ends, with
// status 0.
TEST_P(PlayerJourneyFolderClose, ClosingTheWindowClosesItsFolderDialog) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.args = {};
  if (GetParam().tray) setup.session.services = {::testing::SessionService::Tray};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  ::testing::FakePortal portal(journey.session->bus(), kFolderPortalVersion);
  ASSERT_NO_FATAL_FAILURE(open_recording_settings(journey));
  ASSERT_TRUE(folder_form_shows(journey, "the Recording tab"));
  if (GetParam().tray) {
    ASSERT_TRUE(::testing::journey_wait(*journey.session, "the tray holds Morvex's icon",
                                        [&] { return !journey.session->tray_items().empty(); }));
  }

  const std::vector<::testing::FileChooserCall> calls = folder_dialog_asked(journey, portal);
  ASSERT_EQ(calls.size(), 1u) << journey.printed();
  journey.x().send_close(journey.window);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the dialog's request was closed", [&] {
    return std::ranges::count(portal.closed(), calls[0].handle) == 1;
  })) << journey.printed();
  if (!GetParam().tray) {
    EXPECT_EQ(journey.morvex.wait_exit(20s), 0) << journey.printed();
    return;
  }
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the window hidden",
                                      [&] { return !journey.x().window_mapped(journey.window); }));
  (void)portal.respond(kFolderPortalPicked, {"file://" + journey.session->home().string()});

  auto second = journey.session->launch({MORVEX_EXE}, "morvex-second");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->wait_exit(20s), 0);
  ASSERT_TRUE(journey.x().wait_mapped(journey.window, 20s)) << journey.printed();
  EXPECT_TRUE(folder_form_shows(journey, "the folder as the recorder sent it"));
  EXPECT_EQ(folder_dialog_asked(journey, portal).size(), 2u) << journey.printed();
  ASSERT_TRUE(portal.respond(kFolderPortalCancelled, {}));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the dialog's thread ended",
                                      [&] { return !folder_dialog_thread_runs(journey); }));
  EXPECT_TRUE(journey.requests("updateSettings").empty());
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlayerJourneyFolderClose,
                         ::testing::Values(FolderCloseCase{"WithATray", true},
                                           FolderCloseCase{"WithoutATray", false}),
                         [](const ::testing::TestParamInfo<FolderCloseCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace morvex::app_testing
