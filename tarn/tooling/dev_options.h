#pragma once

// The developer command line: options for the agent tooling, for starting
// at a scene or in the playground, for the simulated viewport and for the
// CPU first-frame painter. Options are whole arguments; one that takes a
// value takes the next argument whatever it is; everything else is the
// application's. This build has no agent tooling: the options are read,
// checked and carried so the run can refuse them.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarn {

// Stored as bytes with these codes.
enum class ScrollBarsOption : std::uint8_t {
  Automatic = 0,
  WhenScrolling = 1,
  Always = 2,
  NotGiven = 3
};
enum class KeysTheme : std::uint8_t { Light = 0, Dark = 1, Auto = 2 };
enum class KeysCorner : std::uint8_t {
  BottomLeft = 0,
  Bottom = 1,
  BottomRight = 2,
  TopLeft = 3,
  Top = 4,
  TopRight = 5,
  Off = 6,
};

struct CropRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  bool operator==(const CropRect&) const = default;
};

// "--playground" with or without a story's name.
struct PlaygroundOption {
  std::optional<std::string> name;
  bool operator==(const PlaygroundOption&) const = default;
};

// "--duration": seconds, or to the script's end.
struct AutoDuration {
  bool operator==(const AutoDuration&) const = default;
};
using DurationOption = std::variant<std::monostate, double, AutoDuration>;

struct DevOptions {
  std::optional<std::filesystem::path> snap;
  std::optional<std::string> scene;
  std::optional<PlaygroundOption> playground;
  std::optional<std::string> variant;
  bool entire_window = false;
  std::optional<std::string> crop_key;
  std::vector<CropRect> crops;
  std::optional<double> at;
  std::optional<std::string> at_mark;
  // Width and height in points.
  std::optional<std::pair<float, float>> size;
  std::optional<float> scale;
  std::optional<std::string> theme;
  ScrollBarsOption scroll_bars = ScrollBarsOption::NotGiven;
  std::optional<std::filesystem::path> script;
  std::optional<std::uint64_t> frames;
  double fps = 60.0;
  double start = 0.0;
  std::optional<std::string> start_mark;
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> video;
  DurationOption duration;
  KeysCorner keys = KeysCorner::Off;
  KeysTheme keys_theme = KeysTheme::Auto;
  bool pointer = false;
  std::optional<std::filesystem::path> desktop;
  std::optional<std::filesystem::path> strip;
  std::uint64_t every = 1;
  std::uint64_t cols = 10;
  std::optional<std::filesystem::path> tree;
  std::optional<std::filesystem::path> html;
  std::vector<float> html_widths;
  std::optional<std::filesystem::path> html_template;
  std::optional<std::filesystem::path> trace;
  bool trace_all = false;
  bool native = false;
  bool realtime = false;
  bool first_pixels = false;
  // The window the command line addresses.
  std::optional<std::string> window;
  bool list_windows = false;
  bool list_scenes = false;
  bool chrome = false;
  std::optional<std::filesystem::path> cpu_boot;
  std::uint64_t cpu_boot_threads = 6;

  // The arguments after the program path. The first parse of the process
  // publishes its unclaimed arguments as tooling::extra_args. Help and
  // usage errors end the process.
  static DevOptions parse(std::vector<std::string> args);
  [[nodiscard]] bool wants_agent_tooling() const;
};

struct ParsedCommandLine {
  DevOptions options;
  std::vector<std::string> unclaimed;
};

// Why a command line gives no options: help was asked for, or a usage
// error with its message.
struct DevStop {
  enum class Kind : std::uint8_t { Help, UsageError };
  Kind kind = Kind::UsageError;
  std::string message;
};

// The options, or why there are none; nothing ends the process.
std::expected<ParsedCommandLine, DevStop> read_dev_command_line(std::vector<std::string> args);
// read_dev_command_line, where help writes the usage and ends the process
// with status 0 and a usage error writes its message and ends it with 2.
ParsedCommandLine parse_dev_command_line(std::vector<std::string> args);

// Writes the message and a line feed to the standard error stream and ends
// the process with status 2.
[[noreturn]] void exit_with_message(std::string_view message);

// What "--help" writes, without its last line feed.
extern const std::string_view kDevUsage;

namespace tooling {
// The unclaimed arguments of the process's first parse; empty before it.
const std::vector<std::string>& extra_args();
}  // namespace tooling

}  // namespace tarn
