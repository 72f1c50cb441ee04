#pragma once

// The readiness file tells an outside automation that the process showed
// its first window and has no input waiting: one JSON line in the folder
// `TARN_READY_DIR` names, written once per process and removed at its end.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// What the line says of the process.
struct ReadyProcess {
  // The executable's file name; none: "tarn-app".
  std::optional<std::string> executable;
  std::uint32_t pid = 0;
  std::uint64_t ready_ms = 0;
};

// The line: pid, bundle_id, ready_ms and tarn, in that order, and a line
// feed.
[[nodiscard]] std::string readiness_line(const ReadyProcess& process);

// The file of one process: written at most once, never again after it was
// removed or a write was decided against. Any thread.
class ReadinessState {
 public:
  // `folder` is the variable's value, none when unset.
  void write(std::optional<std::string_view> folder, const ReadyProcess& process);
  // Never waits: a removal while another caller holds the record is skipped.
  void remove();
  [[nodiscard]] std::optional<std::filesystem::path> written() const;

 private:
  enum class State : std::uint8_t { Undecided, NoFile, Written };
  bool write_file(const std::filesystem::path& folder, const ReadyProcess& process);

  mutable std::mutex mutex_;
  State state_ = State::Undecided;
  std::filesystem::path path_;
};

// The process's file, from `TARN_READY_DIR`, /proc/self/exe and the
// process's start time.
void write_readiness_file();
void remove_readiness_file();

}  // namespace tarn
