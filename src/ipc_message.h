#pragma once

// The request line sent to the recorder: one compact JSON envelope per
// connection. The reply is read by src/ipc_response.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/json/value.h"

namespace morvex {

enum class MessageType : std::uint8_t { request, response, notification };

// The recorder's commands, in the recorder's order.
enum class CommandName : std::uint8_t {
  getSettings,
  updateSettings,
  resetSettings,
  getStatus,
  getEncoders,
  getAudioDevices,
  addAudioSource,
  removeAudioSource,
  updateAudioSource,
  startRecording,
  stopRecording,
  shutdown,
};

std::string_view command_text(CommandName name);

// A command as sent; only removeAudioSource carries an argument.
struct Command {
  CommandName name;
  // The id of the source that removeAudioSource removes.
  std::string source_id;

  Command(CommandName command) : name(command) {}  // NOLINT: commands read as their names
  static Command remove_audio_source(std::string id);

  // A bare JSON string, or {"removeAudioSource":{"id":...}}.
  json::Value to_value() const;
};

// The request envelope.
struct IpcMessage {
  MessageType type = MessageType::request;
  std::string id;
  std::optional<Command> command;
  std::optional<json::Value> payload;
};

// {"type":..,"id":..[,"command":..][,"payload":..]} in exactly this order
// and without white space; the line feed is not part of it. Fails only on a
// payload string that is not valid UTF-8.
base::Result<std::string> serialize_ipc_message(const IpcMessage& message);

}  // namespace morvex
