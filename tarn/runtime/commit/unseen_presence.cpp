#include "tarn/runtime/commit/unseen_presence.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn-core/geometry_ops.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/state_tracks.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// Left, top, right, bottom in window coordinates.
using Box = Vec4;

struct Visibility {
  float opacity = 1.0f;
  Box clip{};
  // The scroll offsets of the containers above, taken off the content
  // coordinates to reach the window.
  float dx = 0.0f;
  float dy = 0.0f;
};

constexpr float kFocusRingRoom = 4.0f;

bool overlaps(const Box& a, const Box& b) {
  const Box common = intersect(a, b);
  return common.x < common.z && common.y < common.w;
}

Box grown(Box b, float m) {
  return {b.x - m, b.y - m, b.z + m, b.w + m};
}

const ScrollState* scroll_state_of(const UnseenInputs& in, const RetainedNode& node) {
  if (!in.scroll_states || !node.semantics || (*node.semantics)->scroll == ScrollSetting::None)
    return nullptr;
  return in.scroll_states->find(node.node_id);
}

// How far the farthest direct child passes the container's far edges.
std::array<float, 2> scroll_distance(std::span<const RetainedNode> nodes, std::uint32_t container) {
  const auto& c = nodes[container].laid_rect;
  std::array<float, 2> out{0.0f, 0.0f};
  for (std::uint32_t i = container + 1; i < nodes.size(); ++i) {
    if (nodes[i].parent != container) continue;
    out[0] = std::max(out[0], nodes[i].laid_rect[2] - c[2]);
    out[1] = std::max(out[1], nodes[i].laid_rect[3] - c[3]);
  }
  return out;
}

// A clamp whose limits are not ordered numbers is a fault of the caller.
float clamp_offset(float offset, float low, float high) {
  if (!(low <= high)) base::fatal("unseen presence: scroll limits out of order");
  return std::clamp(offset, low, high);
}

std::optional<std::uint32_t> old_of(const UnseenInputs& in, std::uint32_t i) {
  if (in.same_order) return i;
  return i < in.old_index.size() ? in.old_index[i] : std::nullopt;
}

// A node the answer is about: new, or moving in the last frame. Every
// other node is answered 0 whatever it shows.
bool answered(const UnseenInputs& in, std::uint32_t i) {
  const std::optional<std::uint32_t> old = old_of(in, i);
  return !old || (*old < in.old_moving.size() && in.old_moving[*old] != 0);
}

// What one node shows: whether it is seen itself, and the visibility it
// hands its children.
struct NodeLook {
  bool seen = false;
  Visibility inner;
};

class NodeLooks {
 public:
  explicit NodeLooks(const UnseenInputs& in) : in_(in) {}

  // `parent` is what the node's parent hands down; none for a root.
  [[nodiscard]] NodeLook look(std::uint32_t i, const Visibility* parent) const {
    const RetainedNode& node = in_.nodes[i];
    if (node.parent && *node.parent >= i) base::fatal("unseen presence: a parent after its child");
    // An opacity a state track drives may rise at any moment.
    const float factor =
        commit::has_state_track(node, TrackProperty::Opacity) ? 1.0f : node.opacity;
    Visibility v;
    if (parent) {
      v = *parent;
      v.opacity = factor * parent->opacity;
    } else {
      v.clip = {0.0f, 0.0f, in_.window_width, in_.window_height};
      v.opacity = factor;
    }
    const Box bounds = bounds_of(i, v);
    const float margin = takes_focus(node) ? kFocusRingRoom : 0.0f;
    return {v.opacity >= kSeenOpacity && overlaps(grown(bounds, margin), v.clip),
            inner_visibility(i, v, bounds)};
  }

 private:
  // Where the node is now, and where the last paint drew its counterpart,
  // so that it counts as seen in both places.
  Box bounds_of(std::uint32_t i, const Visibility& v) const {
    const auto& r = in_.nodes[i].laid_rect;
    Box b{r[0] - v.dx, r[1] - v.dy, r[2] - v.dx, r[3] - v.dy};
    const std::optional<std::uint32_t> old = old_of(in_, i);
    if (!old || *old >= in_.old_painted.size()) return b;
    const Rect& was = in_.old_painted[*old].rect;
    if (!(was.width > 0.0f && was.height > 0.0f)) return b;
    return {std::min(b.x, was.x), std::min(b.y, was.y), std::max(b.z, was.x + was.width),
            std::max(b.w, was.y + was.height)};
  }

  // A scroll container clips its content to its box and moves it by its
  // offset, clamped to the distance the content reaches past its edges.
  Visibility inner_visibility(std::uint32_t i, Visibility v, const Box& bounds) const {
    const ScrollState* state = scroll_state_of(in_, in_.nodes[i]);
    if (!state) return v;
    v.clip = intersect(v.clip, bounds);
    const std::array<float, 2> reach = scroll_distance(in_.nodes, i);
    const auto x = static_cast<float>(state->x);
    v.dx +=
        state->x_reversed ? -clamp_offset(-x, -reach[0], 0.0f) : clamp_offset(x, 0.0f, reach[0]);
    v.dy += clamp_offset(static_cast<float>(state->y), 0.0f, reach[1]);
    return v;
  }

  const UnseenInputs& in_;
};

// Every node looked at once, in order; a seen node marks its ancestors
// seen. The pass for a list most of whose nodes are answered.
class WholePass {
 public:
  explicit WholePass(const UnseenInputs& in)
      : in_(in), looks_(in), inner_(in.nodes.size()), seen_(in.nodes.size(), 0) {}

  std::vector<std::uint8_t> run(std::span<const std::uint32_t> answered_nodes) {
    for (std::uint32_t i = 0; i < in_.nodes.size(); ++i) {
      const std::optional<std::uint32_t> parent = in_.nodes[i].parent;
      const NodeLook look = looks_.look(i, parent ? &inner_[*parent] : nullptr);
      seen_[i] = look.seen ? 1 : 0;
      inner_[i] = look.inner;
    }
    raise_seen_marks();
    std::vector<std::uint8_t> out(in_.nodes.size(), 0);
    for (const std::uint32_t i : answered_nodes)
      out[i] = seen_[i] == 0 ? 1 : 0;
    return out;
  }

 private:
  void raise_seen_marks() {
    for (std::uint32_t i = 0; i < in_.nodes.size(); ++i) {
      if (seen_[i] == 0) continue;
      for (std::optional<std::uint32_t> up = in_.nodes[i].parent; up && seen_[*up] == 0;
           up = in_.nodes[*up].parent)
        seen_[*up] = 1;
    }
  }

  const UnseenInputs& in_;
  NodeLooks looks_;
  std::vector<Visibility> inner_;
  std::vector<std::uint8_t> seen_;
};

// The answered nodes alone, for a commit that changed a few: a node's
// visibility follows from its ancestors', and it is seen when a node of
// its subtree (a run of the pre-order list) is, so each answer looks up its
// parents and down its subtree only as far as the first seen node. Gives
// up once it has looked at as many nodes as the list holds, so that a few
// answered nodes over large unseen subtrees cost no more than twice the
// whole pass.
class AnsweredPass {
 public:
  explicit AnsweredPass(const UnseenInputs& in) : in_(in), looks_(in) {}

  std::optional<std::vector<std::uint8_t>> run(std::span<const std::uint32_t> answered_nodes) {
    std::vector<std::uint8_t> out(in_.nodes.size(), 0);
    for (const std::uint32_t i : answered_nodes) {
      const std::optional<bool> seen = seen_within(i);
      if (!seen) return std::nullopt;
      out[i] = *seen ? 0 : 1;
    }
    return out;
  }

 private:
  std::optional<bool> seen_within(std::uint32_t i) {
    const auto n = static_cast<std::uint32_t>(in_.nodes.size());
    std::uint32_t last = i;
    for (std::uint32_t j = i; j < n; ++j) {
      const std::optional<std::uint32_t> parent = in_.nodes[j].parent;
      if (j > i && (!parent || *parent < i || *parent > last)) break;
      last = j;
      const std::optional<NodeLook> look = look_once(j);
      if (!look) return std::nullopt;
      if (look->seen) return true;
    }
    return false;
  }

  // The node's look, from its parent's handed-down visibility, which is
  // found the same way first; none once the budget is spent.
  std::optional<NodeLook> look_once(std::uint32_t i) {
    std::vector<std::uint32_t> chain;
    for (std::optional<std::uint32_t> up = in_.nodes[i].parent; up && !inner_.contains(*up);
         up = in_.nodes[*up].parent)
      chain.push_back(*up);
    for (auto k = chain.size(); k-- > 0;) {
      if (!spend()) return std::nullopt;
      inner_[chain[k]] = looks_.look(chain[k], parent_inner(chain[k])).inner;
    }
    if (!spend()) return std::nullopt;
    const NodeLook look = looks_.look(i, parent_inner(i));
    inner_[i] = look.inner;
    return look;
  }

  const Visibility* parent_inner(std::uint32_t i) const {
    const std::optional<std::uint32_t> parent = in_.nodes[i].parent;
    return parent ? &inner_.at(*parent) : nullptr;
  }

  bool spend() { return ++looked_ <= in_.nodes.size(); }

  const UnseenInputs& in_;
  NodeLooks looks_;
  std::unordered_map<std::uint32_t, Visibility> inner_;
  std::size_t looked_ = 0;
};

// Above one answered node in this many, the whole pass is the cheaper.
constexpr std::size_t kAnsweredShare = 8;

bool kept_over(std::span<const ReuseRecord> kept_runs, std::uint64_t at) {
  return std::ranges::any_of(kept_runs, [&](const ReuseRecord& r) {
    return at >= r.new_start && at - r.new_start < r.count;
  });
}

}  // namespace

bool unseen_pass_due(std::size_t old_count, std::span<const std::optional<std::uint32_t>> old_index,
                     std::span<const std::uint8_t> old_moving,
                     std::span<const ReuseRecord> kept_runs) {
  if (old_index.size() > old_count) return true;
  for (std::uint64_t i = 0; i < old_index.size(); ++i) {
    const std::optional<std::uint32_t> old = old_index[i];
    if (old && *old < old_moving.size() && old_moving[*old] != 0 && !kept_over(kept_runs, i))
      return true;
  }
  return false;
}

bool outside_kept_runs(std::span<const std::uint32_t> nodes,
                       std::span<const ReuseRecord> kept_runs) {
  return std::ranges::any_of(nodes, [&](std::uint32_t i) { return !kept_over(kept_runs, i); });
}

std::vector<std::uint8_t> unseen_presence(const UnseenInputs& in) {
  std::vector<std::uint32_t> answered_nodes;
  for (std::uint32_t i = 0; i < in.nodes.size(); ++i)
    if (answered(in, i)) answered_nodes.push_back(i);
  return unseen_presence_of(in, answered_nodes);
}

std::vector<std::uint8_t> unseen_presence_of(const UnseenInputs& in,
                                             std::span<const std::uint32_t> answered_nodes) {
  if (!answered_nodes.empty() && answered_nodes.back() >= in.nodes.size())
    base::fatal("unseen presence: an answered node past the list");
  if (answered_nodes.size() * kAnsweredShare <= in.nodes.size()) {
    if (std::optional<std::vector<std::uint8_t>> out = AnsweredPass(in).run(answered_nodes))
      return std::move(*out);
  }
  return WholePass(in).run(answered_nodes);
}

}  // namespace tarn
