#pragma once

// Whether a recorded element path still names a live element. Element
// paths are "/"-separated segments; a segment that begins with "#" is a
// positional one that a keyed path may skip.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// A key as a path segment: "%" becomes "%25", "/" becomes "%2F" and a
// leading "#" becomes "%23", so that no key reads as a separator or as a
// positional segment and two keys never share a segment.
void append_escaped_key(std::string& out, std::string_view key);
[[nodiscard]] std::string escaped_key(std::string_view key);
// Whether `segment`, longer than `key`, is the key as a path segment with
// some of its characters escaped.
[[nodiscard]] bool is_escaped_key_lengthened(std::string_view segment, std::string_view key);
// Whether `segment` is the key as a path segment, compared character by
// character without spelling the key out. An escape spells one character
// as three, so a segment as long as the key is the key itself, with nothing
// to escape, or not the key. Inline for that case, which most keys take: a
// memo's path check asks this of every carried run.
[[nodiscard]] inline bool is_escaped_key(std::string_view segment, std::string_view key) {
  if (segment.size() != key.size()) return is_escaped_key_lengthened(segment, key);
  for (std::size_t i = 0; i < key.size(); ++i)
    if (segment[i] != key[i] || key[i] == '%' || key[i] == '/') return false;
  return key.empty() || key.front() != '#';
}

// True when `recorded` is the key itself, or when both paths end with
// "/" and the key and the segments of `recorded` before the key equal, from
// the back and without gaps, those of `live` (whose "#" segments are
// passed over). `recorded` and `key` hold keys as given, `live` is an
// element path of escaped segments. Never true without a key.
[[nodiscard]] bool key_path_matches(std::string_view recorded, std::string_view live,
                                    std::optional<std::string_view> key);

// The same rule for a recorded path below `parent`: true when `recorded`
// is the key itself, or when it ends with "/" and the key and its segments
// before the key equal, from the back, those of `parent` (which need not
// end with the key).
[[nodiscard]] bool key_path_under(std::string_view recorded, std::string_view parent,
                                  std::optional<std::string_view> key);

// Whether an element path names a growth target: it is the target's key
// text byte for byte, or key_path_matches holds for the path, the target's
// key and the target's second pattern (none never matches).
[[nodiscard]] bool node_matches_key_or_path(std::string_view path, std::string_view target_key,
                                            std::optional<std::string_view> second_pattern);

// Runs the probe on the whole key path, then on the rest after each "/",
// longest first; stops when the probe answers true and reports whether it
// did.
template <class Probe>
bool key_path_candidates(std::string_view path, Probe&& probe) {
  std::string_view rest = path;
  while (true) {
    if (probe(rest)) return true;
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    rest = rest.substr(slash + 1);
  }
}

// Two element paths, past their common first segment, with every "#"
// segment passed over in both.
[[nodiscard]] bool paths_equal_skipping_indexes(std::string_view a, std::string_view b);

}  // namespace tarn
