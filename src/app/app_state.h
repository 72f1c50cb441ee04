#pragma once

// The whole application state. Built once by the init callback and handed
// by reference to every callback and handler, always on the main thread;
// workers report through the receivers held here.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "src/app/clip_screen_state.h"
#include "src/app/history_cards.h"
#include "src/app/live_recording.h"
#include "src/app/review_state.h"
#include "src/app/workers.h"
#include "src/clips.h"
#include "src/daemon_client.h"
#include "src/ffmpeg_fetch.h"
#include "src/game_summary.h"
#include "src/portraits.h"
#include "src/process.h"
#include "src/recorder_records.h"
#include "src/settings.h"
#include "src/ui/scroll_bar_state.h"
#include "src/ui/settings_form.h"
#include "tarn/tray/tray.h"
#include "tarn/window/window_handle.h"

namespace tarn {
struct HandlerCx;
class ImageCache;
}  // namespace tarn

namespace morvex {

enum class Screen : std::uint8_t {
  Settings = 0,
  History = 1,
  Clips = 2,
  Clip = 3,
  Review = 4,
  Recording = 5,
};

// The one-line message under the top bar.
// The most characters the notice line shows; a longer text ends in "…".
inline constexpr std::size_t kNoticeMaxCharacters = 1000;

struct Notice {
  std::string text;
  bool is_error = false;
  bool operator==(const Notice&) const = default;
};

// The most characters of a long notice text that standard error gets.
inline constexpr std::size_t kPrintedNoticeMaxCharacters = 8000;

// The last notice text too long for the notice line, printed once: a
// repeat of it (a recorder failing the same way every second) prints only
// its count.
struct LongNoticeEcho {
  std::size_t digest = 0;
  std::uint32_t repeats = 0;
};

// The settings screen's tabs.
enum class SettingsTab : std::uint8_t { Quick = 0, Recording = 1, Audio = 2, Advanced = 3 };

// An open row menu: its row's position in the list as shown and the row's
// id (a recording id, or a clip name). The menu shows only while that row
// stands at that position.
struct RowMenu {
  std::size_t position = 0;
  std::string row_id;
  bool operator==(const RowMenu&) const = default;
};

// Whether `menu` is open on the row `row_id` shown at `position`: a menu left
// over from before a reload or a filter change opens on no other row.
inline bool row_menu_open(const std::optional<RowMenu>& menu, std::size_t position,
                          std::string_view row_id) {
  return menu && menu->position == position && menu->row_id == row_id;
}

// `AppState.history_filter` that lets every queue through.
inline constexpr std::uint8_t kAllQueues = 5;

struct AppState {
  explicit AppState(DaemonClient daemon) : daemon(std::move(daemon)) {}

  // Recorder link.
  Status status;
  bool connected = false;
  // The recorder failed to answer: what the start-up asked of it (its
  // settings, encoders and devices) is asked again when it comes.
  bool recorder_away = false;
  DaemonClient daemon;
  std::optional<Settings> settings;
  Encoders encoders;
  AudioDevices audio_devices;
  std::string daemon_log;
  SettingsForm settings_form;
  SettingsTab settings_tab = SettingsTab::Quick;
  ScanResult running_processes;
  double last_process_scan = 0.0;
  // The first update polls at once.
  double last_status_poll = -10.0;
  // When the update's own timer is due; none before the first update. The
  // update runs on every frame, and a timer asked on each would keep as
  // many wakes a second alive as the busiest second had frames.
  std::optional<double> next_update_at;

  // Navigation and messages.
  Screen screen = Screen::History;
  std::vector<Screen> back_stack;
  std::optional<Notice> notice;
  LongNoticeEcho long_notice_echo;
  std::optional<RowMenu> history_menu;
  std::optional<RowMenu> clips_menu;
  std::optional<std::string> pending_history_delete;
  std::optional<std::string> pending_clip_delete;
  // A clip file the next update puts on the clipboard.
  std::optional<std::filesystem::path> pending_clip_copy;

  // History and clips.
  std::vector<HistoryEntry> history;
  std::vector<std::filesystem::path> timeline_files;
  std::size_t history_requested = 0;
  // While a history page loader runs: the index of its first file.
  std::optional<std::size_t> history_page_from;
  bool history_loaded = false;
  std::uint8_t history_filter = kAllQueues;
  std::vector<ClipEntry> clips;
  bool clips_loaded = false;

  // Receivers of the workers; none while no worker of that kind runs.
  std::optional<base::Receiver<HistoryBatch>> history_rx;
  // A reload was asked while a load ran: the folder is read again once
  // that load has ended.
  bool history_reload_again = false;
  std::optional<base::Receiver<std::optional<Timeline>>> review_rx;
  std::optional<base::Receiver<ClipThumb>> clip_thumbs_rx;
  std::optional<base::Receiver<ScanResult>> process_scan_rx;
  std::optional<base::Receiver<FfmpegFetchEvent>> ffmpeg_rx;
  std::optional<base::Receiver<tarn::TrayEvent>> tray_rx;
  // The tray registers on a thread of its own; its icon and events arrive
  // here, or nothing when it could not start.
  struct TrayStarted {
    tarn::TrayHandle tray;
    base::Receiver<tarn::TrayEvent> events;
  };
  std::optional<base::Receiver<std::optional<TrayStarted>>> tray_start_rx;
  std::optional<std::uint64_t> ffmpeg_percent;

  // Screen states.
  ReviewState review;
  bool full_screen_applied = false;
  std::optional<ClipScreenState> clip;
  LiveRecording live_recording;

  // Resources and flags. The scroll bars: settings page and history list
  // (shared), clips list, highlights, timeline events, recording screen,
  // recorder log.
  std::array<ScrollBarState, 6> scroll_bars;
  // The History list's cards as the view built them; the view keeps them.
  std::shared_ptr<HistoryCards> history_cards = std::make_shared<HistoryCards>();
  std::uint8_t theme = 1;
  // Image files and application icons; its decodes wake the event loop.
  std::shared_ptr<tarn::ImageCache> image_cache;
  std::unique_ptr<Portraits> portraits;
  std::optional<tarn::TrayHandle> tray;
  std::optional<Waker> waker;
  bool demo = false;
  bool autostart = false;
  bool demo_review_pending = false;

  // Messages.
  void show_notice(std::string_view text);
  void show_error(std::string text);
  void show_error_text(std::string_view text);

  // Navigation: the only ways the screen changes.
  void open_screen(Screen target);
  void go_to_screen(Screen target);
  void go_back();

  // Recording start and stop (the success path of a stopRecording reply).
  void apply_stop_reply(const json::Value& data);

  // Upkeep.
  [[nodiscard]] std::vector<std::filesystem::path> recording_folders() const;
  void forget_recording(std::string_view recording_id);
  void reload_clips();
  void check_encoder_available();
  void start_process_scan();

  // Loaders and workers.
  void reload_history();
  void start_clip_media_thread();
  bool live_tick(double clock);
  void load_review(std::string_view recording_id);
  void apply_review_timeline(Timeline timeline);
  bool review_tick(tarn::HandlerCx& cx);

  // Demo data.
  void fill_demo_recording();
  void open_sample_review();

 private:
  void pause_screen(Screen leaving);
  void close_unreachable();
};

// The recorder's state word as the screens show it.
std::string status_label(const AppState& state);
// The encoder labels the settings screen offers.
std::vector<std::string_view> encoder_choices(const AppState& state);

// The application description's close and quit hooks: pauses every player
// and leaves full screen. The context is not used.
void pause_all_players(AppState& state, tarn::HandlerCx& cx);

// Keeps the main window's handle for the tray's show and hide entries,
// releasing the one kept before.
void remember_app_handle(tarn::WindowHandle handle);
// The handle kept by remember_app_handle.
const std::optional<tarn::WindowHandle>& remembered_app_handle();

}  // namespace morvex
