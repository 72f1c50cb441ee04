#pragma once

// What the benchmarks that start the real program give it: an environment
// of its own on their X server, and a count of its frame log's lines.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// This process's environment with the display, a home and XDG folders under
// `home`, a session bus nobody answers on and the frame log at
// `home`/frames.log in place of its own.
[[nodiscard]] std::vector<std::string> program_environment(const std::string& display,
                                                           const std::filesystem::path& home);

// The texts as an exec argument list, ended by a null pointer; the texts
// must outlive it.
[[nodiscard]] std::vector<char*> exec_pointers(std::vector<std::string>& texts);

// How many frames the program has logged so far.
[[nodiscard]] std::size_t frame_log_lines(const std::filesystem::path& log);

}  // namespace bench
