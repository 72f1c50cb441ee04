/*
 * Keeps the lists in AppState in step with the disk and the workers, and holds helpers for the
 * players and the window handle. A receiver stored in the state stands for a running worker:
 * start_process_scan starts no second scan while one is set, and forget_recording drops the
 * history loader's to discard rows read before a deletion. The update pass takes the results and
 * clears the receivers.
 */
#include <algorithm>

#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/daemon_dirs.h"
#include "src/format.h"

namespace morvex {
namespace {

// The settings' output folder as configured: the recorder's copy once it
// has arrived, else the form's.
const OutputSettings& configured_output(const AppState& state) {
  return state.settings ? state.settings->output : state.settings_form.settings.output;
}

// Component by component, so separators and a trailing one do not matter.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto components = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    // For example, "a/./b/" and "a/b" both give a, b. Only the text is compared: a link and its
    // target count as different folders.
    for (const auto& part : p.lexically_normal())
      if (!part.empty()) out.push_back(part.string());
    return out;
  };
  return components(a) == components(b);
}

std::optional<tarn::WindowHandle>& app_handle_slot() {
  static std::optional<tarn::WindowHandle> handle;
  return handle;
}

}  // namespace

std::vector<std::filesystem::path> AppState::recording_folders() const {
  std::filesystem::path fallback = recordings_dir();
  const std::string& path = configured_output(*this).path;
  std::filesystem::path configured = path.empty() ? fallback : std::filesystem::path(path);
  // Listed once when both are the same folder, so a caller does not visit it twice.
  if (same_folder(configured, fallback)) return {configured};
  return {configured, fallback};
}

void AppState::forget_recording(std::string_view recording_id) {
  std::erase_if(history, [&](const HistoryEntry& row) { return row.recording_id == recording_id; });
  auto file = std::ranges::find_if(timeline_files, [&](const std::filesystem::path& path) {
    return path.filename().stem().string() == recording_id;
  });
  std::optional<std::size_t> removed;
  if (file != timeline_files.end()) {
    removed = static_cast<std::size_t>(file - timeline_files.begin());
    timeline_files.erase(file);
    // history_requested counts files from the front. With 20 covered, removing index 5 leaves 19,
    // where the first uncovered file now stands; removing index 25 changes nothing.
    if (*removed < history_requested) --history_requested;
  }
  if (!history_rx) return;
  // The running loader read the files before the deletion: its rows are
  // dropped. A page gives its files back to the paging; a full load starts
  // again.
  history_rx.reset();
  if (history_page_from) {
    // page_history has already moved history_requested to the page's end, so it goes back to the
    // start. For a page from 20 to 40, removing index 5 gives 19, and removing index 20 keeps 20.
    std::size_t from = *history_page_from;
    if (removed && *removed < from) --from;
    history_requested = std::min(from, timeline_files.size());
    history_page_from.reset();
  } else {
    reload_history();
  }
}

void AppState::reload_clips() {
  clips = list_clips();
  clips_loaded = true;
  start_clip_media_thread();
}

void AppState::check_encoder_available() {
  if (std::optional<std::string> notice =
          fall_back_to_available_encoder(settings_form, encoder_choices(encoders)))
    show_notice(*notice);
}

void AppState::start_process_scan() {
  if (process_scan_rx) return;
  std::vector<std::string> names = source_exe_names(settings_form.settings.audio.capture_apps);
  if (settings_form.add_dialog_open) {
    std::string_view text = settings_form.add_app_process->text;
    std::size_t first = text.find_first_not_of(" \t\n\r\f\v");
    // Trims the typed name: in "  Discord.exe " first is 2 and the last kept index 12, so 11
    // characters remain. Text of blanks alone adds no name.
    if (first != std::string_view::npos)
      names.emplace_back(text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1));
  }
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) {
    // No worker will bring a result to replace the old one, so it is cleared here.
    running_processes.clear();
    return;
  }
  auto [sender, receiver] = base::channel<ScanResult>();
  spawn_worker([sender = std::move(sender), names = std::move(names)]() mutable {
    process_scan_main(std::move(sender), std::move(names));
  });
  process_scan_rx = std::move(receiver);
}

std::string status_label(const AppState& state) {
  return status_label(state.status.status);
}

std::vector<std::string_view> encoder_choices(const AppState& state) {
  return encoder_choices(state.encoders);
}

void pause_all_players(AppState& state, tarn::HandlerCx&) {
  if (state.clip && state.clip->player) state.clip->player->command(tarn::PlayerCommand::pause());
  if (state.review.player) state.review.player->command(tarn::PlayerCommand::pause());
  for (ReviewTrack& track : state.review.tracks)
    track.player->command(tarn::PlayerCommand::pause());
  // Both flags fall together, so sync_full_screen finds no difference and asks for no window
  // command.
  state.review.full_screen = false;
  state.full_screen_applied = false;
}

void remember_app_handle(tarn::WindowHandle handle) {
  app_handle_slot() = std::move(handle);
}

const std::optional<tarn::WindowHandle>& remembered_app_handle() {
  return app_handle_slot();
}

}  // namespace morvex
