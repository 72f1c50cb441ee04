#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"

namespace morvex {

enum class AudioSourceType : std::uint8_t { application, device_output, device_input };

// One captured application or device; the payload of addAudioSource and
// updateAudioSource.
struct AudioSource {
  std::string id;  // empty for a source the recorder has not named yet
  std::string name;
  AudioSourceType type = AudioSourceType::application;
  std::string device;  // process name of an application, else the device
  bool enabled = true;
  std::optional<std::uint32_t> volume;  // percent; left out when absent

  bool operator==(const AudioSource&) const = default;

  static base::Result<AudioSource> from_value(const json::Value& value);
  static base::Result<void> from_text(json::TextReader& reader, AudioSource& out);
  json::Value to_value() const;
};

// The "audio" section of the settings.
struct AudioSettings {
  bool enabled = true;
  std::uint32_t bitrate = 160;
  std::uint32_t sample_rate = 48000;
  std::uint32_t channels = 2;
  bool capture_game = true;
  std::uint32_t game_volume = 100;
  bool capture_mic = false;
  std::optional<std::string> mic_device;  // absent: the system default
  std::uint32_t mic_volume = 100;
  std::vector<AudioSource> capture_apps;
  std::uint32_t apps_volume = 100;

  bool operator==(const AudioSettings&) const = default;

  static base::Result<AudioSettings> from_value(const json::Value& value);
  static base::Result<void> from_text(json::TextReader& reader, AudioSettings& out);
  json::Value to_value() const;
};

// The "daemon" section: the recorder's own behaviour.
struct DaemonSettings {
  bool auto_record = true;
  bool monitor_client = true;
  std::uint64_t poll_interval_ms = 1000;
  std::optional<std::string> socket_path;
  std::string log_level = "info";
  bool save_timeline = true;

  bool operator==(const DaemonSettings&) const = default;

  static base::Result<DaemonSettings> from_value(const json::Value& value);
  static base::Result<void> from_text(json::TextReader& reader, DaemonSettings& out);
  json::Value to_value() const;
};

}  // namespace morvex
