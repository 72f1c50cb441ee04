#include "tarn/runtime/input/page_keys.h"

#include <algorithm>

#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/input/wheel.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/motion/motion_clock.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr double kLineStep = 40.0;
constexpr double kPageShare = 0.9;

double line_up(double offset, double, double) {
  return offset - kLineStep;
}
double line_down(double offset, double, double) {
  return offset + kLineStep;
}
double page_up(double offset, double, double page) {
  return offset - page;
}
double page_down(double offset, double, double page) {
  return offset + page;
}
double to_start(double, double, double) {
  return 0.0;
}
double to_end(double, double maximum, double) {
  return maximum;
}

// Up and Down move a line, Space a page down and Shift+Space a page up.
PageTarget focused_scroll_target(const KeyEvent& key) {
  if (key.shift) return is_space(key) ? page_up : nullptr;
  if (key.key.kind == Key::Kind::Up) return line_up;
  if (key.key.kind == Key::Kind::Down) return line_down;
  return is_space(key) ? page_down : nullptr;
}

PageTarget page_key_target(Key::Kind kind) {
  switch (kind) {
    case Key::Kind::Home:
      return to_start;
    case Key::Kind::End:
      return to_end;
    case Key::Kind::PageUp:
      return page_up;
    case Key::Kind::PageDown:
      return page_down;
    default:
      return nullptr;
  }
}

std::optional<std::uint32_t> scrollable_from(const HitCx& hit, const ScrollServices& scroll,
                                             std::optional<std::uint32_t> start) {
  for (std::optional<std::uint32_t> at = start; at; at = hit.tree.nodes[*at].parent)
    if (node_scrollable(hit, scroll, *at)) return at;
  return std::nullopt;
}

// The container around the focus, else the one around the element under
// the pointer while it is in the window, else the first in tree order.
std::optional<std::uint32_t> page_container(const HitCx& hit, const ScrollServices& scroll,
                                            std::optional<Point> pointer,
                                            std::optional<std::uint32_t> focused) {
  if (const std::optional<std::uint32_t> around = scrollable_from(hit, scroll, focused))
    return around;
  if (pointer) {
    if (const std::optional<std::uint32_t> under =
            scrollable_from(hit, scroll, top_element_at(hit, *pointer)))
      return under;
  }
  for (std::uint32_t i = 0; i < hit.tree.nodes.size(); ++i)
    if (node_scrollable(hit, scroll, i)) return i;
  return std::nullopt;
}

void trace_key(TraceRecord& traces, std::string_view what, const Key& key) {
  if (traces.tracing) format_for_trace(traces, std::string(what) + key_debug_text(key));
}

}  // namespace

bool node_scrollable(const HitCx& hit, const ScrollServices& scroll, std::uint32_t index) {
  const RetainedNode& node = hit.tree.nodes[index];
  if (!node.semantics || (*node.semantics)->scroll == ScrollSetting::None) return false;
  if ((*node.semantics)->disabled != 0 || presence_exiting(hit.motion, node.node_id)) return false;
  const ModalMask& modal = hit.modal.mask;
  if (modal && (index >= modal->size() || (*modal)[index] == 0)) return false;
  const ScrollState* state = scroll.states.find(node.node_id);
  return state != nullptr && state->y_max > 0.5;
}

bool space_scrolls(const HitCx& hit, const ScrollServices& scroll, std::uint32_t index) {
  return !hit.tree.nodes[index].handler_slots().on_press && node_scrollable(hit, scroll, index);
}

bool page_to(const RetainedTree& tree, double now, ScrollServices& scroll, CommitRecord& commit,
             std::uint32_t container, PageTarget target) {
  const RetainedNode& node = tree.nodes[container];
  ScrollState* state = scroll.states.find(node.node_id);
  if (state == nullptr) return false;
  const double wanted =
      std::clamp(target(state->y, state->y_max, kPageShare * node.size.y), 0.0, state->y_max);
  NodeIdTable ids;
  ids.set(node.node_id, container);
  apply_offset_requests(scroll.states, tree.nodes, ids, now,
                        {OffsetRequest{node.node_id, false, wanted}});
  commit.needed = 1;
  return true;
}

bool scroll_keys(KeyRoute& route, std::optional<std::uint32_t> focused) {
  const KeyCx& in = route.in;
  const KeyEvent& key = route.key;
  const HitCx hit = hit_records_of(in);
  const double now = clock_now(in.motion);
  if (focused && node_scrollable(hit, in.scroll, *focused)) {
    const PageTarget target = focused_scroll_target(key);
    if (target != nullptr && (!is_space(key) || space_scrolls(hit, in.scroll, *focused)) &&
        page_to(in.tree, now, in.scroll, in.commit, *focused, target)) {
      trace_key(in.traces, "scroll ", key.key);
      return true;
    }
  }
  const PageTarget target = page_key_target(key.key.kind);
  if (target == nullptr) return false;
  const std::optional<std::uint32_t> container =
      page_container(hit, in.scroll, in.pointer.state.position, focused);
  if (!container || !page_to(in.tree, now, in.scroll, in.commit, *container, target)) return false;
  trace_key(in.traces, "page ", key.key);
  return true;
}

}  // namespace tarn
