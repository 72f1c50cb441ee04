#pragma once

// The private folder one FFmpeg fetch downloads and unpacks into, and what
// ends a fetch early: folders that a killed fetch left behind are swept by
// the next one, and an interrupt or termination request during a fetch
// removes the folder before the process ends.

#include <filesystem>
#include <utility>

#include "base/result.h"
#include "platform/os/fd.h"

namespace morvex {

// A fresh folder ".ffmpeg-download-XXXXXX" (mode 0700) inside `parent`,
// removed with everything in it when dropped. It holds an exclusive flock
// on the folder for as long as it lives, which tells a running fetch's
// folder from one a killed fetch left behind.
class FfmpegDownloadFolder {
 public:
  static base::Result<FfmpegDownloadFolder> make(const std::filesystem::path& parent);
  FfmpegDownloadFolder(FfmpegDownloadFolder&& other) noexcept
      : path_(std::exchange(other.path_, {})), lock_(std::move(other.lock_)) {}
  FfmpegDownloadFolder& operator=(FfmpegDownloadFolder&&) = delete;
  ~FfmpegDownloadFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  FfmpegDownloadFolder(std::filesystem::path path, os::Fd lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}

  std::filesystem::path path_;
  os::Fd lock_;
};

// Removes from `parent` every download folder that no running fetch holds:
// real folders (not links) owned by this user whose name is the prefix and
// six more characters. Anything else of that name is left alone. Returns how
// many were removed.
int remove_stale_download_folders(const std::filesystem::path& parent);

// While it lives, SIGINT and SIGTERM that would end the process by default
// are held back: `fetch_interrupted` turns true, the fetch stops and cleans
// up, and the destructor ends the process with the same signal. A signal
// that the process ignores or handles itself is left to it.
class FetchInterruptGuard {
 public:
  FetchInterruptGuard();
  FetchInterruptGuard(const FetchInterruptGuard&) = delete;
  FetchInterruptGuard& operator=(const FetchInterruptGuard&) = delete;
  ~FetchInterruptGuard();
};

// True once a signal held back by a live FetchInterruptGuard has arrived.
bool fetch_interrupted();

}  // namespace morvex
