#include "platform/wsys/uri_list.h"

#include <optional>

namespace wsys::uri_list {
namespace {

// Explicit ranges keep the answer independent of the locale, and "/" passes so that path
// separators stay readable.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives nothing if any "%" lacks two hex digits. "%20" becomes a space; "+" is left as it is.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: "%4" has i + 2 = 2 and size 2, so it is refused, while "%41" passes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::optional<std::filesystem::path> local_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!starts_with_nocase(uri, kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  // The size check makes the prefix test an exact match, so "localhost.example" is refused.
  const bool local = host.empty() || (host.size() == 9 && starts_with_nocase(host, "localhost"));
  if (!local) return std::nullopt;
  std::optional<std::string> path = percent_decoded(rest.substr(slash));
  // A NUL can come from "%00" and would end the path early in system calls.
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  std::filesystem::path p(*path);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::vector<std::filesystem::path> read_lines(std::string_view text, bool skip_first) {
  std::vector<std::filesystem::path> paths;
  bool first = true;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.remove_suffix(1);
    // The first line is skipped by position, even when it is blank or itself a URI.
    const bool skip = first && skip_first;
    first = false;
    if (skip || line.empty() || line.front() == '#') continue;
    if (std::optional<std::filesystem::path> p = local_path(line)) paths.push_back(std::move(*p));
  }
  return paths;
}

}  // namespace

std::string file_uri(const std::filesystem::path& path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char ch : path.string()) {
    // As a signed char, a byte above 127 would shift to a negative index into kHex. 0xC3 becomes
    // "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string write_uri_list(const std::vector<std::filesystem::path>& paths) {
  std::string out;
  for (const std::filesystem::path& p : paths)
    out += file_uri(p) + "\r\n";
  return out;
}

// The newline goes before each URI, so the text has no trailing one.
std::string write_gnome_copied_files(const std::vector<std::filesystem::path>& paths) {
  std::string out = "copy";
  for (const std::filesystem::path& p : paths)
    out += "\n" + file_uri(p);
  return out;
}

std::vector<std::filesystem::path> read_uri_list(std::string_view text) {
  return read_lines(text, false);
}

std::vector<std::filesystem::path> read_gnome_copied_files(std::string_view text) {
  return read_lines(text, true);
}

}  // namespace wsys::uri_list
