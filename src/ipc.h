#pragma once

// One request to the recorder: connect, write one line, read one line,
// close. The recorder's named pipe is a local stream socket here.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/json/value.h"
#include "platform/os/local_socket.h"
#include "src/ipc_message.h"

namespace morvex {

struct IpcConfig {
  // The socket standing in for the pipe "record-daemon", or
  // "record-daemon-scratch" when RECORD_DAEMON_HOME is set and not empty.
  std::filesystem::path pipe;
  // Serves twice per request: to connect and to wait for the answer.
  std::chrono::milliseconds request_timeout{5000};
  // The wait between attempts while the recorder is busy.
  std::chrono::milliseconds busy_pause{100};

  // Reads the environment each time; never fails.
  static IpcConfig from_env();
};

// Busy answers tried again before giving up: six attempts in all.
inline constexpr int kBusyRetries = 5;

// A reply line longer than this is refused instead of filling memory.
inline constexpr std::size_t kMaxReplyLine = 16 * 1024 * 1024;

// Opens a connection to the recorder, trying a busy one again after a pause
// until the connect deadline.
base::Result<os::LocalStream> connect_pipe(const IpcConfig& config);

// Sends `command` with its optional payload and returns the reply's data
// (null when it has none), or the text of the step that failed.
base::Result<json::Value> ipc_request(const IpcConfig& config, Command command,
                                      std::optional<json::Value> payload);

// The same in two steps: the reply line, unread (valid UTF-8), then its data.
base::Result<std::string> ipc_exchange(const IpcConfig& config, Command command,
                                       std::optional<json::Value> payload);
base::Result<json::Value> reply_data(std::string_view line);

}  // namespace morvex
