#include "tarn/app/app_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tarn-core/trace.h"
#include "tarn/app/app_window.h"
#include "tarn/app/dev_args.h"
#include "tarn/tray/tray.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_LEAK_CHECK 1
#endif
#endif
#ifdef TARN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace tarn {
namespace {

// Text as a debug rendering shows it: quoted, with quotes, backslashes and
// control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

// /proc/self/cmdline: the arguments, each ended by a NUL byte.
std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') continue;
    args.push_back(bytes.substr(start, i - start));
    start = i + 1;
  }
  return args;
}

base::Result<DevOptions> read_dev_options(std::vector<std::string> args) {
  auto parsed = parse_dev_args(std::move(args));
  if (!parsed) exit_with_message(parsed.error());
  if (parsed->wants_agent_tooling) return base::err(std::string(kNoAgentTooling));
  DevOptions options;
  options.window_key = parsed->window;
  options.scene = parsed->scene;
  options.appearance = parsed->theme;
  return options;
}

std::string no_scene_text(std::string_view name, const std::vector<std::string_view>& scenes) {
  std::string text = "no scene " + debug_quoted(name) + "; scenes: ";
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (i > 0) text += ", ";
    text += scenes[i];
  }
  return text;
}

void exit_with_message(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(nullptr);
  std::exit(2);
}

void quit_end() {
  tray_remove_all();
  trace_mark("quit.end");
  std::fflush(nullptr);
#ifdef TARN_LEAK_CHECK
  // Ending with _exit skips the sanitizer's own check at exit.
  __lsan_do_leak_check();
#endif
  // Worker threads may still run: the process ends without destructors.
  _exit(0);
}

}  // namespace tarn
