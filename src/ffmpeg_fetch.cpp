/*
 * Finds an FFmpeg that runs or installs one. Every way of fetching ends in fetch_ffmpeg, which
 * takes the process-wide `downloading` flag and calls download_check_unpack; the callers differ
 * only in what they do with the events. The steps there depend on their order: sweep old folders,
 * make a private one, stream the archive into it, check the digest, and only then unpack, move the
 * program into place and try it. A failing step returns a message, which becomes both the result
 * and the Failed event.
 */
#include "src/ffmpeg_fetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "src/ffmpeg_download_folder.h"

#include "platform/os/child_process.h"
#include "platform/os/environment.h"
#include "platform/os/error.h"
#include "platform/os/fd.h"
#include "platform/os/https.h"
#include "platform/os/sha256.h"
#include "platform/os/spawn.h"
#include "platform/os/xdg.h"
#include "platform/os/zip.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kDefaultArchiveUrl =
    "https://www.gyan.dev/ffmpeg/builds/ffmpeg-release-essentials.zip";
constexpr std::string_view kProgramName = "ffmpeg";
// The archive's name is ours, never the address's: a name the address chose
// could be any file beside the program.
constexpr std::string_view kArchiveName = "ffmpeg-release-essentials.zip";
constexpr std::string_view kUnpackFolderName = "ffmpeg_release_temp";
constexpr std::size_t kReadSize = 8192;
// The archive is large and the link may be slow; the stall limit of the
// HTTPS client ends a dead transfer long before this.
constexpr auto kDownloadTimeout = 60min;
constexpr std::size_t kMaxDigestReply = 4096;

// Set by fetch_ffmpeg alone, for the time of its work. It covers this process only; fetches of
// other processes are told apart by the locks on their folders.
std::atomic<bool> downloading{false};

std::string env_or(const char* name, std::string_view fallback) {
  std::optional<std::string> value = os::environment_value(name);
  // A variable set to nothing counts as unset.
  if (!value || value->empty()) return std::string(fallback);
  return *std::move(value);
}

std::optional<fs::path> program_folder() {
  auto exe = os::current_exe();
  if (!exe) return std::nullopt;
  return exe->parent_path();
}

std::optional<fs::path> download_folder() {
  auto data = os::data_home();
  if (!data) return std::nullopt;
  return *data / "Morvex" / "bin";
}

bool file_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// "Content-Length" as decimal digits with an optional leading "+"; anything
// else gives 0.
std::uint64_t parse_content_length(std::optional<std::string_view> header) {
  if (!header) return 0;
  std::string_view digits = *header;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must take up the whole text: "12ab", "++5" and a value past 64 bits all give 0.
  // That 0 reads as an unknown size, and the body is then bounded only by the count kept while it
  // arrives.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Removes a folder with everything in it when dropped.
struct RemovedOnExit {
  fs::path folder;
  ~RemovedOnExit() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

std::string size_text(std::uint64_t bytes) {
  // The largest unit that divides the size exactly is used, so nothing is rounded: 536870912 gives
  // "512 MiB", 3072 gives "3 KiB" and 1536 stays "1536 bytes".
  if (bytes % (1024 * 1024) == 0) return fmt::format("{} MiB", bytes / (1024 * 1024));
  if (bytes % 1024 == 0) return fmt::format("{} KiB", bytes / 1024);
  return fmt::format("{} bytes", bytes);
}

// Moves the unpacked program to `target`: a regular file only, and never
// over a folder, which is named and left as it is.
base::Result<void> install_program(const fs::path& program, const fs::path& target) {
  std::error_code error;
  // The link itself is examined, not what it points to, so an archive whose bin/ffmpeg is a
  // symbolic link is refused.
  fs::file_status found = fs::symlink_status(program, error);
  if (error) return base::err(error.message());
  if (!fs::is_regular_file(found)) return base::err("the archive's bin/ffmpeg is not a file");
  if (fs::is_directory(fs::symlink_status(target, error))) {
    return base::err(fmt::format("{} is a folder; it was left as it is", target.native()));
  }
  // The mode is set before the move, so the program never stands at `target` without its execute
  // bits. During a fetch the unpack folder lies inside the target's own folder, which lets the
  // rename replace an older program in one step instead of copying over it.
  fs::permissions(program,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  if (!error) fs::rename(program, target, error);
  if (error) return base::err(error.message());
  return {};
}

base::Result<void> fetch_digest_and_check(const std::string& url, const fs::path& archive) {
  // This request has its own short time limit, and its reply is capped because only the first word
  // of it is used.
  auto published = os::https_get({.url = url, .timeout = 20s, .verify = true}, kMaxDigestReply);
  if (!published) return base::err("cannot fetch the archive's published digest");
  return check_archive_digest(archive, *published);
}

base::Result<void> download_check_unpack(
    const std::function<void(const FfmpegFetchEvent&)>& on_event) {
  auto folder = ffmpeg_folder();
  if (!folder) return base::err("cannot find where to put ffmpeg: " + folder.error());
  // Declared before the folder, so that an interrupt ends the process only
  // once the folder is gone.
  FetchInterruptGuard interrupt;
  remove_stale_download_folders(*folder);
  // Whatever the outcome, nothing of the download stays behind.
  auto download = FfmpegDownloadFolder::make(*folder);
  if (!download)
    return base::err("cannot download ffmpeg: Failed to create file for ffmpeg download");
  FfmpegRelease release = ffmpeg_release();
  auto archive = download_ffmpeg_archive(
      release.archive_url, download->path(), [&](std::uint64_t downloaded, std::uint64_t total) {
        on_event({FfmpegFetchEvent::Progress{downloaded, total}});
      });
  if (!archive) return base::err("cannot download ffmpeg: " + archive.error());
  if (auto checked = fetch_digest_and_check(release.digest_url, *archive); !checked) {
    return base::err("cannot download ffmpeg: " + checked.error());
  }
  // Catches a signal that came after the transfer, while the digest was fetched or computed. The
  // flag is not read again in this function, so a later signal waits until the unpack and the
  // trial run are over.
  if (fetch_interrupted()) return base::err("cannot download ffmpeg: the fetch was interrupted");
  on_event({FfmpegFetchEvent::Unpacking{}});
  if (auto unpacked = unpack_ffmpeg_archive(*archive, *folder); !unpacked) {
    return base::err("cannot unpack ffmpeg: " + unpacked.error());
  }
  // A file in place is not enough: the program must also start, so a build that cannot run here
  // still fails the fetch.
  if (!ffmpeg_runs()) return base::err("ffmpeg did not end up beside the app");
  return {};
}

}  // namespace

FfmpegRelease ffmpeg_release() {
  std::string archive = env_or("MORVEX_FFMPEG_URL", kDefaultArchiveUrl);
  std::string digest = env_or("MORVEX_FFMPEG_SHA256_URL", archive + ".sha256");
  return {std::move(archive), std::move(digest)};
}

base::Result<fs::path> ffmpeg_folder() {
  auto own = program_folder();
  if (own && ::access(own->c_str(), W_OK) == 0) return *own;
  // The data folder may not exist yet; FfmpegDownloadFolder::make creates it once a fetch begins.
  if (auto data = download_folder()) return *data;
  if (!own) return base::err("the system does not name the program's folder");
  return base::err(fmt::format("{} is not writable and there is no data folder", own->native()));
}

fs::path ffmpeg_program_path() {
  if (auto own = program_folder(); own && file_exists(*own / kProgramName))
    return *own / kProgramName;
  if (auto data = download_folder(); data && file_exists(*data / kProgramName)) {
    return *data / kProgramName;
  }
  return fs::path(kProgramName);
}

bool ffmpeg_runs(std::chrono::milliseconds time_limit) {
  auto exit = os::run_child({.program = ffmpeg_program_path(),
                             .args = {"-version"},
                             .on_error_line = {},
                             .time_limit = time_limit});
  // A child that could not be started, one stopped at the time limit and one that exits with
  // another code all count as not running.
  return exit && !exit->timed_out && exit->code == 0;
}

bool ffmpeg_missing() {
  for (const auto& folder : {program_folder(), download_folder()}) {
    if (folder && file_exists(*folder / kProgramName)) return false;
  }
  return true;
}

bool ffmpeg_downloading() {
  return downloading.load();
}

base::Result<void> ensure_ffmpeg() {
  if (ffmpeg_runs()) return {};
  // Only an early answer: the flag may change right after this load, and the exchange in
  // fetch_ffmpeg is what decides. A working FFmpeg was looked for first, so one on the search path
  // serves even during a download.
  if (downloading.load()) {
    return base::err("ffmpeg is still downloading; try the export again in a moment");
  }
  return fetch_ffmpeg([](const FfmpegFetchEvent&) {});
}

base::Result<void> fetch_ffmpeg(const std::function<void(const FfmpegFetchEvent&)>& on_event) {
  if (ffmpeg_runs()) return {};
  // One test-and-set, so that two fetches never write the same archive.
  if (downloading.exchange(true)) {
    return base::err("ffmpeg is still downloading; try the export again in a moment");
  }
  auto result = download_check_unpack(on_event);
  // Cleared before the last event, so a listener that reacts to Ready or Failed already finds
  // ffmpeg_downloading false and may start another fetch.
  downloading.store(false);
  if (result) {
    on_event({FfmpegFetchEvent::Ready{}});
  } else {
    on_event({FfmpegFetchEvent::Failed{result.error()}});
  }
  return result;
}

base::Result<void> fetch_ffmpeg_in_background(base::Sender<FfmpegFetchEvent> events) {
  return fetch_ffmpeg([&](const FfmpegFetchEvent& event) { events.send(event); });
}

base::Result<void> fetch_ffmpeg_for_console(std::uint64_t& last_percentage) {
  return fetch_ffmpeg([&](const FfmpegFetchEvent& event) {
    if (const auto* progress = std::get_if<FfmpegFetchEvent::Progress>(&event.value)) {
      // An unknown size counts as 0%, which is printed once and not repeated. With a known size,
      // 50 MiB of 200 MiB gives 25, and the many reads within one percent print a single line.
      std::uint64_t percentage =
          progress->total == 0 ? 0 : progress->downloaded * 100 / progress->total;
      if (percentage == last_percentage) return;
      last_percentage = percentage;
      fmt::print("ffmpeg: {}%\n", percentage);
    } else if (std::holds_alternative<FfmpegFetchEvent::Unpacking>(event.value)) {
      fmt::print("ffmpeg: unpacking\n");
    } else {
      // The outcome is not printed here: fetch_ffmpeg_mode takes it from the returned result.
      return;
    }
    // Standard output to a pipe is buffered in blocks, so without the flush a reader would see the
    // progress late.
    std::fflush(stdout);
  });
}

int fetch_ffmpeg_mode() {
  // No percentage has this value, so even a first report of 0% differs from it and is printed.
  std::uint64_t last_percentage = std::numeric_limits<std::uint64_t>::max();
  auto fetched = fetch_ffmpeg_for_console(last_percentage);
  if (!fetched) {
    fmt::print(stderr, "{}\n", fetched.error());
    return 1;
  }
  fmt::print("ffmpeg: ready\n");
  return 0;
}

base::Result<fs::path> download_ffmpeg_archive(
    const std::string& url, const fs::path& folder,
    const std::function<void(std::uint64_t downloaded, std::uint64_t total)>& progress,
    const os::HttpsLimits& limits, std::uint64_t max_bytes) {
  std::string_view path = url;
  if (auto query = path.find_first_of("?#"); query != std::string_view::npos) {
    path = path.substr(0, query);
  }
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (path.find("://") == std::string_view::npos || name.empty() ||
      path.rfind('/') <= path.find("://") + 2 || name == "." || name == "..") {
    return base::err("Failed to get filename");
  }
  fs::path archive = folder / kArchiveName;

  os::Fd file;
  bool create_failed = false;
  bool write_failed = false;
  bool too_large = false;
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
  os::HttpsSink sink;
  // The file is opened here, before any of the body arrives, and only once the announced size has
  // passed the bound. A failed open is merely noted; the first chunk then stops the transfer.
  sink.content_length = [&](std::optional<std::string_view> header) {
    total = parse_content_length(header);
    if (total > max_bytes) {
      too_large = true;
      return false;
    }
    file = os::Fd(
        ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    create_failed = !file.valid();
    return true;
  };
  sink.chunk = [&](std::string_view bytes) {
    if (create_failed) return false;
    // `downloaded` never exceeds `max_bytes`, so the subtraction cannot wrap, whereas a sum could.
    // With a bound of 10 and 8 bytes received, 2 more are taken and 3 are refused before any of
    // them is written.
    if (bytes.size() > max_bytes - downloaded) {
      too_large = true;
      return false;
    }
    while (!bytes.empty()) {
      // A large chunk is split so that progress moves evenly: 20000 bytes are written and reported
      // as 8192, 8192 and 3616.
      std::string_view piece = bytes.substr(0, kReadSize);
      bytes.remove_prefix(piece.size());
      if (!write_all(file.get(), piece)) {
        write_failed = true;
        return false;
      }
      downloaded += piece.size();
      progress(downloaded, total);
    }
    return true;
  };
  sink.keep_going = [] { return !fetch_interrupted(); };
  auto result = os::https_get_stream(
      {.url = url, .timeout = kDownloadTimeout, .verify = true, .limits = limits}, sink);
  // The reasons noted by the callbacks come before `result`, since a transfer that a callback
  // stopped would otherwise be reported as a plain download failure.
  if (too_large) {
    // A body past the bound is no archive worth keeping any part of.
    file.reset();
    std::error_code ignored;
    fs::remove(archive, ignored);
    return base::err("The ffmpeg download is larger than " + size_text(max_bytes));
  }
  if (create_failed) return base::err("Failed to create file for ffmpeg download");
  if (write_failed) return base::err("Failed to write ffmpeg download to file");
  if (!result) {
    // Bytes already on disk stay; a body cut short is a failed write.
    return base::err(downloaded > 0 ? "Failed to write ffmpeg download to file"
                                    : "Failed to download ffmpeg");
  }
  // Reached with no file only when the transfer succeeded without content_length being called.
  if (!file.valid()) return base::err("Failed to create file for ffmpeg download");
  return archive;
}

base::Result<void> check_archive_digest(const fs::path& archive, std::string_view published) {
  std::size_t start = published.find_first_not_of(" \t\r\n");
  std::string_view word = start == std::string_view::npos ? "" : published.substr(start);
  // Cutting at white space accepts a bare digest as well as the checksum-list form, where the file
  // name follows the digest.
  word = word.substr(0, word.find_first_of(" \t\r\n"));
  std::string expected;
  for (char c : word) {
    // Folded to lower case so that the comparison below can be plain text equality.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) break;
    expected.push_back(c);
  }
  // Both lengths count: 64 digits followed by "x" leave `expected` at 64 but make the word 65
  // long, and a digest with a foreign character inside stops short of 64.
  if (expected.size() != 64 || word.size() != 64) {
    return base::err("the published digest is not a SHA-256 digest");
  }
  auto actual = os::sha256_file_hex(archive);
  if (!actual) return base::err("cannot read the archive: " + actual.error());
  if (*actual != expected) return base::err("the archive does not match its published digest");
  return {};
}

base::Result<void> unpack_ffmpeg_archive(const fs::path& archive, const fs::path& folder,
                                         const os::UnzipLimits& limits) {
  fs::path unpack = archive.parent_path() / kUnpackFolderName;
  std::error_code error;
  // A folder left by an earlier failed unpack is emptied first, so nothing
  // of that archive can be mistaken for this one's.
  fs::remove_all(unpack, error);
  if (!error) fs::create_directories(unpack, error);
  if (error) return base::err(error.message());
  // Made only after the folder has been created, and it covers every return below.
  RemovedOnExit removed{unpack};

  if (auto unzipped = os::unzip_into(archive, unpack, limits); !unzipped) {
    switch (unzipped.error().stage) {
      case os::UnzipStage::Open:
        return base::err("Failed to open archive file");
      case os::UnzipStage::Read:
        return base::err("Failed to read ZIP archive");
      case os::UnzipStage::Extract:
        return base::err("Failed to unpack ffmpeg");
    }
  }

  fs::directory_iterator listing(unpack, error);
  if (error) return base::err(error.message());
  if (listing == fs::directory_iterator()) return base::err("Failed to get inner folder");
  // Only the first entry of the listing is looked at, so the archive must hold a single top-level
  // folder. One without bin/ffmpeg fails inside install_program.
  TRY(install_program(listing->path() / "bin" / kProgramName, folder / kProgramName));

  // A failed unpack returns before this and leaves the archive where it is.
  fs::remove(archive, error);
  if (error) return base::err(error.message());
  return {};
}

}  // namespace morvex
