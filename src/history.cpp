/*
 * Finds, reads, completes and deletes recordings on disk, each a JSON timeline named by its id and
 * possibly a video. For the history, list_timelines orders the paths newest first and
 * read_history_entry turns one into a row. When a recording stops, finish_stopped_recording either
 * deletes its files or fills the timeline that names the stopped video from the open one, then
 * removes the open one. No state is kept between calls; each reads the folders afresh. Listing and
 * lookup skip files they cannot read, while failed deletions and writes come back as errors.
 */
#include "src/history.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "base/utf8.h"
#include "platform/json/reader.h"
#include "platform/os/read_file.h"
#include "platform/os/terminal_text.h"
#include "platform/os/write_file.h"
#include "src/daemon_dirs.h"
#include "src/timeline_row.h"

namespace morvex {
namespace fs = std::filesystem;

namespace {

// The whole file as UTF-8 text.
base::Result<std::string> read_text(const fs::path& path) {
  std::string text = TRY(os::read_file(path));
  // Turns invalid text into an error here, so the parsers are given valid UTF-8 only.
  if (!base::is_valid_utf8(text)) return base::err("stream did not contain valid UTF-8");
  return text;
}

// `ext` comes without its dot: "json" has 4 characters and matches the 5 of ".json". Case matters,
// so "a.JSON" does not match.
bool has_extension(const fs::path& path, std::string_view ext) {
  std::string e = path.extension().string();
  return e.size() == ext.size() + 1 && std::string_view(e).substr(1) == ext;
}

// A recording id names a file of its own: not empty, not "." or "..", and
// free of path separators.
bool is_plain_file_name(std::string_view id) {
  // The colon is refused as well, because on Windows "C:x" carries a drive, and joining it to a
  // folder can drop the folder.
  return !id.empty() && id != "." && id != ".." && id.find_first_of("\\/:") == std::string::npos;
}

// Whether the path's metadata can be queried (links followed).
bool has_metadata(const fs::path& path) {
  // False also covers a failed query, such as a denied one, and a link whose target is gone.
  std::error_code ec;
  return fs::status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Whether path lies below folder, both resolved through links.
bool is_inside(const fs::path& path, const fs::path& folder) {
  // weakly_canonical also accepts a path whose last parts do not exist, so a file already deleted
  // can still be placed. A failure to resolve either side counts as outside.
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  fs::path f = fs::weakly_canonical(folder, ec);
  if (ec || f.empty()) return false;
  // Compares whole components, not text: "/rec2/a.mp4" is not inside "/rec". The folder itself is
  // not inside either, since the path must have a component left over.
  auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  // A trailing separator leaves an empty last component on the folder.
  bool folder_done = fi == f.end() || (std::next(fi) == f.end() && fi->empty());
  return folder_done && pi != p.end();
}

// A path ending in a separator has no file name and gives nullopt.
std::optional<std::string> utf8_file_name(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || !base::is_valid_utf8(name)) return std::nullopt;
  return name;
}

struct StoppedTimeline {
  fs::path path;
  json::Value document;
};

// The timeline whose video_file (else the file name of video_path) is the
// stopped video's file name.
std::optional<StoppedTimeline> find_stopped_timeline(const fs::path& stopped_video) {
  auto video_name = utf8_file_name(stopped_video);
  if (!video_name) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(timelines_dir(), ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (!has_extension(path, "json")) continue;
    auto text = read_text(path);
    if (!text) continue;
    auto document = json::parse(*text);
    if (!document || !document->is_object()) continue;
    const json::Value* file = json::member(*document, "video_file");
    const json::Value* full = json::member(*document, "video_path");
    bool match = false;
    // A video_file string decides alone, even when it does not match; video_path is read only if
    // there is no such string.
    if (file != nullptr && file->is_string()) {
      match = file->get_ref<const std::string&>() == *video_name;
    } else if (full != nullptr && full->is_string()) {
      auto name = utf8_file_name(fs::path(full->get_ref<const std::string&>()));
      match = name && *name == *video_name;
    }
    if (match) return StoppedTimeline{path, std::move(*document)};
  }
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> list_timelines(const fs::path& folder) {
  // Each time is read once before sorting, so the order stays consistent even if a file is written
  // to meanwhile.
  struct Listed {
    fs::file_time_type written;
    fs::path path;
  };
  std::vector<Listed> listed;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // increment(ec) reports a failure through ec instead of throwing; the scan then ends and what
    // was listed so far is returned.
    if (ec) break;
    const fs::path& path = it->path();
    if (!has_extension(path, "json")) continue;
    // A code of its own, so that a file which vanished during the scan is skipped without being
    // taken for a failure of the scan.
    std::error_code time_ec;
    auto written = fs::last_write_time(path, time_ec);
    if (time_ec) continue;
    listed.push_back({written, path});
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Listed& a, const Listed& b) { return a.written > b.written; });
  std::vector<fs::path> out;
  out.reserve(listed.size());
  for (Listed& l : listed)
    out.push_back(std::move(l.path));
  return out;
}

std::vector<fs::path> list_recorded_timelines() {
  return list_timelines(timelines_dir());
}

// Gives nullopt for an unreadable file, for one that does not parse and for a game without an end
// time. Only the second is reported, on stderr.
std::optional<HistoryEntry> read_history_entry(const fs::path& path) {
  auto text = read_text(path);
  if (!text) return std::nullopt;
  auto timeline = parse_timeline_for_row(*text);
  if (!timeline) {
    // The path and the error may hold control characters, which a terminal would act on, so both
    // are escaped.
    std::fputs(fmt::format("\tskipping {}: {}\n", os::escape_controls(path.native()),
                           os::escape_controls(timeline.error()))
                   .c_str(),
               stderr);
    return std::nullopt;
  }
  if (!timeline->end_time) return std::nullopt;
  return summarize_game(*timeline);
}

std::optional<Timeline> read_timeline(std::string_view recording_id) {
  // Checked before the id is joined to the folder, since an id such as "../x" would name a file
  // elsewhere.
  if (!is_plain_file_name(recording_id)) return std::nullopt;
  auto text = read_text(timelines_dir() / (std::string(recording_id) + ".json"));
  if (!text) return std::nullopt;
  auto timeline = parse_timeline(*text);
  if (!timeline) return std::nullopt;
  return std::move(*timeline);
}

// Tries the stored path first, then the folders in the given order. Each folder is searched for
// the exact name and then for a name starting with the stem, so a stem match in the first folder
// beats an exact one in the second.
std::optional<fs::path> resolve_recording_video(const std::optional<fs::path>& video_path,
                                                const std::optional<std::string>& video_file,
                                                const std::vector<fs::path>& folders) {
  if (video_path && has_metadata(*video_path)) return *video_path;
  if (!video_file || video_file->empty()) return std::nullopt;
  std::string stem = *video_file;
  // "g1_unknown.mp4" leaves the stem "g1", which finds the video under a later name such as
  // "g1_ranked.mkv". A name without that ending keeps its extension in the stem.
  for (std::size_t at; (at = stem.find("_unknown.mp4")) != std::string::npos;) {
    stem.erase(at, std::string_view("_unknown.mp4").size());
  }
  for (const fs::path& folder : folders) {
    fs::path direct = folder / *video_file;
    if (has_metadata(direct)) return direct;
    // An empty stem would match any video of the folder.
    if (stem.empty()) continue;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      if (!has_extension(path, "mp4") && !has_extension(path, "mkv") &&
          !has_extension(path, "mov")) {
        continue;
      }
      // The first hit wins, in the directory's own unspecified order. The lossy conversion lets
      // names that are not valid UTF-8 be compared too.
      if (base::utf8_lossy(path.filename().string()).starts_with(stem)) return path;
    }
  }
  return std::nullopt;
}

// A file that is already gone counts as success, so deleting twice does no harm.
base::Result<void> remove_if_exists(const fs::path& path) {
  if (!has_metadata(path)) return {};
  std::error_code ec;
  // remove returns false with no error when the file vanished after the check above; only a set ec
  // is a failure.
  if (!fs::remove(path, ec) && ec) {
    return base::err(fmt::format("could not delete {}: {}", path.string(), ec.message()));
  }
  return {};
}

// The timeline goes first, and if that fails the function returns before touching the video. An id
// that is no plain file name skips the timeline but not the video.
base::Result<void> delete_recording_files(std::string_view recording_id,
                                          const std::optional<fs::path>& video,
                                          const std::vector<fs::path>& recordings_folders) {
  if (is_plain_file_name(recording_id)) {
    fs::path timeline = recordings_dir() / "timelines" / (std::string(recording_id) + ".json");
    TRY(remove_if_exists(timeline));
  }
  if (!video) return {};
  bool inside = std::any_of(recordings_folders.begin(), recordings_folders.end(),
                            [&](const fs::path& folder) { return is_inside(*video, folder); });
  // A video outside the given folders is left in place and the call still succeeds, whereas
  // finish_stopped_recording reports that case as an error.
  if (!inside) return {};
  return remove_if_exists(*video);
}

// Open means without an end time. An open timeline with the wanted game id is returned at once;
// otherwise the newest open one is. With open games 9 and 7, newest first, asking for 7 gives 7
// and asking for 8 gives 9. Without an id the newest open one wins.
std::optional<OpenTimeline> find_open_timeline(std::optional<std::uint64_t> game_id) {
  std::vector<fs::path> paths = list_timelines(timelines_dir());
  // At most the four newest files are read and parsed, however many there are; an open timeline
  // further back is not found.
  if (paths.size() > 4) paths.resize(4);
  std::optional<OpenTimeline> fallback;
  for (const fs::path& path : paths) {
    auto text = read_text(path);
    if (!text) continue;
    auto timeline = parse_timeline(*text);
    if (!timeline || timeline->end_time) continue;
    if (!game_id || timeline->game_id == game_id) {
      return OpenTimeline{path, std::move(*timeline)};
    }
    if (!fallback) fallback = OpenTimeline{path, std::move(*timeline)};
  }
  return fallback;
}

base::Result<void> finish_stopped_recording(const std::optional<fs::path>& open_timeline_path,
                                            const fs::path& stopped_video_path,
                                            bool delete_recording,
                                            const std::vector<fs::path>& recordings_folders) {
  // Must come before the deletions, which remove the timeline this search reads. It compares names
  // only, so the video itself need not exist.
  std::optional<StoppedTimeline> stopped = find_stopped_timeline(stopped_video_path);
  if (delete_recording) {
    // The video's path comes from the recorder's reply: only a file inside
    // the folders it records into (or the timelines folder) may go. Every
    // file goes that can; the first failure is the one told.
    base::Result<void> first;
    auto remove = [&](const fs::path& path, const std::vector<fs::path>& folders) {
      bool inside = std::ranges::any_of(
          folders, [&](const fs::path& folder) { return is_inside(path, folder); });
      auto removed =
          inside
              ? remove_if_exists(path)
              : base::Result<void>(base::err(fmt::format(
                    "could not delete {}: it lies outside the recordings folders", path.string())));
      // `first` stays a success until something fails; later failures leave it unchanged.
      if (!removed && first) first = std::move(removed);
    };
    std::vector<fs::path> timelines = {timelines_dir()};
    if (stopped) remove(stopped->path, timelines);
    remove(stopped_video_path, recordings_folders);
    // This may be the same file as stopped->path; it is then already gone, which remove_if_exists
    // counts as success.
    if (open_timeline_path) remove(*open_timeline_path, timelines);
    return first;
  }
  // If both paths name the same file there is nothing to copy, and going on would delete the very
  // file just written.
  if (!open_timeline_path || !stopped || *open_timeline_path == stopped->path) return {};

  auto text = read_text(*open_timeline_path);
  if (!text) {
    return base::err(
        fmt::format("could not read {}: {}", open_timeline_path->string(), text.error()));
  }
  auto open = json::parse(*text);
  if (!open) {
    return base::err(
        fmt::format("{} is not a timeline: {}", open_timeline_path->string(), open.error()));
  }

  json::Value& target = stopped->document;
  const json::Value* open_game = json::member(*open, "game_id");
  const json::Value* stopped_game = json::member(target, "game_id");
  // Two different ids mean two different games, so both files stay as they are and the call
  // succeeds. If either id is missing or not an unsigned number, the merge goes ahead.
  if (open_game != nullptr && stopped_game != nullptr && open_game->is_number_unsigned() &&
      stopped_game->is_number_unsigned() && *open_game != *stopped_game) {
    return {};
  }
  // Only absent or null members are filled: a null raw_session takes the open timeline's value,
  // while a game_id of 7 already there stays 7.
  for (const char* key : {"game_id", "raw_session", "raw_summoner", "raw_champion_select",
                          "raw_rune_page", "raw_live_client_data"}) {
    const json::Value* have = json::member(target, key);
    const json::Value* from = json::member(*open, key);
    if ((have == nullptr || have->is_null()) && from != nullptr) target[key] = *from;
  }
  auto pretty = json::write_pretty(target);
  if (!pretty)
    return base::err(fmt::format("could not write {}: {}", stopped->path.string(), pretty.error()));
  // The open timeline is removed only after this write succeeded, so a failure leaves its data on
  // disk.
  if (auto written = os::replace_file(stopped->path, *pretty); !written) {
    return base::err(
        fmt::format("could not write {}: {}", stopped->path.string(), written.error()));
  }
  return remove_if_exists(*open_timeline_path);
}

// Counts files without reading them, so games still open or timelines that do not parse are
// included and the number can exceed the rows of the history.
int print_game_count() {
  // A recorded game is a file: folders, FIFOs and links to them are no game.
  std::vector<fs::path> paths = list_timelines(timelines_dir());
  auto games = std::count_if(paths.begin(), paths.end(), [](const fs::path& path) {
    std::error_code ec;
    // Links are followed, so a link to a regular file counts; a failed query counts as no game.
    return fs::is_regular_file(path, ec);
  });
  std::printf("%td timelines\n", games);
  return 0;
}

}  // namespace morvex
