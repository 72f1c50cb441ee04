#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/json/value.h"

namespace morvex {

// The recorder's reply line. Read straight from its text: a key of the
// record given twice, a value of the wrong type or anything but white space
// after the closing brace makes the line unparsable; other keys are skipped.
struct IpcResponse {
  std::string request_id;  // read, never compared with the request's id
  bool success = false;
  std::optional<json::Value> data;   // absent and null both mean no data
  std::optional<std::string> error;  // absent and null both mean no text
};

// The JSON reader's message on failure (ending in " at line L column C").
base::Result<IpcResponse> parse_ipc_response(std::string_view line);

}  // namespace morvex
