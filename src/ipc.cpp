#include "src/ipc.h"

#include <thread>

#include <fmt/format.h>

#include "base/utf8.h"
#include "platform/os/environment.h"
#include "platform/os/error.h"
#include "platform/os/line_reader.h"
#include "platform/os/random.h"
#include "src/ipc_response.h"

namespace morvex {
namespace {

using Clock = std::chrono::steady_clock;

base::Result<std::string> read_reply_line(const os::LocalStream& stream,
                                          Clock::time_point deadline) {
  os::LineReader reader(stream.fd(), kMaxReplyLine);
  os::LineRead read = reader.read_line(deadline);
  switch (read.end) {
    case os::LineEnd::Line:
      break;
    case os::LineEnd::Closed:
      return base::err("the daemon closed the pipe without answering");
    case os::LineEnd::TimedOut:
      return base::err("the daemon did not answer in time");
    case os::LineEnd::TooLong:
      return base::err(
          fmt::format("read: the reply line is longer than {} MiB", kMaxReplyLine / (1024 * 1024)));
    case os::LineEnd::Failed:
      return base::err("read: " + os::error_text(read.error));
  }
  if (!base::is_valid_utf8(read.line)) return base::err("read: stream did not contain valid UTF-8");
  return std::move(read.line);
}

}  // namespace

IpcConfig IpcConfig::from_env() {
  const std::optional<std::string> home = os::environment_value("RECORD_DAEMON_HOME");
  bool scratch = home && !home->empty();
  return IpcConfig{os::local_socket_path(scratch ? "record-daemon-scratch" : "record-daemon")};
}

base::Result<os::LocalStream> connect_pipe(const IpcConfig& config) {
  Clock::time_point deadline = Clock::now() + config.request_timeout;
  for (int busy = 0;;) {
    auto stream = os::connect_local(config.pipe);
    if (stream) return std::move(*stream);
    if (!stream.error().busy)
      return base::err("cannot connect to daemon: " + stream.error().reason);
    if (++busy > kBusyRetries) return base::err("daemon pipe busy: " + stream.error().reason);
    if (Clock::now() + config.busy_pause >= deadline) {
      std::this_thread::sleep_until(deadline);
      return base::err("connecting to the daemon timed out");
    }
    std::this_thread::sleep_for(config.busy_pause);
  }
}

base::Result<json::Value> ipc_request(const IpcConfig& config, Command command,
                                      std::optional<json::Value> payload) {
  return reply_data(TRY(ipc_exchange(config, std::move(command), std::move(payload))));
}

base::Result<std::string> ipc_exchange(const IpcConfig& config, Command command,
                                       std::optional<json::Value> payload) {
  IpcMessage message{MessageType::request, os::uuid_v4(), std::move(command), std::move(payload)};
  auto text = serialize_ipc_message(message);
  if (!text) return base::err("serialize: " + text.error());

  os::LocalStream stream = TRY(connect_pipe(config));

  // The line and its line feed leave in one write: a socket has no buffer of
  // ours to flush.
  *text += '\n';
  if (auto written = stream.write_all(*text); !written)
    return base::err("write: " + written.error());

  return read_reply_line(stream, Clock::now() + config.request_timeout);
}

base::Result<json::Value> reply_data(std::string_view line) {
  auto response = parse_ipc_response(line);
  if (!response) return base::err("parse response: " + response.error());
  if (!response->success) return base::err(response->error.value_or("daemon returned an error"));
  return std::move(response->data).value_or(json::Value(nullptr));
}

}  // namespace morvex
