/*
 * Reads the developer options from a run's arguments, refusing requests for agent tooling, and
 * words the message for a scene name that was not found.
 */
#include "tarn/app/app_run.h"

#include <cstdio>
#include <cstdlib>

#include "tarn/app/app_window.h"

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

base::Result<DevOptions> read_dev_options(std::vector<std::string> args) {
  // Drops the program path; erasing from an empty list would be undefined.
  if (!args.empty()) args.erase(args.begin());
  DevOptions options = DevOptions::parse(std::move(args));
  if (options.wants_agent_tooling()) return base::err(std::string(kNoAgentTooling));
  return options;
}

std::string no_scene_text(std::string_view name, const std::vector<std::string_view>& scenes) {
  // Only the requested name is quoted and escaped; the known scenes are listed as they are.
  std::string text = "no scene " + debug_quoted(name) + "; scenes: ";
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (i > 0) text += ", ";
    text += scenes[i];
  }
  return text;
}

}  // namespace tarn
