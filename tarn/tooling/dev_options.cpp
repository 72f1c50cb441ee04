/*
 * Reads an argument list into a DevOptions in one left-to-right pass: tables of member pointers
 * serve plain flags, paths and strings, and a chain of rules serves values that need parsing. The
 * value readers return errors instead of printing them, and these travel up to become a DevStop.
 * Combinations are checked only after the last argument. Two outer layers touch the process: one
 * prints and exits, the other publishes the unclaimed arguments in a cell written once and then
 * read without a lock.
 */
#include "tarn/tooling/dev_options.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "base/result.h"

namespace tarn {
namespace {

constexpr std::string_view kSpaces = " \t\n\v\f\r";
constexpr std::string_view kMark = "mark:";

// The result points into the caller's text. Once a first non-space is found a last one exists too,
// so " 12 " has first 1, last 2 and length 2.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// The standard decimal syntax, never hex or the locale's: an optional
// sign, digits with an optional fraction and exponent, or inf, infinity
// and nan in any case.
std::optional<double> read_decimal(std::string_view text) {
  // from_chars takes a minus but no plus, so the plus is dropped here. The second test keeps "+-5"
  // from then passing as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  // from_chars would take "nan(…)" as well.
  if (text.find('(') != std::string_view::npos) return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Refuses trailing characters such as "12px". The range branch below relies on the text being
  // one whole number.
  if (stop != end || text.empty()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as zero, as the syntax says.
    const std::size_t e = text.find_first_of("eE");
    const bool negative = text.starts_with('-');
    const std::string_view whole = text.substr(0, std::min(e, text.find('.')));
    // from_chars leaves value untouched when out of range, so the text itself must tell the
    // direction. With an exponent its sign decides: "1e400" is infinity, "1e-400" zero. Without
    // one, a nonzero digit before the point means too large. Something always follows the e,
    // because the whole text has parsed.
    const bool huge = e == std::string_view::npos
                          ? whole.find_first_not_of("+-0") != std::string_view::npos
                          : text[e + 1] != '-';
    value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (error != std::errc{}) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> read_float(std::string_view text) {
  const std::optional<double> value = read_decimal(trimmed(text));
  if (!value) return std::nullopt;
  // Casting a finite double beyond float's range is undefined, so such values become infinity by
  // hand: "1e39" gives infinity, which positive_finite then refuses.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isfinite(*value) && std::abs(*value) > kMax) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    return *value > 0 ? kInf : -kInf;
  }
  return static_cast<float>(*value);
}

bool positive_finite(std::optional<float> value) {
  return value && std::isfinite(*value) && *value > 0.0f;
}

base::Result<double> number(std::string_view value) {
  const std::optional<double> read = read_decimal(trimmed(value));
  if (!read) return base::err("not a number: " + std::string(value));
  return *read;
}

// Truncated toward zero, saturating: NaN and negatives are 0.
base::Result<std::uint64_t> count(std::string_view value) {
  const double read = TRY(number(value));
  // Negated because ordered comparisons with NaN are false, which sends NaN here along with zero
  // and negatives.
  if (!(read > 0.0)) return 0;
  // This is 2 to the 64th, one above the largest result and exact as a double. The test must
  // precede the cast, which is undefined from there on. "2.9" gives 2 and "1e30" the maximum.
  constexpr double kLimit = 18446744073709551616.0;
  if (read >= kLimit) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(read);
}

// "0", "-3" and "0.5" all give 1, but text that is not a number is still an error.
base::Result<std::uint64_t> count_at_least_one(std::string_view value) {
  return std::max<std::uint64_t>(1, TRY(count(value)));
}

// Empty pieces are kept, so there is at least one: "" gives one piece and "1,,2" three. They point
// into the caller's characters, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

base::Result<std::pair<float, float>> size_value(std::string_view value) {
  // Only the first x separates: "1x2x3" leaves "2x3" as the height, which is no number, so the
  // value is refused.
  const std::size_t x = value.find('x');
  if (x != std::string_view::npos) {
    const std::optional<float> w = read_float(value.substr(0, x));
    const std::optional<float> h = read_float(value.substr(x + 1));
    if (positive_finite(w) && positive_finite(h)) return std::pair{*w, *h};
  }
  return base::err("--size is WxH, both above 0: " + std::string(value));
}

base::Result<void> crop_value(DevOptions& options, std::string_view value) {
  const std::vector<std::string_view> pieces = split(value, ',');
  std::vector<float> numbers;
  for (std::string_view piece : pieces) {
    const std::optional<float> read = read_float(piece);
    if (!read) break;
    numbers.push_back(*read);
  }
  // Both counts matter: "1,2,3,4,z" has four numbers but five pieces, and its comma then makes it
  // an error. Text without a comma is a key, even a bare number such as "12".
  if (numbers.size() == 4 && pieces.size() == 4) {
    options.crops.push_back(CropRect{numbers[0], numbers[1], numbers[2], numbers[3]});
  } else if (value.find(',') != std::string_view::npos) {
    return base::err("--crop is x,y,w,h in points, or an element's key or path");
  } else {
    options.crop_key = std::string(value);
  }
  return {};
}

// One bad width refuses the whole list. Empty text splits into one empty piece, which fails too,
// so a returned list is never empty.
base::Result<std::vector<float>> widths_value(std::string_view value) {
  std::vector<float> widths;
  for (std::string_view piece : split(value, ',')) {
    const std::optional<float> read = read_float(piece);
    if (!positive_finite(read)) {
      return base::err("--html-widths is a list of widths above 0: " + std::string(value));
    }
    widths.push_back(*read);
  }
  return widths;
}

base::Result<ScrollBarsOption> scroll_bars_value(std::string_view value) {
  const std::string_view mode = trimmed(value);
  if (mode == "auto" || mode == "automatic") return ScrollBarsOption::Automatic;
  if (mode == "when-scrolling") return ScrollBarsOption::WhenScrolling;
  if (mode == "always") return ScrollBarsOption::Always;
  return base::err("--scroll-bars is when-scrolling, always or automatic: " + std::string(value));
}

base::Result<KeysTheme> keys_theme_value(std::string_view value) {
  if (value == "auto") return KeysTheme::Auto;
  if (value == "light") return KeysTheme::Light;
  if (value == "dark") return KeysTheme::Dark;
  return base::err("--keys-theme is auto, light or dark");
}

// No match is an ordinary answer, not an error: --keys then leaves the next argument alone. Off
// has no name here.
std::optional<KeysCorner> corner(std::string_view text) {
  constexpr std::array<std::pair<std::string_view, KeysCorner>, 6> kCorners = {{
      {"bottom-left", KeysCorner::BottomLeft},
      {"bottom", KeysCorner::Bottom},
      {"bottom-right", KeysCorner::BottomRight},
      {"top-left", KeysCorner::TopLeft},
      {"top", KeysCorner::Top},
      {"top-right", KeysCorner::TopRight},
  }};
  for (const auto& [name, value] : kCorners) {
    if (text == name) return value;
  }
  return std::nullopt;
}

using Path = std::optional<std::filesystem::path> DevOptions::*;
using Text = std::optional<std::string> DevOptions::*;
using Flag = bool DevOptions::*;

// A row binds an option's exact name to the member it fills. Names must be unique across the
// tables and kRuleOptions, since the earlier lookup would win.
constexpr std::array<std::pair<std::string_view, Path>, 11> kPathOptions = {{
    {"--snap", &DevOptions::snap},
    {"--script", &DevOptions::script},
    {"--out", &DevOptions::out},
    {"--video", &DevOptions::video},
    {"--desktop", &DevOptions::desktop},
    {"--strip", &DevOptions::strip},
    {"--tree", &DevOptions::tree},
    {"--html", &DevOptions::html},
    {"--html-template", &DevOptions::html_template},
    {"--trace", &DevOptions::trace},
    {"--cpu-boot", &DevOptions::cpu_boot},
}};

constexpr std::array<std::pair<std::string_view, Text>, 4> kTextOptions = {{
    {"--scene", &DevOptions::scene},
    {"--variant", &DevOptions::variant},
    {"--theme", &DevOptions::theme},
    {"--window", &DevOptions::window},
}};

constexpr std::array<std::pair<std::string_view, Flag>, 9> kFlagOptions = {{
    {"--whole-window", &DevOptions::entire_window},
    {"--pointer", &DevOptions::pointer},
    {"--trace-all", &DevOptions::trace_all},
    {"--native", &DevOptions::native},
    {"--realtime", &DevOptions::realtime},
    {"--first-pixels", &DevOptions::first_pixels},
    {"--list-windows", &DevOptions::list_windows},
    {"--list-scenes", &DevOptions::list_scenes},
    {"--chrome", &DevOptions::chrome},
}};

// Options with a value read by its own rule.
constexpr std::array<std::string_view, 14> kRuleOptions = {
    "--crop",   "--at",   "--size",        "--scale",           "--scroll-bars",
    "--frames", "--fps",  "--start",       "--duration",        "--keys-theme",
    "--every",  "--cols", "--html-widths", "--cpu-boot-threads"};

template <class Member, std::size_t N>
std::optional<Member> find_option(const std::array<std::pair<std::string_view, Member>, N>& table,
                                  std::string_view arg) {
  for (const auto& [name, member] : table) {
    if (name == arg) return member;
  }
  return std::nullopt;
}

// A value beginning with "mark:" is a script mark's name.
std::optional<std::string> mark_of(std::string_view value) {
  if (!value.starts_with(kMark)) return std::nullopt;
  return std::string(value.substr(kMark.size()));
}

// An option listed in kRuleOptions needs a branch here; without one its value would be consumed,
// nothing set and success returned. Repeating an option replaces its earlier value, except that
// crop rectangles add up.
base::Result<void> apply_rule(DevOptions& o, std::string_view option, std::string_view value) {
  if (option == "--crop") {
    TRY(crop_value(o, value));
  } else if (option == "--at") {
    // Sets one of at_mark and at and clears the other, so the last --at wins.
    o.at_mark = mark_of(value);
    o.at = o.at_mark ? std::nullopt : std::optional<double>(TRY(number(value)));
  } else if (option == "--size") {
    o.size = TRY(size_value(value));
  } else if (option == "--scale") {
    const std::optional<float> scale = read_float(value);
    if (!positive_finite(scale))
      return base::err("--scale is a number above 0: " + std::string(value));
    o.scale = scale;
  } else if (option == "--scroll-bars") {
    o.scroll_bars = TRY(scroll_bars_value(value));
  } else if (option == "--frames") {
    o.frames = TRY(count(value));
  } else if (option == "--fps") {
    o.fps = TRY(number(value));
  } else if (option == "--start") {
    // start is a plain double and keeps its previous number when a mark is given, so start_mark
    // tells which form came last.
    o.start_mark = mark_of(value);
    if (!o.start_mark) o.start = TRY(number(value));
  } else if (option == "--duration") {
    o.duration =
        value == "auto" ? DurationOption(AutoDuration{}) : DurationOption(TRY(number(value)));
  } else if (option == "--keys-theme") {
    o.keys_theme = TRY(keys_theme_value(value));
  } else if (option == "--every") {
    o.every = TRY(count_at_least_one(value));
  } else if (option == "--cols") {
    o.cols = TRY(count_at_least_one(value));
  } else if (option == "--html-widths") {
    o.html_widths = TRY(widths_value(value));
  } else if (option == "--cpu-boot-threads") {
    o.cpu_boot_threads = TRY(count_at_least_one(value));
  }
  return {};
}

// Runs on the finished options, so argument order does not matter: "--variant 2 --playground"
// passes. Only the first broken rule is reported.
base::Result<void> check_combinations(const DevOptions& o) {
  if (o.variant && !o.playground) return base::err("--variant needs --playground");
  if (o.crop_key && !o.snap) return base::err("--crop KEY needs --snap");
  if (o.entire_window && (!o.playground || !o.snap)) {
    return base::err("--whole-window needs --playground and --snap");
  }
  if (o.cpu_boot && !o.snap) return base::err("--cpu-boot needs --snap");
  return {};
}

[[noreturn]] void print_usage() {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(kDevUsage.size()), kDevUsage.data());
  std::fflush(nullptr);
  std::exit(0);
}

// The usage error's message, or help asked for.
std::unexpected<DevStop> usage_error(std::string message) {
  return std::unexpected(DevStop{DevStop::Kind::UsageError, std::move(message)});
}

// Set once; readers look only after `set` says the list is there.
struct ExtraArgs {
  std::once_flag once;
  std::atomic<bool> set{false};
  std::vector<std::string> args;
};

// The static is built on first use under the language's own guard, so parse and extra_args share
// one cell whichever runs first.
ExtraArgs& extra_args_cell() {
  static ExtraArgs cell;
  return cell;
}

}  // namespace

std::expected<ParsedCommandLine, DevStop> read_dev_command_line(std::vector<std::string> args) {
  ParsedCommandLine parsed;
  DevOptions& o = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_next = i + 1 < args.size();
    // Help counts only where the scan reaches it: an earlier bad value is reported first, and in
    // "--snap --help" the second word is the path.
    if (arg == "-h" || arg == "--help") return std::unexpected(DevStop{DevStop::Kind::Help, {}});
    if (arg == "--hot" || arg == "--hot-control" || arg == "--snap-on-patch") {
      return usage_error("live editing requires the tarn/hot feature; use scripts/tarn-dev");
    }
    if (const auto flag = find_option(kFlagOptions, arg)) {
      o.** flag = true;
      continue;
    }
    if (arg == "--playground") {
      // A next argument that is no long option is the story's name.
      if (has_next && !args[i + 1].starts_with("--")) {
        o.playground = PlaygroundOption{args[++i]};
      } else {
        o.playground = PlaygroundOption{};
      }
      continue;
    }
    if (arg == "--keys") {
      // The next argument is consumed only if it names a corner: "--keys notes" sets BottomLeft
      // and leaves "notes" to be read next.
      const std::optional<KeysCorner> given = has_next ? corner(args[i + 1]) : std::nullopt;
      if (given) ++i;
      o.keys = given.value_or(KeysCorner::BottomLeft);
      continue;
    }
    const auto path = find_option(kPathOptions, arg);
    const auto text = find_option(kTextOptions, arg);
    const bool rule = std::ranges::find(kRuleOptions, arg) != kRuleOptions.end();
    // Names match whole, so "--snap=a.png" is unclaimed too. Unclaimed arguments keep their order.
    if (!path && !text && !rule) {
      parsed.unclaimed.push_back(arg);
      continue;
    }
    if (!has_next) return usage_error(arg + " needs a value");
    const std::string& value = args[++i];
    if (path) {
      o.** path = std::filesystem::path(value);
    } else if (text) {
      o.** text = value;
    } else if (auto applied = apply_rule(o, arg, value); !applied) {
      return usage_error(std::move(applied.error()));
    }
  }
  if (auto checked = check_combinations(o); !checked)
    return usage_error(std::move(checked.error()));
  return parsed;
}

ParsedCommandLine parse_dev_command_line(std::vector<std::string> args) {
  auto parsed = read_dev_command_line(std::move(args));
  if (parsed) return std::move(*parsed);
  if (parsed.error().kind == DevStop::Kind::Help) print_usage();
  exit_with_message(parsed.error().message);
}

DevOptions DevOptions::parse(std::vector<std::string> args) {
  ParsedCommandLine parsed = parse_dev_command_line(std::move(args));
  ExtraArgs& cell = extra_args_cell();
  // Later parses skip this block and their unclaimed arguments are dropped. args must be filled
  // before the release store: a reader that sees true then sees the full list, which nothing here
  // changes again.
  std::call_once(cell.once, [&] {
    cell.args = std::move(parsed.unclaimed);
    cell.set.store(true, std::memory_order_release);
  });
  return std::move(parsed.options);
}

bool DevOptions::wants_agent_tooling() const {
  // These count even with --native, the scripted ones only without it: "--native --frames 10"
  // gives false, and adding "--snap a.png" gives true.
  const bool offscreen = snap || tree || html || video || strip || desktop || list_scenes ||
                         first_pixels || list_windows;
  const bool scripted =
      script || trace || out || frames || !std::holds_alternative<std::monostate>(duration);
  return offscreen || (!native && scripted);
}

void exit_with_message(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(nullptr);
  std::exit(2);
}

namespace tooling {
// Both possible results are statics, so the reference stays valid, but one taken before the first
// parse stays on the empty list; call again afterwards.
const std::vector<std::string>& extra_args() {
  static const std::vector<std::string> kNone;
  const ExtraArgs& cell = extra_args_cell();
  return cell.set.load(std::memory_order_acquire) ? cell.args : kNone;
}
}  // namespace tooling

}  // namespace tarn
