/*
 * Keeps the state of the recording in progress and turns its times into text. A recording opens
 * with begin, which empties the polled fields and stamps the start, and ends with clear, which
 * empties them again and drops the stamp. Elapsed time is worked out from a start and a current
 * time, and an open timeline's start wins over the stamp. The reply to a stop request comes
 * through apply_stop_reply, which finishes the file first and then clears the state, reloads the
 * history and leaves the Recording screen.
 */
#include "src/app/live_recording.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "src/app/app_state.h"
#include "src/history.h"
#include "src/palette.h"

namespace morvex {

// Rounding down to the second keeps the remainder between 0 and 999,999,999 nanoseconds, which the
// borrow in elapsed_since relies on.
UtcDateTime utc_now() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::floor<std::chrono::seconds>(since_epoch);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - secs);
  return UtcDateTime{secs.count(), static_cast<std::uint32_t>(nanos.count())};
}

std::optional<UtcDateTime> recording_start(const LiveRecording& live) {
  if (live.timeline) return live.timeline->start_time;
  return live.started_at;
}

std::uint64_t elapsed_since(const std::optional<UtcDateTime>& start, UtcDateTime now) {
  if (!start) return 0;
  // Whole seconds of now − start, truncated; a start ahead counts as 0.
  std::int64_t secs = now.secs - start->secs;
  // Borrows a second when the nanoseconds of now are the smaller: from 10 s + 900,000,000 ns to 12
  // s + 100,000,000 ns gives 2 - 1 = 1 whole second.
  if (now.nanos < start->nanos) --secs;
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

// Dropping the receiver keeps the answer of a poll still under way from landing in the next
// recording.
void LiveRecording::reset_live_fields() {
  live.reset();
  timeline.reset();
  poll_rx.reset();
  video.reset();
  last_poll = 0.0;
  elapsed_secs = 0;
}

void LiveRecording::begin() {
  reset_live_fields();
  started_at = utc_now();
  stop_dialog_open = false;
  delete_on_stop = false;
}

void LiveRecording::clear() {
  reset_live_fields();
  started_at.reset();
  stop_dialog_open = false;
}

void AppState::apply_stop_reply(const json::Value& data) {
  // Copied out first, because the flag is lowered two lines on while the choice is still needed
  // for the file and the notice.
  bool delete_recording = live_recording.delete_on_stop;
  live_recording.stop_dialog_open = false;
  live_recording.delete_on_stop = false;
  const json::Value* path = json::member(data, "path");
  if (path != nullptr && path->is_string()) {
    std::optional<OpenTimeline> open = find_open_timeline(status.current_game_id);
    std::optional<std::filesystem::path> open_path;
    if (open) open_path = open->path;
    base::Result<void> finished =
        finish_stopped_recording(open_path, std::filesystem::path(path->get<std::string>()),
                                 delete_recording, recording_folders());
    if (!finished) {
      show_error(std::move(finished.error()));
    } else {
      show_notice(delete_recording ? "Recording deleted" : "Recording stopped");
    }
  } else {
    show_notice("Recording stopped");
  }
  live_recording.clear();
  // clear leaves this flag as it is, so it is lowered here by hand.
  live_recording.delete_on_stop = false;
  reload_history();
  if (screen == Screen::Recording) go_to_screen(Screen::History);
}

std::string clock_text(double seconds) {
  double whole = std::isnan(seconds) || seconds < 0.0 ? 0.0 : std::floor(seconds);
  // The cap stays below 2^64, about 1.845e19, since converting a larger double would be undefined.
  // 125.7 becomes 125 and prints as "2:05".
  auto total = static_cast<std::uint64_t>(std::min(whole, 1.8e19));
  return fmt::format("{}:{:02}", total / 60, total % 60);
}

tarn::El live_clock_view(const AppPalette& palette, std::string_view label, double seconds) {
  return tarn::El{}
      .key("clock-" + std::string(label))
      .column()
      .gap(0.0f, 0.0f)
      .child(tarn::el::text_owned(clock_text(seconds))
                 .key("value")
                 .text_style(tarn::el::TextStyle{0, 20.0f, 500.0f})
                 .color(palette[Swatch::text]))
      .child(tarn::el::text(label)
                 .key("label")
                 .text_style(tarn::el::TextStyle{0, 10.5f, 400.0f})
                 .color(palette[Swatch::text_muted]));
}

}  // namespace morvex
