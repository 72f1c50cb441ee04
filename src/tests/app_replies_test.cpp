/*
 * Checks how replies from the record-daemon change the app's state, at two levels. The first tests
 * build a reply by hand and hand it to apply_daemon_reply on an offline state, so nothing runs in
 * the background. The later ones spawn a daemon client against a fake recorder in the test's home
 * folder and run app_update until the replies have been taken in. Those depend on order: the
 * recorder's answers are set before the update that needs them, and a clock owned by the test is
 * stepped to make the next status poll due.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "src/tests/app_fixture.h"
#include "testing/fake_recorder.h"
#include "testing/fake_watcher.h"
#include "testing/private_bus.h"

namespace morvex {
namespace {

using app_testing::AppTest;

class RepliesTest : public AppTest {
 protected:
  // Runs one reply through the same function as the app, with a throwaway cx: whatever the handler
  // asks of it, such as a timer, is dropped, so these tests see changes to the state and nothing
  // else.
  static void apply(AppState& state, DaemonOp op, base::Result<json::Value> result) {
    tarn::HandlerCx cx;
    apply_daemon_reply(state, DaemonReply{std::move(result), op}, cx);
  }
};

// Applies the same error "E" for each operation and compares the whole notice, so a row pins both
// the wording and whether a prefix is added.
TEST_F(RepliesTest, FailuresNameWhatFailed) {
  struct Case {
    DaemonOp op;
    // Matters for GetStatus: with a connection to lose, the notice says it was lost; without one,
    // the bare error is shown.
    bool connected_before;
    std::string notice;
  };
  const Case cases[] = {
      {DaemonOp::Connect, true, "E"},
      {DaemonOp::GetSettings, true, "E"},
      {DaemonOp::UpdateSettings, true, "Settings were not saved: E"},
      {DaemonOp::ResetSettings, true, "Settings were not reset: E"},
      {DaemonOp::GetStatus, true, "Lost the record-daemon: E"},
      {DaemonOp::GetStatus, false, "E"},
      {DaemonOp::GetEncoders, true, "E"},
      {DaemonOp::GetAudioDevices, true, "E"},
      {DaemonOp::AddAudioSource, true, "E"},
      {DaemonOp::RemoveAudioSource, true, "E"},
      {DaemonOp::UpdateAudioSource, true, "E"},
      {DaemonOp::StartRecording, true, "Cannot start recording: E"},
      {DaemonOp::StopRecording, true, "Cannot stop recording: E"},
      {DaemonOp::Shutdown, true, "E"},
      {DaemonOp::ReadLog, true, "E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    AppState state = offline();
    // The three flags start as true so that a reply which clears one can be told from a reply
    // which leaves it alone.
    state.connected = c.connected_before;
    state.settings_form.saving = true;
    state.live_recording.delete_on_stop = true;
    apply(state, c.op, base::err("E"));
    EXPECT_EQ(state.notice, (Notice{c.notice, true}));
    // A failed Connect or GetStatus ends the connection. An error from another operation comes
    // from a recorder that did answer, so the connection stays.
    bool disconnects = c.op == DaemonOp::Connect || c.op == DaemonOp::GetStatus;
    EXPECT_EQ(state.connected, c.connected_before && !disconnects);
    // Only the failed save ends the saving state; an unrelated failure arriving meanwhile must not
    // make the form look finished.
    EXPECT_EQ(state.settings_form.saving, c.op != DaemonOp::UpdateSettings);
    // A stop that failed must forget the wish to delete, or a later, ordinary stop would delete
    // its recording.
    EXPECT_EQ(state.live_recording.delete_on_stop, c.op != DaemonOp::StopRecording);
    // Only losing a good status reloads the history.
    EXPECT_EQ(state.history_rx.has_value(), c.op == DaemonOp::GetStatus && c.connected_before);
  }
}

TEST_F(RepliesTest, AHugeRecorderErrorIsCutAndEscapedAndPrintedOnce) {
  // 8 MB that start with a bidi override and a terminal control.
  std::string error = "Cannot start recording: ";
  // The four two-byte characters at the end lie far beyond both cuts, so the expected texts below
  // contain none of them.
  std::string huge = "\u202e\x1b[2J" + std::string(8 << 20, 'x');
  for (std::size_t i = 0; i < 4; ++i)
    huge += "\u00e9";
  AppState state = offline();
  ::testing::internal::CaptureStderr();
  apply(state, DaemonOp::StartRecording, base::err(huge));
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(state.notice);
  EXPECT_TRUE(state.notice->is_error);
  // The line shows the override and the control as escapes, never acting.
  const std::string escaped_start = error + "\\u202e\\x1b[2J";
  // The notice is bounded after escaping: 24 characters of prefix and 13 of escapes leave 962 x's
  // to reach 999, and the ellipsis is the 1000th.
  EXPECT_EQ(state.notice->text,
            escaped_start + std::string(999 - escaped_start.size(), 'x') + "\u2026");
  // The printed text is bounded before escaping: the override, the control and "[2J" count as 5
  // characters, not 13. So 24 + 5 + 7970 x's make 7999, the ellipsis makes 8000, and the newline
  // comes on top.
  EXPECT_EQ(printed, escaped_start + std::string(8000 - 1 - error.size() - 5, 'x') + "\u2026\n");

  // The same failure again, as a recorder polled every second gives it:
  // a count, not the text.
  for (const char* count : {"2", "3"}) {
    ::testing::internal::CaptureStderr();
    // The count includes the first print, so the first repeat reports 2.
    apply(state, DaemonOp::StartRecording, base::err(huge));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              fmt::format("the text above again ({} times)\n", count));
  }
  // Another long text is printed again.
  ::testing::internal::CaptureStderr();
  apply(state, DaemonOp::StartRecording, base::err(std::string(5000, 'z')));
  // 24 bytes of prefix, 5000 z's and a newline: too long for the notice, but within the print
  // bound, so it is printed uncut.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().size(), error.size() + 5000 + 1);

  // A text within the bound is shown whole and printed nowhere; a bidi mark
  // in it is escaped on the line too.
  ::testing::internal::CaptureStderr();
  // 24 + 6 + 900 gives 930 characters once the mark is escaped, which stays below the notice's
  // bound of 1000.
  apply(state, DaemonOp::StartRecording, base::err("\u200f" + std::string(900, 'y')));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(state.notice->text, error + "\\u200f" + std::string(900, 'y'));
}

// Includes replies of the wrong shape. Bad settings give an error notice, while bad encoders,
// devices or log text leave empty values and say nothing.
TEST_F(RepliesTest, Successes) {
  json::Value settings = Settings::defaults().to_value().value();
  // The additional brace level makes "available" an array with one object in it, not the object
  // itself.
  json::Value encoders = {
      {"available", {{{"id", "x264"}, {"is_hardware", false}, {"available", true}}}},
      {"current", "x264"}};
  json::Value devices = {
      {"input_devices", json::Value::array()},
      {"output_devices", {{{"id", "o"}, {"name", "Out"}, {"is_default", true}}}}};
  struct Case {
    DaemonOp op;
    json::Value data;
    // Empty means that the reply must leave no notice at all.
    std::optional<Notice> notice;
  };
  const Case cases[] = {
      {DaemonOp::Connect, nullptr, std::nullopt},
      {DaemonOp::GetSettings, {{"settings", settings}}, std::nullopt},
      {DaemonOp::GetSettings, 3, Notice{"the daemon's reply carries no settings", true}},
      {DaemonOp::ResetSettings, settings, std::nullopt},
      {DaemonOp::UpdateSettings, nullptr, Notice{"Settings saved", false}},
      {DaemonOp::GetStatus, {{"status", "idle"}}, std::nullopt},
      {DaemonOp::GetEncoders, encoders, std::nullopt},
      {DaemonOp::GetEncoders, "junk", std::nullopt},
      {DaemonOp::GetAudioDevices, devices, std::nullopt},
      {DaemonOp::GetAudioDevices, 1, std::nullopt},
      {DaemonOp::AddAudioSource, nullptr, std::nullopt},
      {DaemonOp::RemoveAudioSource, nullptr, std::nullopt},
      {DaemonOp::UpdateAudioSource, nullptr, std::nullopt},
      {DaemonOp::StartRecording, nullptr, Notice{"Recording started", false}},
      {DaemonOp::StopRecording, nullptr, Notice{"Recording stopped", false}},
      {DaemonOp::Shutdown, nullptr, std::nullopt},
      {DaemonOp::ReadLog, "log text", std::nullopt},
      {DaemonOp::ReadLog, 12, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    SCOPED_TRACE(c.data.dump());
    AppState state = offline();
    // Starts with old text, so that a log reply which is not a string is seen to clear it rather
    // than leave it standing.
    state.daemon_log = "old";
    apply(state, c.op, c.data);
    EXPECT_EQ(state.notice, c.notice);
    if (c.op == DaemonOp::GetSettings || c.op == DaemonOp::ResetSettings) {
      // In these rows the only notice is the one for unusable settings, so having settings and
      // having a notice exclude each other.
      EXPECT_EQ(state.settings.has_value(), !c.notice);
    }
    if (c.op == DaemonOp::UpdateSettings) {
      EXPECT_TRUE(state.settings_form.loaded);
      EXPECT_FALSE(state.settings_form.dirty);
    }
    if (c.op == DaemonOp::GetStatus) {
      EXPECT_TRUE(state.connected);
    }
    if (c.op == DaemonOp::GetEncoders) {
      EXPECT_EQ(state.encoders.current, c.data.is_object() ? "x264" : "");
    }
    if (c.op == DaemonOp::GetAudioDevices) {
      EXPECT_EQ(state.audio_devices.output_devices.size(), c.data.is_object() ? 1u : 0u);
    }
    if (c.op == DaemonOp::ReadLog) {
      EXPECT_EQ(state.daemon_log, c.data.is_string() ? "log text" : "");
    }
  }
}

TEST_F(RepliesTest, StatusThatDoesNotParseDisconnects) {
  AppState state = offline();
  state.connected = true;
  state.status.status = "idle";
  // A bare string where an object is expected. The request itself succeeded, yet a status that
  // cannot be read counts as a lost connection.
  apply(state, DaemonOp::GetStatus, "idle");
  EXPECT_FALSE(state.connected);
  // The last good status is kept; a failed parse must not leave it half overwritten.
  EXPECT_EQ(state.status.status, "idle");
  ASSERT_TRUE(state.notice);
  EXPECT_TRUE(state.notice->text.starts_with("Status did not parse: "));
}

// The default settings ask for NVENC and the recorder offers only x264, so the form moves to x264
// and a notice tells the user.
TEST_F(RepliesTest, UnavailableEncoderSwitchesTheForm) {
  AppState state = offline();
  // The settings come first, because the switch acts on the preset they put into the form. They
  // are given bare here and under a "settings" key in Successes; both shapes load.
  apply(state, DaemonOp::GetSettings, Settings::defaults().to_value().value());
  apply(state, DaemonOp::GetEncoders,
        json::Value{{"available", {{{"id", "x264"}, {"is_hardware", false}, {"available", true}}}},
                    {"current", "x264"}});
  EXPECT_EQ(state.notice, (Notice{"NVIDIA NVENC, is not on this machine; recording will use x264 "
                                  "(Software)",
                                  false}));
  // Unsaved under a mark of its own: later replies still load.
  EXPECT_FALSE(state.settings_form.dirty);
  EXPECT_TRUE(state.settings_form.encoder_fallback);
  EXPECT_TRUE(std::holds_alternative<EncoderPreset::X264>(
      state.settings_form.settings.video.encoder_preset.variant));
  // The recorder's copy stays until the form is saved.
  EXPECT_TRUE(
      std::holds_alternative<EncoderPreset::Nvenc>(state.settings->video.encoder_preset.variant));
}

TEST_F(RepliesTest, DirtyFormsAreNeverSwitched) {
  AppState state = offline();
  apply(state, DaemonOp::GetSettings, Settings::defaults().to_value().value());
  // Set between the two replies, so the encoder list meets a form with unsaved edits. A switch
  // would show the notice from the test above, so its absence is the check.
  state.settings_form.dirty = true;
  apply(state, DaemonOp::GetEncoders,
        json::Value{{"available", {{{"id", "x264"}, {"is_hardware", false}, {"available", true}}}},
                    {"current", "x264"}});
  EXPECT_FALSE(state.notice);
}

// The recorder link run against the fake recorder.
class RecorderLinkTest : public AppTest {
 protected:
  ::testing::FakeRecorder recorder{home / "rd"};

  AppState connected_state() {
    using namespace std::chrono_literals;
    // The link is given the folder that the fake recorder serves, and the launch folder is created
    // before the client is spawned with it.
    std::filesystem::create_directories(home / "app");
    return AppState(DaemonClient::spawn(
        false, DaemonLink{IpcConfig{home / "rd", 5s, 1ms}, DaemonLaunch{home / "app", 50ms, 1ms}}));
  }

  // Counts what has reached the recorder so far. A request still on its way is not included, so a
  // test must let the link settle before it compares.
  std::size_t count(std::string_view command) const {
    std::size_t n = 0;
    for (const auto& r : recorder.requests())
      n += r.command == command;
    return n;
  }

  void answer_status(bool recording, std::string status = "monitoring") {
    // The values are captured by copy because the handler runs after this function has returned.
    // Calling this again changes the answer for later polls.
    recorder.on("getStatus", [recording, status](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(r, {{"status", status}, {"is_recording", recording}});
    });
  }
};

TEST_F(RecorderLinkTest, TwoRepliesInOneUpdateLaterNoticeWins) {
  recorder.on("startRecording", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(r, nullptr);
  });
  recorder.on("resetSettings", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::failure(r, "nope");
  });
  AppState state = connected_state();
  // Puts the last poll far in the future, so that no status poll falls due and adds a notice of
  // its own.
  state.last_status_poll = 1e9;
  state.daemon.send(DaemonOp::StartRecording, CommandName::startRecording);
  state.daemon.send(DaemonOp::ResetSettings, CommandName::resetSettings);
  // Wait until both replies are likely to wait, then take them.
  for (int i = 0; i < 2500 && recorder.requests().size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The three requests awaited above are the link's own status check and the two sent here. Having
  // been received does not mean having been answered, hence the pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<Notice> seen;
  ASSERT_TRUE(update_until(state, [&] {
    // Records a notice only when it differs from the last one seen, since the same notice stays up
    // over many updates.
    if (state.notice && (seen.empty() || seen.back() != *state.notice))
      seen.push_back(*state.notice);
    return state.notice && state.notice->text == "Settings were not reset: nope";
  }));
  // Both were applied, in arrival order.
  EXPECT_EQ(seen.back(), (Notice{"Settings were not reset: nope", true}));
  // One notice if a single update took both replies, two if they fell into separate updates,
  // "Recording started" then being the first.
  EXPECT_LE(seen.size(), 2u);
}

TEST_F(RecorderLinkTest, LostTheDaemonOnlyOnce) {
  answer_status(false);
  // The first status asks for the settings; their reply shows nothing.
  recorder.on("getSettings", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(r, Settings::defaults().to_value().value());
  });
  AppState state = connected_state();
  double clock = 0.0;
  ASSERT_TRUE(update_until(
      state, [&] { return state.connected; }, clock));
  // The recorder now fails every status request.
  recorder.on("getStatus", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::failure(r, "down");
  });
  std::vector<Notice> notices;
  for (int poll = 0; poll < 3; ++poll) {
    // One second on, the next status poll is due.
    clock += 1.0;
    // Without this the wait would end at once on the notice of the previous poll.
    state.notice.reset();
    ASSERT_TRUE(update_until(
        state, [&] { return state.notice.has_value(); }, clock));
    notices.push_back(*state.notice);
  }
  // The first failure finds a connection and ends it; the next two find none, so they show the
  // plain error.
  EXPECT_EQ(notices[0].text, "Lost the record-daemon: down");
  EXPECT_EQ(notices[1].text, "down");
  EXPECT_EQ(notices[2].text, "down");
  EXPECT_FALSE(state.connected);
}

TEST_F(RecorderLinkTest, PollsAtMostOncePerClockSecond) {
  answer_status(false);
  AppState state = connected_state();
  // Three seconds of 10 ms frames keep one update timer of a second
  // waiting at a time.
  std::size_t timers = 0;
  for (int frame = 0; frame < 300; ++frame) {
    tarn::HandlerCx cx;
    // The time is multiplied, not summed, so rounding errors do not pile up: frames 100 and 200
    // land on 1.0 and 2.0 exactly.
    app_update(state, frame * 0.01, cx);
    for (const auto& timer : cx.timers)
      EXPECT_EQ(timer, std::chrono::seconds(1));
    timers += cx.timers.size();
  }
  EXPECT_EQ(timers, 3u);
  // The frames run much faster than the clock they are given, so the last polls may still be on
  // their way to the recorder.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // At 0.0, 1.0 and 2.0 (the last frame is 2.99), after the worker's own
  // check that the recorder runs.
  EXPECT_EQ(count("getStatus"), 1u + 3u);
}

struct TransitionCase {
  const char* name;
  std::vector<Screen> opened_before;
  // Empty stands for an app that has not yet had a status, so its first one already reports a
  // recording.
  std::optional<std::string> status_before;
  Screen screen_after;
  // Oldest first: the last element is where going back leads.
  std::vector<Screen> stack_after;
};

TEST_F(RecorderLinkTest, RecordingTransitions) {
  const TransitionCase cases[] = {
      {"a recording that began before start",
       {},
       std::nullopt,
       Screen::Recording,
       {Screen::History}},
      {"a recording that begins on the clip screen",
       {Screen::Review, Screen::Clip},
       "monitoring",
       Screen::Recording,
       {Screen::History, Screen::Review, Screen::Clip}},
  };
  ::testing::PrivateBus bus;
  // The bus and the watcher live outside the loop, so they outlast each case's state and the tray
  // it holds.
  bus.export_as(os::bus::BusKind::Session);
  ::testing::FakeWatcher watcher(bus);
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state = connected_state();
    auto tray = tarn::tray_spawn(tarn::TrayIcon("v.morvex", "Morvex", {}), [](tarn::TrayEvent) {});
    ASSERT_TRUE(tray);
    state.tray = std::move(*tray);
    if (c.status_before) {
      state.status.status = *c.status_before;
      state.connected = true;
    }
    // Each opening pushes the screen being left. From History, opening Review and Clip leaves
    // {History, Review}, and the jump to Recording then adds Clip.
    for (Screen s : c.opened_before)
      state.open_screen(s);
    if (std::ranges::count(c.opened_before, Screen::Clip))
      state.clip = ClipScreenState{edit_state_with_text("c"), "c", nullptr};
    // The status text stays "monitoring", so it is the is_recording flag that has to bring about
    // the transition.
    answer_status(true);
    ASSERT_TRUE(update_until(state, [&] { return state.status.is_recording; }));
    EXPECT_EQ(state.screen, c.screen_after);
    EXPECT_EQ(state.back_stack, c.stack_after);
    EXPECT_TRUE(state.live_recording.started_at);
    // The tray must follow the recording too. at() throws if the menu has fewer than four entries,
    // where an index would read past the end.
    EXPECT_EQ(state.tray->menu().at(3).label, "Stop recording");
    EXPECT_EQ(state.tray->icon().width, 32u);
    if (c.status_before) {
      // Going back must find the clip still open: the jump to the recording screen may not discard
      // it.
      state.go_back();
      EXPECT_EQ(state.screen, Screen::Clip);
      EXPECT_TRUE(state.clip);
    }
  }
}

TEST_F(RecorderLinkTest, ARecordingThatEnds) {
  struct Case {
    const char* name;
    Screen showing;
    Screen screen_after;
    std::vector<Screen> stack_after;
  };
  const Case cases[] = {
      {"on the recording screen", Screen::Recording, Screen::History, {}},
      {"on another screen", Screen::Settings, Screen::Settings, {Screen::History}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file written by the previous case, which would otherwise be in the history from
    // the start.
    std::filesystem::remove_all(timelines);
    AppState state = connected_state();
    // A history load that started before the recording ended and ends
    // after it: what it read misses the recording that ends.
    auto [stalled, stalled_rx] = base::channel<HistoryBatch>();
    // The sender is held by the test, so this load neither delivers nor closes and the app regards
    // it as still running.
    state.history_rx = std::move(stalled_rx);
    home.write("data/recordings/timelines/ended.json",
               app_testing::timeline_text("ended", "2026-11-22T20:31:08Z"));
    state.status = Status{"recording", true, std::nullopt, true};
    state.connected = true;
    state.go_to_screen(c.showing);
    state.live_recording.begin();
    // Set as if the user had chosen to delete; the status poll may report the end before the reply
    // to the stop arrives.
    state.live_recording.delete_on_stop = true;
    answer_status(false);
    bool asked_for_later = false;
    for (int i = 0; i < 2500 && state.status.is_recording; ++i) {
      tarn::HandlerCx cx;
      // Two seconds pass per frame, so a poll is due each time, while the real wait is bounded at
      // about 5 seconds.
      app_update(state, i * 2.0, cx);
      // Collected over the whole loop, because cx is new in each frame and the timer may be asked
      // for in just one of them.
      asked_for_later |= std::ranges::count(cx.timers, std::chrono::milliseconds(1500)) > 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The stalled load is released only after this point. Finishing earlier, it would be an
    // ordinary load and would not show that the end of a recording forces another read.
    ASSERT_FALSE(state.status.is_recording);
    // The load ends with what it read before the recording ended.
    ASSERT_TRUE(stalled.send(HistoryBatch{}));
    EXPECT_TRUE(asked_for_later);
    EXPECT_EQ(state.screen, c.screen_after);
    EXPECT_EQ(state.back_stack, c.stack_after);
    EXPECT_FALSE(state.live_recording.started_at);
    // A stop reply arriving later still deletes.
    EXPECT_TRUE(state.live_recording.delete_on_stop);
    // The history is read again, and lists the recording that ended.
    EXPECT_TRUE(update_until(state, [&] {
      // The stalled load delivered an empty batch, so this entry can only come from a read made
      // afterwards.
      return std::ranges::any_of(state.history,
                                 [](const HistoryEntry& e) { return e.recording_id == "ended"; });
    }));
  }
}

// The recorder link before the recorder exists, and after it came.
class LateRecorderTest : public AppTest {
 protected:
  // Empty until the test creates it, so the link first meets a folder that nobody serves. As a
  // fixture member it also outlives the test's state and its client.
  std::optional<::testing::FakeRecorder> recorder;

  AppState connected_state() {
    using namespace std::chrono_literals;
    std::filesystem::create_directories(home / "app");
    return AppState(DaemonClient::spawn(
        false, DaemonLink{IpcConfig{home / "rd", 5s, 1ms}, DaemonLaunch{home / "app", 50ms, 1ms}}));
  }
};

// Started before the recorder: the notice says why, and within the poll
// after the recorder comes the notice clears and what the start-up asked
// for is asked again.
TEST_F(LateRecorderTest, ClearsTheNoticeAndIsAskedAgain) {
  AppState state = connected_state();
  // The start-up's requests, which nobody answers.
  state.daemon.send(DaemonOp::GetSettings, CommandName::getSettings);
  state.daemon.send(DaemonOp::GetStatus, CommandName::getStatus);
  state.daemon.send(DaemonOp::GetEncoders, CommandName::getEncoders);
  state.daemon.send(DaemonOp::GetAudioDevices, CommandName::getAudioDevices);
  double clock = 0.0;
  // The link's own first try answers before the requests do ("record-daemon
  // was not found …"); on a loaded machine an update may take it alone.
  ASSERT_TRUE(update_until(
      state,
      [&] {
        return state.notice && state.notice->is_error &&
               state.notice->text.starts_with("cannot connect to daemon");
      },
      clock))
      << (state.notice ? state.notice->text : "no notice");
  EXPECT_FALSE(state.connected);

  recorder.emplace(home / "rd");
  recorder->on("getStatus", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(r, {{"status", "monitoring"}, {"is_recording", false}});
  });
  recorder->on("getSettings", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(r, Settings::defaults().to_value().value());
  });
  recorder->on("getEncoders", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(
        r, {{"available", {{{"id", "x264"}, {"is_hardware", false}, {"available", true}}}},
            {"current", "x264"}});
  });
  recorder->on("getAudioDevices", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(
        r, {{"input_devices", {{{"id", "mic-1"}, {"name", "Desk mic"}, {"is_default", true}}}},
            {"output_devices", json::Value::array()}});
  });
  // Makes the status poll due. Its success restores the connection and causes the start-up's
  // questions to be asked again; the test sends nothing more itself.
  clock += 1.0;
  ASSERT_TRUE(update_until(
      state, [&] { return state.connected && !state.audio_devices.input_devices.empty(); }, clock))
      << (state.notice ? state.notice->text : "");
  // The streamed text is evaluated only on failure, and failure implies that a notice exists, so
  // an empty optional is not read here.
  EXPECT_FALSE(state.notice && state.notice->is_error) << state.notice->text;
  EXPECT_EQ(state.audio_devices.input_devices[0].name, "Desk mic");
  // The replies may be spread over several updates, so the encoders and the settings are each
  // waited for separately.
  ASSERT_TRUE(update_until(
      state, [&] { return !state.encoders.available.empty(); }, clock));
  ASSERT_TRUE(update_until(
      state, [&] { return state.settings.has_value(); }, clock));
  std::size_t encoders = 0;
  std::size_t devices = 0;
  for (const auto& r : recorder->requests()) {
    encoders += r.command == "getEncoders";
    devices += r.command == "getAudioDevices";
  }
  // Exactly one of each: the requests from before the recorder existed have failed for good. Had
  // they been kept and sent later as well, the counts would be 2.
  EXPECT_EQ(encoders, 1u);
  EXPECT_EQ(devices, 1u);
}

}  // namespace
}  // namespace morvex
