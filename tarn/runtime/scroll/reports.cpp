/*
 * Compares scroll containers with what their handlers were last told, and returns the calls and
 * flips now due without running a handler. Both entry points walk the nodes the tree lists as
 * scroll reporters, find the scroll state by node id and pass over a node that has none. They
 * write the new report or end state back as they go, so a second run over unchanged state yields
 * nothing. A result the caller drops is therefore not produced again.
 */
#include "tarn/runtime/scroll/reports.h"

#include <cmath>
#include <optional>
#include <span>
#include <vector>
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/states/action_context.h"

namespace tarn {

namespace {

using MetricsHandler = base::Rc<std::move_only_function<void(const ScrollMetrics&) const>>;

constexpr float kShownSlack = 0.05f;
constexpr float kMovedSlack = 0.01f;
constexpr double kAtEndSlack = 1.0;

// Leaves out `moved`, which comes from comparing two reports; counting it would send one more call
// when a scroll comes to rest and only that flag falls back.
bool same_report(const ScrollMetrics& a, const ScrollMetrics& b) {
  return a.offset_x == b.offset_x && a.offset_y == b.offset_y && a.max_offset_x == b.max_offset_x &&
         a.max_offset_y == b.max_offset_y && a.width == b.width && a.height == b.height &&
         a.shown_width == b.shown_width && a.shown_height == b.shown_height &&
         a.right_to_left == b.right_to_left;
}

// Movement within the slack does not count: from 10 to 10.005 the report still differs and is
// sent, but as not moved.
bool offset_moved(const ScrollMetrics& before, const ScrollMetrics& now) {
  return std::abs(now.offset_x - before.offset_x) > kMovedSlack ||
         std::abs(now.offset_y - before.offset_y) > kMovedSlack;
}

// The stored end state, when `now` differs from it or nothing was reported.
std::optional<EndState> flipped(EndState stored, bool now) {
  const EndState next = now ? EndState::True : EndState::False;
  if (stored == next) return std::nullopt;
  return next;
}

// The end a container heads for: its maximum, or the layout end of rows
// still growing when that lies before it.
double scroll_end_of(const ScrollState& state) {
  // With a maximum of 1000 and an end mark at 800 this is 800; a mark at 1200 leaves it at 1000.
  if (!state.phase.end_mark) return state.y_max;
  return std::fmin(state.y_max, *state.phase.end_mark);
}

// The node's size as the motion scene shows it.
Point shown_size_of(const RetainedNode& node, const MotionState& motion) {
  Point shown = node.size;
  const PresencePhase phase = motion.scene.presence_phase(node.node_id).phase;
  if (phase == PresencePhase::Exiting || phase == PresencePhase::Absent) return shown;
  const std::optional<Rect> frame = motion.scene.frame_rect(node.node_id, prop::kFrame);
  if (!frame) return shown;
  // Each axis is taken from the scene only past the slack, so a 100-point width shown as 100.03
  // stays 100 and such jitter causes no report.
  if (std::abs(frame->width - shown.x) > kShownSlack) shown.x = frame->width;
  if (std::abs(frame->height - shown.y) > kShownSlack) shown.y = frame->height;
  return shown;
}

float near_end_reference_height(const RetainedTree& tree, std::uint32_t container,
                                const std::optional<base::Rc<std::string>>& key) {
  const RetainedNode& c = tree.nodes[container];
  if (!key) return c.size.y;
  std::optional<std::uint32_t> deepest;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    if (!is_keyed_ancestor(**key, c.path, tree.nodes[i])) continue;
    // The matches are all prefixes of one path, so the longer path is the deeper node; on equal
    // length the later node wins.
    if (!deepest || tree.nodes[i].path.size() >= tree.nodes[*deepest].path.size()) deepest = i;
  }
  return deepest ? tree.nodes[*deepest].size.y : c.size.y;
}

// The nodes with a scroll report handler; the tree's summary lists them.
std::span<const std::uint32_t> scroll_reporters(const RetainedTree& tree,
                                                std::vector<std::uint32_t>& walked) {
  return summary_nodes(tree.summary, tree.summary.scroll_reporters,
                       std::span<const RetainedNode>(tree.nodes), reports_scroll, walked);
}

}  // namespace

std::vector<ScrollMetricsCall> changed_scroll_metrics(const RetainedTree& tree, ScrollTable& states,
                                                      const MotionState& motion) {
  std::vector<ScrollMetricsCall> calls;
  std::vector<std::uint32_t> walked;
  for (const std::uint32_t i : scroll_reporters(tree, walked)) {
    const RetainedNode& node = tree.nodes[i];
    const auto& slot = node.handler_slots().on_scroll_metrics;
    if (!slot) continue;
    ScrollState* state = states.find(node.node_id);
    if (!state) continue;
    const Point shown = shown_size_of(node, motion);
    ScrollMetrics now{static_cast<float>(state->x),
                      static_cast<float>(state->y) + state->y_displacement,
                      static_cast<float>(state->x_max),
                      static_cast<float>(state->y_max),
                      node.size.x,
                      node.size.y,
                      shown.x,
                      shown.y,
                      node.rtl,
                      false};
    const bool user = state->phase.moved || state->phase.scrolling;
    ScrollReportRecord& last = state->last_report;
    // Compared before the record is overwritten, as is `moved` below; a first report has nothing
    // to compare with, so it is sent and never counts as moved.
    const bool unchanged = last.metrics && same_report(*last.metrics, now);
    now.moved = user && last.metrics && offset_moved(*last.metrics, now);
    last.metrics = now;
    // Handlers are matched by pointer, so one swapped for a new object is called once even when
    // the numbers stand still.
    if (unchanged && last.handler && MetricsHandler::ptr_eq(*last.handler, *slot)) continue;
    last.handler = *slot;
    calls.push_back({*slot, now, user});
  }
  return calls;
}

std::vector<ScrollEndFlip> flipped_scroll_ends(const ScrollCx& cx) {
  std::vector<ScrollEndFlip> flips;
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  std::vector<std::uint32_t> walked;
  for (const std::uint32_t i : scroll_reporters(cx.tree, walked)) {
    const RetainedNode& node = nodes[i];
    const Handlers& h = node.handler_slots();
    const std::optional<NearEndGroup>& near_end = h.rare_slots().near_end;
    if ((!h.on_scroll_end && !near_end) || cx.in_exit(i)) continue;
    ScrollState* state = cx.scroll.states.find(node.node_id);
    if (!state) continue;
    if (h.on_scroll_end) {
      // A container with offset and maximum both 0 is at its end at once; with a maximum of 500
      // the end begins at 499.
      const bool at_end = state->y >= state->y_max - kAtEndSlack;
      if (const std::optional<EndState> next = flipped(state->at_end, at_end)) {
        state->at_end = *next;
        flips.push_back({std::string(node.path), ScrollEndFlip::Edge::AtEnd, at_end});
      }
    }
    if (near_end) {
      const double remaining = scroll_end_of(*state) - state->y;
      const float threshold =
          std::fmax(near_end->threshold, near_end_reference_height(cx.tree, i, near_end->key));
      // With a threshold of 200 and a reference height of 600, 600 applies: at 700 left there is
      // more, at exactly 600 there is not.
      const bool more = remaining > threshold;
      if (const std::optional<EndState> next = flipped(state->near_end, more)) {
        state->near_end = *next;
        flips.push_back({std::string(node.path), ScrollEndFlip::Edge::Away, more});
      }
    }
  }
  return flips;
}

bool is_keyed_ancestor(std::string_view key, std::string_view path, const RetainedNode& node) {
  const std::string_view own = node.path;
  // The size test must come before the index. The slash keeps `list/1` from passing as an ancestor
  // of `list/10`, and a node is never its own ancestor.
  return node.key == key && path.size() > own.size() && path.starts_with(own) &&
         path[own.size()] == '/';
}

}  // namespace tarn
