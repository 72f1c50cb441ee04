#pragma once

// The recorder's data folder and what Morvex uses in it. Every function
// reads the environment and the disk afresh on each call and keeps nothing;
// none creates a folder. Safe to call from any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace morvex {

// $RECORD_DAEMON_HOME/data when that variable is set and not empty, else
// <XDG data home>/Morvex/record-daemon/data; nothing when the system names
// neither the data nor the cache home.
std::optional<std::filesystem::path> daemon_data_dir();

// data/recordings, else "./recordings".
std::filesystem::path recordings_dir();
// recordings_dir()/timelines.
std::filesystem::path timelines_dir();
// data/audio-cache, else "./audio-cache".
std::filesystem::path audio_cache_dir();

// The log Morvex reads: of the entries of data/logs named "daemon.", an
// ASCII digit, anything, ".log" (valid UTF-8), the greatest path.
std::optional<std::filesystem::path> daemon_log_file();

// The log file's path for display, or "None yet".
std::string daemon_log_path_text();

// The last `line_count` lines of the log, escape sequences removed, joined
// by line feeds.
base::Result<std::string> read_daemon_log_tail(std::size_t line_count);

// Drops ESC and the character after it, and a whole "ESC [" control
// sequence up to its final byte (U+0040..U+007E).
std::string strip_ansi_escapes(std::string_view text);

// Shows a folder in the desktop's file browser (xdg-open). Anything but an
// existing folder, and a failure to start the browser, is ignored.
void open_in_explorer(const std::filesystem::path& path);

}  // namespace morvex
