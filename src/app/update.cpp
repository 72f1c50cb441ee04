#include "src/app/update.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include "src/app/demo/demo.h"
#include "src/app/lists.h"
#include "src/os.h"
#include "tarn/states/handler_cx.h"

namespace morvex {
namespace {

constexpr double kStatusPollInterval = 1.0;
constexpr double kProcessScanInterval = 2.0;
constexpr float kPageAhead = 400.0f;
constexpr std::chrono::seconds kNextUpdate{1};
constexpr std::string_view kDownloadPrefix = "Downloading ffmpeg";

std::optional<double> demo_pause_at() {
  std::optional<std::string> text = demo_env(kDemoPauseAtVar);
  if (!text) return std::nullopt;
  double value = 0.0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

void apply_demo_pause(AppState& state) {
  std::optional<double> pause_at = demo_pause_at();
  const auto& player = state.review.player;
  if (pause_at && player && player->is_playing() && player->position() >= *pause_at)
    toggle_review_playback(state.review);
}

void sync_full_screen(AppState& state, tarn::HandlerCx& cx) {
  bool full_screen = state.review.full_screen && state.screen == Screen::Review;
  state.review.full_screen = full_screen;
  if (full_screen == state.full_screen_applied) return;
  state.full_screen_applied = full_screen;
  cx.window_command = true;
}

bool drain_daemon_replies(AppState& state, tarn::HandlerCx& cx) {
  std::vector<DaemonReply> replies = state.daemon.drain_replies();
  for (DaemonReply& reply : replies)
    apply_daemon_reply(state, std::move(reply), cx);
  return !replies.empty();
}

// One message of a worker that sends one: the receiver is dropped after it
// or once the sender has gone.
template <class T>
std::optional<T> take_single(std::optional<base::Receiver<T>>& slot) {
  if (!slot) return std::nullopt;
  base::RecvError why = base::RecvError::Empty;
  std::optional<T> message = slot->try_recv(why);
  if (message || why == base::RecvError::Disconnected) slot.reset();
  return message;
}

// Every waiting message of a worker that sends many; the receiver is
// dropped once the sender has gone.
template <class T>
std::vector<T> take_all(std::optional<base::Receiver<T>>& slot) {
  std::vector<T> messages;
  if (!slot) return messages;
  base::RecvError why = base::RecvError::Empty;
  while (std::optional<T> message = slot->try_recv(why))
    messages.push_back(std::move(*message));
  if (why == base::RecvError::Disconnected) slot.reset();
  return messages;
}

bool take_process_scan(AppState& state) {
  std::optional<ScanResult> result = take_single(state.process_scan_rx);
  if (!result) return false;
  state.running_processes = std::move(*result);
  return true;
}

bool take_history_batch(AppState& state) {
  bool was_running = state.history_rx.has_value();
  std::optional<HistoryBatch> batch = take_single(state.history_rx);
  if (was_running && !state.history_rx) {
    state.history_page_from.reset();
    if (std::exchange(state.history_reload_again, false)) state.reload_history();
  }
  if (!batch) return false;
  // A page that brings no rows leaves the rows in their order: sorting
  // them again would reorder a list the program did not make, such as a
  // developer scene's, under the user's eyes with nothing new to place.
  const bool placed = !batch->rows.empty();
  // A load's rows replace the list, also when it found no timeline: the
  // games whose files went are gone. Only the demo keeps its own games
  // over an empty folder.
  if (batch->files && (!batch->files->empty() || !state.demo)) {
    state.timeline_files = std::move(*batch->files);
    state.history = std::move(batch->rows);
  } else {
    std::ranges::move(batch->rows, std::back_inserter(state.history));
  }
  if (placed) {
    std::ranges::stable_sort(state.history, [](const HistoryEntry& a, const HistoryEntry& b) {
      return a.start_time > b.start_time;
    });
  }
  state.history_requested = batch->requested;
  state.history_loaded = true;
  if (state.demo_review_pending) state.open_sample_review();
  return true;
}

bool take_clip_thumbs(AppState& state) {
  bool matched = false;
  for (ClipThumb& thumb : take_all(state.clip_thumbs_rx)) {
    auto clip = std::ranges::find_if(state.clips,
                                     [&](const ClipEntry& c) { return c.name == thumb.clip_name; });
    if (clip == state.clips.end()) continue;
    clip->thumbnail = std::move(thumb.thumbnail);
    matched = true;
  }
  return matched;
}

bool load_clips_on_first_show(AppState& state) {
  if (state.screen != Screen::Clips || state.clips_loaded) return false;
  state.clips = list_clips();
  state.clips_loaded = true;
  state.start_clip_media_thread();
  return true;
}

// A progress notice replaces only an empty line or an earlier progress
// notice.
bool shows_progress(const AppState& state) {
  return !state.notice || state.notice->text.starts_with(kDownloadPrefix) ||
         state.notice->text == "Unpacking ffmpeg…";
}

void apply_ffmpeg_event(AppState& state, FfmpegFetchEvent& event) {
  if (auto* progress = std::get_if<FfmpegFetchEvent::Progress>(&event.value)) {
    std::uint64_t percent = progress->total == 0 ? 0 : progress->downloaded * 100 / progress->total;
    if (state.ffmpeg_percent == percent) return;
    state.ffmpeg_percent = percent;
    if (!state.notice || state.notice->text.starts_with(kDownloadPrefix))
      state.show_notice("Downloading ffmpeg for clip exports: " + std::to_string(percent) + "%");
  } else if (std::holds_alternative<FfmpegFetchEvent::Unpacking>(event.value)) {
    if (!state.notice || state.notice->text.starts_with(kDownloadPrefix))
      state.show_notice("Unpacking ffmpeg…");
  } else if (std::holds_alternative<FfmpegFetchEvent::Ready>(event.value)) {
    // Unlike the other progress notices, "ready" also replaces the
    // unpacking notice, which would otherwise stay for good.
    if (shows_progress(state)) state.show_notice("ffmpeg is ready: clip export works now");
  } else if (auto* failed = std::get_if<FfmpegFetchEvent::Failed>(&event.value)) {
    state.show_error(std::move(failed->message));
  }
}

bool take_ffmpeg_progress(AppState& state) {
  std::vector<FfmpegFetchEvent> events = take_all(state.ffmpeg_rx);
  for (FfmpegFetchEvent& event : events)
    apply_ffmpeg_event(state, event);
  return !events.empty();
}

bool take_review_result(AppState& state) {
  bool was_loading = state.review_rx.has_value();
  std::optional<std::optional<Timeline>> result = take_single(state.review_rx);
  if (!was_loading || state.review_rx) return false;
  state.review.loading = false;
  if (!result) return true;
  if (!*result) {
    state.review.error = "That recording's timeline could not be read.";
  } else {
    state.apply_review_timeline(std::move(**result));
  }
  return true;
}

void page_history(AppState& state) {
  if (state.screen != Screen::History || !state.history_loaded || state.history_rx ||
      state.history_requested >= state.timeline_files.size())
    return;
  std::optional<float> below = state.scroll_bars[0].content_below();
  if (!below || *below >= kPageAhead) return;
  std::size_t from = state.history_requested;
  std::size_t to = std::min(from + kHistoryPageSize, state.timeline_files.size());
  std::vector<std::filesystem::path> files(state.timeline_files.begin() + from,
                                           state.timeline_files.begin() + to);
  auto [sender, receiver] = base::channel<HistoryBatch>();
  spawn_worker([sender = std::move(sender), files = std::move(files), to]() mutable {
    history_page_main(std::move(sender), std::move(files), to);
  });
  state.history_rx = std::move(receiver);
  state.history_page_from = from;
  state.history_requested = to;
}

void pause_for_hide(AppState& state) {
  if (state.clip && state.clip->player) state.clip->player->command(tarn::PlayerCommand::pause());
  if (state.review.player) state.review.player->command(tarn::PlayerCommand::pause());
  for (ReviewTrack& track : state.review.tracks)
    track.player->command(tarn::PlayerCommand::pause());
}

void apply_tray_event(AppState& state, const tarn::TrayEvent& event, tarn::HandlerCx& cx) {
  const auto* chosen = std::get_if<tarn::TrayEvent::Menu>(&event.value);
  const std::optional<tarn::WindowHandle>& window = remembered_app_handle();
  if (chosen == nullptr || chosen->id == "show") {
    if (window) window->show();
  } else if (chosen->id == "hide") {
    pause_for_hide(state);
    if (window) window->post(tarn::WindowRequest::Hide);
  } else if (chosen->id == "record") {
    if (state.status.is_recording) {
      state.daemon.send(DaemonOp::StopRecording, CommandName::stopRecording);
    } else {
      state.daemon.send(DaemonOp::StartRecording, CommandName::startRecording);
    }
  } else if (chosen->id == "quit") {
    cx.request_exit(tarn::ExitRequest::Quit);
  }
}

// The tray's icon once its thread registered it; it shows what the
// recorder does now, which may have changed while it was on its way.
void take_started_tray(AppState& state) {
  if (!state.tray_start_rx) return;
  std::optional<std::optional<AppState::TrayStarted>> started = state.tray_start_rx->try_recv();
  if (!started) return;
  state.tray_start_rx.reset();
  if (!*started) return;
  state.tray = std::move((*started)->tray);
  state.tray_rx = std::move((*started)->events);
  const bool recording = state.status.is_recording;
  state.tray->set_menu(tray_menu(recording));
  state.tray->set_icon(tray_icon_image(recording));
}

bool take_tray_events(AppState& state, tarn::HandlerCx& cx) {
  take_started_tray(state);
  if (!state.tray_rx) return false;
  bool any = false;
  while (std::optional<tarn::TrayEvent> event = state.tray_rx->try_recv()) {
    apply_tray_event(state, *event, cx);
    any = true;
  }
  return any;
}

void poll_status(AppState& state, double clock) {
  if (clock - state.last_status_poll < kStatusPollInterval) return;
  state.last_status_poll = clock;
  state.daemon.send(DaemonOp::GetStatus, CommandName::getStatus);
}

void rescan_processes(AppState& state, double clock) {
  bool audio_shown =
      state.settings_tab == SettingsTab::Audio || state.settings_form.add_dialog_open;
  if (state.screen != Screen::Settings || !audio_shown ||
      clock - state.last_process_scan < kProcessScanInterval)
    return;
  state.last_process_scan = clock;
  state.start_process_scan();
}

// One update timer is kept waiting at a time: a new one only once the
// last has fallen due.
void plan_next_update(AppState& state, double clock, tarn::HandlerCx& cx) {
  if (state.next_update_at && clock < *state.next_update_at) return;
  state.next_update_at = clock + std::chrono::duration<double>(kNextUpdate).count();
  cx.timers.push_back(kNextUpdate);
}

bool drop_unreachable_clip(AppState& state) {
  if (!state.clip || state.screen == Screen::Clip ||
      std::ranges::count(state.back_stack, Screen::Clip) > 0)
    return false;
  state.clip.reset();
  return true;
}

bool run_screen_steps(AppState& state, double clock, tarn::HandlerCx& cx) {
  if (state.screen == Screen::Review) return state.review_tick(cx);
  if (state.screen == Screen::Recording) return state.live_tick(clock);
  return false;
}

}  // namespace

bool app_update(AppState& state, double clock, tarn::HandlerCx& cx) {
  apply_demo_pause(state);
  sync_full_screen(state, cx);
  bool changed = drain_daemon_replies(state, cx);
  changed |= take_process_scan(state);
  const bool rows_arrived = take_history_batch(state);
  changed |= rows_arrived;
  changed |= take_clip_thumbs(state);
  changed |= load_clips_on_first_show(state);
  changed |= take_ffmpeg_progress(state);
  changed |= take_review_result(state);
  // The list's geometry was measured before rows that just arrived were
  // laid out (at start, over the empty list): asking for a page on it
  // would read one the player is nowhere near. The next update sees them.
  if (!rows_arrived) page_history(state);
  changed |= take_tray_events(state, cx);
  poll_status(state, clock);
  rescan_processes(state, clock);
  plan_next_update(state, clock, cx);
  changed |= drop_unreachable_clip(state);
  changed |= run_screen_steps(state, clock, cx);
  changed |= clip_player_poll(state, cx);
  return changed;
}

}  // namespace morvex
