#include "tarn/runtime/layout_read/layout_read.h"

#include <algorithm>
#include <utility>

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/named_spans.h"
#include "tarn/runtime/tree/key_index.h"

namespace tarn {
namespace {

// A build that keeps reading new answers is built at most this many times
// more in one commit.
constexpr int kMaxReadRebuilds = 2;

std::optional<std::uint32_t> find_read_node(const ReadNodes& at, std::string_view key_path) {
  if (at.index) return at.index->find(at.nodes, key_path);
  return key_index_first_match(at.nodes, key_path);
}

// The box around the spans the key path names, in the first node holding
// one; spans are known only of the retained nodes.
LayoutAnswer answer_span_read(const Runtime& runtime, const ReadNodes& at, std::string_view key,
                              bool window) {
  if (at.nodes.data() != runtime.tree.nodes.data()) return std::nullopt;
  const std::optional<NamedSpanBox> span = named_span_box(
      runtime.tree, runtime.node_list_stamp(), runtime.metrics.scale_factor, key, std::nullopt);
  if (!span) return std::nullopt;
  const Rect r = node_rect_in(runtime.scroll.states, runtime.metrics, at.nodes, span->node, window);
  const RetainedNode& holder = at.nodes[span->node];
  const auto [x0, y0, x1, y1] = span->box;
  return Rect{x0 - holder.laid_rect[0] + r.x, y0 - holder.laid_rect[1] + r.y, x1 - x0, y1 - y0};
}

bool binds_layout_observer(const RetainedNode& node) {
  const Handlers& slots = node.handler_slots();
  return slots.on_drawn_layout_tx || slots.on_visible || slots.live_rect;
}

}  // namespace

Rect node_rect_in(const ScrollTable& states, const WindowMetrics& metrics,
                  std::span<const RetainedNode> nodes, std::uint32_t index, bool window) {
  const RetainedNode& node = nodes[index];
  if (window) {
    const Corners drawn =
        node_visual_rect(nodes, &states, index, metrics.logical_width, metrics.logical_height);
    return Rect{drawn[0], drawn[1], node.size.x, node.size.y};
  }
  const Point anchored =
      anchor_offset(nodes, nullptr, index, metrics.logical_width, metrics.logical_height);
  return Rect{node.laid_rect[0] + anchored.x, node.laid_rect[1] + anchored.y, node.size.x,
              node.size.y};
}

LayoutAnswer answer_layout_read_in(const Runtime& runtime, const ReadNodes& at,
                                   std::string_view key) {
  if (key == kSelectionReadKey) return std::nullopt;
  const bool window = key.starts_with(kWindowReadPrefix);
  if (window) key.remove_prefix(kWindowReadPrefix.size());
  if (const std::optional<std::uint32_t> node = find_read_node(at, key))
    return node_rect_in(runtime.scroll.states, runtime.metrics, at.nodes, *node, window);
  return answer_span_read(runtime, at, key, window);
}

const KeyPathIndex* choose_read_index(Runtime& runtime, const ReadTree* tree, std::size_t reads,
                                      KeyPathIndex& fresh) {
  if (tree) {
    if (reads < 9) return nullptr;
    fresh.build(tree->nodes);
    return &fresh;
  }
  const NodeListStamp stamp = runtime.node_list_stamp();
  KeyPathIndex& index = runtime.tree.key_path_index;
  if (!index.valid_for(stamp) && (reads > 8 || index.seen(stamp))) {
    index.build(runtime.tree.nodes);
    index.mark_built(stamp);
  }
  index.mark_seen(stamp);
  return index.valid_for(stamp) ? &index : nullptr;
}

Rect Runtime::node_rect(std::uint32_t index, bool window) const {
  return node_rect_in(scroll.states, metrics, tree.nodes, index, window);
}

LayoutAnswer Runtime::answer_layout_read(std::string_view key) const {
  const bool indexed = tree.key_path_index.valid_for(node_list_stamp());
  return answer_layout_read_in(
      *this, ReadNodes{tree.nodes, indexed ? &tree.key_path_index : nullptr}, key);
}

NodeListStamp Runtime::node_list_stamp() const {
  return tarn::node_list_stamp(tree, commit.generation);
}

void Runtime::refresh_layout_reads() {
  if (layout_read.layout_reads.answers.empty()) return;
  KeyPathIndex fresh;
  const ReadNodes at{tree.nodes, choose_read_index(*this, nullptr,
                                                   layout_read.layout_reads.answers.size(), fresh)};
  for (auto& [key, answer] : layout_read.layout_reads.answers)
    answer = answer_layout_read_in(*this, at, key);
  if (layout_read.layout_reads.answers.contains(kSelectionReadKey))
    layout_read.layout_reads.selection_rects = base::Rc<std::vector<Rect>>::make(selection_rects());
}

void Runtime::settle_layout_reads(CommitOutput& built,
                                  const std::function<void(CommitOutput&)>& rebuild) {
  if (built.read_requests.empty()) {
    layout_read.layout_reads = LayoutReadTable{};
    return;
  }
  for (int rebuilds = 0;;) {
    const ReadTree tree{built.nodes, {}};
    if (!refresh_reads_changed(&built.read_requests, &tree, false)) break;
    rebuild(built);
    if (++rebuilds == kMaxReadRebuilds) {
      const ReadTree last{built.nodes, {}};
      refresh_reads_changed(&built.read_requests, &last, true);
      break;
    }
  }
  layout_read.layout_reads.requests = built.read_requests;
  std::erase_if(layout_read.layout_reads.answers, [&](const auto& entry) {
    return std::ranges::none_of(layout_read.layout_reads.requests,
                                [&](const LayoutReadRequest& r) { return r.key == entry.first; });
  });
  if (!layout_read.layout_reads.answers.contains(kSelectionReadKey))
    layout_read.layout_reads.selection_rects = base::Rc<std::vector<Rect>>::make();
}

void Runtime::refresh_layout_observer() {
  layout_read.layout_observer = std::ranges::any_of(tree.nodes, binds_layout_observer);
}

}  // namespace tarn
