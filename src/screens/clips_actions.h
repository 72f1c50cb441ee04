#pragma once

// What the clips list's rows and its delete dialog do, and the game a clip
// was cut from.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

struct AppState;
struct ClipEntry;
struct HistoryEntry;

// The game a clip came from: the row its metadata names, else the row
// whose recording id the clip's name carries as the export names it
// ("<id>", "<id>-clip", "<id>-clip-<n>" or "<id>-highlight-<n>"), else none.
// An empty id matches nothing.
[[nodiscard]] const HistoryEntry* clip_game(const ClipEntry& clip,
                                            const std::vector<HistoryEntry>& history);

// "4 clips · 74.8 MB", or "No clips".
[[nodiscard]] std::string clips_count_text(const std::vector<ClipEntry>& clips);

// Closes a row menu whose clip no longer stands at its position; every
// action on the list does this first.
void drop_stale_clips_menu(AppState& state);

// The row actions: opening a clip, and its options menu with "Delete".
void open_listed_clip(AppState& state, std::string_view name);
void open_clips_menu(AppState& state, std::size_t position, std::string name);
void close_clips_menu(AppState& state);
void ask_clip_delete(AppState& state, std::string name);
void cancel_clip_delete(AppState& state);

// Queues the clip's file for the clipboard, which the next update puts
// there; a demo clip has no file to share.
void share_clip(AppState& state, std::string_view name);

// Deletes the clip named by the pending deletion, the video first: its
// thumbnail and metadata go only once the video is gone, so a clip whose
// video stays keeps its card, its place and its game.
void delete_clip(AppState& state);

}  // namespace morvex
