#include "tarn/runtime/commit/paths.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "tarn/runtime/commit/flatten_cx.h"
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

// A record under the one the new parent took over, with the same last
// segment, has the same path: a path is its parent's path and one segment,
// and the parent's path is the one the new parent took over with it. So
// neither the path text, which lies in a block of its own that the walk
// would otherwise miss in cache once a node, nor the new path is needed.
// Inlined, as `take_over` is: a steady commit asks once a node.
[[gnu::always_inline]] inline bool continues_parent(const RetainedNode& old, const PathStep& step) {
  if (!step.parent_taken_from || old.parent != step.parent_taken_from) return false;
  return step.key ? old.key == step.key : !old.key && old.child_index == step.child_index;
}

// A record whose editor or leading behaviour keeps it from being taken
// over in order.
bool takes_over_in_order(const RetainedNode& node) {
  if (node.taken != 0) return false;
  if (!node.semantics) return true;
  const Semantics& s = **node.semantics;
  if (s.edit_field) return false;
  return !s.behaviour || !(*s.behaviour)->behaviour_text;
}

// Whether the record holds the path `head` and `tail` spell and may be
// taken over.
bool reusable(const RetainedNode& node, std::string_view head, std::string_view tail,
              const PathStep& step) {
  if (!takes_over_in_order(node) || node.path.size() != head.size() + tail.size()) return false;
  return continues_parent(node, step) || (node.path.starts_with(head) && node.path.ends_with(tail));
}

[[gnu::always_inline]] inline ResolvedId take_over(RetainedNode& old, std::size_t old_index,
                                                   std::uint32_t new_index, FlattenCx& cx) {
  cx.reuse_pairs.push_back({static_cast<std::uint32_t>(old_index), new_index});
  cx.cursor = old_index + 1;
  return {std::exchange(old.path, NodePath()), old.node_id, old_index};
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

ResolvedId resolve_node_id(std::string_view parent_path, const PathStep& step,
                           std::uint32_t new_index, FlattenCx& cx) {
  const std::size_t n = std::min(cx.old_nodes.size(), cx.old_limit);
  const bool in_order = cx.reuse_enabled && cx.cursor < n;
  // A record already taken over gave its path away; a lookup by id can
  // set the cursor back in front of one.
  if (in_order && !cx.old_nodes[cx.cursor].path.empty() &&
      continues_parent(cx.old_nodes[cx.cursor], step) &&
      takes_over_in_order(cx.old_nodes[cx.cursor]))
    return take_over(cx.old_nodes[cx.cursor], cx.cursor, new_index, cx);
  const PathTail tail(parent_path, step, cx.spelled_segment);
  if (in_order && parent_path.size() + tail.view().size() != 0 &&
      reusable(cx.old_nodes[cx.cursor], parent_path, tail.view(), step))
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
        reusable(cx.old_nodes[*d], parent_path, tail.view(), step))
      return take_over(cx.old_nodes[*d], *d, new_index, cx);
  }
  return {std::move(placed.path), placed.id, std::nullopt};
}

}  // namespace tarn::commit
