/*
 * Runs slow work such as reading timelines and cutting clips away from the calling thread and
 * hands the results back through channels. spawn_worker counts each thread in and out, and
 * wait_for_workers watches that count reach zero. The worker bodies own their inputs, so the count
 * and its mutex are the only state the threads share here.
 */
#include "src/app/workers.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/fatal.h"
#include "src/app/lists.h"
#include "src/daemon_dirs.h"
#include "src/ffmpeg.h"
#include "src/history.h"
#include "tarn-notify/notification.h"

namespace morvex {
namespace {

void on_toast_activated(const tarn::ToastActivation&) {
  tarn::bring_own_window_to_front();
}

// The workers still running, for wait_for_workers.
struct RunningWorkers {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t count = 0;
};

RunningWorkers& running_workers() {
  // Never freed: a detached thread that ends while the program exits must still find the mutex
  // alive.
  static RunningWorkers* running = new RunningWorkers;
  return *running;
}

}  // namespace

void spawn_worker(std::move_only_function<void()> body) {
  RunningWorkers& running = running_workers();
  {
    std::lock_guard lock(running.mutex);
    // Counted before the thread starts; otherwise a wait could miss it, or a quick worker could
    // lower the count below zero.
    ++running.count;
  }
  try {
    std::thread([body = std::move(body), &running]() mutable {
      body();
      // Destroys what the body captured while the worker still counts as running, so a finished
      // wait means those objects are gone too.
      body = nullptr;
      std::lock_guard lock(running.mutex);
      --running.count;
      running.ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    base::fatal("failed to spawn thread");
  }
}

bool wait_for_workers(std::chrono::milliseconds limit) {
  RunningWorkers& running = running_workers();
  std::unique_lock lock(running.mutex);
  // Returns at once when nothing runs; at the time limit the result is the condition's last value.
  return running.ended.wait_for(lock, limit, [&] { return running.count == 0; });
}

void install_toast_activation() {
  tarn::set_activation_handler(on_toast_activated);
}

void review_loader_main(base::Sender<std::optional<Timeline>> sender, std::string recording_id) {
  // An unreadable timeline is sent as an empty value, which take_review_result reports as an
  // error; a worker that ends without sending shows none.
  sender.send(read_timeline(recording_id));
}

void review_audio_main(base::Sender<ReviewAudioResult> sender, std::string video,
                       std::string cache_key, std::uint32_t track_count,
                       std::optional<Waker> wake) {
  sender.send(prepare_review_audio(video, cache_key, track_count));
  if (wake) (*wake)();
}

void clip_export_main(base::Sender<ClipExportResult> sender, std::string video, ClipTracks tracks,
                      std::string title, double start, double end, std::optional<Waker> wake) {
  sender.send(cut_clip(video, start, end, title, tracks));
  if (wake) (*wake)();
}

void live_poller_main(base::Sender<LivePoll> sender, std::optional<std::uint64_t> game_id,
                      std::filesystem::path output_folder, std::string container,
                      UtcDateTime start_time) {
  sender.send(poll_live_game_data(game_id, output_folder, container, start_time));
}

void history_loader_main(base::Sender<HistoryBatch> sender) {
  std::vector<std::filesystem::path> files = list_timelines(timelines_dir());
  std::size_t covered = std::min(files.size(), kHistoryPageSize);
  // With 45 files, all 45 paths are sent but only 20 rows; page_history later asks for 20 to 40
  // and 40 to 45. The rows are built before `files` is moved away.
  std::vector<HistoryEntry> rows = history_rows_from_files(std::span(files).first(covered));
  sender.send(HistoryBatch{std::move(files), std::move(rows), covered});
}

void history_page_main(base::Sender<HistoryBatch> sender, std::vector<std::filesystem::path> files,
                       std::size_t requested) {
  // The empty first field makes take_history_batch add the rows instead of replacing the list.
  // `requested` is a position in the full list, not the size of `files`.
  sender.send(HistoryBatch{{}, history_rows_from_files(files), requested});
}

void clip_thumbs_main(base::Sender<ClipThumb> sender, std::vector<ClipEntry> clips) {
  for (const ClipEntry& clip : clips) {
    if (fresh_thumbnail_path(clip)) continue;
    std::optional<std::filesystem::path> video = make_demo_test_video(clip);
    if (!video) continue;
    std::filesystem::path thumbnail = clip_thumbnail_path(clip);
    if (!make_thumbnail(*video, thumbnail)) continue;
    // A failed send means the receiver is gone, so the remaining thumbnails are not made.
    if (!sender.send(ClipThumb{clip.name, thumbnail})) return;
  }
}

void ffmpeg_fetch_main(base::Sender<FfmpegFetchEvent> sender) {
  (void)fetch_ffmpeg_in_background(std::move(sender));
}

}  // namespace morvex
