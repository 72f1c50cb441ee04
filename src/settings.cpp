/*
 * Ties the settings records to their JSON form and finds them inside a daemon reply. One field
 * table per record pairs each key with its member and, where needed, a way to fill it in; the
 * value and text readers and the writer are thin calls into the shared record code. The
 * specialisations stand before the member functions because a template must be specialised before
 * its first use would instantiate it. The last two functions accept a reply as a parsed value or
 * straight from text.
 */
#include "src/settings.h"

#include "platform/json/record.h"
#include "src/daemon_dirs.h"

namespace json {

using morvex::OutputSettings;
using morvex::Quality;
using morvex::Settings;
using morvex::VideoSettings;

template <>
struct EnumNames<Quality> {
  // In the order of the enumerators, so position and value agree: "high" is at index 2, as
  // Quality::high is. A new quality needs the same place in both.
  static constexpr std::string_view names[] = {"low", "medium", "high", "ultra"};
  static constexpr bool unit_may_be_empty_map = false;
};

template <>
const RecordSpec<VideoSettings>& record_spec<VideoSettings>() {
  static constexpr Field<VideoSettings> fields[] = {
      field<&VideoSettings::encoder_preset>("encoder_preset"),
      field<&VideoSettings::quality>("quality"),
      field<&VideoSettings::frame_rate>("frame_rate"),
      field<&VideoSettings::hardware_acceleration>("hardware_acceleration"),
  };
  // Built on the first call and reused; being static, it stays valid behind the returned
  // reference.
  static const RecordSpec<VideoSettings> spec{"VideoSettings", fields, &VideoSettings::defaults};
  return spec;
}

template <>
const RecordSpec<OutputSettings>& record_spec<OutputSettings>() {
  // The path has its own filler because the recordings folder is known only at run time and cannot
  // be a member initialiser like the "mp4" of the container.
  static constexpr Field<OutputSettings> fields[] = {
      field<&OutputSettings::path>(
          "path", Presence::defaulted,
          [](OutputSettings& o) { o.path = morvex::recordings_dir().string(); }),
      field<&OutputSettings::naming_pattern>("naming_pattern"),
      field<&OutputSettings::container>("container"),
  };
  static const RecordSpec<OutputSettings> spec{"OutputSettings", fields,
                                               [] { return OutputSettings{}; }};
  return spec;
}

template <>
const RecordSpec<Settings>& record_spec<Settings>() {
  // The output section is filled from defaults(), since a plain OutputSettings{} has an empty
  // path.
  static constexpr Field<Settings> fields[] = {
      field<&Settings::video>("video"),
      field<&Settings::output>("output", Presence::defaulted,
                               [](Settings& s) { s.output = OutputSettings::defaults(); }),
      field<&Settings::audio>("audio"),
      field<&Settings::daemon>("daemon"),
  };
  static const RecordSpec<Settings> spec{"Settings", fields, [] { return Settings{}; }};
  return spec;
}

}  // namespace json

namespace morvex {

std::string_view quality_label(Quality quality) {
  switch (quality) {
    case Quality::low:
      return "Low";
    case Quality::medium:
      return "Medium";
    case Quality::high:
      return "High";
    case Quality::ultra:
      return "Ultra";
  }
  // Reached only by a value outside the enumerators, such as a cast number; it gets the label of
  // the default quality.
  return "High";
}

base::Result<VideoSettings> VideoSettings::from_value(const json::Value& value) {
  return json::read_record<VideoSettings>(value);
}

base::Result<void> VideoSettings::from_text(json::TextReader& reader, VideoSettings& out) {
  return json::read_record_text(reader, json::record_spec<VideoSettings>(), out);
}

json::Value VideoSettings::to_value() const {
  return json::write_record(*this);
}

OutputSettings OutputSettings::defaults() {
  OutputSettings out;
  out.path = recordings_dir().string();
  return out;
}

base::Result<OutputSettings> OutputSettings::from_value(const json::Value& value) {
  return json::read_record<OutputSettings>(value);
}

base::Result<void> OutputSettings::from_text(json::TextReader& reader, OutputSettings& out) {
  return json::read_record_text(reader, json::record_spec<OutputSettings>(), out);
}

json::Value OutputSettings::to_value() const {
  return json::write_record(*this);
}

Settings Settings::defaults() {
  Settings out;
  // The member initialisers cover the rest, but would leave the output path empty.
  out.output = OutputSettings::defaults();
  return out;
}

base::Result<Settings> Settings::from_value(const json::Value& value) {
  return json::read_record<Settings>(value);
}

base::Result<json::Value> Settings::to_value() const {
  return json::write_record(*this);
}

base::Result<Settings> parse_settings_reply(const json::Value& data) {
  const json::Value* candidate = json::member(data, "settings");
  // Both {"settings": {"video": ...}} and {"video": ...} are accepted. A "settings" key that is
  // present is the one judged, even when it holds no object: the data around it is not tried
  // instead.
  if (candidate == nullptr) candidate = &data;
  if (!candidate->is_object() || !candidate->contains("video")) {
    return base::err("the daemon's reply carries no settings");
  }
  auto settings = Settings::from_value(*candidate);
  if (!settings) return base::err("settings did not parse: " + settings.error());
  return settings;
}

base::Result<Settings> read_settings_data(json::TextReader& reader) {
  constexpr std::string_view kOtherData = "the data holds no settings object to read straight";
  const json::RecordSpec<Settings>& spec = json::record_spec<Settings>();
  // The bit that stands for "video" in the set of keys read_object_text reports. Looking the index
  // up keeps the mask right when the table is reordered.
  const std::uint64_t video = std::uint64_t{1} << json::field_index(spec, "video");
  if (reader.peek() != '{') return base::err(std::string(kOtherData));
  TRY(reader.begin_object());
  std::optional<Settings> out;
  for (bool first = true;; first = false) {
    std::string_view key;
    if (!TRY(reader.next_member(first, key))) break;
    if (key != "settings") {
      // The unwanted value must be consumed, or the next call would meet it where a key belongs.
      TRY(reader.skip());
      continue;
    }
    // The last "settings" counts, and it must name "video".
    if (reader.peek() != '{') return base::err(std::string(kOtherData));
    // A fresh record for each "settings" key, so a later one replaces the earlier whole and
    // inherits none of its fields. The loop still runs to the closing brace, leaving the reader
    // just past the data.
    Settings settings;
    if (!(TRY(json::read_object_text(reader, spec, settings)) & video))
      return base::err(std::string(kOtherData));
    out = std::move(settings);
  }
  if (!out) return base::err(std::string(kOtherData));
  return std::move(*out);
}

}  // namespace morvex
