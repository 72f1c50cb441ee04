#include "tarn/app/dev_args.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace tarn {
namespace {

// Options that take the next argument as their value.
constexpr std::array<std::string_view, 27> kValueOptions = {
    "--snap",  "--scene",       "--variant",     "--crop",          "--at",    "--size",  "--scale",
    "--theme", "--scroll-bars", "--script",      "--frames",        "--fps",   "--start", "--out",
    "--video", "--duration",    "--keys-theme",  "--desktop",       "--strip", "--every", "--cols",
    "--tree",  "--html",        "--html-widths", "--html-template", "--trace", "--window"};

// Options without a value that this build accepts and leaves alone.
constexpr std::array<std::string_view, 9> kFlagOptions = {
    "--whole-window", "--pointer",      "--trace-all",   "--realtime", "--chrome",
    "--first-pixels", "--list-windows", "--list-scenes", "--native"};

// Requests for the agent tooling, always refused.
constexpr std::array<std::string_view, 9> kAgentOptions = {
    "--snap",    "--tree",        "--html",         "--video",       "--strip",
    "--desktop", "--list-scenes", "--first-pixels", "--list-windows"};

// Refused only without "--native": with it they drive a native window.
constexpr std::array<std::string_view, 5> kScriptOptions = {"--script", "--trace", "--out",
                                                            "--frames", "--duration"};

bool is_one_of(std::string_view arg, std::span<const std::string_view> names) {
  return std::ranges::find(names, arg) != names.end();
}

}  // namespace

base::Result<DevArgs> parse_dev_args(std::vector<std::string> args) {
  DevArgs out;
  std::vector<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i > 0 && (arg == "-h" || arg == "--help")) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(kDevUsage.size()), kDevUsage.data());
      std::fflush(nullptr);
      std::exit(0);
    }
    if (i > 0 && is_one_of(arg, kValueOptions)) {
      if (i + 1 == args.size()) return base::err(arg + " needs a value");
      given.push_back(arg);
      const std::string& value = args[++i];
      if (arg == "--scene") out.scene = value;
      if (arg == "--theme") out.theme = value;
      if (arg == "--window") out.window = value;
    } else if (i > 0 && is_one_of(arg, kFlagOptions)) {
      given.push_back(arg);
    } else {
      out.extra_args.push_back(arg);
    }
  }
  bool native = std::ranges::find(given, "--native") != given.end();
  out.wants_agent_tooling = std::ranges::any_of(given, [native](std::string_view option) {
    return is_one_of(option, kAgentOptions) || (!native && is_one_of(option, kScriptOptions));
  });
  return out;
}

}  // namespace tarn
