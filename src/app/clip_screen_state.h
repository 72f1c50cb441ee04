#pragma once

// The state of the Clip screen and its calls from the update and the
// clips list.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rc.h"
#include "src/game_summary.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-media/video_player.h"

namespace tarn {
struct HandlerCx;
}

namespace morvex {

struct AppState;
struct ClipEntry;

struct ClipScreenState {
  base::Rc<tarn::EditBuffer> title = base::Rc<tarn::EditBuffer>::make();
  // The clip file's name without its extension.
  std::string name;
  // Looping.
  std::shared_ptr<tarn::VideoPlayer> player;
  double position = 0.0;
  double duration = 0.0;
  float timeline_width = 0.0f;
  bool muted = false;
  // The history row of the recording the clip was cut from.
  std::optional<HistoryEntry> original_game{};
};

// The clip screen's per-update step; true when it changed something.
bool clip_player_poll(AppState& state, tarn::HandlerCx& cx);

// Opens the clip of that name on the Clip screen, reloading the clips list
// once when it is not listed. A clip that is not listed or has no video
// leaves the screen as it was, with an error notice.
void open_clip(AppState& state, std::string_view name);

// Renames the open clip's video, thumbnail and metadata to its cleaned
// title; never over another file.
void rename_clip(AppState& state);

// Moves the open clip's player by `seconds`, within 0 and its duration.
void player_seek_by(AppState& state, double seconds);

// The recording a clip was cut from: its metadata's id, else a history
// row's id inside its name, else a timeline file's stem inside its name
// (`timeline_files`, or the timelines folder's when that list is empty).
[[nodiscard]] std::optional<std::string> clip_recording_id(
    const ClipEntry& clip, const std::vector<HistoryEntry>& history,
    const std::vector<std::filesystem::path>& timeline_files);

// The clip's position and duration as the player has them now.
[[nodiscard]] double clip_position(const tarn::VideoPlayer& player);
[[nodiscard]] std::optional<double> clip_duration(const tarn::VideoPlayer& player);

}  // namespace morvex
