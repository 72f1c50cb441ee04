/*
 * Gives each fetch a private folder whose flock doubles as a sign of life: the kernel drops the
 * lock when its process ends, so the sweep may remove each folder whose lock it can take. The
 * signal half notes an interrupt in one atomic that the fetch polls. Saved handlers and flags are
 * process-wide, so two guards must not live at once. The guard has to be made before the folder,
 * so that the folder is gone when the guard sends the signal again.
 */
#include "src/ffmpeg_download_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/os/error.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".ffmpeg-download-";
// mkdtemp's six characters.
constexpr std::size_t kSuffixLength = 6;
constexpr int kMakeAttempts = 3;
constexpr std::array kHeldSignals = {SIGINT, SIGTERM};

// The handler can run between any two instructions, so it does nothing but store here. No signal
// has the number 0, which therefore stands for none.
std::atomic<int> caught_signal{0};
std::array<struct sigaction, kHeldSignals.size()> previous_actions{};
std::array<bool, kHeldSignals.size()> held{};

void hold_signal(int signal) {
  caught_signal.store(signal);
}

// The folder opened without following a link and locked, when no one else
// holds it; an invalid Fd otherwise.
os::Fd lock_folder(const fs::path& folder) {
  os::Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return os::Fd();
  return fd;
}

bool is_download_folder_name(std::string_view name) {
  return name.size() == kPrefix.size() + kSuffixLength && name.starts_with(kPrefix);
}

}  // namespace

base::Result<FfmpegDownloadFolder> FfmpegDownloadFolder::make(const fs::path& parent) {
  std::error_code ignored;
  fs::create_directories(parent, ignored);
  for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
    std::string pattern = (parent / (std::string(kPrefix) + "XXXXXX")).native();
    // mkdtemp writes the chosen name into `pattern` itself, which from here on is the real path.
    if (::mkdtemp(pattern.data()) == nullptr) return base::err(os::error_text(errno));
    // Another fetch's sweep may take a folder between mkdtemp and the lock;
    // a folder that is gone by the time it is locked is made anew.
    os::Fd lock = lock_folder(pattern);
    struct stat status {};
    // A folder removed after it was opened can still be locked through its descriptor; only its
    // link count of 0 shows that it is gone.
    if (lock.valid() && ::fstat(lock.get(), &status) == 0 && status.st_nlink > 0) {
      return FfmpegDownloadFolder(fs::path(pattern), std::move(lock));
    }
  }
  return base::err("the download folder was taken away while it was made");
}

FfmpegDownloadFolder::~FfmpegDownloadFolder() {
  // A moved-from object has an empty path, so only the last owner removes the folder. The lock is
  // a member and outlives this body, so the folder stays locked during the removal.
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

int remove_stale_download_folders(const fs::path& parent) {
  int removed = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
    if (!is_download_folder_name(entry.path().filename().native())) continue;
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      continue;
    }
    // Held while it is removed, so that no fetch starts using it meanwhile.
    os::Fd lock = lock_folder(entry.path());
    if (!lock.valid()) continue;
    std::error_code ignored;
    if (fs::remove_all(entry.path(), ignored) > 0) ++removed;
  }
  return removed;
}

FetchInterruptGuard::FetchInterruptGuard() {
  caught_signal.store(0);
  for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
    struct sigaction current {};
    held[i] = false;
    if (::sigaction(kHeldSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = hold_signal;
    // Interrupted system calls resume where they can, so the fetch learns of the signal by asking
    // fetch_interrupted.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    held[i] = ::sigaction(kHeldSignals[i], &action, &previous_actions[i]) == 0;
  }
}

FetchInterruptGuard::~FetchInterruptGuard() {
  for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
    if (held[i]) ::sigaction(kHeldSignals[i], &previous_actions[i], nullptr);
  }
  // The earlier handlers are back by now, so this signal meets the default action.
  if (int signal = caught_signal.exchange(0); signal != 0) ::kill(::getpid(), signal);
}

bool fetch_interrupted() {
  return caught_signal.load() != 0;
}

}  // namespace morvex
