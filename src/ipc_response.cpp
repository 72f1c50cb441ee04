#include "src/ipc_response.h"

#include "platform/json/record.h"

namespace json {

template <>
const RecordSpec<morvex::IpcResponse>& record_spec<morvex::IpcResponse>() {
  using morvex::IpcResponse;
  static constexpr Field<IpcResponse> fields[] = {
      field<&IpcResponse::request_id>("request_id", Presence::required),
      field<&IpcResponse::success>("success", Presence::required),
      field<&IpcResponse::data>("data"),
      field<&IpcResponse::error>("error"),
  };
  static const RecordSpec<IpcResponse> spec{"IpcResponse", fields, [] { return IpcResponse{}; }};
  return spec;
}

}  // namespace json

namespace morvex {

base::Result<IpcResponse> parse_ipc_response(std::string_view line) {
  return json::read_record_text<IpcResponse>(line);
}

}  // namespace morvex
