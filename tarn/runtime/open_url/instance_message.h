#pragma once

// The message a later launch hands the running instance over its socket:
// version 2 ("tarn-instance 2", NUL, a little-endian u32 length, the
// arguments joined by NUL), or version 1 (its magic, then the arguments to
// the end of the stream, with no answer).

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarn {

// A reader holds at most this many bytes of one message.
inline constexpr std::size_t kMostInstanceMessageBytes = 1048576;
inline constexpr std::string_view kLaunchIdArgument = "--tarn-launch-id=";

struct InstanceMessage {
  // The sender's arguments after its program path, empty pieces dropped.
  std::vector<std::string> args;
  // Version 2: the sender reads a one-byte answer.
  bool wants_answer = false;
};

namespace instance_read {
// More bytes are needed to decide.
struct NeedMore {};
// Malformed, oversized, cut or not UTF-8: dropped without an answer.
struct Rejected {};
}  // namespace instance_read
using InstanceRead =
    std::variant<instance_read::NeedMore, instance_read::Rejected, InstanceMessage>;

// Reads the bytes received so far; `ended` says the sender closed its end.
InstanceRead read_instance_message(std::string_view bytes, bool ended);

// The version 2 bytes for a process with `args` (its program path first)
// and `launch_id`: inherited launch-id arguments are left out and ours
// goes last.
std::string write_instance_message(const std::vector<std::string>& args,
                                   std::string_view launch_id);

}  // namespace tarn
