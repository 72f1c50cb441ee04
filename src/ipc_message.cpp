#include "src/ipc_message.h"

#include <array>

namespace morvex {
namespace {

constexpr std::array<std::string_view, 12> kCommandTexts = {
    "getSettings",       "updateSettings",  "resetSettings",  "getStatus",
    "getEncoders",       "getAudioDevices", "addAudioSource", "removeAudioSource",
    "updateAudioSource", "startRecording",  "stopRecording",  "shutdown",
};

constexpr std::array<std::string_view, 3> kMessageTypeTexts = {"request", "response",
                                                               "notification"};

}  // namespace

std::string_view command_text(CommandName name) {
  return kCommandTexts[static_cast<std::size_t>(name)];
}

Command Command::remove_audio_source(std::string id) {
  Command command(CommandName::removeAudioSource);
  command.source_id = std::move(id);
  return command;
}

json::Value Command::to_value() const {
  if (name != CommandName::removeAudioSource) return json::Value(std::string(command_text(name)));
  return json::Value{{"removeAudioSource", {{"id", source_id}}}};
}

base::Result<std::string> serialize_ipc_message(const IpcMessage& message) {
  std::string out;
  out.reserve(128);
  auto append = [&](std::string_view key, const json::Value& value) -> base::Result<void> {
    std::string text = TRY(json::write_compact(value));
    out += out.empty() ? "{\"" : ",\"";
    out += key;
    out += "\":";
    out += text;
    return {};
  };
  std::string type(kMessageTypeTexts[static_cast<std::size_t>(message.type)]);
  TRY(append("type", type));
  TRY(append("id", message.id));
  if (message.command) TRY(append("command", message.command->to_value()));
  if (message.payload) TRY(append("payload", *message.payload));
  out += '}';
  return out;
}

}  // namespace morvex
