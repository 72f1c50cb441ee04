#pragma once

// The records of the recorder's getStatus, getEncoders and getAudioDevices
// replies. Morvex reads them and never sends them back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/json/value.h"

namespace morvex {

struct Status {
  std::string status;  // "idle", "monitoring", "recording", "error", "shutting_down", ...
  bool is_recording = false;
  std::optional<std::uint64_t> current_game_id;
  bool client_connected = false;

  bool operator==(const Status&) const = default;

  static base::Result<Status> from_value(const json::Value& value);
};

struct EncoderInfo {
  std::string id;
  bool is_hardware = false;
  bool available = false;

  bool operator==(const EncoderInfo&) const = default;

  static base::Result<EncoderInfo> from_value(const json::Value& value);
};

struct Encoders {
  std::vector<EncoderInfo> available;
  std::string current;  // id of the encoder in use

  bool operator==(const Encoders&) const = default;

  static base::Result<Encoders> from_value(const json::Value& value);
};

struct AudioDevice {
  std::string id;
  std::string name;
  bool is_default = false;

  bool operator==(const AudioDevice&) const = default;

  static base::Result<AudioDevice> from_value(const json::Value& value);
};

struct AudioDevices {
  std::vector<AudioDevice> input_devices;
  std::vector<AudioDevice> output_devices;

  bool operator==(const AudioDevices&) const = default;

  static base::Result<AudioDevices> from_value(const json::Value& value);
};

// "NVIDIA NVENC", "AMD AMF" or "x264 (Software)" for the three known ids.
std::optional<std::string_view> encoder_label(std::string_view id);

// The labels offered as encoder choices: available encoders with a label,
// hardware ones first, otherwise in the recorder's order.
std::vector<std::string_view> encoder_choices(const Encoders& encoders);

}  // namespace morvex
