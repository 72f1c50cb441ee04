/*
 * Resolves the folders under the recorder's data folder, picks one log there and turns its end
 * into plain text for display. The folder lookups build on daemon_data_dir, and the log functions
 * go through daemon_log_file, so the choice of log is made in one place. Reading a tail takes the
 * picked file, drops a cut first line, splits the rest, and strips and shortens the lines it
 * keeps.
 */
#include "src/daemon_dirs.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/graphemes.h"
#include "base/utf8.h"
#include "platform/os/environment.h"
#include "platform/os/read_file.h"
#include "platform/os/spawn.h"
#include "platform/os/xdg.h"

namespace morvex {
namespace {

// The length test comes first: "daemon." (7) plus one digit plus ".log" (4) makes 12 characters,
// so name[7] exists and prefix and suffix cannot overlap. "daemon.2.log" passes, while
// "daemon.log" with 10 characters fails.
bool is_log_name(std::string_view name) {
  constexpr std::string_view kPrefix = "daemon.", kSuffix = ".log";
  return name.size() >= kPrefix.size() + 1 + kSuffix.size() && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix) && name[kPrefix.size()] >= '0' && name[kPrefix.size()] <= '9' &&
         base::is_valid_utf8(name);
}

}  // namespace

std::optional<std::filesystem::path> daemon_data_dir() {
  const std::optional<std::string> home = os::environment_value("RECORD_DAEMON_HOME");
  if (home && !home->empty()) return std::filesystem::path(*home) / "data";
  auto roaming = os::data_home();
  // The cache home only has to exist here; its value does not enter the path.
  if (!roaming || !os::cache_home()) return std::nullopt;
  return *roaming / "Morvex" / "record-daemon" / "data";
}

std::filesystem::path recordings_dir() {
  if (auto data = daemon_data_dir()) return *data / "recordings";
  return "./recordings";
}

std::filesystem::path timelines_dir() {
  return recordings_dir() / "timelines";
}

std::filesystem::path audio_cache_dir() {
  if (auto data = daemon_data_dir()) return *data / "audio-cache";
  return "./audio-cache";
}

std::optional<std::filesystem::path> daemon_log_file() {
  auto data = daemon_data_dir();
  if (!data) return std::nullopt;
  std::error_code error;
  std::filesystem::directory_iterator entries(*data / "logs", error);
  if (error) return std::nullopt;
  std::optional<std::filesystem::path> chosen;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    // A listing that fails midway still yields the greatest path found so far.
    if (error) break;
    const std::filesystem::path& path = it->path();
    // All candidates share one folder, so the file name decides, compared as text and not by
    // number or file time: "daemon.9.log" beats "daemon.10.log".
    if (is_log_name(path.filename().native()) && (!chosen || path > *chosen)) chosen = path;
  }
  return chosen;
}

std::string daemon_log_path_text() {
  if (auto log = daemon_log_file()) return base::utf8_lossy(log->native());
  return "None yet";
}

// What is read of the end of a long log: far more than the lines shown.
constexpr std::size_t kLogTailBytes = 4 * 1024 * 1024;
// A longer line is cut with "…": the log view shows lines, not files.
constexpr std::size_t kLogLineMaxCharacters = 1000;

base::Result<std::string> read_daemon_log_tail(std::size_t line_count) {
  auto log = daemon_log_file();
  if (!log) return base::err("the recorder has written no log yet");
  auto failure = [&](std::string_view reason) {
    return base::err(fmt::format("cannot read {}: {}", base::utf8_lossy(log->native()), reason));
  };
  auto content = os::read_file_tail(*log, kLogTailBytes);
  if (!content) return failure(content.error());
  // The views below point into content, which must live until tail is built. Without any line
  // feed, find gives npos and npos + 1 wraps to 0, so nothing is removed.
  std::string_view text = content->text;
  // A tail cut out of a longer log starts inside a line: that line goes.
  if (!content->from_start) text.remove_prefix(std::min(text.size(), text.find('\n') + 1));
  // Checked only after the cut line is gone, since a tail may begin in the middle of a multi-byte
  // character.
  if (!base::is_valid_utf8(text)) return failure("stream did not contain valid UTF-8");

  std::vector<std::string_view> lines;
  std::string_view rest = text;
  // A feed ends a line and does not open another: "a\r\nb\n" gives "a" and "b". Blank lines in
  // between are kept.
  while (!rest.empty()) {
    std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
  }
  // With 5 lines and a line_count of 2, first is 3; a line_count of 0 gives an empty tail.
  std::size_t first = lines.size() > line_count ? lines.size() - line_count : 0;
  std::string tail;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) tail.push_back('\n');
    // Escapes go first, so they do not use up the character limit and the cut cannot split one.
    tail += base::shorten_to_graphemes(strip_ansi_escapes(lines[i]), kLogLineMaxCharacters);
  }
  return tail;
}

std::string strip_ansi_escapes(std::string_view text) {
  constexpr char kEsc = '\x1b';
  if (text.find(kEsc) == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  // Lengths are counted in characters: the one after ESC may be multi-byte.
  auto char_length = [&](std::size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // Clamped so that a character cut short at the end cannot carry the position past the text.
    return std::min(n, text.size() - i);
  };
  while (at < text.size()) {
    if (text[at] != kEsc) {
      out.push_back(text[at++]);
      continue;
    }
    ++at;
    if (at >= text.size()) break;
    bool control = text[at] == '[';
    // "[" itself lies in the final-byte range, so it must be passed before the loop looks for the
    // end. "ESC [31mred" leaves "red"; a sequence without a final byte swallows the rest.
    at += char_length(at);
    if (!control) continue;
    while (at < text.size()) {
      char c = text[at];
      at += char_length(at);
      if (c >= '\x40' && c <= '\x7e') break;
    }
  }
  return out;
}

void open_in_explorer(const std::filesystem::path& path) {
  // The browser is handed a folder only: xdg-open would run or open
  // anything else it is given.
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return;
  os::SpawnOptions options;
  options.program = "xdg-open";
  // An absolute path starts with "/", so xdg-open cannot take it for an option.
  options.args = {std::filesystem::absolute(path, error).native()};
  options.stdio = os::ChildStdio::Inherit;
  (void)os::spawn_detached(options);
}

}  // namespace morvex
