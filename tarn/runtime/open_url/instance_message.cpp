/*
 * Reads and writes the byte form of the message between launches. The reader takes the bytes
 * received so far and asks for more until it can decide: a version 2 message is complete once its
 * stated length has arrived, a version 1 message when the sender closes. Both then pass through
 * split_payload, which checks the text and drops the program path.
 */
#include "tarn/runtime/open_url/instance_message.h"

#include <cstdint>

#include "base/utf8.h"

namespace tarn {
namespace {

// The explicit 16 counts the closing NUL, which a view built from the literal alone would leave
// out.
constexpr std::string_view kMagic2("tarn-instance 2\0", 16);
constexpr std::string_view kMagic1("tarn-instance 1\0", 16);
constexpr std::size_t kHeader = 20;

std::uint32_t read_u32_le(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

InstanceRead split_payload(std::string_view payload, bool wants_answer) {
  if (!base::is_valid_utf8(payload)) return instance_read::Rejected{};
  InstanceMessage message{{}, wants_answer};
  bool program_path = true;
  std::size_t start = 0;
  while (start <= payload.size()) {
    std::size_t end = payload.find('\0', start);
    if (end == std::string_view::npos) end = payload.size();
    std::string_view piece = payload.substr(start, end - start);
    if (program_path) {
      program_path = false;
    } else if (!piece.empty()) {
      message.args.emplace_back(piece);
    }
    start = end + 1;
  }
  return message;
}

}  // namespace

InstanceRead read_instance_message(std::string_view bytes, bool ended) {
  if (bytes.size() > kMostInstanceMessageBytes) return instance_read::Rejected{};
  if (bytes.size() >= kHeader && bytes.starts_with(kMagic2)) {
    // Held in 64 bits so that adding the header cannot wrap.
    const std::uint64_t length = read_u32_le(bytes.substr(16, 4));
    if (kHeader + length > kMostInstanceMessageBytes) return instance_read::Rejected{};
    // A length of 5 needs 25 bytes in hand; bytes after those are ignored.
    if (bytes.size() >= kHeader + length)
      return split_payload(bytes.substr(kHeader, static_cast<std::size_t>(length)), true);
  }
  if (!ended) return instance_read::NeedMore{};
  if (bytes.size() >= kMagic1.size() && bytes.starts_with(kMagic1))
    return split_payload(bytes.substr(kMagic1.size()), false);
  return instance_read::Rejected{};
}

std::string write_instance_message(const std::vector<std::string>& args,
                                   std::string_view launch_id) {
  std::string payload;
  for (const std::string& arg : args) {
    // The program path is kept whatever it starts with, since the reader drops the first piece
    // unseen.
    if (&arg != &args.front() && arg.starts_with(kLaunchIdArgument)) continue;
    payload += arg;
    payload += '\0';
  }
  payload += kLaunchIdArgument;
  payload += launch_id;
  std::string message(kMagic2);
  const auto length = static_cast<std::uint32_t>(payload.size());
  for (std::size_t i = 0; i < 4; ++i)
    message += static_cast<char>((length >> (8 * i)) & 0xFF);
  return message + payload;
}

}  // namespace tarn
