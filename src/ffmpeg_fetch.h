#pragma once

// Finding FFmpeg, telling whether it runs, and fetching it once when it is
// missing: the release archive is downloaded, checked against the digest
// its host publishes and unpacked; only its bin/ffmpeg is kept.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "base/channel.h"
#include "base/result.h"
#include "platform/os/https.h"
#include "platform/os/zip.h"

namespace morvex {

// What a fetch reports while it runs.
struct FfmpegFetchEvent {
  // Bytes received so far, and the size the server announced (0: none).
  struct Progress {
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
  };
  struct Unpacking {};
  struct Ready {};
  struct Failed {
    std::string message;
  };
  std::variant<Progress, Unpacking, Ready, Failed> value;
};

// Where the release comes from. Settings: $MORVEX_FFMPEG_URL names the
// archive and $MORVEX_FFMPEG_SHA256_URL its published SHA-256 digest (by
// default the archive's address followed by ".sha256").
struct FfmpegRelease {
  std::string archive_url;
  std::string digest_url;
};
FfmpegRelease ffmpeg_release();

// Where a downloaded FFmpeg goes: the running program's folder when we may
// write there, else <XDG data home>/Morvex/bin.
base::Result<std::filesystem::path> ffmpeg_folder();

// The program's own ffmpeg, else a downloaded one, else the bare name
// "ffmpeg" for the search path. Worked out anew on every call.
std::filesystem::path ffmpeg_program_path();

// True when FFmpeg starts with "-version" and exits with code 0 within the
// time limit; one still running then is killed (a working FFmpeg answers at
// once, so one that hangs never holds up an export or a thumbnail).
bool ffmpeg_runs(std::chrono::milliseconds time_limit = std::chrono::seconds(5));

// True when neither the program's folder nor the download folder holds an
// ffmpeg; one found only on the search path does not count.
bool ffmpeg_missing();

// True while a fetch downloads or unpacks.
bool ffmpeg_downloading();

// Nothing when FFmpeg runs, perhaps after fetching it silently on the
// caller's thread; else the message.
base::Result<void> ensure_ffmpeg();

// The one fetch procedure. Returns at once when FFmpeg runs; fails with
// "ffmpeg is still downloading; …" without reporting anything when another
// fetch holds the download.
base::Result<void> fetch_ffmpeg(const std::function<void(const FfmpegFetchEvent&)>& on_event);

// The background use: every event goes to `events`; a receiver that is gone
// is ignored.
base::Result<void> fetch_ffmpeg_in_background(base::Sender<FfmpegFetchEvent> events);

// The command-line use: prints "ffmpeg: N%" whenever the whole percentage
// differs from `last_percentage` (kept there), and "ffmpeg: unpacking".
base::Result<void> fetch_ffmpeg_for_console(std::uint64_t& last_percentage);

// `morvex --fetch-ffmpeg`: the console fetch, then "ffmpeg: ready" on
// standard output and 0, or the message on standard error and 1.
int fetch_ffmpeg_mode();

// The largest archive a fetch takes: the real one is about a fifth of it.
inline constexpr std::uint64_t kMaxFfmpegArchiveBytes = 512ull * 1024 * 1024;

// Downloads the archive into `folder`, a folder of this download alone, as
// "ffmpeg-release-essentials.zip" whatever the address's last path segment
// (which must exist), reporting (downloaded, total) after every read of at
// most 8192 bytes. The limits end a stalled handshake or a dripping body; a
// "Content-Length" above `max_bytes` is refused before the body is read, and
// a body that grows past it is stopped and its file removed. An interrupt
// held by FetchInterruptGuard stops the transfer too.
base::Result<std::filesystem::path> download_ffmpeg_archive(
    const std::string& url, const std::filesystem::path& folder,
    const std::function<void(std::uint64_t downloaded, std::uint64_t total)>& progress,
    const os::HttpsLimits& limits = {}, std::uint64_t max_bytes = kMaxFfmpegArchiveBytes);

// Unpacks the archive into ffmpeg_release_temp beside it (emptied first,
// removed afterwards whatever the outcome), within `limits`, moves its
// top-level folder's bin/ffmpeg, which must be a regular file, to
// `folder`/ffmpeg, executable, and removes the archive. A folder standing at
// `folder`/ffmpeg fails the unpack and is left alone.
base::Result<void> unpack_ffmpeg_archive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder,
                                         const os::UnzipLimits& limits = {});

// The archive's digest checked against the published one: the first word of
// `published`, 64 hexadecimal digits in either case.
base::Result<void> check_archive_digest(const std::filesystem::path& archive,
                                        std::string_view published);

}  // namespace morvex
