#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace tarn {

// The dragged files as a text/uri-list (RFC 2483): one file URI (RFC 8089)
// per path, in order, each ended by CR LF.
[[nodiscard]] std::string item_id_lists(std::span<const std::filesystem::path> paths);

}  // namespace tarn
