/*
 * Builds the Recording screen and holds the actions its buttons run. While
 * state.status.is_recording is set, recording_view shows the stop buttons, the live score panel,
 * and the two team cards beside a card of facts; otherwise it shows an idle message. The building
 * functions only read the state, and the actions at the end are what changes it or sends the
 * daemon a command. "Stop and delete" goes through a dialog: one action opens it, and its answers
 * either close it or mark the recording for deletion and send the stop.
 */
#include "src/screens/recording_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/daemon_dirs.h"
#include "src/format.h"
#include "src/game_summary.h"
#include "src/palette.h"
#include "src/screens/history_card.h"
#include "src/screens/state_badges.h"
#include "src/ui/buttons.h"
#include "src/ui/modal.h"
#include "src/ui/panels.h"
#include "src/ui/scroll_bar.h"
#include "src/ui/styled_text.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

// Shown for a value that is not known, so that a row keeps its place instead of vanishing.
constexpr std::string_view kNone = "—";

// A text that gives way before its neighbours when the row is narrow.
El giving_way(El e) {
  return std::move(e).flex_shrink(1.0f).min_width(Dimension::points(0.0f)).clear_text_options();
}

// Names the encoder held by the preset's variant. std::visit needs an answer for each alternative,
// so a newly added encoder stops the build here until it gets a label. The views point at string
// literals and stay valid after the call.
std::string_view encoder_label(const EncoderPreset& preset) {
  struct Label {
    std::string_view operator()(const EncoderPreset::Nvenc&) const { return "NVIDIA NVENC"; }
    std::string_view operator()(const EncoderPreset::Amf&) const { return "AMD AMF"; }
    std::string_view operator()(const EncoderPreset::X264&) const { return "x264 (Software)"; }
  };
  return std::visit(Label{}, preset.variant);
}

// The queue label, after the player's name when the timeline gives one.
std::string player_and_queue(const Timeline& timeline) {
  std::string queue = timeline_queue_label(timeline);
  if (std::optional<std::string> player = timeline_riot_id(timeline))
    return *player + " · " + queue;
  return queue;
}

// Three stages: idle, recording without a timeline yet, and recording with one. The idle test
// comes first, so a timeline left from an earlier recording cannot show.
std::string subtitle(const AppState& state) {
  if (!state.status.is_recording) return "Nothing is being recorded";
  const std::optional<Timeline>& timeline = state.live_recording.timeline;
  if (!timeline) return "Waiting for the game";
  return player_and_queue(*timeline);
}

// The video is a pair of path and size, and only the last part of the path is returned. A name
// that is empty or not valid UTF-8 counts as none, which keeps broken bytes out of the text
// drawing.
std::optional<std::string> file_name(const AppState& state) {
  if (!state.live_recording.video) return std::nullopt;
  std::string name = state.live_recording.video->first.filename().string();
  if (name.empty() || !base::is_valid_utf8(name)) return std::nullopt;
  return name;
}

// The facts card, in the order its rows appear. The rows are present whatever is known, and a
// value still missing shows as a dash or a phrase, so the card does not change height as the
// recording gets under way.
std::vector<El> detail_rows(const AppState& state, const AppPalette& palette) {
  const LiveRecording& live = state.live_recording;
  std::optional<UtcDateTime> start = recording_start(live);
  std::optional<std::string> file = file_name(state);
  // A null pointer stands for settings not loaded yet; recording_audio_text takes the same
  // convention.
  const Settings* settings = state.settings ? &*state.settings : nullptr;
  std::string quality(kNone);
  std::string encoder(kNone);
  if (settings) {
    quality = fmt::format("{} · {} fps", quality_label(settings->video.quality),
                          settings->video.frame_rate);
    encoder = encoder_label(settings->video.encoder_preset);
  }
  std::vector<El> rows;
  rows.push_back(recording_details(palette, "recorded", "Recorded",
                                   clock_text(static_cast<double>(live.elapsed_secs))));
  rows.push_back(
      recording_details(palette, "started", "Started",
                        start ? format_relative_date(utc_time(*start)) : std::string(kNone)));
  // value_or copies the name here, so file is still intact for the size row below.
  rows.push_back(recording_details(palette, "file", "File", file.value_or("not written yet")));
  // Reading live.video without a test of its own is sound because file has a value only when
  // file_name found a video. The size is thus shown only beside a name.
  rows.push_back(recording_details(palette, "size", "On disk",
                                   file ? format_size(live.video->second) : std::string(kNone)));
  rows.push_back(recording_details(palette, "quality", "Quality", std::move(quality)));
  rows.push_back(recording_details(palette, "encoder", "Encoder", std::move(encoder)));
  rows.push_back(recording_details(palette, "audio", "Audio", recording_audio_text(settings)));
  rows.push_back(recording_details(palette, "folder", "Folder", recording_folder_text(state)));
  return rows;
}

// The red dot and the two buttons exist only while recording. The actions box is added even when
// empty, so the row has the same two children in both states and the title stays on the left.
El head(const AppState& state, const AppPalette& palette) {
  bool recording = state.status.is_recording;
  El title_line = El{}.key("title-line")
                      .gap(8.0f, 8.0f)
                      .align_items(CrossAlign::Center)
                      .child(text("Recording", 20.0f, 600.0f, palette[Swatch::text]).key("title"));
  if (recording) title_line = std::move(title_line).child(status_dot(palette[Swatch::danger]));
  El actions = El{}.key("actions").gap(8.0f, 8.0f).align_items(CrossAlign::Center);
  if (recording) {
    actions =
        std::move(actions)
            .child(button(palette, "stop-recording", "Stop recording", true, stop_recording))
            .child(danger_button(palette, "stop-delete", "Stop and delete", open_stop_delete));
  }
  return El{}
      .key("head")
      .width(Dimension::percent(1.0f))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::SpaceBetween)
      .child(El{}.key("title-block")
                 .column()
                 .gap(2.0f, 2.0f)
                 .child(std::move(title_line))
                 .child(owned_text(subtitle(state), 11.5f, 400.0f, palette[Swatch::text_muted])
                            .key("subtitle")))
      .child(std::move(actions));
}

// The teams take the width that remains beside the facts card. That card asks for 320 points and
// may give way down to 260, while the teams' zero minimum lets them shrink further.
El halves(const AppState& state, const AppPalette& palette) {
  El teams = El{}.key("teams")
                 .column()
                 .flex(1.0f)
                 .min_width(Dimension::points(0.0f))
                 .gap(12.0f, 12.0f)
                 .child(live_players_panel(state, palette, true))
                 .child(live_players_panel(state, palette, false));
  El side = El{}.key("side")
                .column()
                .width(Dimension::points(320.0f))
                .min_width(Dimension::points(260.0f))
                .child(card(palette, "This recording", std::nullopt, detail_rows(state, palette)));
  return El{}
      .key("halves")
      .width(Dimension::percent(1.0f))
      .gap(12.0f, 12.0f)
      .child(std::move(teams))
      .child(std::move(side));
}

El idle_block(const AppPalette& palette) {
  return El{}
      .key("idle")
      .column()
      .width(Dimension::percent(1.0f))
      .padding_top(96.0f)
      .padding_bottom(96.0f)
      .gap(6.0f, 6.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .child(
          text("Nothing is being recorded", 15.0f, 600.0f, palette[Swatch::text]).key("idle-title"))
      .child(text("The recorder starts on its own when a game begins.", 12.0f, 400.0f,
                  palette[Swatch::text_muted])
                 .key("idle-detail"));
}

}  // namespace

// Keeps three silent cases apart: a dash when the settings are unknown, "No sound" when audio is
// off, and "Nothing" when audio is on but no source is chosen. With the game and the microphone
// on, the result is "Game, Microphone", and enabled apps follow by name.
std::string recording_audio_text(const Settings* settings) {
  if (!settings) return std::string(kNone);
  const AudioSettings& audio = settings->audio;
  if (!audio.enabled) return "No sound";
  std::vector<std::string> heard;
  if (audio.capture_game) heard.emplace_back("Game");
  if (audio.capture_mic) heard.emplace_back("Microphone");
  for (const AudioSource& app : audio.capture_apps)
    if (app.enabled) heard.push_back(app.name);
  if (heard.empty()) return "Nothing";
  return fmt::format("{}", fmt::join(heard, ", "));
}

// Missing settings and an empty output path both lead to the default folder, so the row is not
// left blank for want of a setting.
std::string recording_folder_text(const AppState& state) {
  std::string folder = state.settings ? state.settings->output.path : std::string();
  if (folder.empty()) return recordings_dir().string();
  return folder;
}

// 12.2 becomes "13s", and 0.3 becomes "1s", so "0s" appears only when no time is left.
std::string respawn_text(double seconds) {
  double whole = std::ceil(seconds);
  // The comparison is written negated so that NaN, which compares false with everything, also
  // becomes 0. Together with the cap of 1e9 below, this keeps the cast to an integer within range;
  // casting NaN, a negative or a huge double would be undefined.
  if (!(whole > 0.0)) whole = 0.0;
  return fmt::format("{}s", static_cast<std::uint64_t>(std::min(whole, 1e9)));
}

El recording_details(const AppPalette& palette, std::string_view id, std::string_view label,
                     std::string value) {
  // Must be built before value is moved into the row below, or the name would lose its second
  // half. The row carries this whole text as its label, and the two visible texts are marked
  // decorative so that they do not repeat it.
  std::string name = fmt::format("{}: {}", label, value);
  return El{}
      .key("detail-" + std::string(id))
      .width(Dimension::percent(1.0f))
      .height(Dimension::points(30.0f))
      .padding_left(8.0f)
      .padding_right(8.0f)
      .gap(8.0f, 8.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::SpaceBetween)
      .label(name)
      .child(text(label, 11.5f, 400.0f, palette[Swatch::text_muted]).key("label").decorative())
      .child(giving_way(owned_text(std::move(value), 11.5f, 500.0f, palette[Swatch::text]))
                 .key("value")
                 .decorative());
}

// The padding sits on the inner page, not on the scrolling element, so it scrolls along with the
// content. The score panel and the halves are built only while recording, so they need not handle
// an idle state.
El recording_view(const AppState& state, const AppPalette& palette) {
  El page = El{}.key("recording")
                .column()
                .width(Dimension::percent(1.0f))
                .padding(24.0f)
                .gap(12.0f, 12.0f)
                .child(head(state, palette));
  if (state.status.is_recording) {
    page = std::move(page).child(live_score_panel(state, palette)).child(halves(state, palette));
  } else {
    page = std::move(page).child(idle_block(palette));
  }
  // Fills the window's height and may be shorter than the page inside, which is what makes it
  // scroll. Its scroll bar state is slot 4 of the shared array; the history list uses slot 0, and
  // two screens on one slot would share their position.
  El content = El{}.column()
                   .width(Dimension::percent(1.0f))
                   .flex(1.0f)
                   .min_height(Dimension::points(0.0f))
                   .scroll_vertical()
                   .clip()
                   .child(std::move(page));
  return scroller(state.scroll_bars[4], "recording-scroller", std::move(content));
}

// Cancelling through the dialog itself or through No runs the same action, which only clears the
// open flag and lets the recording run on.
void stop_delete_dialog(const AppState&, const AppPalette& palette,
                        std::vector<tarn::El>& overlays) {
  std::vector<El> buttons;
  buttons.push_back(button(palette, "stop-delete-no", "No", false, cancel_stop_delete));
  buttons.push_back(
      danger_button(palette, "stop-delete-yes", "Stop and delete", confirm_stop_delete));
  El panel =
      dialog(palette, "stop-delete-dialog", "Stop and delete this recording", 380.0f,
             cancel_stop_delete)
          .child(text("Stop recording and delete it?", 15.0f, 600.0f, palette[Swatch::text])
                     .key("stop-delete-question"))
          .child(text("The video and its timeline are removed from disk. Nothing of this game "
                      "is kept.",
                      12.0f, 400.0f, palette[Swatch::text_muted])
                     .key("stop-delete-note"))
          .child(dialog_actions("stop-delete-actions", std::move(buttons)));
  push_modal(palette, "stop-delete", std::move(panel), overlays);
}

// Only sends the command. No flag is changed here, so the screen goes on showing the recording
// until state.status says otherwise.
void stop_recording(AppState& state) {
  state.daemon.send(DaemonOp::StopRecording, CommandName::stopRecording);
}

void open_stop_delete(AppState& state) {
  state.live_recording.stop_dialog_open = true;
}

void cancel_stop_delete(AppState& state) {
  state.live_recording.stop_dialog_open = false;
}

// Nothing is deleted at this point: the stop is sent, and delete_on_stop stays behind as the mark
// that this recording is not to be kept. The mark is set before the command goes out, so it is in
// place however soon the stop is reported.
void confirm_stop_delete(AppState& state) {
  LiveRecording& live = state.live_recording;
  live.stop_dialog_open = false;
  live.delete_on_stop = true;
  stop_recording(state);
}

}  // namespace morvex
