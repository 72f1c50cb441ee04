#pragma once

// Everything made out of a recording runs the FFmpeg program: clips, the
// per-track audio of a review, thumbnails and the demo clips' test videos.
// Each call blocks its thread until FFmpeg has ended; none touches UI state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "src/clips.h"

namespace morvex {

// How a finished output takes its place.
enum class Publish : std::uint8_t {
  // Over any earlier file of that name.
  Replace,
  // Beside an earlier file: "name.ext" taken gives "name-2.ext", and so on.
  KeepEarlier,
};

// Runs FFmpeg ("-loglevel" "level+info", then `args`, then a temporary
// output path in a ".partial" folder beside `out`). The run succeeds when
// FFmpeg exits with code 0 and leaves a non-empty file; that file is then
// moved into place and its final path returned. Otherwise the message is the
// "[error]" lines of the log joined by "; ", else `empty_message`.
base::Result<std::filesystem::path> run_ffmpeg(const std::vector<std::string>& args,
                                               const std::filesystem::path& out,
                                               std::string_view empty_message, Publish publish);

// Ends every FFmpeg that run_ffmpeg still waits for, with the processes it
// started, and removes its temporary file: the quit does not leave them
// running or half-written. The runs then fail as stopped.
void stop_running_ffmpeg();

// Runs FFmpeg with `args`, discarding its output; its exit code.
base::Result<int> run_ffmpeg_to_exit(const std::vector<std::string>& args);

// The filter labels of audio streams: "[0:a:N]" for each number.
std::vector<std::string> collect_track_inputs(const std::vector<std::uint32_t>& tracks);

// The audio a clip keeps: the audio streams the player left switched on,
// in the panel's order, or none when the review listed no tracks to switch
// (the recording's own sound stays, as FFmpeg picks it). An empty list is
// the player's choice of a silent clip.
using ClipTracks = std::optional<std::vector<std::uint32_t>>;

// Cuts [start, end) seconds of the video into a new clip named from the
// title in the clips folder, with the audio streams `tracks` mapped (one)
// or mixed (several); an earlier clip of that name is kept. The clip's path.
base::Result<std::string> cut_clip(const std::string& video, double start, double end,
                                   std::string_view title, const ClipTracks& tracks);

// The audio cache's name for a recording's tracks: its video file name as
// the timeline gives it, else the found video's.
std::string review_audio_key(const std::optional<std::string>& video_file,
                             const std::filesystem::path& video);

// Removes the recording's extracted tracks from the audio cache; a key
// that names no folder of its own removes nothing.
base::Result<void> remove_review_audio(std::string_view key);

// Each audio track of the video as its own file in the audio cache, reusing
// files not older than the video; one path per track in order.
base::Result<std::vector<std::filesystem::path>> prepare_review_audio(const std::string& video,
                                                                      std::string_view key,
                                                                      std::uint32_t track_count);

// Writes audio stream `index` of the video to `out`, copied or as AAC.
base::Result<void> extract_audio_track(const std::string& video, std::uint32_t index,
                                       const std::filesystem::path& out, bool copy);

// The video's first frame, 640 pixels wide, as a JPEG. No FFmpeg download
// is started for a thumbnail.
bool make_thumbnail(const std::filesystem::path& video, const std::filesystem::path& thumbnail);

// The video to play for a clip: its file, or for a demo clip a two-second
// test picture rendered once into the temporary folder.
std::optional<std::filesystem::path> make_demo_test_video(const ClipEntry& clip);

}  // namespace morvex
