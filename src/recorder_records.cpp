/*
 * Ties the member names of the recorder's JSON replies to the fields of the record structs, and
 * turns the encoder list into menu labels. Each record_spec specialisation holds the name table of
 * one struct, and that struct's from_value hands the JSON value to json::read_record.
 * encoder_choices works on an Encoders record that has been read, and takes its wording from
 * encoder_label.
 */
#include "src/recorder_records.h"

#include <algorithm>

#include "platform/json/record.h"

namespace json {

using morvex::AudioDevice;
using morvex::AudioDevices;
using morvex::EncoderInfo;
using morvex::Encoders;
using morvex::Status;

// A specialisation has to stand in a namespace enclosing its template, hence json, and be declared
// before the first use that would instantiate it, hence ahead of the from_value functions. The
// spec is static because a reference to it is returned.
template <>
const RecordSpec<Status>& record_spec<Status>() {
  static constexpr Field<Status> fields[] = {
      field<&Status::status>("status"),
      field<&Status::is_recording>("is_recording"),
      field<&Status::current_game_id>("current_game_id"),
      field<&Status::client_connected>("client_connected"),
  };
  static const RecordSpec<Status> spec{"Status", fields, [] { return Status{}; }};
  return spec;
}

template <>
const RecordSpec<EncoderInfo>& record_spec<EncoderInfo>() {
  static constexpr Field<EncoderInfo> fields[] = {
      field<&EncoderInfo::id>("id", Presence::required),
      field<&EncoderInfo::is_hardware>("is_hardware"),
      field<&EncoderInfo::available>("available"),
  };
  static const RecordSpec<EncoderInfo> spec{"EncoderInfo", fields, [] { return EncoderInfo{}; }};
  return spec;
}

template <>
const RecordSpec<Encoders>& record_spec<Encoders>() {
  static constexpr Field<Encoders> fields[] = {
      field<&Encoders::available>("available"),
      field<&Encoders::current>("current"),
  };
  static const RecordSpec<Encoders> spec{"Encoders", fields, [] { return Encoders{}; }};
  return spec;
}

// A field added to the struct needs its line here too, as the table is what links it to a JSON
// name.
template <>
const RecordSpec<AudioDevice>& record_spec<AudioDevice>() {
  static constexpr Field<AudioDevice> fields[] = {
      field<&AudioDevice::id>("id", Presence::required),
      field<&AudioDevice::name>("name", Presence::required),
      field<&AudioDevice::is_default>("is_default"),
  };
  static const RecordSpec<AudioDevice> spec{"AudioDevice", fields, [] { return AudioDevice{}; }};
  return spec;
}

template <>
const RecordSpec<AudioDevices>& record_spec<AudioDevices>() {
  static constexpr Field<AudioDevices> fields[] = {
      field<&AudioDevices::input_devices>("input_devices"),
      field<&AudioDevices::output_devices>("output_devices"),
  };
  static const RecordSpec<AudioDevices> spec{"AudioDevices", fields, [] { return AudioDevices{}; }};
  return spec;
}

}  // namespace json

namespace morvex {

base::Result<Status> Status::from_value(const json::Value& value) {
  return json::read_record<Status>(value);
}

base::Result<EncoderInfo> EncoderInfo::from_value(const json::Value& value) {
  return json::read_record<EncoderInfo>(value);
}

base::Result<Encoders> Encoders::from_value(const json::Value& value) {
  return json::read_record<Encoders>(value);
}

base::Result<AudioDevice> AudioDevice::from_value(const json::Value& value) {
  return json::read_record<AudioDevice>(value);
}

base::Result<AudioDevices> AudioDevices::from_value(const json::Value& value) {
  return json::read_record<AudioDevices>(value);
}

// Ids match exactly, upper and lower case included. The returned view points at a literal, so it
// stays valid after `id` is gone.
std::optional<std::string_view> encoder_label(std::string_view id) {
  if (id == "jim_nvenc") return "NVIDIA NVENC";
  if (id == "amd_amf_h264") return "AMD AMF";
  if (id == "x264") return "x264 (Software)";
  return std::nullopt;
}

std::vector<std::string_view> encoder_choices(const Encoders& encoders) {
  struct Choice {
    std::string_view label;
    bool is_hardware;
  };
  std::vector<Choice> choices;
  for (const EncoderInfo& info : encoders.available) {
    auto label = encoder_label(info.id);
    // An available encoder with an unknown id is left out, since there is no label to offer for
    // it.
    if (info.available && label) choices.push_back({*label, info.is_hardware});
  }
  // The sort must be stable to keep the recorder's order within each group: x264, amd_amf_h264,
  // jim_nvenc, with the last two marked as hardware, become AMD AMF, NVIDIA NVENC, x264
  // (Software).
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) {
    return a.is_hardware && !b.is_hardware;
  });
  std::vector<std::string_view> labels;
  for (const Choice& choice : choices)
    labels.push_back(choice.label);
  return labels;
}

}  // namespace morvex
