// A player opens Morvex before the recorder runs, and starts the recorder
// later: the screens follow it when it arrives.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "morvex_programs.h"
#include "src/ipc.h"
#include "src/recorder_records.h"
#include "src/tests/morvex_journey.h"

namespace morvex::app_testing {
namespace {

// What the recorder answers the copy for `command`, asked by the test once
// the window has asked the same.
json::Value recorder_answer(CommandName command) {
  base::Result<json::Value> answer = ipc_request(IpcConfig::from_env(), command, std::nullopt);
  EXPECT_TRUE(answer) << command_text(command) << ": " << answer.error();
  return answer ? std::move(*answer) : json::Value(nullptr);
}

// Whether the window has asked the recorder for `command` since it came.
bool window_asked(const MorvexJourney& journey, std::string_view command) {
  return !journey.requests(command).empty();
}

// The player starts Morvex with no recorder running: the notice line says
// why it cannot reach it and the status line says "Daemon offline". Then
// the recorder starts: within its poll the status line shows the
// recorder's state, the notice clears, and what the start-up asked for in
// vain is asked again: Settings' Microphone shows the recorder's device
// and Advanced its device counts and the connected pipe.
TEST(PlayerJourneyRecorder, TheScreensFollowARecorderStartedAfterMorvex) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.recorder = false;
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  journey.rest_pointer();
  // The copy starts as the window does: nothing from a recorder, no games.
  AppState& copy = journey.driver->state();
  copy.connected = false;
  copy.status = Status{};
  copy.settings.reset();
  copy.encoders = Encoders{};
  copy.audio_devices = AudioDevices{};
  copy.history.clear();
  copy.timeline_files.clear();

  // The copy's request fails as the window's status poll does.
  const base::Result<json::Value> refused =
      ipc_request(IpcConfig::from_env(), CommandName::getStatus, std::nullopt);
  ASSERT_FALSE(refused);
  copy.show_error(refused.error());
  const std::optional<tarn::Rect> bar = journey.box("statusbar");
  const std::optional<tarn::Rect> notice = journey.box("notice");
  const std::optional<tarn::Rect> offline_screen = journey.box("history");
  ASSERT_TRUE(bar && notice && offline_screen);
  EXPECT_TRUE(window_shows(journey, "\"Daemon offline\"", journey_region(*bar)));
  EXPECT_TRUE(window_shows(journey, "the notice says why", journey_region(*notice)))
      << refused.error();
  EXPECT_TRUE(window_shows(journey, "History below the notice", journey_region(*offline_screen)));

  auto started = journey.session->start_recorder(RECORD_DAEMON_EXE);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the window asks for the encoders and devices",
      [&] {
        return window_asked(journey, "getStatus") && window_asked(journey, "getSettings") &&
               window_asked(journey, "getEncoders") && window_asked(journey, "getAudioDevices");
      },
      20s))
      << journey.printed();
  copy.notice.reset();
  copy.connected = true;
  copy.status = Status::from_value(recorder_answer(CommandName::getStatus)).value_or(Status{});
  base::Result<Settings> settings = parse_settings_reply(recorder_answer(CommandName::getSettings));
  ASSERT_TRUE(settings) << settings.error();
  copy.settings_form.load(*settings);
  copy.settings = *settings;
  copy.encoders =
      Encoders::from_value(recorder_answer(CommandName::getEncoders)).value_or(Encoders{});
  copy.audio_devices = AudioDevices::from_value(recorder_answer(CommandName::getAudioDevices))
                           .value_or(AudioDevices{});
  ASSERT_EQ(copy.audio_devices.input_devices.size(), 1u);
  const std::optional<tarn::Rect> screen = journey.box("history");
  ASSERT_TRUE(screen);
  EXPECT_TRUE(
      window_shows(journey, "the recorder's state in the status line", journey_region(*bar)));
  EXPECT_TRUE(window_shows(journey, "History without the notice", journey_region(*screen)));

  ASSERT_TRUE(journey.click("open-settings"));
  copy.go_to_screen(Screen::Settings);
  ASSERT_TRUE(journey.click("Audio"));
  journey.rest_pointer();
  copy.settings_tab = SettingsTab::Audio;
  const std::optional<tarn::Rect> mic = journey.box("mic-device-trigger");
  ASSERT_TRUE(mic);
  EXPECT_TRUE(window_shows(journey, "the recorder's microphone", journey_region(*mic)));
  ASSERT_TRUE(journey.click("Advanced"));
  journey.rest_pointer();
  copy.settings_tab = SettingsTab::Advanced;
  for (const char* row : {"audio-devices", "daemon-connection", "daemon-status"}) {
    SCOPED_TRACE(row);
    const std::optional<tarn::Rect> shown = journey.box(row);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(window_shows(journey, "the recorder's figures", journey_region(*shown)));
  }
}

}  // namespace
}  // namespace morvex::app_testing
