/*
 * Maps the audio source, audio and daemon settings to and from JSON through one field table per
 * struct. The tables are specialisations in namespace json, chosen by type, and the from_value,
 * from_text and to_value members only pass their struct on to the generic reader and writer. A new
 * persistent member therefore needs a line in its table, not new parsing code.
 */
#include "src/audio_settings.h"

#include "platform/json/record.h"

namespace json {

using morvex::AudioSettings;
using morvex::AudioSource;
using morvex::AudioSourceType;
using morvex::DaemonSettings;

// The specialisations of this namespace must stay above the morvex functions that use them: C++
// wants an explicit specialisation declared before its first use.
template <>
struct EnumNames<AudioSourceType> {
  // A name belongs to the enumerator at the same position: device_output has the value 1 and so
  // reads and writes as "deviceoutput". Reordering either list alone would change what existing
  // JSON means.
  static constexpr std::string_view names[] = {"application", "deviceoutput", "deviceinput"};
  static constexpr bool unit_may_be_empty_map = false;
};

template <>
const RecordSpec<AudioSource>& record_spec<AudioSource>() {
  // A source without a name, type or device is no usable record, hence the three required fields.
  // The volume is marked optional to match its std::optional member.
  static constexpr Field<AudioSource> fields[] = {
      field<&AudioSource::id>("id"),
      field<&AudioSource::name>("name", Presence::required),
      field<&AudioSource::type>("type", Presence::required),
      field<&AudioSource::device>("device", Presence::required),
      field<&AudioSource::enabled>("enabled"),
      field<&AudioSource::volume>("volume", Presence::optional),
  };
  // Built on the first call and shared from then on. The lambda supplies a fresh record holding
  // the member initialisers of the struct, such as enabled = true.
  static const RecordSpec<AudioSource> spec{"AudioSource", fields, [] { return AudioSource{}; }};
  return spec;
}

template <>
const RecordSpec<AudioSettings>& record_spec<AudioSettings>() {
  // No field names a Presence, not even the optional mic_device, so they all follow the default of
  // the field helper.
  static constexpr Field<AudioSettings> fields[] = {
      field<&AudioSettings::enabled>("enabled"),
      field<&AudioSettings::bitrate>("bitrate"),
      field<&AudioSettings::sample_rate>("sample_rate"),
      field<&AudioSettings::channels>("channels"),
      field<&AudioSettings::capture_game>("capture_game"),
      field<&AudioSettings::game_volume>("game_volume"),
      field<&AudioSettings::capture_mic>("capture_mic"),
      field<&AudioSettings::mic_device>("mic_device"),
      field<&AudioSettings::mic_volume>("mic_volume"),
      field<&AudioSettings::capture_apps>("capture_apps"),
      field<&AudioSettings::apps_volume>("apps_volume"),
  };
  // Defaults live in the struct, not in this table: a fresh record starts with bitrate 160, sample
  // rate 48000 and 2 channels.
  static const RecordSpec<AudioSettings> spec{"AudioSettings", fields,
                                              [] { return AudioSettings{}; }};
  return spec;
}

template <>
const RecordSpec<DaemonSettings>& record_spec<DaemonSettings>() {
  static constexpr Field<DaemonSettings> fields[] = {
      field<&DaemonSettings::auto_record>("auto_record"),
      field<&DaemonSettings::monitor_client>("monitor_client"),
      field<&DaemonSettings::poll_interval_ms>("poll_interval_ms"),
      field<&DaemonSettings::socket_path>("socket_path"),
      field<&DaemonSettings::log_level>("log_level"),
      field<&DaemonSettings::save_timeline>("save_timeline"),
  };
  static const RecordSpec<DaemonSettings> spec{"DaemonSettings", fields,
                                               [] { return DaemonSettings{}; }};
  return spec;
}

}  // namespace json

namespace morvex {

base::Result<AudioSource> AudioSource::from_value(const json::Value& value) {
  return json::read_record<AudioSource>(value);
}

// The record lands in out; the returned result tells only success or the error.
base::Result<void> AudioSource::from_text(json::TextReader& reader, AudioSource& out) {
  return json::read_record_text(reader, json::record_spec<AudioSource>(), out);
}

json::Value AudioSource::to_value() const {
  return json::write_record(*this);
}

base::Result<AudioSettings> AudioSettings::from_value(const json::Value& value) {
  return json::read_record<AudioSettings>(value);
}

base::Result<void> AudioSettings::from_text(json::TextReader& reader, AudioSettings& out) {
  return json::read_record_text(reader, json::record_spec<AudioSettings>(), out);
}

json::Value AudioSettings::to_value() const {
  return json::write_record(*this);
}

base::Result<DaemonSettings> DaemonSettings::from_value(const json::Value& value) {
  return json::read_record<DaemonSettings>(value);
}

base::Result<void> DaemonSettings::from_text(json::TextReader& reader, DaemonSettings& out) {
  return json::read_record_text(reader, json::record_spec<DaemonSettings>(), out);
}

json::Value DaemonSettings::to_value() const {
  return json::write_record(*this);
}

}  // namespace morvex
