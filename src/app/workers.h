#pragma once

// The application's background workers. Each runs on a detached thread
// with copies of its inputs and the sending end of a channel of its own;
// the update callback takes its results. Only the recorder worker and the
// review's audio and clip workers wake the event loop; the others' results
// wait for the next update.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "src/app/review_state.h"
#include "src/clips.h"
#include "src/daemon_client.h"
#include "src/ffmpeg.h"
#include "src/ffmpeg_fetch.h"
#include "src/game_summary.h"
#include "src/live.h"
#include "src/timeline.h"

namespace morvex {

// The history loaders' message.
struct HistoryBatch {
  // Every timeline file, newest first, as a load found them (none found
  // is an empty list); none in a page, which adds to the last load.
  std::optional<std::vector<std::filesystem::path>> files;
  // The rows of the files this batch covers, in file order.
  std::vector<HistoryEntry> rows;
  // How many timeline files are covered once this batch is applied.
  std::size_t requested = 0;
};

// The clip thumbnail worker's message.
struct ClipThumb {
  std::string clip_name;
  std::filesystem::path thumbnail;
};

// Rows loaded per history batch.
inline constexpr std::size_t kHistoryPageSize = 20;

// Starts `body` on a detached thread; a thread the system refuses stops
// the program with "failed to spawn thread".
void spawn_worker(std::move_only_function<void()> body);

// Waits until every worker started by spawn_worker has ended, for at most
// `limit`; false when one still runs. A worker reads the user's folders
// from the environment as it goes, so whoever changes that environment
// under running workers (the tests' private home) waits here first.
bool wait_for_workers(std::chrono::milliseconds limit);

// Makes a click on a notification bring the main window to the front,
// replacing any handler installed before.
void install_toast_activation();

// Bodies of the workers. The review's two call `wake` after their send: a
// paused review runs no update of its own to take the result.
void review_loader_main(base::Sender<std::optional<Timeline>> sender, std::string recording_id);
void review_audio_main(base::Sender<ReviewAudioResult> sender, std::string video,
                       std::string cache_key, std::uint32_t track_count, std::optional<Waker> wake);
void clip_export_main(base::Sender<ClipExportResult> sender, std::string video, ClipTracks tracks,
                      std::string title, double start, double end, std::optional<Waker> wake);
void live_poller_main(base::Sender<LivePoll> sender, std::optional<std::uint64_t> game_id,
                      std::filesystem::path output_folder, std::string container,
                      UtcDateTime start_time);
void history_loader_main(base::Sender<HistoryBatch> sender);
void history_page_main(base::Sender<HistoryBatch> sender, std::vector<std::filesystem::path> files,
                       std::size_t requested);
void clip_thumbs_main(base::Sender<ClipThumb> sender, std::vector<ClipEntry> clips);
void ffmpeg_fetch_main(base::Sender<FfmpegFetchEvent> sender);

}  // namespace morvex
