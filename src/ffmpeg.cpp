#include "src/ffmpeg.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "platform/os/child_process.h"
#include "platform/os/error.h"
#include "platform/os/random.h"
#include "src/daemon_dirs.h"
#include "src/ffmpeg_fetch.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxNameTries = 10000;

std::mutex review_audio_lock;

// The FFmpeg runs that write into a ".partial" folder, for the quit. A run
// is listed before its process starts, without a group until it has one,
// so that a quit between the two still stops it.
struct RunningFfmpeg {
  int process_group = 0;
  fs::path temp;
};

struct RunningFfmpegList {
  std::mutex mutex;
  std::vector<RunningFfmpeg> runs;
};

RunningFfmpegList& running_ffmpeg() {
  static RunningFfmpegList list;
  return list;
}

void stop_group_and_remove(const RunningFfmpeg& run) {
  if (run.process_group > 0) ::kill(-run.process_group, SIGKILL);
  std::error_code error;
  fs::remove(run.temp, error);
  // Left only when another run still writes there.
  fs::remove(run.temp.parent_path(), error);
}

void note_starting(const fs::path& temp) {
  RunningFfmpegList& list = running_ffmpeg();
  const std::lock_guard lock(list.mutex);
  list.runs.push_back(RunningFfmpeg{0, temp});
}

// A run the quit took off the list while its process was starting is
// stopped here, as soon as its group is known.
void note_started(int process_group, const fs::path& temp) {
  RunningFfmpegList& list = running_ffmpeg();
  const std::lock_guard lock(list.mutex);
  const auto run = std::ranges::find(list.runs, temp, &RunningFfmpeg::temp);
  if (run == list.runs.end()) {
    stop_group_and_remove(RunningFfmpeg{process_group, temp});
    return;
  }
  run->process_group = process_group;
}

void note_ended(const fs::path& temp) {
  RunningFfmpegList& list = running_ffmpeg();
  const std::lock_guard lock(list.mutex);
  std::erase_if(list.runs, [&](const RunningFfmpeg& run) { return run.temp == temp; });
}

std::vector<std::string> command_line(const std::vector<std::string>& args) {
  std::vector<std::string> line = {"-loglevel", "level+info"};
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

// A log line's level is one of the bracketed tags in front of its text,
// after any "[component @ address]" context.
bool is_error_line(std::string_view line) {
  while (line.starts_with('[')) {
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    if (line.substr(0, close + 1) == "[error]") return true;
    line.remove_prefix(close + 1);
    while (line.starts_with(' '))
      line.remove_prefix(1);
  }
  return false;
}

std::string start_failure(const os::ChildError& error) {
  switch (error.what) {
    case os::ChildFailure::Start:
      return "cannot start ffmpeg: " + error.reason;
    case os::ChildFailure::Output:
      return "cannot read ffmpeg output: " + error.reason;
    case os::ChildFailure::Wait:
      return "cannot wait for ffmpeg: " + error.reason;
  }
  return error.reason;
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out.append(separator);
    out.append(line);
  }
  return out;
}

std::uint64_t file_size_or_zero(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return 0;
  std::uint64_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

fs::path with_suffix(const fs::path& path, int number) {
  fs::path named = path;
  named.replace_filename(
      fmt::format("{}-{}{}", path.stem().native(), number, path.extension().native()));
  return named;
}

// Moves the finished file into place without ever replacing an earlier one.
base::Result<fs::path> publish_beside(const fs::path& temp, const fs::path& out) {
  for (int number = 1; number <= kMaxNameTries; ++number) {
    fs::path target = number == 1 ? out : with_suffix(out, number);
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return base::err(os::error_text(errno));
    // File systems without an atomic no-replace rename.
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) continue;
    fs::rename(temp, target, error);
    if (error) return base::err(error.message());
    return target;
  }
  return base::err(fmt::format("every name like {} is taken", out.native()));
}

base::Result<fs::path> publish(const fs::path& temp, const fs::path& out, Publish mode) {
  if (mode == Publish::KeepEarlier) return publish_beside(temp, out);
  std::error_code error;
  fs::rename(temp, out, error);
  if (error) return base::err(error.message());
  return out;
}

// A path as FFmpeg's input: a path the recorder or a timeline names could
// begin with "-" or read as a protocol ("http:", "concat:"), so it goes in
// absolute, behind the plain-file protocol.
std::string input_file(const fs::path& path) {
  std::error_code error;
  fs::path whole = fs::absolute(path, error);
  if (error) whole = path;
  return "file:" + whole.native();
}

std::string seconds_text(double seconds) {
  return fmt::format("{:.3f}", seconds);
}

// Runs an FFmpeg that writes `out` through a temporary name beside it
// ("abc.jpg" as "abc.part.jpg"); true once `out` is in place.
bool render_to(std::vector<std::string> args, const fs::path& out) {
  // A name of this run's own: the thumbnail worker and the clip screen may
  // render the same demo video at once, and neither may take the other's
  // unfinished file away.
  const fs::path temp =
      out.parent_path() / fmt::format(".{}.part{}", os::uuid_v4(), out.extension().native());
  args.push_back(temp.native());
  auto exit = run_ffmpeg_to_exit(args);
  std::error_code error;
  if (exit && *exit == 0 && file_size_or_zero(temp) > 0) {
    fs::rename(temp, out, error);
    if (!error) return true;
  }
  fs::remove(temp, error);
  return false;
}

}  // namespace

base::Result<fs::path> run_ffmpeg(const std::vector<std::string>& args, const fs::path& out,
                                  std::string_view empty_message, Publish publish_mode) {
  // A unique temporary name in a folder of its own: a run that fails or is
  // killed never leaves a file under the output's name, and the clips
  // folder never lists an unfinished clip.
  fs::path partial_folder = out.parent_path() / ".partial";
  std::error_code error;
  fs::create_directories(partial_folder, error);
  fs::path temp = partial_folder / (os::uuid_v4() + "-" + out.filename().native());

  std::vector<std::string> kept;
  os::ChildRun run;
  run.program = ffmpeg_program_path();
  run.args = command_line(args);
  run.args.push_back(temp.native());
  run.on_error_line = [&](std::string_view line) {
    if (is_error_line(line) || line.starts_with("reading standard error: ")) {
      kept.emplace_back(line);
    }
  };
  run.on_start = [&temp](int process_group) { note_started(process_group, temp); };
  note_starting(temp);
  auto exit = os::run_child(run);
  note_ended(temp);
  auto result = [&]() -> base::Result<fs::path> {
    if (!exit) return base::err(start_failure(exit.error()));
    std::uint64_t size = file_size_or_zero(temp);
    if (exit->code == 0 && size > 0) return publish(temp, out, publish_mode);
    if (!kept.empty()) return base::err(join(kept, "; "));
    if (size > 0 && exit->code)
      return base::err(fmt::format("ffmpeg ended with exit code {}", *exit->code));
    if (size > 0) return base::err(fmt::format("ffmpeg was stopped by signal {}", exit->signal));
    return base::err(std::string(empty_message));
  }();
  fs::remove(temp, error);
  fs::remove(partial_folder, error);
  return result;
}

void stop_running_ffmpeg() {
  RunningFfmpegList& list = running_ffmpeg();
  const std::lock_guard lock(list.mutex);
  for (const RunningFfmpeg& run : list.runs)
    stop_group_and_remove(run);
  list.runs.clear();
}

base::Result<int> run_ffmpeg_to_exit(const std::vector<std::string>& args) {
  auto exit = os::run_child(
      {.program = ffmpeg_program_path(), .args = command_line(args), .on_error_line = {}});
  if (!exit) return base::err(start_failure(exit.error()));
  if (!exit->code) return base::err(fmt::format("ffmpeg was stopped by signal {}", exit->signal));
  return *exit->code;
}

std::vector<std::string> collect_track_inputs(const std::vector<std::uint32_t>& tracks) {
  std::vector<std::string> labels;
  labels.reserve(tracks.size());
  for (std::uint32_t track : tracks)
    labels.push_back(fmt::format("[0:a:{}]", track));
  return labels;
}

namespace {

// FFmpeg tells a full disk or a folder it may not write to on every line
// it failed to write (once per packet): the player gets one sentence.
std::string clip_failure_text(std::string ffmpeg_error) {
  if (ffmpeg_error.find("No space left on device") != std::string::npos)
    return "No space left on the disk for the clip";
  if (ffmpeg_error.find("Read-only file system") != std::string::npos ||
      ffmpeg_error.find("Permission denied") != std::string::npos)
    return "The clips folder is read-only";
  return ffmpeg_error;
}

}  // namespace

base::Result<std::string> cut_clip(const std::string& video, double start, double end,
                                   std::string_view title, const ClipTracks& tracks) {
  TRY(ensure_ffmpeg());
  std::error_code error;
  if (!fs::exists(fs::status(video, error))) return base::err("video file not found: " + video);

  // A title that names nothing would make a hidden ".mp4" that no clips
  // list shows.
  std::string stem = safe_file_name(title);
  if (stem.empty()) stem = "clip";
  fs::path out = clips_dir() / (stem + ".mp4");

  double length = end - start;
  if (!(length > 0)) return base::err("the clip has no length");

  std::vector<std::string> args = {
      "-y", "-ss", seconds_text(start), "-i", input_file(video), "-t", seconds_text(length)};
  if (!tracks) {
    // Nothing to choose from: FFmpeg keeps the recording's own sound.
  } else if (tracks->size() >= 2) {
    std::string filter = join(collect_track_inputs(*tracks), "");
    filter += fmt::format("amix=inputs={}:normalize=0[out]", tracks->size());
    args.insert(args.end(), {"-filter_complex", filter, "-map", "0:v", "-map", "[out]"});
  } else if (tracks->size() == 1) {
    args.insert(args.end(), {"-map", "0:v", "-map", fmt::format("0:a:{}", tracks->front())});
  } else {
    // Every track switched off: no sound, rather than FFmpeg's own pick.
    args.insert(args.end(), {"-map", "0:v", "-an"});
  }
  args.insert(args.end(),
              {"-c:v", "libx264", "-crf", "18", "-preset", "fast", "-c:a", "aac", "-b:a", "128k"});
  auto cut = run_ffmpeg(args, out, "ffmpeg produced no output", Publish::KeepEarlier);
  if (!cut) return base::err(clip_failure_text(cut.error()));
  return cut->native();
}

std::string review_audio_key(const std::optional<std::string>& video_file, const fs::path& video) {
  if (video_file) return *video_file;
  return video.filename().string();
}

base::Result<void> remove_review_audio(std::string_view key) {
  std::string name = safe_file_name(key);
  // "", "." and ".." would name the cache itself or its parent.
  if (name.empty() || name == "." || name == "..") return {};
  fs::path folder = audio_cache_dir() / name;
  std::lock_guard lock(review_audio_lock);
  std::error_code error;
  fs::remove_all(folder, error);
  if (error)
    return base::err(fmt::format("could not delete {}: {}", folder.native(), error.message()));
  return {};
}

base::Result<std::vector<fs::path>> prepare_review_audio(const std::string& video,
                                                         std::string_view key,
                                                         std::uint32_t track_count) {
  TRY(ensure_ffmpeg());
  std::lock_guard lock(review_audio_lock);

  fs::path folder = audio_cache_dir() / safe_file_name(key);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return base::err(fmt::format("cannot create {}: {}", folder.native(), error.message()));
  fs::file_time_type video_time = fs::last_write_time(video, error);
  if (error) return base::err(fmt::format("cannot read {}: {}", video, error.message()));

  std::vector<fs::path> tracks;
  for (std::uint32_t index = 0; index < track_count; ++index) {
    fs::path track = folder / fmt::format("track-{}.m4a", index);
    fs::file_time_type track_time = fs::last_write_time(track, error);
    if (error || track_time < video_time) {
      if (!extract_audio_track(video, index, track, true)) {
        TRY(extract_audio_track(video, index, track, false));
      }
    }
    tracks.push_back(track);
  }
  return tracks;
}

base::Result<void> extract_audio_track(const std::string& video, std::uint32_t index,
                                       const fs::path& out, bool copy) {
  std::vector<std::string> args = {
      "-y", "-i", input_file(video), "-map", fmt::format("0:a:{}", index), "-vn"};
  if (copy) {
    args.insert(args.end(), {"-c:a", "copy"});
  } else {
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "160k"});
  }
  TRY(run_ffmpeg(args, out, fmt::format("audio track {} came out empty", index), Publish::Replace));
  return {};
}

bool make_thumbnail(const fs::path& video, const fs::path& thumbnail) {
  std::error_code ignored;
  fs::create_directories(thumbnail.parent_path(), ignored);
  if (!ffmpeg_runs()) return false;
  return render_to(
      {"-y", "-i", input_file(video), "-frames:v", "1", "-vf", "scale=640:-2", "-q:v", "4"},
      thumbnail);
}

std::optional<fs::path> make_demo_test_video(const ClipEntry& clip) {
  std::error_code error;
  if (!clip.path.empty()) {
    if (fs::is_regular_file(clip.path, error)) return clip.path;
    return std::nullopt;
  }
  fs::path video = user_temp_dir() / "Morvex-demo" / (clip.name + ".mp4");
  if (fs::is_regular_file(video, error)) return video;
  fs::create_directories(video.parent_path(), error);
  if (!render_to({"-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=2", "-c:v",
                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                 video)) {
    return std::nullopt;
  }
  return video;
}

}  // namespace morvex
