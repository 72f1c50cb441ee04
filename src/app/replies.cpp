/*
 * Applies the recorder's replies to the application state. apply_daemon_reply splits them into
 * failures and successes, and both sides then choose by the operation that was asked. Status
 * replies carry the most: they mark the connection as up, ask again for data missed while the
 * recorder was away, and start or end the recording view when the recording flag flips. Several
 * successes send a follow-up request for the settings, so that the state ends up with the
 * recorder's own values.
 */
#include <fmt/format.h>

#include <utility>

#include "src/app/update.h"
#include "src/os.h"
#include "tarn/states/handler_cx.h"

namespace morvex {
namespace {

constexpr std::chrono::milliseconds kAfterRecordingEnded{1500};

void apply_failure(AppState& state, DaemonOp op, std::string error) {
  switch (op) {
    case DaemonOp::Connect:
      state.connected = false;
      // Remembered until a status parses again, which then triggers the requests in
      // recorder_arrived.
      state.recorder_away = true;
      state.show_error(std::move(error));
      break;
    case DaemonOp::UpdateSettings:
      // Only the saving mark is lowered: the form keeps its edits and can be saved again.
      state.settings_form.saving = false;
      state.show_error("Settings were not saved: " + error);
      break;
    case DaemonOp::ResetSettings:
      state.show_error("Settings were not reset: " + error);
      break;
    case DaemonOp::GetStatus:
      state.recorder_away = true;
      // The drop is announced and the history reloaded once. Further failures find `connected`
      // already false and show just their error.
      if (state.connected) {
        state.connected = false;
        state.show_error("Lost the record-daemon: " + error);
        state.reload_history();
      } else {
        state.show_error(std::move(error));
      }
      break;
    case DaemonOp::StartRecording:
      state.show_error("Cannot start recording: " + error);
      break;
    case DaemonOp::StopRecording:
      // No stop took place, so the wish to delete must not carry over to a later stop of this
      // recording.
      state.live_recording.delete_on_stop = false;
      state.show_error("Cannot stop recording: " + error);
      break;
    default:
      state.show_error(std::move(error));
      break;
  }
}

void apply_settings_reply(AppState& state, base::Result<Settings> settings) {
  if (!settings) {
    state.show_error(std::move(settings.error()));
    return;
  }
  // The form copies from the settings before the next line moves them away.
  state.settings_form.load(*settings);
  state.settings = std::move(*settings);
  state.check_encoder_available();
}

// The form's values count as saved at once, so the screen need not wait; the request at the end
// then brings the recorder's own version, which goes through apply_settings_reply.
void apply_settings_saved(AppState& state) {
  state.settings = state.settings_form.to_settings();
  state.settings_form.saving = false;
  state.settings_form.loaded = true;
  state.settings_form.dirty = false;
  state.settings_form.encoder_fallback = false;
  state.show_notice("Settings saved");
  state.daemon.send(DaemonOp::GetSettings, CommandName::getSettings);
}

// Called only when the recording flag has changed, so the notification, the tray change and the
// reset of the live state happen once per start or stop.
void run_recording_transition(AppState& state, bool recording, bool first_status,
                              tarn::HandlerCx& cx) {
  if (state.tray) {
    state.tray->set_menu(tray_menu(recording));
    tarn::TrayIconImage image = tray_icon_image(recording);
    // Four bytes per pixel: a 32 by 32 icon needs 4096. An image of another size is left out and
    // the tray keeps its current icon.
    if (image.rgba.size() == std::size_t{image.width} * image.height * 4)
      state.tray->set_icon(std::move(image));
  }
  if (!recording) {
    notify_unless_foreground("recording-stopped", "Recording stopped",
                             "Your clip is in Match history.");
    state.reload_history();
    cx.timers.push_back(kAfterRecordingEnded);
    if (state.screen == Screen::Recording) state.go_to_screen(Screen::History);
    state.live_recording.clear();
    return;
  }
  notify_unless_foreground("recording-started", "Recording started",
                           "Morvex is recording this game.");
  state.live_recording.begin();
  // If the very first status already reports a recording, there is no earlier screen worth
  // returning to, and the way back leads to History. Later on the current screen is pushed, so
  // going back returns to it.
  if (first_status) {
    state.go_to_screen(Screen::Recording);
  } else {
    state.open_screen(Screen::Recording);
  }
}

// The recorder answers after it was away: the failure it left in the
// notice line is over, and what the start-up's requests did not get is
// asked again.
void recorder_arrived(AppState& state) {
  // Ordinary notices stay; only an error is taken down.
  if (state.notice && state.notice->is_error) state.notice.reset();
  state.daemon.send(DaemonOp::GetEncoders, CommandName::getEncoders);
  state.daemon.send(DaemonOp::GetAudioDevices, CommandName::getAudioDevices);
}

void apply_status_reply(AppState& state, const json::Value& data, tarn::HandlerCx& cx) {
  base::Result<Status> status = Status::from_value(data);
  if (!status) {
    state.connected = false;
    state.show_error("Status did not parse: " + status.error());
    return;
  }
  // Both values describe the old status and must be read before it is overwritten. An empty status
  // text means that none has arrived yet.
  bool first_status = state.status.status.empty();
  bool was_recording = state.status.is_recording;
  state.status = std::move(*status);
  state.connected = true;
  if (first_status || state.recorder_away)
    state.daemon.send(DaemonOp::GetSettings, CommandName::getSettings);
  // Reads and lowers the flag in one step, so the catch-up requests go out once per absence.
  if (std::exchange(state.recorder_away, false)) recorder_arrived(state);
  if (state.status.is_recording != was_recording)
    run_recording_transition(state, state.status.is_recording, first_status, cx);
}

// Needs a reply whose result holds a value, as the first line reads it unchecked;
// apply_daemon_reply ensures that.
void apply_success(AppState& state, DaemonReply& reply, tarn::HandlerCx& cx) {
  const json::Value& data = *reply.result;
  switch (reply.op) {
    case DaemonOp::Connect:
    case DaemonOp::Shutdown:
      break;
    case DaemonOp::GetSettings:
    case DaemonOp::ResetSettings:
      // Settings that came already parsed with the reply are used as they are; otherwise they are
      // parsed from the raw data.
      apply_settings_reply(state, reply.settings
                                      ? base::Result<Settings>(std::move(*reply.settings))
                                      : parse_settings_reply(data));
      break;
    case DaemonOp::UpdateSettings:
      apply_settings_saved(state);
      break;
    case DaemonOp::GetStatus:
      apply_status_reply(state, data, cx);
      break;
    case DaemonOp::GetEncoders:
      // A list that does not parse leaves the previous encoders in place and shows no error. The
      // audio devices below are handled alike.
      if (base::Result<Encoders> encoders = Encoders::from_value(data)) {
        state.encoders = std::move(*encoders);
        state.check_encoder_available();
      }
      break;
    case DaemonOp::GetAudioDevices:
      if (base::Result<AudioDevices> devices = AudioDevices::from_value(data))
        state.audio_devices = std::move(*devices);
      break;
    case DaemonOp::AddAudioSource:
    case DaemonOp::RemoveAudioSource:
    case DaemonOp::UpdateAudioSource:
      // The source list is not edited here; the settings are fetched again and bring the changed
      // list with them.
      state.daemon.send(DaemonOp::GetSettings, CommandName::getSettings);
      break;
    case DaemonOp::StartRecording:
      state.show_notice("Recording started");
      break;
    case DaemonOp::StopRecording:
      state.apply_stop_reply(data);
      break;
    case DaemonOp::ReadLog:
      // A reply that is not text empties the log rather than keeping an older one.
      state.daemon_log = data.is_string() ? data.get<std::string>() : std::string();
      break;
  }
}

}  // namespace

void apply_daemon_reply(AppState& state, DaemonReply reply, tarn::HandlerCx& cx) {
  if (reply.result) {
    apply_success(state, reply, cx);
  } else {
    apply_failure(state, reply.op, std::move(reply.result.error()));
  }
}

}  // namespace morvex
