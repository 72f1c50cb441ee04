#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tarn {

// One running instance per user and key. The first process to take the
// lock beside the key's socket becomes the primary and serves the socket on
// "tarn-instance" for the rest of its life; a later one hands its
// arguments over and, once the primary accepts, ends. True: go on as this
// process (the primary, or alone when the check cannot be made); false:
// handed over, the caller ends at once.
bool single_instance_or_hand_over(std::string_view key);

// The socket of try `attempt` (0 to 7) for `key`.
std::filesystem::path instance_socket_path(std::string_view key, int attempt);

// This process's launch id: 32 lower-case hexadecimal digits, random and
// fixed for the process's life.
const std::string& launch_id();

// TARN_INSTANCE_HANDED: the process that handed this launch over, when it
// is an unsigned 32-bit decimal number other than our own id.
std::optional<pid_t> instance_handed_by();

// TARN_INSTANCE_HOLD_MS, read only when TARN_DIRS_ROOT is set.
std::chrono::milliseconds instance_hold();

}  // namespace tarn
