#include "src/settings_reply.h"

#include <optional>
#include <string>

#include "platform/json/record.h"
#include "src/ipc.h"

namespace morvex {
namespace {

// The reply record with its data read as settings; its fields are those
// IpcResponse reads.
struct SettingsResponse {
  std::string request_id;
  bool success = false;
  std::optional<Settings> settings;
  std::optional<std::string> error;
};

// Never shown: a reply that does not read straight is read again through a
// value, which gives the failure its text.
constexpr std::string_view kNotStraight = "no settings to read straight";

// The object under the data's last "settings" key, as parse_settings_reply
// takes it from the value: an object naming "video". The data as the
// settings themselves is left to the value.
base::Result<void> read_settings_data(json::TextReader& reader, SettingsResponse& out) {
  const json::RecordSpec<Settings>& spec = json::record_spec<Settings>();
  const std::uint64_t video = std::uint64_t{1} << json::field_index(spec, "video");
  if (reader.peek() != '{') return base::err(std::string(kNotStraight));
  TRY(reader.begin_object());
  for (bool first = true;; first = false) {
    std::string_view key;
    if (!TRY(reader.next_member(first, key))) break;
    if (key != "settings") {
      TRY(reader.skip());
      continue;
    }
    if (reader.peek() != '{') return base::err(std::string(kNotStraight));
    Settings settings;
    if (!(TRY(json::read_object_text(reader, spec, settings)) & video))
      return base::err(std::string(kNotStraight));
    out.settings = std::move(settings);
  }
  if (!out.settings) return base::err(std::string(kNotStraight));
  return {};
}

// Inside the data a repeated key keeps its later value, as the value built
// from it would; the reply's own keys stay refused.
base::Result<void> read_data_field(json::TextReader& reader, SettingsResponse& out) {
  reader.set_repeated_keys(json::RepeatedKeys::later_wins);
  base::Result<void> read = read_settings_data(reader, out);
  reader.set_repeated_keys(json::RepeatedKeys::refused);
  return read;
}

}  // namespace
}  // namespace morvex

namespace json {

template <>
const RecordSpec<morvex::SettingsResponse>& record_spec<morvex::SettingsResponse>() {
  using morvex::SettingsResponse;
  static constexpr Field<SettingsResponse> fields[] = {
      field<&SettingsResponse::request_id>("request_id", Presence::required),
      field<&SettingsResponse::success>("success", Presence::required),
      {"data", Presence::defaulted, nullptr, morvex::read_data_field, nullptr, nullptr},
      field<&SettingsResponse::error>("error"),
  };
  static const RecordSpec<SettingsResponse> spec{"IpcResponse", fields,
                                                 [] { return SettingsResponse{}; }};
  return spec;
}

}  // namespace json

namespace morvex {
namespace {}  // namespace

std::optional<Settings> read_settings_straight(std::string_view line) {
  json::TextReader reader(line);
  SettingsResponse response;
  if (!json::read_record_text(reader, json::record_spec<SettingsResponse>(), response) ||
      !reader.finish() || !response.success) {
    return std::nullopt;
  }
  return std::move(response.settings);
}

base::Result<base::Result<Settings>> read_settings_reply(std::string_view line) {
  if (std::optional<Settings> straight = read_settings_straight(line))
    return base::Result<Settings>(std::move(*straight));
  // Failures are rare: the value path reads the line again to name them.
  json::Value data = TRY(reply_data(line));
  return parse_settings_reply(data);
}

}  // namespace morvex
