/*
 * Opens, seeks and renames the clip held in AppState::clip and carries a queued copy to the
 * clipboard. Opening finds the list entry, starts a looping player, looks up the game the clip
 * came from, and only then replaces the open clip and switches screens. The poll copies the
 * player's position and duration into that state, where the view reads them. Renaming moves the
 * video first; thumbnail, metadata, list entry and open screen follow.
 */
#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "base/utf8.h"
#include "platform/os/error.h"
#include "src/app/app_state.h"
#include "src/app/clip_screen_state.h"
#include "src/clips.h"
#include "src/ffmpeg.h"
#include "src/history.h"
#include "tarn/states/handler_cx.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

constexpr double kPositionStep = 0.001;
constexpr double kDurationStep = 0.05;
constexpr std::chrono::milliseconds kPlayingUpdate{33};

// The pointer leads into state.clips, so reloading, inserting or erasing entries can leave it
// dangling.
ClipEntry* find_clip(AppState& state, std::string_view name) {
  auto it = std::ranges::find_if(state.clips, [&](const ClipEntry& c) { return c.name == name; });
  return it == state.clips.end() ? nullptr : &*it;
}

// An empty part is refused: find would match it at 0 in every text and tie any clip to a blank id.
bool contains(std::string_view text, std::string_view part) {
  return !part.empty() && text.find(part) != std::string_view::npos;
}

// The first file whose stem occurs in the clip name wins: ranked-7.json fits ranked-7-clip-2 and
// yields ranked-7.
std::optional<std::string> timeline_stem_in(const std::string& name,
                                            const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    const std::string stem = file.stem().string();
    if (stem == ".." || !base::is_valid_utf8(stem)) continue;
    if (contains(name, stem)) return stem;
  }
  return std::nullopt;
}

std::optional<HistoryEntry> original_game_of(const std::optional<std::string>& id,
                                             const std::vector<HistoryEntry>& history) {
  if (!id) return std::nullopt;
  auto row =
      std::ranges::find_if(history, [&](const HistoryEntry& h) { return h.recording_id == *id; });
  if (row != history.end()) return *row;
  if (std::optional<Timeline> timeline = read_timeline(*id)) return summarize_game(*timeline);
  return std::nullopt;
}

std::shared_ptr<tarn::VideoPlayer> open_clip_player(const fs::path& video,
                                                    const std::optional<Waker>& waker) {
  std::shared_ptr<tarn::VideoPlayer> player = tarn::VideoPlayer::open(video, false, {});
  player->set_looping(true);
  player->set_muted(false);
  if (waker) {
    player->on_change(*waker);
    player->publish_version();
  }
  player->command(tarn::PlayerCommand::play());
  return player;
}

// Never over a file that appeared after the check: a taken name is
// refused, not replaced.
base::Result<void> rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno == EEXIST) return base::err("A clip with that name exists already");
  return base::err("Could not rename the clip: " + os::error_text(errno));
}

// Reports whether a stored value changed. The timer is requested anew on each pass while the video
// plays, so these updates end by themselves after a pause.
bool follow_clip_player(ClipScreenState& clip, tarn::HandlerCx& cx) {
  bool changed = false;
  const double position = clip_position(*clip.player);
  if (std::abs(position - clip.position) > kPositionStep) {
    clip.position = position;
    changed = true;
  }
  const std::optional<double> duration = clip_duration(*clip.player);
  // A missing or zero duration keeps the last known length.
  if (duration && *duration > 0.0 && std::abs(*duration - clip.duration) > kDurationStep) {
    clip.duration = *duration;
    changed = true;
  }
  if (clip.player->is_playing()) cx.timers.push_back(kPlayingUpdate);
  return changed;
}

bool copy_pending_clip(AppState& state, tarn::HandlerCx& cx) {
  // Taking the path out of the state makes each request reach the clipboard once, however often
  // the poll runs.
  std::optional<fs::path> path = std::exchange(state.pending_clip_copy, std::nullopt);
  if (!path) return false;
  tarn::ClipboardContent content;
  content.files.push_back(std::move(*path));
  cx.clipboard_write = std::move(content);
  state.show_notice("Clip copied. Paste it anywhere.");
  return true;
}

}  // namespace

double clip_position(const tarn::VideoPlayer& player) {
  return player.position();
}

std::optional<double> clip_duration(const tarn::VideoPlayer& player) {
  return player.lock().duration;
}

// Tries the stored id, then a history id inside the clip's name, then a timeline stem inside it.
// The disk is listed only when the caller passes no files.
std::optional<std::string> clip_recording_id(const ClipEntry& clip,
                                             const std::vector<HistoryEntry>& history,
                                             const std::vector<fs::path>& timeline_files) {
  if (clip.recording_id) return clip.recording_id;
  for (const HistoryEntry& row : history)
    if (contains(clip.name, row.recording_id)) return row.recording_id;
  if (!timeline_files.empty()) return timeline_stem_in(clip.name, timeline_files);
  return timeline_stem_in(clip.name, list_recorded_timelines());
}

bool clip_player_poll(AppState& state, tarn::HandlerCx& cx) {
  bool changed = false;
  if (state.clip && state.clip->player) changed |= follow_clip_player(*state.clip, cx);
  changed |= copy_pending_clip(state, cx);
  return changed;
}

void player_seek_by(AppState& state, double seconds) {
  if (!state.clip || !state.clip->player) return;
  ClipScreenState& clip = *state.clip;
  const double end = clip_duration(*clip.player).value_or(0.0);
  // At 9 s of a 10 s clip, +2 gives 11 and lands on 10; a step below 0 stops at 0.
  const double target = std::min(std::max(clip_position(*clip.player) + seconds, 0.0), end);
  clip.player->command(tarn::PlayerCommand::seek(target));
  clip.position = target;
}

// A name that is not listed gets one reload before it counts as missing.
void open_clip(AppState& state, std::string_view name) {
  const ClipEntry* entry = find_clip(state, name);
  if (entry == nullptr) {
    state.reload_clips();
    entry = find_clip(state, name);
  }
  if (entry == nullptr) {
    state.show_error("No clip named " + std::string(name) + " in the clips folder");
    return;
  }
  const ClipEntry clip = *entry;
  const std::optional<fs::path> video = make_demo_test_video(clip);
  if (!video) {
    state.show_error("The clip's video is missing from the clips folder");
    return;
  }
  ClipScreenState screen;
  screen.player = open_clip_player(*video, state.waker);
  screen.title = edit_state_with_text(clip.name);
  screen.original_game =
      original_game_of(clip_recording_id(clip, state.history, state.timeline_files), state.history);
  screen.name = clip.name;
  state.clip = std::move(screen);
  state.open_screen(Screen::Clip);
}

void rename_clip(AppState& state) {
  if (!state.clip) return;
  ClipScreenState& open = *state.clip;
  const std::string name = clean_clip_title(open.title->text);
  if (name.empty()) return state.show_error("Give the clip a title first");
  // An unchanged title ends here; further down, the clip's own file would be reported as a name
  // clash.
  if (name == open.name) return;
  ClipEntry* entry = find_clip(state, open.name);
  if (entry == nullptr) return;
  if (entry->path.empty()) return state.show_error("This demo clip has no file to rename");
  const fs::path target = clips_dir() / (name + ".mp4");
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link counts as taken. A look that fails
  // for another reason refuses the rename too.
  if (fs::symlink_status(target, error).type() != fs::file_type::not_found)
    return state.show_error("A clip with that name exists already");
  if (base::Result<void> renamed = rename_without_replacing(entry->path, target); !renamed)
    return state.show_error(std::move(renamed.error()));

  // The changes go into a copy, because the thumbnail and metadata moves below still need the old
  // name and path from *entry.
  ClipEntry renamed = *entry;
  renamed.name = name;
  renamed.path = target;
  const fs::path thumbnail = clip_thumbnail_path(renamed);
  // A failed thumbnail move does not undo the rename, as the video has already moved; the entry
  // gets a thumbnail only if the file is there afterwards.
  fs::rename(clip_thumbnail_path(*entry), thumbnail, error);
  // The linked game's id is stored with the clip, since the new name may no longer contain the id
  // by which the game was found.
  const std::optional<std::string> id =
      open.original_game ? std::optional(open.original_game->recording_id) : entry->recording_id;
  rename_clip_metadata(entry->path, target, id);
  renamed.thumbnail = fs::exists(thumbnail, error) ? std::optional(thumbnail) : std::nullopt;
  renamed.recording_id = id;
  *entry = std::move(renamed);
  open.name = name;
  open.title = edit_state_with_text(name);
  state.show_notice("Clip renamed");
  state.start_clip_media_thread();
}

}  // namespace morvex
