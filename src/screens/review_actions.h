#pragma once

// What the review's controls do: seeks of every player together, the
// scrubber's window and its drags, the sound, full screen and details, the
// clip range and its arrows, the track switches and the clip exports. Each
// runs on the main thread with the application state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace tarn {
struct DragRecord;
struct HandlerCx;
struct Rect;
}  // namespace tarn

namespace morvex {

struct AppState;
struct ReviewState;

// The time span the scrubber's width stands for: the held window, else
// the clip range padded by half its length (at least one second) on each
// side and moved inside the recording, else the whole recording.
[[nodiscard]] std::pair<double, double> timeline_window(const ReviewState& review);

// The clip range the Clip button opens at the current position.
[[nodiscard]] std::pair<double, double> default_clip_range(double position, double duration);

// Seeks the video (which then gives `position`) and every track to `t`
// held inside the recording.
void review_seek_all(ReviewState& review, double t);
// review_seek_all, then play every player.
void review_play_from(ReviewState& review, double t);

void review_record_rect(AppState& state, const tarn::Rect& rect, tarn::HandlerCx& cx);
void review_step(AppState& state, std::int32_t steps);
// A drag on the scrubber: x is the pointer's offset from its left edge.
void review_scrub(AppState& state, tarn::DragRecord& drag, tarn::HandlerCx& cx);
void review_rewind(AppState& state);
void review_advance(AppState& state);
void review_toggle_playback(AppState& state);

void review_toggle_mute(AppState& state);
// Sets the volume to `percent` (0..100) and applies it to the players.
void review_set_volume(AppState& state, std::uint32_t percent);

void open_fullscreen(AppState& state);
void leave_fullscreen(AppState& state);
void review_toggle_details(AppState& state);

void review_toggle_clip_panel(AppState& state);
void review_close_clip_panel(AppState& state);
// A drag on a clip arrow: x is the pointer's position in the window.
void review_drag_clip_arrow(AppState& state, bool start_arrow, tarn::DragRecord& drag,
                            tarn::HandlerCx& cx);
void review_toggle_track(AppState& state, std::size_t index);

// Cuts [start, end] of `video` into a clip titled `title` on a worker,
// with the enabled tracks; only this export's result is taken.
void start_clip_export(AppState& state, std::string video, std::string title, double start,
                       double end);

}  // namespace morvex
