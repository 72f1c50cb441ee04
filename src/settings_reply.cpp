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

// Inside the data a repeated key keeps its later value, as the value built
// from it would; the reply's own keys stay refused.
base::Result<void> read_data_field(json::TextReader& reader, SettingsResponse& out) {
  reader.set_repeated_keys(json::RepeatedKeys::later_wins);
  base::Result<Settings> settings = read_settings_data(reader);
  reader.set_repeated_keys(json::RepeatedKeys::refused);
  if (!settings) return base::err(std::move(settings.error()));
  out.settings = std::move(*settings);
  return {};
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
