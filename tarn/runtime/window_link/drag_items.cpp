/*
 * Writes dragged paths as URI lines, escaping byte by byte whatever a URI path may not hold as it
 * is.
 */
#include "tarn/runtime/window_link/drag_items.h"

namespace tarn {
namespace {

// RFC 3986 section 2.3 unreserved characters, and the path separator.
bool kept_in_uri_path(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/';
}

std::string file_uri(const std::filesystem::path& path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // Dot segments are folded by text alone, so symbolic links are not resolved.
  const std::string bytes = std::filesystem::absolute(path).lexically_normal().string();
  std::string uri = "file://";
  for (const char c : bytes) {
    // A plain char may be negative, which would spoil the shift and index below. A space, 0x20,
    // becomes "%20".
    const auto ch = static_cast<unsigned char>(c);
    if (kept_in_uri_path(ch)) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[ch >> 4]);
      uri.push_back(kHex[ch & 0xF]);
    }
  }
  return uri;
}

}  // namespace

std::string item_id_lists(std::span<const std::filesystem::path> paths) {
  std::string list;
  for (const std::filesystem::path& path : paths) {
    list += file_uri(path);
    list += "\r\n";
  }
  return list;
}

}  // namespace tarn
