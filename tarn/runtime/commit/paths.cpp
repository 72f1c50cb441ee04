#include "tarn/runtime/commit/paths.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/take_over.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {
namespace {

// An unkeyed element's segment: "#" and its child index in decimal, after
// the separator when it follows a parent's path.
struct PlaceSegment {
  std::array<char, std::numeric_limits<std::size_t>::digits10 + 3> chars;
  std::size_t size = 0;

  explicit PlaceSegment(std::size_t child_index, bool separated = false) {
    char* out = chars.data();
    if (separated) *out++ = '/';
    *out++ = '#';
    const auto written = std::to_chars(out, chars.data() + chars.size(), child_index);
    size = static_cast<std::size_t>(written.ptr - chars.data());
  }
  [[nodiscard]] std::string_view view() const { return {chars.data(), size}; }
};

// What a path adds to its parent's: the separator, unless the parent's
// path is empty, and the segment, a keyed one escaped into `scratch`.
class PathTail {
 public:
  PathTail(std::string_view parent_path, const PathStep& step, std::string& scratch)
      : place_(step.child_index, !parent_path.empty()) {
    if (!step.key) {
      text_ = place_.view();
      return;
    }
    scratch.clear();
    if (!parent_path.empty()) scratch += '/';
    append_escaped_key(scratch, *step.key);
    text_ = scratch;
  }
  [[nodiscard]] std::string_view view() const { return text_; }

 private:
  PlaceSegment place_;
  std::string_view text_;
};

void append_segment(std::string& path, const std::optional<std::string>& key,
                    std::size_t child_index) {
  if (key) {
    append_escaped_key(path, *key);
    return;
  }
  path += PlaceSegment(child_index).view();
}

// Whether the old record at `index` holds the path `head` and `tail` spell
// and may be taken over.
bool reusable(std::size_t index, const FlattenCx& cx, std::string_view head, std::string_view tail,
              const PathStep& step) {
  const RetainedNode& node = cx.old_nodes[index];
  if (!takes_over_in_order(index, cx) || node.path.size() != head.size() + tail.size())
    return false;
  return continues_parent(node, step) || (node.path.starts_with(head) && node.path.ends_with(tail));
}

}  // namespace

void push_path_segment(std::string& path, const std::optional<std::string>& key,
                       std::size_t child_index) {
  if (!path.empty()) path += '/';
  append_segment(path, key, child_index);
}

// An unkeyed segment, as most are, is written with the parent's text in
// one step into room the buffer already has: a walk spelling every path,
// as a first frame does, grows and copies nothing else a node.
void spell_path(std::string& path, std::string_view parent_path,
                const std::optional<std::string>& key, std::size_t child_index) {
  if (key) {
    path.assign(parent_path);
    push_path_segment(path, key, child_index);
    return;
  }
  const PlaceSegment segment(child_index);
  const std::size_t separator = parent_path.empty() ? 0 : 1;
  const std::size_t size = parent_path.size() + separator + segment.size;
  path.resize_and_overwrite(size, [&](char* out, std::size_t) {
    if (separator != 0) {
      std::memcpy(out, parent_path.data(), parent_path.size());
      out[parent_path.size()] = '/';
    }
    std::memcpy(out + parent_path.size() + separator, segment.chars.data(), segment.size);
    return size;
  });
}

std::string concat_path(std::string_view parent_path, const std::optional<std::string>& key,
                        std::size_t child_index) {
  std::string path;
  spell_path(path, parent_path, key, child_index);
  return path;
}

bool path_matches(std::string_view path, std::optional<std::string_view> name) {
  if (!name) return true;
  const std::string segment = escaped_key(*name);
  while (true) {
    const std::size_t slash = path.find('/');
    if (path.substr(0, slash) == segment) return true;
    if (slash == std::string_view::npos) return false;
    path = path.substr(slash + 1);
  }
}

ResolvedId resolve_by_path(std::string_view parent_path, const PathStep& step,
                           std::uint32_t new_index, FlattenCx& cx) {
  const std::size_t n = takeable_count(cx);
  const bool in_order = cx.reuse_enabled && cx.cursor < n;
  const PathTail tail(parent_path, step, cx.spelled_segment);
  if (cx.paths_new) {
    const std::uint64_t id = cx.ids.next_id++;
    return {cx.ids.id_by_path.append_new(parent_path, tail.view(), id), id, std::nullopt};
  }
  if (in_order && parent_path.size() + tail.view().size() != 0 &&
      reusable(cx.cursor, cx, parent_path, tail.view(), step))
    return take_over(cx.old_nodes[cx.cursor], cx.cursor, new_index, cx);
  // One probe both finds a known path and gives a new one the next id, as
  // every path of a first frame is; the path is spelled once, into the
  // table's text, which the new record shares.
  PathIdTable::Placed placed =
      cx.ids.id_by_path.try_emplace_parts(parent_path, tail.view(), cx.ids.next_id);
  if (placed.fresh) {
    ++cx.ids.next_id;
    return {std::move(placed.path), placed.id, std::nullopt};
  }
  if (cx.reuse_enabled) {
    const std::uint64_t id = placed.id;
    const std::optional<std::size_t> d = cx.old_index_of(id);
    if (d && *d < n && cx.old_nodes[*d].node_id == id &&
        reusable(*d, cx, parent_path, tail.view(), step))
      return take_over(cx.old_nodes[*d], *d, new_index, cx);
  }
  return {std::move(placed.path), placed.id, std::nullopt};
}

}  // namespace tarn::commit
