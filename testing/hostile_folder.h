#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace testing {

// Makes the entries a hostile folder can hold: folders, links, FIFOs and
// sparse files. A FIFO comes with a deadline of its own: when a reader is
// still held on it after `deadline`, the fixture opens and closes its
// writing end, so the reader sees an empty stream and the test ends (and
// fails through `released_a_reader`) instead of hanging.
class HostileFolder {
 public:
  explicit HostileFolder(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  ~HostileFolder();
  HostileFolder(const HostileFolder&) = delete;
  HostileFolder& operator=(const HostileFolder&) = delete;

  // Each creates `path` (its parents too) and returns it.
  std::filesystem::path folder(const std::filesystem::path& path) const;
  std::filesystem::path fifo(const std::filesystem::path& path);
  std::filesystem::path link(const std::filesystem::path& path,
                             const std::filesystem::path& target) const;
  // A file of `size` bytes that holds no data blocks.
  std::filesystem::path sparse_file(const std::filesystem::path& path, std::uintmax_t size) const;

  // Whether a reader had to be released from one of the FIFOs.
  bool released_a_reader() const { return released_.load(); }

 private:
  void watch(std::stop_token stop);

  std::chrono::steady_clock::time_point deadline_;
  std::mutex mutex_;
  std::vector<std::filesystem::path> fifos_;
  std::atomic<bool> released_{false};
  std::jthread watcher_;
};

}  // namespace testing
