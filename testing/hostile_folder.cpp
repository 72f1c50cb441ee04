/*
 * Creates filesystem entries for tests and runs a watcher thread that frees readers stuck on a
 * FIFO. fifo() records each path under mutex_. Once the deadline has passed, watch() copies that
 * list and keeps opening the writing ends until the destructor asks it to stop.
 */
#include "testing/hostile_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fatal.h"

namespace testing {
namespace fs = std::filesystem;

namespace {

void make_parents(const fs::path& path) {
  // The error can be dropped: without the parent folder, the call that makes the entry fails and
  // reports it.
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
}

}  // namespace

// watcher_ is declared last, so the thread starts after the mutex, the list and the flag it uses
// exist.
HostileFolder::HostileFolder(std::chrono::milliseconds deadline)
    : deadline_(std::chrono::steady_clock::now() + deadline),
      watcher_([this](std::stop_token stop) { watch(stop); }) {}

// Only the request is made here. The jthread then joins in its own destructor, which runs before
// those of the members it reads.
HostileFolder::~HostileFolder() {
  watcher_.request_stop();
}

fs::path HostileFolder::folder(const fs::path& path) const {
  fs::create_directories(path);
  return path;
}

fs::path HostileFolder::fifo(const fs::path& path) {
  make_parents(path);
  if (::mkfifo(path.c_str(), 0644) != 0) base::fatal("mkfifo failed");
  std::lock_guard lock(mutex_);
  fifos_.push_back(path);
  return path;
}

fs::path HostileFolder::link(const fs::path& path, const fs::path& target) const {
  make_parents(path);
  fs::create_symlink(target, path);
  return path;
}

fs::path HostileFolder::sparse_file(const fs::path& path, std::uintmax_t size) const {
  make_parents(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) base::fatal("sparse file failed");
  ::close(fd);
  return path;
}

void HostileFolder::watch(std::stop_token stop) {
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (stop.stop_requested()) return;
  // Past the deadline: a writer that opens and closes at once gives every
  // reader still held an end of stream. Without a reader the open fails
  // (ENXIO) and nothing was held.
  std::vector<fs::path> fifos;
  {
    std::lock_guard lock(mutex_);
    fifos = fifos_;
  }
  while (!stop.stop_requested()) {
    for (const fs::path& path : fifos) {
      int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        // Set before the close, so a reader woken by the end of stream already finds the flag
        // true.
        released_ = true;
        ::close(fd);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testing
