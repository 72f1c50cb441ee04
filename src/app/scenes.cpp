/*
 * Builders that put an existing AppState into one chosen condition, paired in the table at the end
 * with the names that open them. A builder edits the state in place and sets only what its scene
 * needs, so everything else stays as it was. Some call another builder first and then add to it: a
 * change to recording_live, settings_at or clip reaches their callers too.
 */
#include "src/app/scenes.h"

#include "src/app/app_state.h"
#include "src/app/demo/demo.h"
#include "src/app/lists.h"

namespace morvex {
namespace {

// Touches nothing, so the scene is the state exactly as the init callback left it.
void history(AppState&) {}

void recording_live(AppState& state) {
  state.status = Status{"recording", true, 7000000, true};
  state.fill_demo_recording();
  state.go_to_screen(Screen::Recording);
}

void recording_live_delete(AppState& state) {
  recording_live(state);
  state.live_recording.stop_dialog_open = true;
}

void recording_idle(AppState& state) {
  state.go_to_screen(Screen::Recording);
}

void settings(AppState& state) {
  state.go_to_screen(Screen::Settings);
}

void settings_at(AppState& state, SettingsTab tab) {
  state.go_to_screen(Screen::Settings);
  // Set after the navigation, so that this tab wins over whatever go_to_screen does to it.
  state.settings_tab = tab;
}

void recording(AppState& state) {
  settings_at(state, SettingsTab::Recording);
}

void recording_quality(AppState& state) {
  settings_at(state, SettingsTab::Recording);
  state.settings_form.open_select = "quality";
}

void audio(AppState& state) {
  settings_at(state, SettingsTab::Audio);
}

void add_app(AppState& state) {
  settings_at(state, SettingsTab::Audio);
  SettingsForm& form = state.settings_form;
  form.add_dialog_open = true;
  form.open_select.reset();
  form.add_app_name = edit_state_with_text("Discord");
  form.add_app_process = edit_state_with_text("Discord.exe");
}

void delete_first_game(AppState& state) {
  // With an empty history nothing stays pending; front() needs at least one row.
  state.pending_history_delete.reset();
  if (!state.history.empty()) state.pending_history_delete = state.history.front().recording_id;
}

void daemon(AppState& state) {
  settings_at(state, SettingsTab::Advanced);
}

void review(AppState& state) {
  state.open_sample_review();
}

void details(AppState& state) {
  state.open_sample_review();
  state.review.details_open = true;
}

void review_full(AppState& state) {
  state.open_sample_review();
  state.review.full_screen = true;
}

void clips_empty(AppState& state) {
  state.go_to_screen(Screen::Clips);
  state.clips.clear();
  // Marks the empty list as loaded; otherwise load_clips_on_first_show would fill it from
  // list_clips() at the next update.
  state.clips_loaded = true;
}

void clips(AppState& state) {
  state.go_to_screen(Screen::Clips);
  state.clips_menu.reset();
  state.start_clip_media_thread();
}

void clip(AppState& state) {
  // reload_clips() fills the list before it returns, so the test below sees the result. If there
  // are still no clips, the scene ends on the Clips list.
  if (state.clips.empty()) state.reload_clips();
  state.go_to_screen(Screen::Clips);
  state.start_clip_media_thread();
  if (!state.clips.empty()) open_clip(state, state.clips.front().name);
}

// The clip with its player paused: the controls stay shown.
void clip_paused(AppState& state) {
  clip(state);
  if (state.clip && state.clip->player) state.clip->player->command(tarn::PlayerCommand::pause());
}

// The clip whose player could not open it: a file that is not there
// fails alike with every back end.
void clip_failed(AppState& state) {
  clip(state);
  if (state.clip)
    state.clip->player = tarn::VideoPlayer::open("/nowhere/demo-1-clip.mp4", false, {});
}

// The clip screen with no clip open.
void clip_none(AppState& state) {
  state.go_to_screen(Screen::Clips);
  state.clip.reset();
  state.open_screen(Screen::Clip);
}

void clips_many(AppState& state) {
  state.go_to_screen(Screen::Clips);
  state.start_clip_media_thread();
  // take_clip_thumbs matches thumbnails by name, so one that arrives for a clip not in this list
  // is dropped.
  state.clips = demo_clip_entries({}, 0, 12, {});
  state.clips_loaded = true;
}

void clips_delete(AppState& state) {
  state.go_to_screen(Screen::Clips);
  state.start_clip_media_thread();
  state.pending_clip_delete.reset();
  if (!state.clips.empty()) state.pending_clip_delete = state.clips.front().name;
}

void many(AppState& state) {
  state.go_to_screen(Screen::History);
  // Only the rows are replaced: timeline_files and history_requested keep their values, so paging
  // continues from where the last load stopped.
  state.history = demo_history_rows({}, 0, 30, {});
  state.history_loaded = true;
}

}  // namespace

// Scene names are the function names with hyphens for underscores, except "delete", a C++ keyword
// that no function can have as its name.
std::vector<tarn::AppScene<AppState>> app_scenes() {
  return {
      {"history", history},
      {"recording-live", recording_live},
      {"recording-live-delete", recording_live_delete},
      {"recording-idle", recording_idle},
      {"settings", settings},
      {"recording", recording},
      {"recording-quality", recording_quality},
      {"audio", audio},
      {"add-app", add_app},
      {"delete", delete_first_game},
      {"daemon", daemon},
      {"review", review},
      {"details", details},
      {"review-full", review_full},
      {"clips-empty", clips_empty},
      {"clips", clips},
      {"clip", clip},
      {"clip-paused", clip_paused},
      {"clip-failed", clip_failed},
      {"clip-none", clip_none},
      {"clips-many", clips_many},
      {"clips-delete", clips_delete},
      {"many", many},
  };
}

}  // namespace morvex
