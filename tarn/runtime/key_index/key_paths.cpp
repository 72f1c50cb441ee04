#include "tarn/runtime/key_index/key_paths.h"

namespace tarn {
namespace {

class NonIndexSegments {
 public:
  explicit NonIndexSegments(std::string_view path) : rest_(path) {}

  std::optional<std::string_view> next() {
    while (!done_) {
      const std::size_t slash = rest_.find('/');
      std::string_view segment = rest_.substr(0, slash);
      if (slash == std::string_view::npos) {
        done_ = true;
      } else {
        rest_ = rest_.substr(slash + 1);
      }
      if (segment.empty() || segment.front() != '#') return segment;
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

std::string_view after_first_segment(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
}

}  // namespace
namespace {

// The segments of a path from the last to the first; an empty path is one
// empty segment.
class SegmentsFromBack {
 public:
  explicit SegmentsFromBack(std::string_view path) : rest_(path) {}

  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    const size_t slash = rest_.rfind('/');
    if (slash == std::string_view::npos) {
      done_ = true;
      return rest_;
    }
    const std::string_view segment = rest_.substr(slash + 1);
    rest_ = rest_.substr(0, slash);
    return segment;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// The path before its final "/" and key, when it ends that way.
std::optional<std::string_view> before_key(std::string_view path, std::string_view key) {
  if (path.size() <= key.size() || !path.ends_with(key)) return std::nullopt;
  const size_t slash = path.size() - key.size() - 1;
  if (path[slash] != '/') return std::nullopt;
  return path.substr(0, slash);
}

bool positional(std::string_view segment) {
  return !segment.empty() && segment.front() == '#';
}

// Whether the segments of `recorded`, from the back and without gaps,
// equal those of `live` once its positional segments are passed over.
bool segments_end_alike(std::string_view recorded, std::string_view live) {
  SegmentsFromBack wanted(recorded), present(live);
  std::string name;
  while (const std::optional<std::string_view> segment = wanted.next()) {
    std::optional<std::string_view> other = present.next();
    while (other && positional(*other))
      other = present.next();
    name.clear();
    append_escaped_key(name, *segment);
    if (!other || *other != name) return false;
  }
  return true;
}

// How a key character at `i` is spelled in a path, when not as itself.
const char* escape_of(char c, std::size_t i) {
  if (c == '%') return "%25";
  if (c == '/') return "%2F";
  if (c == '#' && i == 0) return "%23";
  return nullptr;
}

bool needs_escape(std::string_view key) {
  return key.find_first_of("%/") != std::string_view::npos || (!key.empty() && key.front() == '#');
}

}  // namespace

void append_escaped_key(std::string& out, std::string_view key) {
  if (!needs_escape(key)) {
    out += key;
    return;
  }
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (const char* escape = escape_of(key[i], i)) {
      out += escape;
    } else {
      out += key[i];
    }
  }
}

std::string escaped_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  append_escaped_key(out, key);
  return out;
}

// Walked once, each key character against its spelling in the segment: a
// memo's path check asks this of every carried run whose key escapes, and
// a spelled-out copy of the key would be made and dropped each time.
bool is_escaped_key_lengthened(std::string_view segment, std::string_view key) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char* escape = escape_of(key[i], i);
    if (escape == nullptr) {
      if (at == segment.size() || segment[at] != key[i]) return false;
      ++at;
    } else {
      if (segment.substr(at, 3) != escape) return false;
      at += 3;
    }
  }
  return at == segment.size();
}

bool key_path_matches(std::string_view recorded, std::string_view live,
                      std::optional<std::string_view> key) {
  if (!key) return false;
  if (recorded == *key) return true;
  const std::optional<std::string_view> recorded_rest = before_key(recorded, *key);
  const std::optional<std::string_view> live_rest = before_key(live, escaped_key(*key));
  if (!recorded_rest || !live_rest) return false;
  return segments_end_alike(*recorded_rest, *live_rest);
}

bool key_path_under(std::string_view recorded, std::string_view parent,
                    std::optional<std::string_view> key) {
  if (!key) return false;
  if (recorded == *key) return true;
  const std::optional<std::string_view> recorded_rest = before_key(recorded, *key);
  return recorded_rest && segments_end_alike(*recorded_rest, parent);
}

bool node_matches_key_or_path(std::string_view path, std::string_view target_key,
                              std::optional<std::string_view> second_pattern) {
  return path == target_key || key_path_matches(path, target_key, second_pattern);
}

bool paths_equal_skipping_indexes(std::string_view a, std::string_view b) {
  NonIndexSegments left(after_first_segment(a)), right(after_first_segment(b));
  while (true) {
    const std::optional<std::string_view> x = left.next();
    const std::optional<std::string_view> y = right.next();
    if (!x || !y) return !x && !y;
    if (*x != *y) return false;
  }
}

}  // namespace tarn
