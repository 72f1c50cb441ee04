#include "tarn/runtime/commit/unseen_presence.h"

#include <algorithm>
#include <array>

#include "base/fatal.h"
#include "tarn-core/geometry_ops.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/state_tracks.h"
#include "tarn/runtime/paint/paint_state.h"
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

bool focusable(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->behaviour &&
         (*(*node.semantics)->behaviour)->focusable != 0;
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

class UnseenPass {
 public:
  explicit UnseenPass(const UnseenInputs& in)
      : in_(in),
        visibility_(in.nodes.size()),
        children_of_(in.nodes.size()),
        seen_(in.nodes.size(), 0) {}

  std::vector<std::uint8_t> run() {
    for (std::uint32_t i = 0; i < in_.nodes.size(); ++i)
      visit(i);
    raise_seen_marks();
    return unseen_list();
  }

 private:
  void visit(std::uint32_t i) {
    const RetainedNode& node = in_.nodes[i];
    // An opacity a state track drives may rise at any moment.
    const float factor =
        commit::has_state_track(node, TrackProperty::Opacity) ? 1.0f : node.opacity;
    Visibility v;
    if (node.parent) {
      if (*node.parent >= i) base::fatal("unseen presence: a parent after its child");
      v = children_of_[*node.parent];
      v.opacity = factor * visibility_[*node.parent].opacity;
    } else {
      v.clip = {0.0f, 0.0f, in_.window_width, in_.window_height};
      v.opacity = factor;
    }
    visibility_[i] = v;
    const Box bounds = bounds_of(i, v);
    const float margin = focusable(node) ? kFocusRingRoom : 0.0f;
    if (v.opacity >= kSeenOpacity && overlaps(grown(bounds, margin), v.clip)) seen_[i] = 1;
    children_of_[i] = inner_visibility(i, v, bounds);
  }

  // Where the node is now, and where the last paint drew its counterpart,
  // so that it counts as seen in both places.
  Box bounds_of(std::uint32_t i, const Visibility& v) const {
    const auto& r = in_.nodes[i].laid_rect;
    Box b{r[0] - v.dx, r[1] - v.dy, r[2] - v.dx, r[3] - v.dy};
    const std::optional<std::uint32_t> old =
        i < in_.old_index.size() ? in_.old_index[i] : std::nullopt;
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

  void raise_seen_marks() {
    for (std::uint32_t i = 0; i < in_.nodes.size(); ++i) {
      if (seen_[i] == 0) continue;
      for (std::optional<std::uint32_t> up = in_.nodes[i].parent; up && seen_[*up] == 0;
           up = in_.nodes[*up].parent)
        seen_[*up] = 1;
    }
  }

  std::vector<std::uint8_t> unseen_list() const {
    std::vector<std::uint8_t> out(in_.nodes.size(), 0);
    for (std::uint32_t i = 0; i < in_.nodes.size(); ++i) {
      if (seen_[i] != 0) continue;
      const std::optional<std::uint32_t> old =
          i < in_.old_index.size() ? in_.old_index[i] : std::nullopt;
      const bool was_moving = old && *old < in_.old_moving.size() && in_.old_moving[*old] != 0;
      out[i] = !old || was_moving ? 1 : 0;
    }
    return out;
  }

  const UnseenInputs& in_;
  std::vector<Visibility> visibility_;
  std::vector<Visibility> children_of_;
  std::vector<std::uint8_t> seen_;
};

}  // namespace

bool unseen_pass_due(std::size_t old_count, std::span<const std::optional<std::uint32_t>> old_index,
                     std::span<const std::uint8_t> old_moving,
                     std::span<const ReuseRecord> kept_runs) {
  if (old_index.size() > old_count) return true;
  const auto kept = [&](std::uint64_t at) {
    return std::ranges::any_of(kept_runs, [&](const ReuseRecord& r) {
      return at >= r.new_start && at - r.new_start < r.count;
    });
  };
  for (std::uint64_t i = 0; i < old_index.size(); ++i) {
    const std::optional<std::uint32_t> old = old_index[i];
    if (old && *old < old_moving.size() && old_moving[*old] != 0 && !kept(i)) return true;
  }
  return false;
}

std::vector<std::uint8_t> unseen_presence(const UnseenInputs& in) {
  return UnseenPass(in).run();
}

}  // namespace tarn
