#include "tarn/tooling/readiness_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/utf8.h"
#include "platform/json/value.h"

namespace tarn {

namespace {

// The final name: the executable's name with its slashes replaced, a full
// stop and the process id.
std::string final_name(const ReadyProcess& process) {
  std::string name = process.executable.value_or("tarn-app");
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  return name + "." + std::to_string(process.pid);
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Milliseconds since the process started, from its start in clock ticks
// after boot and the system's uptime; none when /proc cannot tell.
std::optional<std::uint64_t> process_uptime_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name may hold blanks and parentheses: fields count from
  // the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // After the name: state is field 3, the start time field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  std::ifstream uptime("/proc/uptime");
  double up = 0.0;
  if (ticks <= 0 || !(uptime >> up)) return std::nullopt;
  const double started = std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks);
  const double ms = (up - started) * 1000.0;
  return ms > 0.0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::optional<std::string> executable_name() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.filename().empty()) return std::nullopt;
  return base::utf8_lossy(exe.filename().native());
}

ReadinessState& process_state() {
  static ReadinessState state;
  return state;
}

}  // namespace

std::string readiness_line(const ReadyProcess& process) {
  const std::string name = base::utf8_lossy(process.executable.value_or("tarn-app"));
  const std::string quoted = json::write_compact(json::Value(name)).value_or("\"tarn-app\"");
  return "{\"pid\":" + std::to_string(process.pid) + ",\"bundle_id\":" + quoted +
         ",\"ready_ms\":" + std::to_string(process.ready_ms) + ",\"tarn\":\"0.0.1\"}\n";
}

void ReadinessState::write(std::optional<std::string_view> folder, const ReadyProcess& process) {
  const std::lock_guard lock(mutex_);
  if (state_ != State::Undecided) return;
  if (!folder || folder->empty()) {
    state_ = State::NoFile;
    return;
  }
  state_ = write_file(std::filesystem::path(*folder), process) ? State::Written : State::NoFile;
}

bool ReadinessState::write_file(const std::filesystem::path& folder, const ReadyProcess& process) {
  const std::string name = final_name(process);
  const std::filesystem::path final_path = folder / name;
  const std::filesystem::path temporary = folder / ("." + name + ".tmp");
  // The folder comes from the environment: a planted file or link under
  // the temporary name must not make us write through it.
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, readiness_line(process));
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) return false;
  if (std::rename(temporary.c_str(), final_path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  path_ = final_path;
  return true;
}

void ReadinessState::remove() {
  const std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (state_ != State::Written) return;
  ::unlink(path_.c_str());
  path_.clear();
  state_ = State::NoFile;
}

std::optional<std::filesystem::path> ReadinessState::written() const {
  const std::lock_guard lock(mutex_);
  if (state_ != State::Written) return std::nullopt;
  return path_;
}

void write_readiness_file() {
  const char* folder = std::getenv("TARN_READY_DIR");
  ReadyProcess process{executable_name(), static_cast<std::uint32_t>(::getpid()),
                       process_uptime_ms().value_or(0)};
  process_state().write(folder ? std::optional<std::string_view>(folder) : std::nullopt, process);
}

void remove_readiness_file() {
  process_state().remove();
}

}  // namespace tarn
