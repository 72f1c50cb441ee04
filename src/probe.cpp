#include "src/probe.h"

#include <cstdio>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "platform/os/terminal_text.h"
#include "src/settings.h"
#include "src/settings_reply.h"

namespace morvex {
namespace {

struct ProbeRequest {
  std::string_view label;
  CommandName command;
};

constexpr ProbeRequest probe_requests[] = {
    {"status", CommandName::getStatus},
    {"settings", CommandName::getSettings},
    {"encoders", CommandName::getEncoders},
    {"audioDevices", CommandName::getAudioDevices},
};

// The recorder's id of the encoder a preset is for.
std::string_view encoder_id(const EncoderPreset& preset) {
  if (std::holds_alternative<EncoderPreset::X264>(preset.variant)) return "x264";
  if (std::holds_alternative<EncoderPreset::Amf>(preset.variant)) return "amd_amf_h264";
  return "jim_nvenc";
}

std::string summary(const Settings& settings) {
  return fmt::format("parsed: {} fps, {}, {} application sources, encoder {}",
                     settings.video.frame_rate, quality_label(settings.video.quality),
                     settings.audio.capture_apps.size(), encoder_id(settings.video.encoder_preset));
}

}  // namespace

void run_probe(const DaemonLink& link,
               const std::function<void(const std::string&)>& print_escaped) {
  // The recorder's texts reach a terminal: none of their control
  // characters may act there or split a result line. The record lines are
  // JSON text and the error lines quote texts as JSON does, so they keep
  // JSON's escapes and a JSON reader reads each printed record as sent.
  auto print_line = [&](const std::string& line) { print_escaped(os::escape_json_controls(line)); };
  if (auto running = ensure_daemon_running(link.config, link.launch); !running) {
    print_line("daemon: " + running.error());
    return;
  }
  print_line("daemon: ready");

  for (const ProbeRequest& request : probe_requests) {
    auto data = ipc_request(link.config, request.command, std::nullopt);
    auto text =
        data ? json::write_compact(*data) : base::Result<std::string>(base::err(data.error()));
    if (text) {
      print_line(fmt::format("{}: {}", request.label, *text));
    } else {
      print_line(fmt::format("{}: error: {}", request.label, text.error()));
    }
  }

  // A request of its own: the summary shows the settings as they are now.
  auto line = ipc_exchange(link.config, CommandName::getSettings, std::nullopt);
  if (!line) {
    print_line("parsed: " + line.error());
    return;
  }
  auto reply = read_settings_reply(*line);
  if (!reply) {
    print_line("parsed: " + reply.error());
    return;
  }
  base::Result<Settings>& settings = *reply;
  if (!settings) {
    print_line("parsed: failed: " + settings.error());
    return;
  }
  print_line(summary(*settings));
}

void run_probe() {
  run_probe(DaemonLink::from_env(), [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
}

}  // namespace morvex
