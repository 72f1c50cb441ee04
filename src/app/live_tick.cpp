/*
 * Drives the background work behind the live screen, the history and the clip pictures. Each job
 * gets a one-way channel: the worker takes the sender, the state keeps the receiver, and a
 * receiver that is present means the job is still out. live_tick first takes in a finished poll,
 * then updates the elapsed time and, when due, starts the next poll.
 */
#include "src/app/app_state.h"
#include "src/daemon_dirs.h"

namespace morvex {
namespace {

constexpr double kLivePollInterval = 1.0;

// A poll's receiver serves for one snapshot and is then dropped, which is what lets live_tick
// start another poll.
bool take_live_snapshot(LiveRecording& live) {
  if (!live.poll_rx) return false;
  base::RecvError why = base::RecvError::Empty;
  std::optional<LivePoll> snapshot = live.poll_rx->try_recv(why);
  if (!snapshot) {
    // The worker ended without sending. The receiver goes, so polling can resume, and the fields
    // keep the previous snapshot.
    if (why == base::RecvError::Disconnected) live.poll_rx.reset();
    return false;
  }
  live.poll_rx.reset();
  live.live = std::move(snapshot->live);
  live.timeline = std::move(snapshot->open_timeline);
  live.video = std::move(snapshot->video);
  return true;
}

// True when the whole second changed, so ticks within the same second ask for no redraw on its
// account.
bool count_elapsed(LiveRecording& live) {
  std::uint64_t elapsed = elapsed_since(recording_start(live), utc_now());
  if (elapsed == live.elapsed_secs) return false;
  live.elapsed_secs = elapsed;
  return true;
}

}  // namespace

bool AppState::live_tick(double clock) {
  bool changed = take_live_snapshot(live_recording);
  if (!status.is_recording || demo) return changed;
  changed |= count_elapsed(live_recording);
  // The interval runs from the start of the previous poll, and a poll that takes longer holds back
  // the next, so two never overlap.
  if (!live_recording.poll_rx && clock - live_recording.last_poll >= kLivePollInterval) {
    live_recording.last_poll = clock;
    const OutputSettings& output = settings ? settings->output : settings_form.settings.output;
    std::filesystem::path folder =
        output.path.empty() ? recordings_dir() : std::filesystem::path(output.path);
    UtcDateTime start = recording_start(live_recording).value_or(utc_now());
    auto [sender, receiver] = base::channel<LivePoll>();
    // The worker gets its own copies, because `output` refers into state that can change while it
    // runs.
    spawn_worker([sender = std::move(sender), game = status.current_game_id,
                  folder = std::move(folder), container = output.container, start]() mutable {
      live_poller_main(std::move(sender), game, std::move(folder), std::move(container), start);
    });
    live_recording.poll_rx = std::move(receiver);
  }
  return changed;
}

// A load that is running read the folder before the change that asks for
// this one: the folder is read again once it ends. Asked often, reloads
// then still finish, one after another.
void AppState::reload_history() {
  if (history_rx) {
    history_reload_again = true;
    return;
  }
  history_page_from.reset();
  auto [sender, receiver] = base::channel<HistoryBatch>();
  spawn_worker([sender = std::move(sender)]() mutable { history_loader_main(std::move(sender)); });
  history_rx = std::move(receiver);
}

// The worker receives a copy of the clip list as it stands now; later changes to the list do not
// reach it.
void AppState::start_clip_media_thread() {
  if (clip_thumbs_rx) return;
  auto [sender, receiver] = base::channel<ClipThumb>();
  spawn_worker([sender = std::move(sender), clips = clips]() mutable {
    clip_thumbs_main(std::move(sender), std::move(clips));
  });
  clip_thumbs_rx = std::move(receiver);
}

}  // namespace morvex
