/*
 * Runs the demo as a child process with folders, display and frame log of its own, then observes
 * it from outside through that log and /proc. The environment is built before the spawn, which
 * takes bare pointers into its strings. The child is told to log to frames.log under the given
 * home, so that is the path to hand to the log readers. Reaping the returned pid is left to the
 * caller.
 */
#include "bench/program_env.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvex_programs.h"

namespace bench {
namespace {

// The folders first: each is made under the home.
constexpr std::array<std::string_view, 9> kOwnVariables{
    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
    "XDG_RUNTIME_DIR", "HOME",          "DISPLAY",        "DBUS_SESSION_BUS_ADDRESS",
    "TARN_FRAME_LOG"};
// Counts the leading entries up to and including HOME, so a folder added to the list has to raise
// it too.
constexpr std::size_t kFolderVariables = 6;

std::vector<std::string> program_environment(const std::string& display,
                                             const std::filesystem::path& home) {
  std::vector<std::string> env;
  // What is set below replaces this process's own: a name given twice
  // reads as its first.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const bool replaced = std::ranges::any_of(kOwnVariables, [&](std::string_view name) {
      // The '=' test keeps longer names: HOME drops "HOME=/x" but not "HOMEPAGE=x".
      return text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=';
    });
    if (!replaced) env.emplace_back(text);
  }
  // HOME gets a subfolder as well: home /tmp/a gives HOME=/tmp/a/HOME.
  for (const std::string_view name : std::span(kOwnVariables).first(kFolderVariables)) {
    std::filesystem::create_directories(home / name);
    env.push_back(std::string(name) + "=" + (home / name).string());
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string());
  env.push_back("TARN_FRAME_LOG=" + (home / "frames.log").string());
  return env;
}

// The pointers borrow the strings' buffers, so texts must outlive the result and stay unmodified.
// The closing null ends the array for posix_spawn.
std::vector<char*> exec_pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts)
    out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::optional<pid_t> start_demo_history(const std::string& display,
                                        const std::filesystem::path& home) {
  std::vector<std::string> env = program_environment(display, home);
  std::vector<std::string> args{MORVEX_EXE, "--snap=demo", "--scene", "history"};
  std::vector<char*> argv = exec_pointers(args);
  std::vector<char*> envp = exec_pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const bool spawned =
      posix_spawn(&pid, MORVEX_EXE, &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return std::nullopt;
  return pid;
}

// A log that can't be opened counts as 0 lines.
std::size_t frame_log_lines(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);)
    ++lines;
  return lines;
}

double resident_mb(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  // Both fields are in pages: 25600 resident pages of 4096 bytes give 100. If the process is gone
  // the read fails and the result is 0.
  statm >> size >> resident;
  return static_cast<double>(resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE))) /
         (1 << 20);
}

// An earlier frame_log_lines count passed as from selects just the lines added since.
std::string frame_log_reasons(const std::filesystem::path& log, std::size_t from) {
  std::ifstream in(log);
  std::string reasons;
  std::size_t at = 0;
  for (std::string line; std::getline(in, line); ++at) {
    if (at < from) continue;
    // "frame <n> <reason>"
    const std::size_t number = line.find(' ');
    // Passing npos on keeps number + 1 from wrapping to 0. In "frame 12 resize" the spaces are at
    // 5 and 8, so the reason starts at 9.
    const std::size_t reason = number == std::string::npos ? number : line.find(' ', number + 1);
    if (reason == std::string::npos) continue;
    if (!reasons.empty()) reasons += ", ";
    reasons += line.substr(reason + 1);
  }
  return reasons;
}

}  // namespace bench
