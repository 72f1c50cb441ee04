/*
 * Checks the settings screen by building its element tree, finding elements by key and running
 * their handlers. SettingsViewTest works on the demo state and looks at what the screen shows and
 * how presses change the form. SettingsLinkTest adds a fake recorder and a real DaemonClient, so a
 * press travels from the view through the client's queue to the fake, and the reply comes back
 * into AppState while update_until() runs. A view is a snapshot, so it has to be built again after
 * the state changes. Requests leave in order, which lets a test prove that something was not sent
 * by waiting for a later request.
 */
#include <gtest/gtest.h>

#include "src/palette.h"
#include "src/screens/settings_view.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"
#include "testing/fake_recorder.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

// Finds an element by key and fails the test if it is missing, while still returning something
// usable, so callers need no null check. The result points into `root`, which must outlive it.
const tarn::El& at(const tarn::El& root, std::string_view key) {
  const tarn::El* e = find_key(root, key);
  if (e == nullptr) {
    ADD_FAILURE() << "no element " << key;
    // Static, because the reference returned for a missing key must stay valid after the function
    // ends.
    static const tarn::El none;
    return none;
  }
  return *e;
}

// The demo, on the settings screen.
class SettingsViewTest : public ::testing::Test {
 protected:
  PrivateWorld world;
  AppDriver app{{"--snap=demo"}};
  // Bound to the driver's own state, so it has to be declared after `app`: members are initialised
  // in order of declaration.
  AppState& state = app.state();

  // Builds a new view for each press, so the handler matches the current state. The temporary view
  // lives until the end of the full expression, long enough for press() to use the element. The
  // returned context holds what the handler queued, such as a file dialog.
  tarn::HandlerCx press_key(std::string_view key) { return press(at(app.view(), key), state); }
};

TEST_F(SettingsViewTest, ChangingTheTabClosesTheDropDown) {
  app.scene("settings");
  press_key("quality-trigger");
  EXPECT_EQ(state.settings_form.open_select, "quality");
  EXPECT_NE(find_key(app.view(), "quality-content"), nullptr);
  // The list was open on the old tab; changing the tab must clear the shared open slot, or the
  // form would still count a list as open that is no longer on screen.
  press_key("Recording");
  EXPECT_EQ(state.settings_tab, SettingsTab::Recording);
  EXPECT_FALSE(state.settings_form.open_select);
  EXPECT_EQ(find_key(app.view(), "quality-content"), nullptr);
  // Choosing an option applies it and closes the list.
  press_key("container-trigger");
  // Pressing the scrim closes the list without choosing, so the container is still the old one
  // when the list opens again.
  press_key("container-scrim");
  EXPECT_FALSE(state.settings_form.open_select);
  press_key("container-trigger");
  tarn::El open = app.view();
  // Options are keyed from zero, so "option1" is the second entry, here MKV.
  press(at(at(open, "container-content"), "option1"), state);
  EXPECT_EQ(state.settings_form.settings.output.container, "mkv");
  EXPECT_FALSE(state.settings_form.open_select);
  EXPECT_EQ(text_of(app.view(), "save-label"), "Unsaved changes");
}

TEST_F(SettingsViewTest, TheFolderDialogAndItsThreeOutcomes) {
  app.scene("recording");
  const std::string before = state.settings_form.settings.output.path;
  // The press only queues a dialog. The test then plays the platform's part and calls on_done
  // itself, once for each outcome.
  tarn::HandlerCx cx = press(at(at(app.view(), "output-path"), "pick-folder"), state);
  // An assertion that stops the test, since the next line takes the first element.
  ASSERT_EQ(cx.file_dialogs.size(), 1u);
  tarn::QueuedFileDialog& dialog = *cx.file_dialogs[0];
  EXPECT_EQ(dialog.kind, tarn::FileDialogKind::Folder);
  ASSERT_TRUE(dialog.request);
  EXPECT_EQ(dialog.request->title, "Where finished recordings are written");
  // The dialog starts in the folder the recorder has stored, read from `state.settings` and not
  // from the form's working copy.
  EXPECT_EQ(dialog.request->start_dir, std::filesystem::path(state.settings->output.path));
  EXPECT_TRUE(dialog.request->filters.empty());
  EXPECT_FALSE(dialog.request->file_name);

  // Cancel and failure come before success because both must leave the path and the dirty flag
  // alone, which could not be seen once a folder had been chosen.
  dialog.on_done(tarn::StatesView::of(state), tarn::FileDialogCancelled{});
  EXPECT_EQ(state.settings_form.settings.output.path, before);
  EXPECT_FALSE(state.settings_form.dirty);
  EXPECT_FALSE(state.notice);
  dialog.on_done(tarn::StatesView::of(state), tarn::FileDialogFailed{"no portal"});
  EXPECT_EQ(state.notice, (Notice{"No folder dialog: no portal", true}));
  EXPECT_FALSE(state.settings_form.dirty);
  dialog.on_done(tarn::StatesView::of(state), std::filesystem::path("/media/clips"));
  EXPECT_EQ(state.settings_form.settings.output.path, "/media/clips");
  EXPECT_TRUE(state.settings_form.dirty);
  EXPECT_EQ(text_of(app.view(), "path"), "/media/clips");
}

TEST_F(SettingsViewTest, MicrophonesWithoutDevices) {
  app.scene("audio");
  state.audio_devices = {};
  // This id belongs to no device, so the trigger falls back to showing "System default". Only the
  // display falls back; opening the list must not overwrite the saved id.
  state.settings_form.settings.audio.mic_device = "gone";
  tarn::El view = app.view();
  EXPECT_EQ(text_of(at(view, "mic-device"), "subtitle"), "The recorder sees no microphone");
  EXPECT_EQ(text_of(at(view, "mic-device-trigger"), "value"), "System default");
  press_key("mic-device-trigger");
  tarn::El open = app.view();
  const tarn::El& list = at(open, "mic-device-content");
  EXPECT_NE(find_key(list, "option0"), nullptr);
  EXPECT_EQ(find_key(list, "option1"), nullptr);
  // The saved id stays until another choice.
  EXPECT_EQ(state.settings_form.settings.audio.mic_device, "gone");
}

TEST_F(SettingsViewTest, SourceRows) {
  app.scene("audio");
  std::vector<AudioSource>& apps = state.settings_form.settings.audio.capture_apps;
  // The two rows cover both kinds of source. "Discord.EXE" is shown as stored but matches the scan
  // key "discord.exe", so it reads as running, and its missing volume shows as 100%. The input
  // device has no process, so its row has no process state.
  apps = {{"s1", "Voice", AudioSourceType::application, "Discord.EXE", true, std::nullopt},
          {"s2", "Mic", AudioSourceType::device_input, "USB Mic", true, 30}};
  state.running_processes = {{"discord.exe", ScanHit{std::nullopt, true}}};
  tarn::El view = app.view();
  const tarn::El& app_row = at(view, "source-s1");
  EXPECT_EQ(text_of(app_row, "detail"), "Discord.EXE");
  EXPECT_EQ(text_of(app_row, "state-label"), "Running");
  EXPECT_EQ(text_of(at(app_row, "volume-s1-control"), "value"), "100%");
  const tarn::El& device_row = at(view, "source-s2");
  EXPECT_EQ(text_of(device_row, "detail"), "Input device · USB Mic");
  EXPECT_EQ(find_key(device_row, "process-state"), nullptr);
  apps.clear();
  EXPECT_EQ(text_of(app.view(), "sources-empty"),
            "No applications yet. Add one and its audio joins the clip.");
}

TEST_F(SettingsViewTest, TheAdvancedTabBeforeAnyStatus) {
  app.scene("daemon");
  // An empty status must still give each row a readable value.
  state.status = Status{};
  state.audio_devices = {};
  tarn::El view = app.view();
  EXPECT_EQ(text_of(at(view, "daemon-status"), "value"), "Unknown");
  EXPECT_EQ(text_of(at(view, "daemon-client"), "value"), "not running");
  EXPECT_EQ(text_of(at(view, "daemon-recording"), "value"), "no");
  EXPECT_EQ(text_of(at(view, "daemon-game"), "value"), "none");
  EXPECT_EQ(text_of(at(view, "audio-devices"), "value"), "0 in · 0 out");
  EXPECT_EQ(text_of(view, "log-text"), "No log loaded. Press Reload log.");
  // A status word the screen has no label for is shown as it came.
  state.status.status = "warming_up";
  EXPECT_EQ(text_of(at(app.view(), "daemon-status"), "value"), "warming_up");
}

TEST_F(SettingsViewTest, TheDialogOpensEmptyAndAddsOnlyWithBothFields) {
  app.scene("add-app");
  // Cancel only hides the dialog and leaves its text in place, as the "Discord" below shows;
  // opening it is what empties the fields.
  press_key("add-cancel");
  EXPECT_FALSE(state.settings_form.add_dialog_open);
  EXPECT_EQ(state.settings_form.add_app_name->text, "Discord");
  press_key("add-source");
  EXPECT_TRUE(state.settings_form.add_dialog_open);
  EXPECT_EQ(state.settings_form.add_app_name->text, "");
  // A disabled look-alike stands in for "Add" while a field is empty.
  state.settings_form.add_app_process.make_mut().set_text("Discord.exe");
  // Only the process is filled in at this point, so the button must not react yet.
  tarn::El half_filled = app.view();
  const tarn::El& disabled = at(half_filled, "add-confirm");
  // The element keeps the key "add-confirm" in both states, so the difference is whether it has a
  // press handler. The handler table itself may be absent, hence the check before the dereference.
  EXPECT_FALSE(disabled.handlers && (*disabled.handlers)->on_press);
  state.settings_form.add_app_name.make_mut().set_text("Voice");
  press_key("add-confirm");
  EXPECT_FALSE(state.settings_form.add_dialog_open);
  // Set directly, without the button, since only the dismiss handler matters here.
  state.settings_form.add_dialog_open = true;
  tarn::El reopened = app.view();
  dismiss(at(reopened, "add-dialog"), state);
  EXPECT_FALSE(state.settings_form.add_dialog_open);
}

// The settings screen against the fake recorder, through the real link.
class SettingsLinkTest : public AppTest {
 protected:
  ::testing::FakeRecorder recorder{home / "rd"};
  tarn::ViewCx view_cx;

  // Gives the fake an answer for each command these tests use, with writes answered without data.
  // A test can call on() again for the same command to change its answer, and must do so before
  // the request that should see it.
  void SetUp() override {
    recorder.on("getStatus", [](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(r, {{"status", "monitoring"}, {"is_recording", false}});
    });
    answer_settings(Settings::defaults());
    for (const char* command : {"updateSettings", "addAudioSource", "removeAudioSource",
                                "updateAudioSource", "getEncoders"}) {
      recorder.on(command, [](const ::testing::FakeRequest& r) {
        return ::testing::FakeAnswer::no_data(r);
      });
    }
  }

  // Makes reads and resets return the same settings, so it does not matter which of the two
  // replies reaches the form first.
  void answer_settings(Settings settings) {
    json::Value value = settings.to_value().value();
    for (const char* command : {"getSettings", "resetSettings"}) {
      // The value is captured by copy because the fake keeps the handler after this function has
      // returned.
      recorder.on(command, [value](const ::testing::FakeRequest& r) {
        return ::testing::FakeAnswer::data(r, value);
      });
    }
  }

  AppState connected_state() {
    using namespace std::chrono_literals;
    std::filesystem::create_directories(home / "app");
    // The client gets the same "rd" folder as the fake recorder, which is how the two meet. The
    // millisecond intervals keep the polling short.
    AppState state(DaemonClient::spawn(
        false, DaemonLink{IpcConfig{home / "rd", 5s, 1ms}, DaemonLaunch{home / "app", 50ms, 1ms}}));
    state.screen = Screen::Settings;
    return state;
  }

  // A state whose form holds the recorder's first settings.
  AppState loaded_state() {
    AppState state = connected_state();
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(update_until(state, [&] { return state.settings_form.loaded; }));
    return state;
  }

  // The element keyed `key` in a view built now; valid until the next call.
  const tarn::El& at_key(AppState& state, std::string_view key) {
    // Stored in a member because the returned element points into the tree; a local view would be
    // gone on return.
    last_view = app_view(state, view_cx);
    return at(last_view, key);
  }

  tarn::HandlerCx press_key(AppState& state, std::string_view key) {
    return press(at_key(state, key), state);
  }

  // Sends a request after everything queued so far and waits until the fake
  // has it: the one worker sends in order, so every earlier request is in.
  bool drain(AppState& state) {
    // Counted before sending, so an earlier getEncoders is not mistaken for this one: with two
    // already seen, the wait is for the third.
    std::size_t seen = sent("getEncoders").size();
    state.daemon.send(DaemonOp::GetEncoders, CommandName::getEncoders);
    return until_sent(state, "getEncoders", seen + 1);
  }

  void answer_x264_only() {
    recorder.on("getEncoders", [](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(
          r, {{"available", {{{"id", "x264"}, {"is_hardware", false}, {"available", true}}}},
              {"current", "x264"}});
    });
  }

  tarn::El last_view;

  // Returns copies of the requests for one command since the fake started. The history is never
  // reset, so a test that wants only new requests has to compare with an earlier count.
  std::vector<::testing::FakeRequest> sent(std::string_view command) const {
    std::vector<::testing::FakeRequest> out;
    for (auto& r : recorder.requests())
      if (r.command == command) out.push_back(r);
    return out;
  }

  // Whether `command` reached the fake `n` times; replies are applied on the way.
  bool until_sent(AppState& state, std::string_view command, std::size_t n) {
    // At least `n`, since the app may send the same command on its own as well.
    return update_until(state, [&] { return sent(command).size() >= n; });
  }
};

TEST_F(SettingsLinkTest, SaveSendsTheFormAndItsReplyReloads) {
  AppState state = loaded_state();
  SettingsForm& form = state.settings_form;
  form.naming_pattern.make_mut().set_text("  {champion}  ");
  form.poll_interval.make_mut().set_text("50");
  form.audio_bitrate.make_mut().set_text("999");
  // Writing to the text fields directly does not go through the view's handlers, so the flag is
  // set by hand.
  form.dirty = true;
  // Taken before the press, because the reply to the save loads the form again. The typed values
  // are already corrected here: 50 becomes 100 and 999 becomes 320.
  Settings expected = form.to_settings();
  std::size_t reads = sent("getSettings").size();
  press_key(state, "save");
  EXPECT_TRUE(form.saving);
  // Waits for both, as `saving` ends and the notice appears only once the reply has been applied.
  ASSERT_TRUE(update_until(state, [&] { return state.notice && !form.saving; }));
  std::vector<::testing::FakeRequest> saves = sent("updateSettings");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].message.at("payload"), expected.to_value().value());
  EXPECT_EQ(expected.output.naming_pattern, "{champion}");
  EXPECT_EQ(expected.daemon.poll_interval_ms, 100u);
  EXPECT_EQ(expected.audio.bitrate, 320u);
  EXPECT_EQ(state.notice, (Notice{"Settings saved", false}));
  EXPECT_FALSE(form.dirty);
  // The fake's answer to a save carries no data, so the form depends on this further read to see
  // what the recorder now holds.
  EXPECT_TRUE(until_sent(state, "getSettings", reads + 1));
}

TEST_F(SettingsLinkTest, SaveBeforeAnySettingsSendsNothing) {
  recorder.on("getSettings", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::failure(r, "not yet");
  });
  // loaded_state() would wait in vain here, because the fake refuses to give any settings.
  AppState state = connected_state();
  ASSERT_TRUE(until_sent(state, "getSettings", 1));
  press_key(state, "save");
  EXPECT_FALSE(state.settings_form.saving);
  // An updateSettings queued by the press would have gone out before the drain's own request, so
  // finding none afterwards proves that none was sent.
  ASSERT_TRUE(drain(state));
  EXPECT_TRUE(sent("updateSettings").empty());
  EXPECT_EQ(text_of(at_key(state, "settings"), "save-label"), "Loading");
}

TEST_F(SettingsLinkTest, RevertAndReset) {
  AppState state = loaded_state();
  SettingsForm& form = state.settings_form;
  settings_select_changed(form, "container", "mkv");
  form.naming_pattern.make_mut().set_text("edited");
  press_key(state, "revert");
  EXPECT_FALSE(form.dirty);
  EXPECT_EQ(form.settings.output.container, "mp4");
  // The pattern was typed into a text field, so revert has to refill the fields as well as the
  // working copy.
  EXPECT_EQ(form.naming_pattern->text, Settings::defaults().output.naming_pattern);

  Settings defaults = Settings::defaults();
  // "mov" differs from both the edit and the built-in default, so seeing it in the form proves
  // that the value came from the recorder.
  defaults.output.container = "mov";
  answer_settings(defaults);
  state.settings_tab = SettingsTab::Advanced;
  press_key(state, "reset-settings");
  ASSERT_TRUE(update_until(state, [&] { return form.settings.output.container == "mov"; }));
  EXPECT_EQ(sent("resetSettings").size(), 1u);
}

TEST_F(SettingsLinkTest, SourcesGoToTheRecorderAtOnce) {
  Settings with_source = Settings::defaults();
  // Both sources have the same name, so the requests below are right only if they go by id.
  with_source.audio.capture_apps = {
      {"id-1", "Voice", AudioSourceType::application, "discord", true, std::nullopt},
      {"id-2", "Voice", AudioSourceType::application, "obs", true, std::nullopt}};
  answer_settings(with_source);
  AppState state = loaded_state();
  state.settings_tab = SettingsTab::Audio;
  press_key(state, "add-source");
  state.settings_form.add_app_name.make_mut().set_text("Music");
  state.settings_form.add_app_process.make_mut().set_text(" player ");
  press_key(state, "add-confirm");
  press_key(state, "remove-id-2");
  step(at_key(state, "volume-id-1"), state, -1);
  // The volume change was queued last, so once it has arrived the add and the remove are in too.
  ASSERT_TRUE(until_sent(state, "updateAudioSource", 1));
  std::vector<::testing::FakeRequest> added = sent("addAudioSource");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].message.at("payload"),
            (AudioSource{"", "Music", AudioSourceType::application, "player", true, std::nullopt})
                .to_value());
  std::vector<::testing::FakeRequest> removed = sent("removeAudioSource");
  ASSERT_EQ(removed.size(), 1u);
  // The id travels inside the command itself and not in a payload, unlike the add and the update.
  EXPECT_EQ(removed[0].message.at("command"),
            (json::Value{{"removeAudioSource", {{"id", "id-2"}}}}));
  json::Value level = sent("updateAudioSource")[0].message.at("payload");
  EXPECT_EQ(level.at("id"), "id-1");
  // A source without a volume counts as 100, and one step down is 5.
  EXPECT_EQ(level.at("volume"), 95);
}

// A source added while other edits wait for Save: the recorder's reply
// brings it into the form, and Save sends it along instead of erasing it.
TEST_F(SettingsLinkTest, ASourceAddedWhileDirtySurvivesSave) {
  AppState state = loaded_state();
  state.settings_tab = SettingsTab::Audio;
  settings_select_changed(state.settings_form, "container", "mkv");
  Settings after_add = Settings::defaults();
  after_add.audio.capture_apps = {
      {"new-1", "Music", AudioSourceType::application, "player", true, std::nullopt}};
  // Changed before the source is added, so the read that follows returns it. This reply holds
  // "mp4", so the "mkv" checked below can only be the user's edit.
  answer_settings(after_add);
  press_key(state, "add-source");
  state.settings_form.add_app_name.make_mut().set_text("Music");
  state.settings_form.add_app_process.make_mut().set_text("player");
  press_key(state, "add-confirm");
  // Save has to wait for this: it sends the whole form, and without the new source in it the
  // request would drop that source from the recorder.
  ASSERT_TRUE(update_until(
      state, [&] { return state.settings_form.settings.audio.capture_apps.size() == 1; }));
  EXPECT_EQ(state.settings_form.settings.output.container, "mkv");
  press_key(state, "save");
  ASSERT_TRUE(until_sent(state, "updateSettings", 1));
  json::Value saved = sent("updateSettings")[0].message.at("payload");
  EXPECT_EQ(saved.at("output").at("container"), "mkv");
  ASSERT_EQ(saved.at("audio").at("capture_apps").size(), 1u);
  EXPECT_EQ(saved.at("audio").at("capture_apps")[0].at("id"), "new-1");
}

// The fallback to an encoder this machine has leaves the form loading
// replies, after a revert too.
TEST_F(SettingsLinkTest, AMissingEncoderThenRevertThenAReplyThatLoads) {
  // Set before the state is created, so any request for encoders gets the short list.
  answer_x264_only();
  AppState state = loaded_state();
  state.daemon.send(DaemonOp::GetEncoders, CommandName::getEncoders);
  ASSERT_TRUE(update_until(state, [&] { return state.settings_form.encoder_fallback; }));
  EXPECT_EQ(state.notice->text,
            "NVIDIA NVENC, is not on this machine; recording will use x264 (Software)");
  EXPECT_EQ(text_of(at_key(state, "settings"), "save-label"), "Unsaved changes");
  press_key(state, "revert");
  EXPECT_FALSE(state.settings_form.unsaved());
  EXPECT_TRUE(std::holds_alternative<EncoderPreset::Nvenc>(
      state.settings_form.settings.video.encoder_preset.variant));
  Settings changed = Settings::defaults();
  changed.output.container = "mov";
  answer_settings(changed);
  // The recorder still names NVENC, so its reply loads "mov" and then sets off the fallback again.
  // Had the revert left the form dirty, the load would have kept the old container.
  state.daemon.send(DaemonOp::GetSettings, CommandName::getSettings);
  ASSERT_TRUE(
      update_until(state, [&] { return state.settings_form.settings.output.container == "mov"; }));
  EXPECT_TRUE(state.settings_form.encoder_fallback);
  EXPECT_TRUE(std::holds_alternative<EncoderPreset::X264>(
      state.settings_form.settings.video.encoder_preset.variant));
}

TEST_F(SettingsLinkTest, ADragSendsOneRequestWhenItLetsGo) {
  Settings with_source = Settings::defaults();
  with_source.audio.capture_apps = {
      {"id-1", "Voice", AudioSourceType::application, "discord", true, std::nullopt}};
  answer_settings(with_source);
  AppState state = loaded_state();
  state.settings_tab = SettingsTab::Audio;
  // Points into `last_view`, so at_key() must not be called again until the drag is over; drain()
  // builds no view.
  const tarn::El& bar = at_key(state, "volume-id-1");
  tarn::DragRecord record{tarn::DragRecord::kStart, {20.0f, 9.0f}, 0.0f, {}};
  drag(bar, state, record);
  for (int move = 1; move <= 20; ++move) {
    record.phase = tarn::DragRecord::kMove;
    // The pointer moves from x = 24 to x = 100 in steps of 4, and each move changes the volume in
    // the working copy only.
    record.position.x = 20.0f + 4.0f * move;
    drag(bar, state, record);
  }
  // Lets anything the moves might have queued arrive, so that the empty list below means
  // something.
  ASSERT_TRUE(drain(state));
  EXPECT_TRUE(sent("updateAudioSource").empty());
  // Read before the release, which must send exactly the level the last move left.
  std::uint32_t last = *state.settings_form.settings.audio.capture_apps[0].volume;
  record.phase = tarn::DragRecord::kUp;
  drag(bar, state, record);
  ASSERT_TRUE(drain(state));
  std::vector<::testing::FakeRequest> levels = sent("updateAudioSource");
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].message.at("payload").at("volume"), last);
}

}  // namespace
}  // namespace morvex::app_testing
